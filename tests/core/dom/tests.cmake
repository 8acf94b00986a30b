# The geometry tests lay text out with the project's fonts (the box test font
# "Vexa Box").
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_TEST_FONTCONFIG_FILE="${CMAKE_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf")
