# Table opener and locks, the table catalogue with its passes, and table
# creation and upgrade from the structure catalogue.
target_sources(base PRIVATE
  src/opener.cpp
  src/catalog.cpp
  src/create.cpp
  src/foreign.cpp
  src/error_words.cpp
  include/base/error_words.h
)

drn_add_test(base_tables_tests GUI
  SOURCES
    tests/util_test_support.h
    tests/util_test_support.cpp
    tests/opener_test_support.h
    tests/opener_test_support.cpp
    tests/opener_test.cpp
    tests/catalog_test.cpp
    tests/create_test.cpp
  LIBS base gui_testsupport setup_install dbf_testsupport
)
