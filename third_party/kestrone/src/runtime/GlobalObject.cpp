#include "runtime/GlobalObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/PrototypeObject.h"
#include "runtime/StaticStrings.h"

namespace Kestrone {

GlobalObject::GlobalObject(ExecutionState& state)
    : Object(state)
{
}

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

void GlobalObject::installError(ExecutionState& state)
{
    if (m_errorPrototypes[0])
        return;
    StaticStrings& strings = state.context()->staticStrings();
    const AtomicString names[errorKindCount] = { strings.Error, strings.ReferenceError, strings.TypeError,
        strings.RangeError, strings.SyntaxError, strings.URIError, strings.EvalError, strings.AggregateError };
    const uint32_t plain = ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
        | ObjectPropertyDescriptor::ConfigurablePresent;
    for (size_t i = 0; i < errorKindCount; i++) {
        Object* parent = i ? m_errorPrototypes[0] : state.context()->objectPrototype(state);
        auto* prototype = new PrototypeObject(state, parent);
        prototype->directDefineOwnProperty(
            state, ObjectPropertyName(strings.name), ObjectPropertyDescriptor(Value(names[i].string()), plain));
        prototype->directDefineOwnProperty(state, ObjectPropertyName(strings.message),
            ObjectPropertyDescriptor(Value(String::emptyString()), plain));
        m_errorPrototypes[i] = prototype;
    }
}

} // namespace Kestrone
