# Two stand-in ICU libraries for the binder's naming probes: one that exists
# only as libfakeicuuc.so.67 and exports u_tolower_67, one that exports plain
# names. Neither has an unversioned symbolic link.
set(FAKE_ICU_DIR ${CMAKE_CURRENT_BINARY_DIR}/${dir}/fake_icu)
add_library(${TEST_TARGET}_fake_versioned SHARED ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/FakeICU.c)
target_compile_definitions(${TEST_TARGET}_fake_versioned PRIVATE FAKE_ICU_VERSION=67)
set_target_properties(${TEST_TARGET}_fake_versioned PROPERTIES
  OUTPUT_NAME fakeicuuc PREFIX lib SUFFIX ".so.67"
  LIBRARY_OUTPUT_DIRECTORY ${FAKE_ICU_DIR})
add_library(${TEST_TARGET}_fake_plain SHARED ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/FakeICU.c)
set_target_properties(${TEST_TARGET}_fake_plain PROPERTIES
  OUTPUT_NAME fakeplainicu PREFIX lib SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${FAKE_ICU_DIR})
add_dependencies(${TEST_TARGET} ${TEST_TARGET}_fake_versioned ${TEST_TARGET}_fake_plain)
target_compile_definitions(${TEST_TARGET} PRIVATE FAKE_ICU_DIR="${FAKE_ICU_DIR}")
