# Utility routines, the older table layer and the edit variables.
target_sources(base PRIVATE
  src/util.cpp
  src/util_tables.cpp
  src/util_internal.h
  src/editvars.cpp
  include/base/notice.h
)

drn_add_test(base_util_tests GUI
  SOURCES
    tests/util_test_support.h
    tests/util_test_support.cpp
    tests/util_test.cpp
    tests/util_tables_test.cpp
    tests/editvars_test.cpp
  LIBS base gui_testsupport dbf_testsupport
)
