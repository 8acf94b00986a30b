// The object an iterator helper (Iterator.prototype.map) answers: it wraps
// the record of the underlying iterator and steps it through a native advance
// function with its closure data. A helper that is already running refuses
// to be advanced again from inside its own step.
#pragma once

#include "runtime/IteratorObject.h"

namespace Kestrone {

class IteratorHelperObject;

typedef std::pair<Value, bool> (*IteratorHelperAdvanceFunction)(
    ExecutionState& state, IteratorHelperObject* helper, void* data);

class IteratorHelperObject : public IteratorObject {
public:
    // With the realm's %IteratorHelperPrototype%.
    IteratorHelperObject(
        ExecutionState& state, IteratorHelperAdvanceFunction advance, IteratorRecord* underlying, void* data);

    bool isIteratorHelperObject() const override { return true; }
    // TypeError "You cannot call Iterator helper advance function
    // recursively" while running; else the advance function's step.
    std::pair<Value, bool> advance(ExecutionState& state) override;

    IteratorRecord* underlying() const { return m_underlying; }

private:
    bool m_running = false;
    IteratorHelperAdvanceFunction m_advance;
    IteratorRecord* m_underlying;
    void* m_data;
};

} // namespace Kestrone
