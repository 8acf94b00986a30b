# The scrolling tests load their page from the loopback server of the network
# tests.
set(VEXA_LOOPBACK_DIR ${CMAKE_SOURCE_DIR}/tests/platform/network/curl)
target_sources(${TEST_TARGET} PRIVATE ${VEXA_LOOPBACK_DIR}/LoopbackServer.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${VEXA_LOOPBACK_DIR})
target_compile_definitions(${TEST_TARGET} PRIVATE VEXA_LOOPBACK_SERVER_SCRIPT="${VEXA_LOOPBACK_DIR}/loopback_server.py"
  VEXA_PYTHON3="${Python3_EXECUTABLE}")
