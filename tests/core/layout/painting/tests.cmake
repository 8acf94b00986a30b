# The reviewed images of the box painting tests, and where failures write
# theirs.
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_CANVAS_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/expected"
  VEXA_CANVAS_FAILURE_DIR="${CMAKE_CURRENT_BINARY_DIR}")
