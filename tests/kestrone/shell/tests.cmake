# The shell's own replacements of C library calls, linked here as in the
# shell (kestrone/tools/CMakeLists.txt): the tests call the replacements and
# the library's functions side by side.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/kestrone/tools/shell/CollectorStartCalls.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/kestrone/src)
target_link_options(${TEST_TARGET} PRIVATE -Wl,--wrap=strtol -Wl,--wrap=strtoul -Wl,--wrap=clock_gettime)
