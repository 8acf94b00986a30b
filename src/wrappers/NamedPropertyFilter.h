// The first test of a wrapper's named-property lookup: whether the native
// object can have a named property for the key at all. A lookup ruled out
// here ends before the walk of the prototype chain that tells an inherited
// name from a named property; its answer is the one the named getter would
// have given (none). Objects with a cheap test have an overload; every
// other object answers true.
#pragma once

namespace Kestrone {
class ExecutionStateRef;
class ValueRef;
}

namespace Quendril {

class HTMLDocument;

namespace Bindings {

template<typename T>
inline bool mayNameProperty(Kestrone::ExecutionStateRef*, T*, Kestrone::ValueRef*)
{
    return true;
}
// A document's named items are elements with the name or id: the
// named-item filter rules out a name no element of the document carries
// (every method and property name of the document, as a rule).
bool mayNameProperty(Kestrone::ExecutionStateRef*, HTMLDocument*, Kestrone::ValueRef* key);

} // namespace Bindings
} // namespace Quendril
