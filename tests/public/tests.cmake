add_dependencies(${TEST_TARGET} vexa)
target_compile_definitions(${TEST_TARGET} PRIVATE VEXA_LIBRARY_PATH="$<TARGET_FILE:vexa>")
