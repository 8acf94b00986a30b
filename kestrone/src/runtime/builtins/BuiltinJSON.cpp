// The JSON namespace object: parse and stringify over runtime/JSON.h.
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/JSON.h"
#include "runtime/StaticStrings.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// Exposes JSON.parse and JSON.stringify as natives that pass their arguments on unconverted to the
// JSON runtime, and builds the namespace object that carries them.
Value builtinJSONParse(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return JSON::parse(state, argv[0], argv[1]);
}

Value builtinJSONStringify(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return JSON::stringify(state, argv[0], argv[1], argv[2]);
}

} // namespace

// m_json doubles as the installed flag, so a repeated call neither replaces the object nor undoes
// changes script has made to it.
void GlobalObject::installJSON(ExecutionState& state)
{
    if (m_json)
        return;
    StaticStrings& strings = m_context->staticStrings();
    auto* json = new Object(state, m_objectPrototype);
    m_json = json;
    json->convertToNonTransitionStructure(state);
    Builtins::defineValue(state, json, ObjectPropertyName(state.context()->vmInstance()->toStringTagSymbol()),
        Value(strings.JSON.string()), Builtins::toStringTagAttributes);
    // Both function objects are also kept in fields, which gives native code a way to the built-in
    // versions even after script has overwritten the properties.
    m_jsonParse = Builtins::defineMethod(state, json, strings.parse, builtinJSONParse, 2);
    m_jsonStringify = Builtins::defineMethod(state, json, strings.stringify, builtinJSONStringify, 3);
    Builtins::publishGlobal(state, this, strings.JSON, Value(json));
}

} // namespace Kestrone
