// The PlatformRef of the engine's unit tests.
#pragma once

#include "KestroneMinimalPlatform.h"

namespace KestroneTest {

using TestPlatform = KestroneTools::MinimalPlatform;

// The platform the engine runs with in this test program.
inline TestPlatform*& testPlatform()
{
    static TestPlatform* platform = nullptr;
    return platform;
}

} // namespace KestroneTest
