// The engine runs for the whole test program; each test gets a fresh VM.
#include "../KestroneTestPlatform.h"

#include "api/KestronePublic.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    Kestrone::initializeKestrone(new KestroneTest::TestPlatform);
    int result = RUN_ALL_TESTS();
    Kestrone::finalizeKestrone();
    return result;
}
