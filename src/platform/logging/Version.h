#pragma once

// The engine's version, as hosts see it and as every log line carries it.
#define QUENDRIL_VERSION_STRING "1.3.7"

namespace Quendril {
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 3;
constexpr int kVersionPatch = 7;
} // namespace Quendril
