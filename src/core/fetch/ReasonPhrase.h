// The statusText of an HTTP status, shared by fetch responses and
// XMLHttpRequest.
#pragma once

#include <cstdint>

namespace Quendril {

// A fixed text for a listed status ("OK/Created" for 201), "OK" for any
// other 2xx, else the empty string.
const char* reasonPhrase(uint32_t status);

} // namespace Quendril
