# The CSS reftest runner: its parts, the program over its own hand-made
# suite, and the conformance runs over the shared suites (CSS 2.1 and the
# later modules), each against its own expected passes. Each whole run takes
# well under a minute on 2 cores.
add_dependencies(${TEST_TARGET} css-reftests)
target_link_libraries(${TEST_TARGET} PRIVATE css_reftests_core)
target_compile_definitions(${TEST_TARGET} PRIVATE
  CSS_REFTESTS_PATH="$<TARGET_FILE:css-reftests>"
  CSS_REFTESTS_SUITE="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/suite"
  VEXA_IMAGE_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/platform/canvas/images")

add_test(NAME conformance.css-reftests
  COMMAND css-reftests --suite ${CMAKE_SOURCE_DIR}/../shared/conformance/css-reftests
    --expectations ${CMAKE_SOURCE_DIR}/tools/css-reftests/expected-passes.txt)
set_tests_properties(conformance.css-reftests PROPERTIES
  LABELS conformance SKIP_REGULAR_EXPRESSION "conformance suite not found" TIMEOUT 900)

add_test(NAME conformance.css-reftests-modules
  COMMAND css-reftests --suite ${CMAKE_SOURCE_DIR}/../shared/conformance/css-reftests-modules
    --expectations ${CMAKE_SOURCE_DIR}/tools/css-reftests/expected-passes-modules.txt)
set_tests_properties(conformance.css-reftests-modules PROPERTIES
  LABELS conformance SKIP_REGULAR_EXPRESSION "conformance suite not found" TIMEOUT 900)
