# Grid and print objects of the kit: sources and tests.
target_sources(gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/column.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/browse_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/browse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/browse_area.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/browse_xbase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/browse_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/printer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/printers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/gui/browse_model.h
  ${CMAKE_CURRENT_LIST_DIR}/include/gui/browse.h
)

if(DRN_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Test)

  drn_add_test(gui_grid_column_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/column_test.cpp
    LIBS gui)
  drn_add_test(gui_grid_browse_model_test GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/browse_model_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/browse_fakes.h
    LIBS gui gui_testsupport Qt6::Test)
  drn_add_test(gui_grid_browse_test GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/browse_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/browse_fakes.h
    LIBS gui gui_testsupport Qt6::Test)
  drn_add_test(gui_grid_browse_area_test GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/browse_area_test.cpp
    LIBS gui gui_testsupport Qt6::Test)
  drn_add_test(gui_grid_browse_xbase_test GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/browse_xbase_test.cpp
    LIBS gui gui_testsupport Qt6::Test)
  drn_add_test(gui_grid_printer_test GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/printer_test.cpp
    LIBS gui gui_testsupport)
endif()
