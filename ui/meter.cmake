# The progress bar and the progress dialogs that run long passes.
target_sources(ui PRIVATE
  include/ui/meter.h
  include/ui/meter_dialog.h
  src/meter.cpp
  src/meter_dialog.cpp
)

drn_add_test(ui_meter_tests GUI
  SOURCES
    tests/meter_test.cpp
    tests/meter_dialog_test.cpp
  LIBS ui gui_testsupport
)
