// What a pair-iterable object hands its script bindings: each step of
// entries(), keys(), values() and forEach asks the source for the next pair.
#pragma once

#include "platform/memory/Collected.h"

namespace Quendril {

template <typename Name, typename Value> class IterationSource : public Collected {
public:
    virtual ~IterationSource() = default;
    // Stores the next pair and answers true, or answers false at the end.
    virtual bool next(Name* name, Value* value) = 0;
};

} // namespace Quendril
