# The loopback server fixture: a C++ driver and the Python server it starts.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LoopbackServer.cpp)
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_LOOPBACK_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/loopback_server.py"
  VEXA_PYTHON3="${Python3_EXECUTABLE}")
