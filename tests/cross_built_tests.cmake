# What the twins built for another machine (the page under Node, Windows
# under wine) test as the native build does: GoogleTest from Debian's
# sources, and the unit and outline tests that touch no platform.

# GoogleTest built without the project's warnings; `extra_options` are the
# twin's own compile options for it.
macro(korvel_add_googletest extra_options)
  get_directory_property(project_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;${extra_options}")
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${project_options}")
endmacro()

set(unit_dir ${PROJECT_SOURCE_DIR}/tests/unit)
set(korvel_cross_unit_tests
  ${unit_dir}/chance_test.cpp
  ${unit_dir}/fatal_report_test.cpp
  ${unit_dir}/keyboard_test.cpp
  ${unit_dir}/picture_changes_test.cpp
  ${unit_dir}/run_test.cpp
  ${unit_dir}/screen_test.cpp
  ${unit_dir}/show_test.cpp
)

set(ellipse_dir ${PROJECT_SOURCE_DIR}/tests/ellipse)
set(korvel_cross_ellipse_tests
  ${ellipse_dir}/ellipse_reference.cpp
  ${ellipse_dir}/outline_shapes_test.cpp
  ${ellipse_dir}/outline_edges_test.cpp
  ${ellipse_dir}/outline_patterns_test.cpp
  ${ellipse_dir}/outline_errors_test.cpp
  ${ellipse_dir}/outline_random_test.cpp
  ${ellipse_dir}/outline_walk_test.cpp
)
