// The byte compiler: turns a laid-out GrexPattern into a CompiledPattern. One
// recursive walk over the pattern tree: every alternative becomes a run of
// compiled terms after an input check, every group that repeats as a unit is
// cut out into a block of its own, and the alternatives of lookbehinds are
// emitted back to front.
#pragma once

#include "grex/GrexErrorCode.h"

#include <cstddef>

namespace Kestrone {
struct RegExpMemoryRegion;
}

namespace RUZ {
namespace Grex {

class CompiledPattern;
class GrexPattern;

// The compiled pattern, or null with `error` set (TooManyNestedDisjunctions
// when the native stack comes within 128 KiB of the limit). `error` is left
// alone on success. The pattern's classes pass to the result, so a pattern is
// compiled at most once. `stackLimit` replaces the engine thread's stack
// limit (0 keeps it). Running out of memory throws std::bad_alloc.
CompiledPattern* byteCompile(GrexPattern&, Kestrone::RegExpMemoryRegion* scratch, ErrorCode& error,
    size_t stackLimit = 0);

} // namespace Grex
} // namespace RUZ
