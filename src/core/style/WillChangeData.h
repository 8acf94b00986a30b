// The computed will-change value (rare kind 88): the properties an author
// expects to change, so that painting can prepare for them. A style without
// the entry has will-change auto. Committed records are shared by pointer
// between a parent and children that inherit it, and never written again.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class String;

struct WillChangeData : public Collected {
    // The listed property names in order, contents and scroll-position
    // excepted (transform and opacity are listed and flagged).
    GCVector<String*> properties;
    uint8_t contents { 0 };
    uint8_t scrollPosition { 0 };
    uint8_t transform { 0 };
    uint8_t opacity { 0 };

    // Adds one identifier of a will-change list; the names are compared
    // exactly, as written.
    void addIdentifier(String*);
    // A transform or opacity change is expected: the box gets a
    // compositing layer of its own and starts a stacking context.
    bool requestsLayer() const { return transform || opacity; }
};

} // namespace Quendril
