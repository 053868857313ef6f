# The folders each of our targets links, written at configure time into
# layer_links.txt for the test that holds them against the README's list of
# layers (tools/check_layers.cmake). Test code (a target whose first source
# lies under a tests/ folder) may reach across layers and is left out.

function(drn_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    drn_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(drn_folder_of target out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

function(drn_write_layer_links file)
  drn_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(GET sources 0 first)
    if(first MATCHES "(^|/)tests/")
      continue()
    endif()
    drn_folder_of(${target} folder)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      # Links made from another folder's file carry ::@ markers around them.
      if(link MATCHES "^::@" OR NOT TARGET ${link})
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported)
        continue()
      endif()
      drn_folder_of(${link} linkFolder)
      string(APPEND lines "${folder} ${target} ${link} ${linkFolder}\n")
    endforeach()
  endforeach()
  file(WRITE ${file} "${lines}")
endfunction()

drn_write_layer_links(${CMAKE_BINARY_DIR}/layer_links.txt)
if(DRN_TESTS)
  add_test(NAME layers_readme_test
           COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
                   -DLINKS=${CMAKE_BINARY_DIR}/layer_links.txt -P ${PROJECT_SOURCE_DIR}/tools/check_layers.cmake)
  # The check itself, on a small README: links downwards and a drawn
  # exception pass; a link upwards or into an unlisted folder fails.
  set(fixture ${PROJECT_SOURCE_DIR}/tests/fixtures/layers)
  foreach(links agree disagree unlisted)
    add_test(NAME layers_check_${links}_test
             COMMAND ${CMAKE_COMMAND} -DREADME=${fixture}/README.md -DLINKS=${fixture}/${links}.txt
                     -P ${PROJECT_SOURCE_DIR}/tools/check_layers.cmake)
  endforeach()
  set_tests_properties(layers_check_disagree_test PROPERTIES PASS_REGULAR_EXPRESSION
                       "m \\(middle\\) links t \\(top\\), which the README lists below it")
  set_tests_properties(layers_check_unlisted_test PROPERTIES PASS_REGULAR_EXPRESSION
                       "t \\(top\\) links e \\(elsewhere\\): a folder the README's Code layout does not list")
endif()
