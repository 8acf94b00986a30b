# The lexer-only run over part of test262, read in place from the shared folder
# beside the source tree; reported as skipped when the folder is missing.
add_test(NAME conformance.kestrone-lexer-test262
  COMMAND ${CMAKE_COMMAND}
    -DRUNNER=$<TARGET_FILE:kestrone-tokens>
    -DSUITE=${CMAKE_SOURCE_DIR}/../shared/conformance/test262
    -DEXPECTATIONS=${CMAKE_SOURCE_DIR}/kestrone/tools/tokens/expected-failures.txt
    -P ${CMAKE_SOURCE_DIR}/kestrone/tools/tokens/run.cmake)
set_tests_properties(conformance.kestrone-lexer-test262 PROPERTIES
  LABELS conformance SKIP_REGULAR_EXPRESSION "conformance suite not found")

# The token-dump tool's output for a small script with every kind of token.
add_test(NAME kestrone_parser.token-dump
  COMMAND ${CMAKE_COMMAND}
    -DTOOL=$<TARGET_FILE:kestrone-tokens>
    -DINPUT=${CMAKE_CURRENT_LIST_DIR}/fixtures/tokens.js
    -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/fixtures/tokens.expected
    -P ${CMAKE_CURRENT_LIST_DIR}/compare_token_dump.cmake)
set_tests_properties(kestrone_parser.token-dump PROPERTIES LABELS unit)

# The parse-only run over test262's language and annexB language folders.
add_test(NAME conformance.kestrone-parser-test262
  COMMAND ${CMAKE_COMMAND}
    -DRUNNER=$<TARGET_FILE:kestrone-tokens>
    -DSUITE=${CMAKE_SOURCE_DIR}/../shared/conformance/test262
    -DEXPECTATIONS=${CMAKE_SOURCE_DIR}/kestrone/tools/tokens/parse-expected-failures.txt
    -P ${CMAKE_SOURCE_DIR}/kestrone/tools/tokens/run-parse.cmake)
set_tests_properties(conformance.kestrone-parser-test262 PROPERTIES
  LABELS conformance SKIP_REGULAR_EXPRESSION "conformance suite not found")

# The tree-dump mode's S-expression for a small script of expressions and statements.
add_test(NAME kestrone_parser.tree-dump
  COMMAND ${CMAKE_COMMAND}
    -DTOOL=$<TARGET_FILE:kestrone-tokens>
    -DMODE=--tree
    -DINPUT=${CMAKE_CURRENT_LIST_DIR}/fixtures/tree.js
    -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/fixtures/tree.expected
    -P ${CMAKE_CURRENT_LIST_DIR}/compare_token_dump.cmake)
set_tests_properties(kestrone_parser.tree-dump PROPERTIES LABELS unit)
