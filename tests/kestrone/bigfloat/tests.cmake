# The big-number library stands alone: its tests need nothing of the engine.
target_include_directories(${TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
