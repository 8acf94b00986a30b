// What node iterators and tree walkers share: the whatToShow test and the
// call of a script filter (a function, or an object whose acceptNode is
// called), whose exception is reported and then thrown on to the script
// that called the traversal.
#pragma once

#include "binding/ScriptBindingInstance.h"
#include "kestrone/ValueRef.h"

#include <cstdint>

namespace Quendril {

class Node;

class NodeFilter {
public:
    enum Result : uint32_t {
        Accept = 1,
        Reject = 2,
        Skip = 3,
    };

    // Whether whatToShow has the bit of the node's type (CDATA sections
    // count as text).
    static bool shows(uint32_t whatToShow, const Node*);
    // Calls filter (of the given kind) with the node's wrapper; a throw is
    // thrown on as a ScriptExceptionValue.
    static Kestrone::ValueRef* call(
        ScriptBindingInstance*, Kestrone::ValueRef* filter, ScriptBindingInstance::ValueKind, Node*);
    // A number converted to an unsigned 32-bit integer.
    static uint32_t toUint32(Kestrone::ValueRef* number);
};

} // namespace Quendril
