# The web-font tests see only the project's fonts (DejaVu).
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_TEST_FONTCONFIG_FILE="${PROJECT_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf")
