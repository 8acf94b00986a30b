// The collected-heap allocator for standard containers, shared with the
// JavaScript engine.
#pragma once

#include "runtime/GCAllocator.h"

namespace Quendril {

using Kestrone::GCAllocator;

} // namespace Quendril
