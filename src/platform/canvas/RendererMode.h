// How the engine draws a view: through GL, in software into a buffer, or not
// at all (headless). Chosen at start-up by the embedding API.
#pragma once

#include <cstdint>

namespace Quendril {

enum RendererMode : int32_t {
    RendererModeGL = 0,
    RendererModeSoftware = 1,
    RendererModeHeadless = 2,
};

} // namespace Quendril
