# The kestrone shell seen from outside: -e texts, files, print, load, uncaught
# errors and --dump-bytecode.
add_test(NAME kestrone_interpreter.shell
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/kestrone/tools/shell/check-shell.py $<TARGET_FILE:kestrone-shell>
    $<TARGET_FILE:kestrone-tokens>)
set_tests_properties(kestrone_interpreter.shell PROPERTIES LABELS unit)
if(VEXA_SANITIZE MATCHES "address")
  # AddressSanitizer reserves its shadow memory at start-up and cannot run
  # under the address-space limit of the out-of-memory cases.
  set_tests_properties(kestrone_interpreter.shell PROPERTIES ENVIRONMENT KESTRONE_CHECK_NO_ADDRESS_LIMIT=1)
endif()

# The test262 runner over its own fixture folder, one file per metadata form
# and per limit (a worker that aborts, a test that never ends), plainly and
# under the collector stress mode; and a run whose expectations list a
# failing test, which must report the regression and fail.
set(KESTRONE_TEST262_FIXTURE ${CMAKE_SOURCE_DIR}/tests/kestrone/test262-fixture)
set(KESTRONE_TEST262_FEATURES ${CMAKE_SOURCE_DIR}/kestrone/tools/test262/unsupported-features.txt)
set(KESTRONE_TEST262_FIXTURE_ARGS --suite ${KESTRONE_TEST262_FIXTURE} --unsupported-features ${KESTRONE_TEST262_FEATURES}
  --test-hooks --jobs 2 --timeout 2 --verbose)
foreach(variant fixture fixture-gc-stress)
  add_test(NAME conformance.kestrone-test262-${variant}
    COMMAND ${CMAKE_COMMAND} -DRUNNER=$<TARGET_FILE:kestrone-test262> -DSTATUS=0
      "-DARGS=${KESTRONE_TEST262_FIXTURE_ARGS};--expectations;${KESTRONE_TEST262_FIXTURE}/expected-passes.txt"
      "-DREQUIRED=limits/abort.js: crashed \\(signal 6\\): abortForTest called;limits/endless-loop.js: timed out;flags/async-failure.js: sloppy: Test262:AsyncTestFailure:Error: reported;14 passed, 4 failed, 1 skipped"
      -P ${CMAKE_SOURCE_DIR}/kestrone/tools/test262/check-output.cmake)
endforeach()
add_test(NAME conformance.kestrone-test262-fixture-regression
  COMMAND ${CMAKE_COMMAND} -DRUNNER=$<TARGET_FILE:kestrone-test262> -DSTATUS=1
    "-DARGS=${KESTRONE_TEST262_FIXTURE_ARGS};--expectations;${KESTRONE_TEST262_FIXTURE}/regression-expectations.txt;plain.js;known-failure.js"
    "-DREQUIRED=REGRESSION known-failure.js: sloppy: ReferenceError: undeclaredOnPurpose is not defined;now passes: plain.js;to refresh the expectations: .*--write-expectations"
    -P ${CMAKE_SOURCE_DIR}/kestrone/tools/test262/check-output.cmake)
# A known-failures file that explains every failure but one: the runner
# counts the explained ones by reason and reports the other.
add_test(NAME conformance.kestrone-test262-fixture-known-failures
  COMMAND ${CMAKE_COMMAND} -DRUNNER=$<TARGET_FILE:kestrone-test262> -DSTATUS=1
    "-DARGS=${KESTRONE_TEST262_FIXTURE_ARGS};--known-failures;${KESTRONE_TEST262_FIXTURE}/known-failures.txt"
    "-DREQUIRED=UNEXPLAINED known-failure.js: sloppy: ReferenceError: undeclaredOnPurpose is not defined;known failures +2: the limit fixtures abort;known failures +1: the async fixture;1 failures the known-failures file does not explain"
    -P ${CMAKE_SOURCE_DIR}/kestrone/tools/test262/check-output.cmake)
set_tests_properties(conformance.kestrone-test262-fixture conformance.kestrone-test262-fixture-gc-stress
  conformance.kestrone-test262-fixture-regression conformance.kestrone-test262-fixture-known-failures
  PROPERTIES LABELS conformance)
set_tests_properties(conformance.kestrone-test262-fixture-gc-stress PROPERTIES ENVIRONMENT KESTRONE_GC_STRESS=3)

