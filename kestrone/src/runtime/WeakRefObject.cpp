/*
 * Builds a weak reference whose stored word the collector zeroes when the target dies, and decides
 * which values may be held that way.
 */
#include "runtime/WeakRefObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/Symbol.h"
#include "runtime/VMInstance.h"
#include "runtime/WeakMapObject.h"

#include <gc.h>

namespace Kestrone {

WeakRefObject::WeakRefObject(ExecutionState& state, Object* prototype, PointerValue* target)
    : Object(state, prototype)
    , m_hiddenTarget(GC_HIDE_POINTER(target))
{
    // The target is passed separately because the hidden word cannot be followed as a pointer.
    GC_general_register_disappearing_link(reinterpret_cast<void**>(&m_hiddenTarget), target);
}

Value WeakRefObject::deref() const
{
    uintptr_t hidden = m_hiddenTarget;
    if (!hidden)
        return Value();
    return Value(static_cast<PointerValue*>(GC_REVEAL_POINTER(hidden)));
}

bool WeakMapObject::canBeHeldWeakly(ExecutionState& state, const Value& value)
{
    if (value.isObject())
        return true;
    if (!value.isSymbol())
        return false;
    // An undefined key means that the symbol is not in the Symbol.for registry.
    return Symbol::keyFor(state.context()->vmInstance(), static_cast<Symbol*>(value.asPointerValue())).isUndefined();
}

} // namespace Kestrone
