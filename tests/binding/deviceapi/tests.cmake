# The test plug-ins. One folder holds "utils" (the page's xwalk) and one
# whose handshake fails, but no "corra", so the tests see a missing library
# there; a second folder holds "corra" and its "application" sub-API.
set(VEXA_TEST_PLUGIN_DIR ${CMAKE_CURRENT_BINARY_DIR}/deviceapi-plugins)
set(VEXA_TEST_CORRA_PLUGIN_DIR ${CMAKE_CURRENT_BINARY_DIR}/deviceapi-corra-plugins)
function(vexa_test_plugin target source library folder)
  add_library(${target} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/binding/deviceapi/plugins/${source})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE vexa_options Threads::Threads)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${library} PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY ${folder}/corra-extensions-crosswalk
    CXX_VISIBILITY_PRESET hidden)
  add_dependencies(${TEST_TARGET} ${target})
endfunction()
vexa_test_plugin(vexa_test_plugin_utils TestPlugin.cpp corra_utils ${VEXA_TEST_PLUGIN_DIR})
vexa_test_plugin(vexa_test_plugin_failing FailingPlugin.cpp corra_failing ${VEXA_TEST_PLUGIN_DIR})
vexa_test_plugin(vexa_test_plugin_corra TestPlugin.cpp corra ${VEXA_TEST_CORRA_PLUGIN_DIR})
target_compile_definitions(vexa_test_plugin_corra PRIVATE TEST_PLUGIN_NAME="corra")
vexa_test_plugin(vexa_test_plugin_application TestPlugin.cpp corra_application ${VEXA_TEST_CORRA_PLUGIN_DIR})
target_compile_definitions(vexa_test_plugin_application PRIVATE TEST_PLUGIN_NAME="application")
target_compile_definitions(${TEST_TARGET} PRIVATE VEXA_TEST_PLUGIN_DIR="${VEXA_TEST_PLUGIN_DIR}"
  VEXA_TEST_CORRA_PLUGIN_DIR="${VEXA_TEST_CORRA_PLUGIN_DIR}")