# test262 run through the engine: all of language/ and annexB/language, and
# the builtins being built, compared with the expected passes, every failure
# explained by the known-failures file (skipped when the suite is not beside
# the checkout). A file may take 30 s: the slowest
# (every locale through every Intl constructor) needs about 2 s alone and
# shares two cores with other tests in CI. The whole suite: the same command with the folders
# language built-ins annexB, or none for everything.
add_test(NAME conformance.kestrone-test262
  COMMAND $<TARGET_FILE:kestrone-test262> --suite ${CMAKE_SOURCE_DIR}/../shared/conformance/test262
    --expectations ${CMAKE_SOURCE_DIR}/kestrone/tools/test262/expected-passes.txt
    --unsupported-features ${KESTRONE_TEST262_FEATURES}
    --known-failures ${CMAKE_SOURCE_DIR}/kestrone/tools/test262/known-failures.txt --jobs 2 --timeout 30
    language annexB/language built-ins/Array built-ins/ArrayBuffer built-ins/ArrayIteratorPrototype built-ins/BigInt built-ins/Boolean
    built-ins/DataView built-ins/TypedArray built-ins/TypedArrayConstructors
    built-ins/AsyncFromSyncIteratorPrototype built-ins/AsyncFunction built-ins/AsyncGeneratorFunction
    built-ins/AsyncGeneratorPrototype built-ins/AsyncIteratorPrototype built-ins/GeneratorFunction
    built-ins/GeneratorPrototype built-ins/WeakMap built-ins/WeakSet built-ins/WeakRef built-ins/FinalizationRegistry
    built-ins/Date annexB/built-ins/Date built-ins/Error
    built-ins/Function built-ins/Infinity built-ins/Iterator built-ins/Map built-ins/MapIteratorPrototype
    built-ins/Math built-ins/NaN built-ins/NativeErrors built-ins/Proxy built-ins/Reflect built-ins/Set
    built-ins/SetIteratorPrototype
    built-ins/Number built-ins/Object built-ins/AggregateError built-ins/Promise built-ins/JSON built-ins/RegExp annexB/built-ins/RegExp built-ins/String built-ins/StringIteratorPrototype
    built-ins/RegExpStringIteratorPrototype
    built-ins/Symbol built-ins/ThrowTypeError built-ins/decodeURI built-ins/decodeURIComponent
    built-ins/encodeURI built-ins/encodeURIComponent built-ins/eval built-ins/global built-ins/isFinite
    built-ins/isNaN built-ins/parseFloat built-ins/parseInt built-ins/undefined intl402)
set_tests_properties(conformance.kestrone-test262 PROPERTIES
  LABELS conformance SKIP_REGULAR_EXPRESSION "conformance suite not found")

# The engine's unit tests under the collector stress mode: a full collection
# every few allocations (often for the interpreter and the shell, less often
# for the larger runtime and parser suites, to keep CI fast).
add_test(NAME kestrone_interpreter.gc-stress COMMAND $<TARGET_FILE:kestrone_interpreter_tests>)
set_tests_properties(kestrone_interpreter.gc-stress PROPERTIES LABELS unit ENVIRONMENT KESTRONE_GC_STRESS=5)
add_test(NAME kestrone_runtime.gc-stress COMMAND $<TARGET_FILE:kestrone_runtime_tests>)
set_tests_properties(kestrone_runtime.gc-stress PROPERTIES LABELS unit ENVIRONMENT KESTRONE_GC_STRESS=1000)
add_test(NAME kestrone_parser.gc-stress COMMAND $<TARGET_FILE:kestrone_parser_tests>)
set_tests_properties(kestrone_parser.gc-stress PROPERTIES LABELS unit ENVIRONMENT KESTRONE_GC_STRESS=1000)

# Under AddressSanitizer an allocation beyond its limit aborts unless the
# allocator may return null, which the test of failed buffer growth needs. The
# discovered tests exist only once the discovery script has run, so this
# script is added after it, at the end of the folder's configuration.
set(KESTRONE_INTERPRETER_TEST_PROPERTIES ${CMAKE_CURRENT_BINARY_DIR}/kestrone_interpreter_test_properties.cmake)
file(WRITE ${KESTRONE_INTERPRETER_TEST_PROPERTIES}
  "set_tests_properties(kestrone_interpreter.ByteCodeBlockTest.FailedGrowthKeepsTheBufferAndThrows PROPERTIES\n"
  "  ENVIRONMENT_MODIFICATION \"ASAN_OPTIONS=string_append::allocator_may_return_null=1\")\n")
cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
  ${KESTRONE_INTERPRETER_TEST_PROPERTIES})
# The run of the whole executable under the collector stress mode holds that test too.
set_tests_properties(kestrone_interpreter.gc-stress PROPERTIES
  ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::allocator_may_return_null=1")

# The scripts the conformance runs found wrong, under a collection every
# three allocations.
add_test(NAME kestrone_interpreter.conformance-findings-gc-stress
  COMMAND $<TARGET_FILE:kestrone_interpreter_tests> --gtest_filter=ConformanceFindings.*)
set_tests_properties(kestrone_interpreter.conformance-findings-gc-stress PROPERTIES LABELS unit ENVIRONMENT KESTRONE_GC_STRESS=3)
