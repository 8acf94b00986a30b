pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
add_dependencies(${TEST_TARGET} vexa-snapshot)
target_compile_definitions(${TEST_TARGET} PRIVATE
  VEXA_SNAPSHOT_PATH="$<TARGET_FILE:vexa-snapshot>")
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::LIBPNG)
