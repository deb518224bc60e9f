# The unit tests of the show and the services, and the page's own tables,
# built to WebAssembly and run under Node: the same pixels as natively.
include(GoogleTest)
include(${PROJECT_SOURCE_DIR}/tests/cross_built_tests.cmake)
korvel_add_googletest("-sDISABLE_EXCEPTION_CATCHING=0")

set(node_test_options -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sDISABLE_EXCEPTION_CATCHING=0)
add_executable(korvel_unit_tests_node ${korvel_cross_unit_tests} node_tests/page_tables_test.cpp)
target_compile_options(korvel_unit_tests_node PRIVATE -sDISABLE_EXCEPTION_CATCHING=0)
target_link_options(korvel_unit_tests_node PRIVATE ${node_test_options})
target_link_libraries(korvel_unit_tests_node PRIVATE korvel_show korvel_headless_node korvel_picture_changes
                                                     korvel_web_tables gtest_main)
gtest_discover_tests(korvel_unit_tests_node TEST_PREFIX node. DISCOVERY_TIMEOUT 60)

# The outline tests: the drawer against the plain reference, shape by shape.
add_executable(korvel_ellipse_tests_node ${korvel_cross_ellipse_tests})
target_compile_options(korvel_ellipse_tests_node PRIVATE -sDISABLE_EXCEPTION_CATCHING=0)
target_link_options(korvel_ellipse_tests_node PRIVATE ${node_test_options})
target_link_libraries(korvel_ellipse_tests_node PRIVATE korvel_show korvel_headless_node gtest_main)
gtest_discover_tests(korvel_ellipse_tests_node TEST_PREFIX node. DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)

# The built page in Debian's headless Chromium, against the recorder of the
# native release build (the same show on the headless platform).
set(KORVEL_RECORDER ${PROJECT_SOURCE_DIR}/build/release/tools/record/korvel-record CACHE FILEPATH
    "The native recorder whose pictures the page's are compared with")
set(page_checks ${PROJECT_SOURCE_DIR}/tests/web/page_checks.py)
execute_process(COMMAND /usr/bin/python3 ${page_checks} --list OUTPUT_VARIABLE page_cases
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" page_cases "${page_cases}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page_checks})
# Where the checks leave the screenshots they take, for a person to look at.
set(page_shots ${CMAKE_BINARY_DIR}/page-shots)
file(MAKE_DIRECTORY ${page_shots})
foreach(page_case IN LISTS page_cases)
  add_test(NAME page.${page_case} COMMAND /usr/bin/python3 ${page_checks} ${CMAKE_BINARY_DIR}/page ${KORVEL_RECORDER}
                                          ${page_case})
  set_tests_properties(page.${page_case} PROPERTIES TIMEOUT 120 LABELS page
                                                    ENVIRONMENT KORVEL_PAGE_SHOTS=${page_shots})
endforeach()
add_test(NAME page.missing_chromium_is_one_line
         COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/web/missing_chromium_test.py ${page_checks}
                 ${CMAKE_BINARY_DIR}/page ${KORVEL_RECORDER})
set_tests_properties(page.missing_chromium_is_one_line PROPERTIES TIMEOUT 60)
