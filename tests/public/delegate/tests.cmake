# The scrolling tests load their page from the loopback server of the network
# tests.
set(VEXA_LOOPBACK_DIR ${CMAKE_SOURCE_DIR}/tests/platform/network/curl)
target_sources(${TEST_TARGET} PRIVATE ${VEXA_LOOPBACK_DIR}/LoopbackServer.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${VEXA_LOOPBACK_DIR})
target_compile_definitions(${TEST_TARGET} PRIVATE VEXA_LOOPBACK_SERVER_SCRIPT="${VEXA_LOOPBACK_DIR}/loopback_server.py"
  VEXA_PYTHON3="${Python3_EXECUTABLE}")

# A host developer's road: install into a temporary prefix, build the example
# host against it with pkg-config and with find_package, run both. Not in a
# sanitizer build, whose library a plain host cannot link.
if(NOT VEXA_SANITIZE AND NOT VEXA_FUZZ)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME embedding.host_install
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/host_install_test.py
      ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(embedding.host_install PROPERTIES LABELS unit)
endif()

# The GL rendering tests read the layout pages from the source tree.
target_compile_definitions(${TEST_TARGET} PRIVATE VEXA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
