/*
 * Answers the checks made before global declarations are bound, and then creates the bindings.
 * Lexical names live in two lists of the Context, while vars and functions are properties of the
 * global object, so each question goes to one of the two stores. The create methods do not report
 * a conflict; a caller has to ask the matching question first.
 */
#include "runtime/GlobalEnvironmentRecord.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"

namespace Kestrone {

GlobalEnvironmentRecord::GlobalEnvironmentRecord(Context* context)
    : m_context(context)
    , m_globalObject(context->globalObject())
{
}

bool GlobalEnvironmentRecord::hasLexicalDeclaration(AtomicString name) const
{
    for (const GlobalLexicalDeclaration& declaration : m_context->globalLexicalDeclarations()) {
        if (declaration.name == name.string())
            return true;
    }
    return false;
}

bool GlobalEnvironmentRecord::hasRestrictedGlobalProperty(ExecutionState& state, AtomicString name) const
{
    ObjectGetResult own = m_globalObject->getOwnProperty(state, ObjectPropertyName(name));
    // hasValue comes first because a missing property is not restricted.
    return own.hasValue() && !own.isConfigurable();
}

bool GlobalEnvironmentRecord::canDeclareGlobalFunction(ExecutionState& state, AtomicString name) const
{
    ObjectGetResult own = m_globalObject->getOwnProperty(state, ObjectPropertyName(name));
    if (!own.hasValue())
        return m_globalObject->isExtensible(state);
    if (own.isConfigurable())
        return true;
    // A fixed accessor or read-only property ends here with false.
    return own.isDataProperty() && own.isWritable() && own.isEnumerable();
}

bool GlobalEnvironmentRecord::canDeclareGlobalVar(ExecutionState& state, AtomicString name) const
{
    if (m_globalObject->hasOwnProperty(state, ObjectPropertyName(name)))
        return true;
    return m_globalObject->isExtensible(state);
}

void GlobalEnvironmentRecord::createLexicalBinding(AtomicString name, bool isConst)
{
    // Declaration and value are appended as a pair, so both lists must grow together for an index
    // to mean the same binding in each.
    m_context->globalLexicalDeclarations().append(
        { name.string(), isConst ? uint64_t(0) : uint64_t(GlobalLexicalDeclaration::isMutable) });
    m_context->globalLexicalValues().append(StoredValue(Value(Value::EmptyValue)));
}

void GlobalEnvironmentRecord::createGlobalVarBinding(ExecutionState& state, AtomicString name, bool deletable)
{
    ObjectPropertyName propertyName(name);
    // Returning here keeps the value and attributes of an existing property.
    if (m_globalObject->hasOwnProperty(state, propertyName) || !m_globalObject->isExtensible(state))
        return;
    // With `deletable` false the new property is non-configurable, so hasRestrictedGlobalProperty
    // answers true for that name from then on.
    uint32_t flags = ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::EnumerablePresent
        | (deletable ? ObjectPropertyDescriptor::ConfigurablePresent : ObjectPropertyDescriptor::NonConfigurablePresent);
    m_globalObject->defineOwnProperty(state, propertyName, ObjectPropertyDescriptor(Value(), flags));
}

} // namespace Kestrone
