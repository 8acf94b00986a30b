// One slot of the VM's cache of the names the parser read lately (see
// VMInstance::parserNameCache): the name's atom and a word of its text that
// the parser compares before it looks at the atom (see Parser::cachedNameOf).
#pragma once

#include "runtime/AtomicString.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

struct ParserNameCacheEntry {
    // The cache holds 1 << slotBits entries.
    static constexpr size_t slotBits = 11;

    AtomicString atom;
    uint64_t textKey = 0;
};

} // namespace Kestrone
