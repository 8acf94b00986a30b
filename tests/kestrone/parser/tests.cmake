# The lexer-only run over part of test262, read in place from the shared folder
# beside the source tree; reported as skipped when the folder is missing.
add_test(NAME conformance.kestrone-lexer-test262
  COMMAND ${CMAKE_COMMAND}
    -DRUNNER=$<TARGET_FILE:kestrone-tokens>
    -DSUITE=${CMAKE_SOURCE_DIR}/../shared/conformance/test262
    -DEXPECTATIONS=${CMAKE_SOURCE_DIR}/tools/kestrone-tokens/expected-failures.txt
    -P ${CMAKE_SOURCE_DIR}/tools/kestrone-tokens/run.cmake)
set_tests_properties(conformance.kestrone-lexer-test262 PROPERTIES
  LABELS conformance SKIP_REGULAR_EXPRESSION "conformance suite not found")
