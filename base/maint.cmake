# Start-up repair and general maintenance with the presence check and the
# maintenance semaphore.
target_sources(base PRIVATE
  include/base/maint.h
  include/base/progress.h
  src/maint.cpp
)

drn_add_test(base_maint_tests GUI
  SOURCES tests/maint_test.cpp
  LIBS base ui gui_testsupport
)
