// The completion slots of the nested runs active in one execution state, one
// per run, innermost last (see PendingCompletion.h). It lives inside the
// extended execution state: the outermost slot is a word of its own, so a
// function whose try statements do not nest allocates nothing for it; deeper
// slots go to a collected buffer made when first needed.
//
// A `return` out of nested runs keeps its value here (`returnValue`) and
// fills its slot with a marker record that holds no value: the openers pass
// it outward without running code in between, and the one that has a finally
// part to run first turns it into a collected record (the finally part may
// return again).
#pragma once

#include "runtime/GCVector.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

struct PendingCompletion;

class CompletionStack {
public:
    size_t size() const { return m_size; }
    bool empty() const { return !m_size; }
    PendingCompletion*& operator[](size_t index) { return index ? m_deeper[index - 1] : m_outermost; }

    void append(PendingCompletion* slot)
    {
        if (m_size)
            m_deeper.append(slot);
        else
            m_outermost = slot;
        m_size++;
    }
    // Takes the innermost slot off.
    void removeLast()
    {
        if (--m_size)
            m_deeper.removeAt(m_size - 1);
        else
            m_outermost = nullptr;
    }

    uint64_t returnValue() const { return m_returnValue; }
    void setReturnValue(uint64_t word) { m_returnValue = word; }

private:
    size_t m_size = 0;
    PendingCompletion* m_outermost = nullptr;
    GCVector<PendingCompletion*, true> m_deeper;
    uint64_t m_returnValue = 0;
};

} // namespace Kestrone
