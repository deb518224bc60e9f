# The unit tests of the show and the services, and this platform's own
# tables, built for Windows and run under wine: the same pixels as natively.
include(GoogleTest)
include(${PROJECT_SOURCE_DIR}/tests/cross_built_tests.cmake)
korvel_add_googletest("")

# Discovered when the tests run, so that the build needs no wine prefix for them.
add_executable(korvel_unit_tests_wine ${korvel_cross_unit_tests} ${PROJECT_SOURCE_DIR}/tests/windows/windows_tables_test.cpp)
target_link_libraries(korvel_unit_tests_wine PRIVATE korvel_show korvel_headless_windows korvel_picture_changes
                                                     korvel_windows_tables gtest_main)

# The tables this twin shares with Linux's: the command line, the frame
# clock, the picture's place, the report's font and the window's keys.
add_executable(korvel_shared_table_tests_wine
  ${platform_dir}/linux/command_line.cpp
  ${platform_dir}/options/command_options.cpp
  ${unit_dir}/command_line_test.cpp
  ${unit_dir}/frame_clock_test.cpp
  ${unit_dir}/picture_placement_test.cpp
  ${unit_dir}/report_font_test.cpp
  ${unit_dir}/window_keys_test.cpp
)
target_link_libraries(korvel_shared_table_tests_wine PRIVATE korvel_windows_tables korvel_display_pieces korvel_show
                                                             korvel_headless_windows gtest_main)
gtest_discover_tests(korvel_shared_table_tests_wine TEST_PREFIX wine. DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
gtest_discover_tests(korvel_unit_tests_wine TEST_PREFIX wine. DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)

add_executable(korvel_ellipse_tests_wine ${korvel_cross_ellipse_tests})
target_link_libraries(korvel_ellipse_tests_wine PRIVATE korvel_show korvel_headless_windows gtest_main)
gtest_discover_tests(korvel_ellipse_tests_wine TEST_PREFIX wine. DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
                     PROPERTIES TIMEOUT 600)

# The programs under wine in Xvfb, a ctest entry per case: each case starts
# its own X server and wine prefix, and bounds its own waits. The native
# build gives the show's timing and its pictures frame by frame.
set(KORVEL_NATIVE_BUILD ${PROJECT_SOURCE_DIR}/build/release CACHE PATH
    "The native release build whose recorder and frame pictures the Windows programs are compared with")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(wine_cases ${PROJECT_SOURCE_DIR}/tests/windows/wine_cases.py)
execute_process(COMMAND ${Python3_EXECUTABLE} ${wine_cases} --list OUTPUT_VARIABLE wine_case_names
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" wine_case_names "${wine_case_names}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${wine_cases})
foreach(wine_case IN LISTS wine_case_names)
  add_test(NAME wine_e2e.${wine_case}
           COMMAND ${Python3_EXECUTABLE} ${wine_cases} ${CMAKE_BINARY_DIR} ${KORVEL_NATIVE_BUILD} ${wine_case})
  set_tests_properties(wine_e2e.${wine_case} PROPERTIES TIMEOUT 120 LABELS wine_e2e)
endforeach()
# A measurement of pacing wants the machine to itself.
set_tests_properties(wine_e2e.window_paced_at_60_frames_a_second PROPERTIES RUN_SERIAL TRUE)

# The settings dialog's preview, stood in for by a window of the tests' own.
add_executable(korvel_preview_host ${PROJECT_SOURCE_DIR}/tests/windows/preview_host.cpp)
target_compile_definitions(korvel_preview_host PRIVATE NOMINMAX WIN32_LEAN_AND_MEAN)
target_link_libraries(korvel_preview_host PRIVATE user32 gdi32)
