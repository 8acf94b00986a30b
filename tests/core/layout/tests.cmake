# Text is measured with the project's fonts (the box test font "Vexa Box").
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_TEST_FONTCONFIG_FILE="${CMAKE_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf")
# The layout pages that the kept-layout oracle lays out again.
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_LAYOUT_PAGES_DIR="${CMAKE_SOURCE_DIR}/tests/layout-pages")
