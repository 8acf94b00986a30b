/*
 * Runs the linked GoogleTest tests with an engine thread environment registered globally.
 */
#include "support/EngineThread.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new VexaTest::EngineThreadEnvironment);
    return RUN_ALL_TESTS();
}
