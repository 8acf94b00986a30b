# The context tests draw text with the project's fonts and compare pixels
# with the expected images of the canvas tests.
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_TEST_FONTCONFIG_FILE="${CMAKE_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf"
  VEXA_CANVAS_EXPECTED_DIR="${CMAKE_SOURCE_DIR}/tests/platform/canvas/expected"
  VEXA_CANVAS_FAILURE_DIR="${CMAKE_CURRENT_BINARY_DIR}")
