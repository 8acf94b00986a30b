pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
add_dependencies(${TEST_TARGET} vexa-snapshot)
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_SNAPSHOT_PATH="$<TARGET_FILE:vexa-snapshot>"
  VEXA_IMAGE_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/platform/canvas/images"
  VEXA_TEST_FONTCONFIG_FILE="${CMAKE_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf"
  VEXA_SNAPSHOT_PAGES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/snapshot-pages"
  VEXA_CANVAS_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/snapshot-pages/expected"
  VEXA_CANVAS_FAILURE_DIR="${CMAKE_CURRENT_BINARY_DIR}")
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::LIBPNG)
# Pages served over HTTP by the loopback server of the network tests.
set(VEXA_LOOPBACK_DIR ${CMAKE_SOURCE_DIR}/tests/platform/network/curl)
target_sources(${TEST_TARGET} PRIVATE ${VEXA_LOOPBACK_DIR}/LoopbackServer.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${VEXA_LOOPBACK_DIR})
target_compile_definitions(${TEST_TARGET} PRIVATE VEXA_LOOPBACK_SERVER_SCRIPT="${VEXA_LOOPBACK_DIR}/loopback_server.py"
  VEXA_PYTHON3="${Python3_EXECUTABLE}")

# The layout comparison script and the layout-page runner, each with its own
# cases.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME tools.compare_layout
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/compare_layout_test.py)
add_test(NAME tools.run_layout_pages
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/run_layout_pages_test.py)
add_test(NAME tools.run_wpt
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/run_wpt_test.py)
set_tests_properties(tools.compare_layout tools.run_layout_pages tools.run_wpt PROPERTIES LABELS unit)

# image-rendering through the snapshot host, read back with the committed
# PNG reader tools/png-pixel.py (which the script checks too).
add_test(NAME tools.image_rendering_snapshot
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/image_rendering_snapshot_test.py
    $<TARGET_FILE:vexa-snapshot>)
set_tests_properties(tools.image_rendering_snapshot PROPERTIES LABELS unit
  ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf")

# SVG script, style and image elements through the snapshot host.
add_test(NAME tools.svg_elements_snapshot
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/svg_elements_snapshot_test.py
    $<TARGET_FILE:vexa-snapshot>)
set_tests_properties(tools.svg_elements_snapshot PROPERTIES LABELS unit
  ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf")

# SVG rendering through the snapshot host: shapes, viewBox, paint servers,
# clip paths and masks read back at chosen points.
add_test(NAME tools.svg_rendering_snapshot
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/svg_rendering_snapshot_test.py
    $<TARGET_FILE:vexa-snapshot>)
set_tests_properties(tools.svg_rendering_snapshot PROPERTIES LABELS unit
  ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf")

add_test(NAME tools.svg_content_snapshot
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/svg_content_snapshot_test.py
    $<TARGET_FILE:vexa-snapshot>)
set_tests_properties(tools.svg_content_snapshot PROPERTIES LABELS unit
  ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf")

# Boxes and form controls through the snapshot host: rounded borders in
# their styles and the controls' own parts.
add_test(NAME tools.box_rendering_snapshot
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/box_rendering_snapshot_test.py
    $<TARGET_FILE:vexa-snapshot>)
set_tests_properties(tools.box_rendering_snapshot PROPERTIES LABELS unit
  ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/tests/platform/canvas/font/fonts.conf")

# The web-platform script tests through vexa-snapshot (tools/wpt/run-wpt.py):
# the pages that hold a listed pass, each subtest checked against
# tools/wpt/expected-passes.txt; the whole set runs by hand (tools/wpt/README.md).
add_test(NAME conformance.wpt
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/wpt/run-wpt.py
    --suite ${CMAKE_SOURCE_DIR}/../shared/conformance/wpt --snapshot $<TARGET_FILE:vexa-snapshot>
    --expectations ${CMAKE_SOURCE_DIR}/tools/wpt/expected-passes.txt --expected-only --workers 6
    --timeout 30000)
set_tests_properties(conformance.wpt PROPERTIES LABELS conformance PROCESSORS 2 TIMEOUT 900
  SKIP_REGULAR_EXPRESSION "conformance suite not found")
