/*
 * Copies the bound arguments into collected memory when the function is made, then answers a call
 * or construct by joining them with the given arguments and forwarding to the target. Both paths
 * go through withJoinedArguments, which lends the joined array to a callback for the length of one
 * run. The stack limit is checked before forwarding, because the target may be a bound function
 * too and a long chain of them recurses natively.
 */
#include "runtime/BoundFunctionObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"

#include <gc.h>

namespace Kestrone {

BoundFunctionObject::BoundFunctionObject(ExecutionState& state, Object* target, const Value& boundThis,
    size_t boundArgumentCount, const Value* boundArguments, const Value& length, String* name)
    : Object(state, nullptr)
    , m_target(target)
    , m_boundThis(boundThis)
    , m_boundArgumentCount(boundArgumentCount)
    , m_boundArguments(nullptr)
{
    // With no bound arguments m_boundArguments stays null; the count, not the pointer, guards the
    // reads in withJoinedArguments.
    if (boundArgumentCount) {
        m_boundArguments = static_cast<StoredValue*>(GC_MALLOC(sizeof(StoredValue) * boundArgumentCount));
        KESTRONE_RELEASE_ASSERT(m_boundArguments);
        for (size_t index = 0; index < boundArgumentCount; index++)
            new (&m_boundArguments[index]) StoredValue(boundArguments[index]);
    }
    StaticStrings& strings = state.context()->staticStrings();
    const uint32_t fixed = ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
        | ObjectPropertyDescriptor::ConfigurablePresent;
    directDefineOwnProperty(state, ObjectPropertyName(strings.length), ObjectPropertyDescriptor(length, fixed));
    directDefineOwnProperty(state, ObjectPropertyName(strings.name), ObjectPropertyDescriptor(Value(name), fixed));
    // The target's prototype at bind time (a proxy's trap may throw).
    setPrototype(state, target->getPrototype(state));
}

template <typename Run>
Value BoundFunctionObject::withJoinedArguments(size_t argc, Value* argv, const Run& run)
{
    // Nothing to put in front: the caller's array goes to the target as it is, without a copy.
    if (!m_boundArgumentCount)
        return run(argc, argv);
    size_t count = m_boundArgumentCount + argc;
    // Up to 63 values in the native frame (scanned by the collector), more
    // in collected memory.
    constexpr size_t inlineCount = 63;
    Value inlineArguments[inlineCount];
    ValueVector heapArguments;
    Value* joined = inlineArguments;
    // 60 bound and 3 given arguments make 63 and stay inline; one more makes 64 and takes the
    // vector.
    if (count > inlineCount) {
        heapArguments.resize(count);
        joined = heapArguments.data();
    }
    for (size_t index = 0; index < m_boundArgumentCount; index++)
        joined[index] = m_boundArguments[index].toValue();
    for (size_t index = 0; index < argc; index++)
        joined[m_boundArgumentCount + index] = argv[index];
    return run(count, joined);
}

Value BoundFunctionObject::call(ExecutionState& state, const Value&, size_t argc, Value* argv)
{
    checkStackLimit(state);
    return withJoinedArguments(argc, argv, [&](size_t count, Value* arguments) {
        return m_target->call(state, m_boundThis.toValue(), count, arguments);
    });
}

Value BoundFunctionObject::construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget)
{
    checkStackLimit(state);
    // For a bound function over another bound function, `new` on the outer one passes the inner
    // one as new.target; the inner one then finds itself there and passes its own target on. A
    // different new.target, such as a subclass, goes through unchanged.
    Object* target = (!newTarget || newTarget == this) ? m_target : newTarget;
    Value result = withJoinedArguments(argc, argv, [&](size_t count, Value* arguments) {
        return m_target->construct(state, count, arguments, target);
    });
    return result.isObject() ? result : Value(result.toObject(state));
}

Context* BoundFunctionObject::getFunctionRealm(ExecutionState& state)
{
    return m_target->getFunctionRealm(state);
}

} // namespace Kestrone
