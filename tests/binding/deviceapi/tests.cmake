# The test plug-ins, built into a corra-extensions-crosswalk folder of their
# own: "utils" (the page's xwalk) and one whose handshake fails. No "corra"
# plug-in is built, so the tests also see a missing library.
set(VEXA_TEST_PLUGIN_DIR ${CMAKE_CURRENT_BINARY_DIR}/deviceapi-plugins)
foreach(plugin utils failing)
  if(plugin STREQUAL "utils")
    set(source TestPlugin.cpp)
  else()
    set(source FailingPlugin.cpp)
  endif()
  add_library(vexa_test_plugin_${plugin} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/binding/deviceapi/plugins/${source})
  target_include_directories(vexa_test_plugin_${plugin} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(vexa_test_plugin_${plugin} PRIVATE vexa_options Threads::Threads)
  set_target_properties(vexa_test_plugin_${plugin} PROPERTIES
    OUTPUT_NAME corra_${plugin} PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY ${VEXA_TEST_PLUGIN_DIR}/corra-extensions-crosswalk
    CXX_VISIBILITY_PRESET hidden)
  add_dependencies(${TEST_TARGET} vexa_test_plugin_${plugin})
endforeach()
target_compile_definitions(${TEST_TARGET} PRIVATE VEXA_TEST_PLUGIN_DIR="${VEXA_TEST_PLUGIN_DIR}")
