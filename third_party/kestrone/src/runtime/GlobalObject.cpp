/*
 * Sets up a realm's global object and hands out its builtin objects, most of them created on first
 * use. initializeBuiltins registers some globals as lazy getters and installs Function and Object
 * at once. The slot accessors run an installer when their field is still null, and the error
 * lookups do the same for a whole table. Engine code can therefore ask for a builtin before any
 * script has touched its global name.
 */
#include "runtime/GlobalObject.h"

#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

GlobalObject::GlobalObject(ExecutionState& state)
    : Object(state)
    , m_context(state.context())
    , m_objectPrototype(state.context()->objectPrototype(state))
{
}

void GlobalObject::initializeBuiltins(ExecutionState& state)
{
    StaticStrings& strings = m_context->staticStrings();
    using Builtins::lazyGlobalGetter;
    using Builtins::registerLazyGlobal;

    // Only a getter is registered for these three names; the accessor given as template argument
    // runs the installer when it is first called.
    registerLazyGlobal(state, this, strings.Boolean, lazyGlobalGetter<&GlobalObject::boolean>);
    registerLazyGlobal(state, this, strings.Math, lazyGlobalGetter<&GlobalObject::math>);
    registerLazyGlobal(state, this, strings.Number, lazyGlobalGetter<&GlobalObject::number>);
    // Function goes first, so m_functionPrototype is already set when installObject runs.
    installFunction(state);
    installObject(state);
}

// Maps an error code to its slot in the error tables. The numbers must match the order of the
// names array in installError: RangeError gives 3, and names[3] is RangeError. Other codes share
// slot 0, plain Error.
size_t GlobalObject::fieldIndexOf(ErrorCode code)
{
    switch (code) {
    case ErrorCode::ReferenceError:
        return 1;
    case ErrorCode::TypeError:
        return 2;
    case ErrorCode::RangeError:
        return 3;
    case ErrorCode::SyntaxError:
        return 4;
    case ErrorCode::URIError:
        return 5;
    case ErrorCode::EvalError:
        return 6;
    case ErrorCode::AggregateError:
        return 7;
    default:
        return 0;
    }
}

// Slot accessors that install on demand ---------------------------------------

#define KESTRONE_SLOT_ACCESSOR(accessor, field, installer) \
    Object* GlobalObject::accessor(ExecutionState& state)  \
    {                                                      \
        if (!field)                                        \
            installer(state);                              \
        return field;                                      \
    }

// Several fields share one installer, so asking for objectCreate also runs the installer behind
// object and objectFreeze. An installer must set every field listed with it here, or the accessor
// returns null.
KESTRONE_SLOT_ACCESSOR(object, m_object, installObject)
KESTRONE_SLOT_ACCESSOR(objectCreate, m_objectCreate, installObject)
KESTRONE_SLOT_ACCESSOR(objectFreeze, m_objectFreeze, installObject)
KESTRONE_SLOT_ACCESSOR(objectPrototypeToString, m_objectPrototypeToString, installObject)
KESTRONE_SLOT_ACCESSOR(function, m_function, installFunction)
KESTRONE_SLOT_ACCESSOR(functionPrototype, m_functionPrototype, installFunction)
KESTRONE_SLOT_ACCESSOR(functionApply, m_functionApply, installFunction)
KESTRONE_SLOT_ACCESSOR(boolean, m_boolean, installBoolean)
KESTRONE_SLOT_ACCESSOR(booleanPrototype, m_booleanPrototype, installBoolean)
KESTRONE_SLOT_ACCESSOR(booleanProxy, m_booleanProxy, installBoolean)
KESTRONE_SLOT_ACCESSOR(number, m_number, installNumber)
KESTRONE_SLOT_ACCESSOR(numberPrototype, m_numberPrototype, installNumber)
KESTRONE_SLOT_ACCESSOR(numberProxy, m_numberProxy, installNumber)
KESTRONE_SLOT_ACCESSOR(math, m_math, installMath)

#undef KESTRONE_SLOT_ACCESSOR

namespace {

Value throwTypeErrorFunction(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    static const char message[] = "'caller', 'callee', and 'arguments' properties may not be accessed on strict "
                                  "mode functions or the arguments objects for calls to them";
    // The size minus one leaves out the terminating NUL of the array. The throw ends the function,
    // which is why no Value is returned.
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::fromASCII(message, sizeof(message) - 1));
}

} // namespace

Object* GlobalObject::throwTypeError(ExecutionState& state)
{
    // The function is made once and kept, so repeated requests in a realm yield the same object.
    if (!m_throwTypeError) {
        NativeFunctionInfo info { NativeFunctionInfo::Strict, AtomicString(), throwTypeErrorFunction, 0 };
        auto* function = new NativeFunctionObject(state, info);
        function->preventExtensions(state);
        m_throwTypeError = function;
    }
    return m_throwTypeError;
}

Object* GlobalObject::errorPrototype(ExecutionState& state, ErrorCode code)
{
    // Slot 0 stands for the whole table, because installError fills all eight prototypes in one
    // run.
    if (!m_errorPrototypes[0])
        installError(state);
    return m_errorPrototypes[fieldIndexOf(code)];
}

Object* GlobalObject::errorConstructor(ExecutionState& state, ErrorCode code)
{
    if (!m_errorPrototypes[0])
        installError(state);
    return m_errorConstructors[fieldIndexOf(code)];
}

} // namespace Kestrone
