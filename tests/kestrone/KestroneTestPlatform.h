// The PlatformRef of the engine's unit tests.
#pragma once

#include "KestroneMinimalPlatform.h"

namespace KestroneTest {

using TestPlatform = KestroneTools::MinimalPlatform;

} // namespace KestroneTest
