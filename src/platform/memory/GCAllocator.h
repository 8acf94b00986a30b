// The collected-heap allocator for standard containers, shared with the
// JavaScript engine.
#pragma once

#include "kestrone/GCAllocator.h"

namespace Quendril {

using Kestrone::GCAllocator;

} // namespace Quendril
