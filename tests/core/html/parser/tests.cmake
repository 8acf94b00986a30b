# The html5lib tokenizer suite, read in place from the shared folder beside
# the source tree; the run is reported as skipped when the folder is missing.
set(VEXA_HTML5LIB_TOKENIZER_SUITE ${CMAKE_SOURCE_DIR}/../shared/conformance/html5lib-tests/tokenizer)
add_test(NAME conformance.html5lib-tokenizer
  COMMAND ${CMAKE_COMMAND}
    -DRUNNER=$<TARGET_FILE:html5lib-tokenizer>
    -DSUITE=${VEXA_HTML5LIB_TOKENIZER_SUITE}
    -DEXPECTATIONS=${CMAKE_SOURCE_DIR}/tools/html5lib-tokenizer/expected-failures.txt
    -P ${CMAKE_SOURCE_DIR}/tools/html5lib-tokenizer/run.cmake)
set_tests_properties(conformance.html5lib-tokenizer PROPERTIES
  LABELS conformance SKIP_REGULAR_EXPRESSION "conformance suite not found")

target_sources(${TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TokenizerTestSupport.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# The html5lib tree-construction suite, read in place like the tokenizer's.
set(VEXA_HTML5LIB_TREE_SUITE ${CMAKE_SOURCE_DIR}/../shared/conformance/html5lib-tests/tree-construction)
add_test(NAME conformance.html5lib-tree
  COMMAND ${CMAKE_COMMAND}
    -DRUNNER=$<TARGET_FILE:html5lib-tree>
    -DSUITE=${VEXA_HTML5LIB_TREE_SUITE}
    -DEXPECTATIONS=${CMAKE_SOURCE_DIR}/tools/html5lib-tree/expected-failures.txt
    -P ${CMAKE_SOURCE_DIR}/tools/html5lib-tree/run.cmake)
set_tests_properties(conformance.html5lib-tree PROPERTIES
  LABELS conformance SKIP_REGULAR_EXPRESSION "conformance suite not found")
