# The declarant record, the declarants window with its search and deletion,
# and the record dialog.
target_sources(declarants PRIVATE
  include/declarants/module.h
  include/declarants/record.h
  include/declarants/window.h
  include/declarants/master_window.h
  include/declarants/dialog.h
  src/internal.h
  src/record.cpp
  src/window.cpp
  src/master_window.cpp
  src/search.cpp
  src/delete.cpp
  src/dialog.cpp
  include/declarants/prevyear.h
  src/prevyear.cpp
)
