// The main of the engine's test programs: the engine runs for the whole
// program and each test gets a fresh VM.
#pragma once

#include "KestroneTestPlatform.h"

#include "kestrone/KestronePublic.h"

#include <gtest/gtest.h>

namespace KestroneTest {

inline int runAllTests(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testPlatform() = new TestPlatform;
    Kestrone::initializeKestrone(testPlatform());
    int result = RUN_ALL_TESTS();
    Kestrone::finalizeKestrone();
    return result;
}

} // namespace KestroneTest
