# Printer settings: the rules and their screen.
target_sources(shell PRIVATE
  src/printer_params.cpp
  src/printer_dialog.cpp
  include/shell/printer_settings.h
)

if(DRN_TESTS)
  drn_add_test(shell_printer_tests GUI
    SOURCES tests/printer_settings_test.cpp
    LIBS shell gui_testsupport)
endif()
