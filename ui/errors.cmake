# The run-time error handler: trace file, error table, report and error dialog.
target_sources(ui PRIVATE
  src/errors.cpp
  src/errors_report.cpp
  src/errors_dialog.cpp
)

drn_add_test(ui_errors_tests
  SOURCES tests/errors_test.cpp
  LIBS ui gui_testsupport
  GUI
)
