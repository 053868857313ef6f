# The check digit of a tax identification number and its calculator.
target_sources(declarants PRIVATE
  include/declarants/checkdigit.h
  src/checkdigit.cpp
  include/declarants/digit.h
  src/digit.cpp
)

if(DRN_TESTS)
  drn_add_test(declarants_digit_test
    SOURCES tests/digit_test.cpp
    LIBS declarants)
  drn_add_test(declarants_checkdigit_tests GUI
    SOURCES tests/checkdigit_test.cpp
    LIBS declarants gui_testsupport)
endif()
