// The options of a structured clone (structuredClone's second argument,
// and MessagePort.postMessage's options form): the objects whose ownership
// moves to the clone.
#pragma once

#include "platform/memory/GCVector.h"

namespace Kestrone {
class ExecutionStateRef;
class ValueRef;
}

namespace Quendril {

struct StructuredSerializeOptions {
    // In the order of the given list; empty when absent.
    GCVector<Kestrone::ValueRef*> transfer;
};

// Undefined and null give no transfer list; another primitive throws
// TypeError. Of an object, "transfer" is read once: undefined is none; an
// object is read through its "length" and indexes, each element converted
// with ToObject; null or another primitive throws TypeError "Illegal
// invocation" before anything else is read.
StructuredSerializeOptions toStructuredSerializeOptionsFromValueRef(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);

// The transfer list itself, as the options' "transfer" member reads it.
void readTransferList(Kestrone::ExecutionStateRef*, Kestrone::ValueRef* transfer, GCVector<Kestrone::ValueRef*>&);

} // namespace Quendril
