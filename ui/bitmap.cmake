# Bitmaps with an alpha channel: loaders, blends and the TViaBitmap control.
target_sources(ui PRIVATE
  src/alphabmp.cpp
  include/ui/alphabmp.h
)

if(DRN_TESTS)
  drn_add_test(ui_alphabmp_tests GUI
    SOURCES tests/alphabmp_test.cpp
    LIBS ui gui_testsupport)
endif()
