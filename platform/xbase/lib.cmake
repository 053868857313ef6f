# The runtime's built-in function library.
target_sources(xbase PRIVATE
  src/lib_format.cpp
  src/lib_date.cpp
)

drn_add_test(xb_lib_format_test
  SOURCES tests/lib_format_test.cpp tests/lib_date_test.cpp
  LIBS xbase)
