# Named-value records.
target_sources(ui PRIVATE src/record.cpp)

drn_add_test(ui_record_tests
  SOURCES tests/record_test.cpp
  LIBS ui
)
