# The kestrone shell seen from outside: -e texts, files, print, load, uncaught
# errors and --dump-bytecode.
add_test(NAME kestrone_interpreter.shell
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/kestrone/check-shell.py $<TARGET_FILE:kestrone-shell>)
set_tests_properties(kestrone_interpreter.shell PROPERTIES LABELS unit)

# The test262 runner over its own fixture folder, one file per metadata form
# (the suite's harness needs functions, which the generator does not build
# yet), plainly and under the collector stress mode.
set(KESTRONE_TEST262_FIXTURE ${CMAKE_SOURCE_DIR}/tests/kestrone/test262-fixture)
add_test(NAME conformance.kestrone-test262-fixture
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/kestrone/run-test262.py
    --shell $<TARGET_FILE:kestrone-shell> --suite ${KESTRONE_TEST262_FIXTURE}
    --expectations ${KESTRONE_TEST262_FIXTURE}/expectations.txt)
add_test(NAME conformance.kestrone-test262-fixture-gc-stress
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/kestrone/run-test262.py
    --shell $<TARGET_FILE:kestrone-shell> --suite ${KESTRONE_TEST262_FIXTURE}
    --expectations ${KESTRONE_TEST262_FIXTURE}/expectations.txt)
set_tests_properties(conformance.kestrone-test262-fixture conformance.kestrone-test262-fixture-gc-stress
  PROPERTIES LABELS conformance)
set_tests_properties(conformance.kestrone-test262-fixture-gc-stress PROPERTIES ENVIRONMENT KESTRONE_GC_STRESS=3)

# The engine's unit tests under the collector stress mode: a full collection
# every few allocations (often for the interpreter and the shell, less often
# for the larger runtime and parser suites, to keep CI fast).
add_test(NAME kestrone_interpreter.gc-stress COMMAND $<TARGET_FILE:kestrone_interpreter_tests>)
set_tests_properties(kestrone_interpreter.gc-stress PROPERTIES LABELS unit ENVIRONMENT KESTRONE_GC_STRESS=5)
add_test(NAME kestrone_runtime.gc-stress COMMAND $<TARGET_FILE:kestrone_runtime_tests>)
set_tests_properties(kestrone_runtime.gc-stress PROPERTIES LABELS unit ENVIRONMENT KESTRONE_GC_STRESS=1000)
add_test(NAME kestrone_parser.gc-stress COMMAND $<TARGET_FILE:kestrone_parser_tests>)
set_tests_properties(kestrone_parser.gc-stress PROPERTIES LABELS unit ENVIRONMENT KESTRONE_GC_STRESS=1000)
