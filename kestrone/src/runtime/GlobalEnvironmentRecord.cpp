/*
 * Resolves global names against two stores in a fixed order: the realm's lexical declarations,
 * held by the Context, then the properties of the global object. Lookups, reads, writes and
 * deletions scan the declarations first, so a global let hides a property of the same name. A
 * declaration and its value sit at the same index of two Context vectors, and an empty value marks
 * a binding as still uninitialised. The declaration questions near the end change nothing; they
 * come before the bindings are made, as createBinding reports no conflict itself.
 */
#include "runtime/GlobalEnvironmentRecord.h"

#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/String.h"

namespace Kestrone {

namespace {

// The message still holds its '%s' here, and the name travels beside it as a separate argument. As
// this never returns, code after a call runs only when the check before it passed.
[[noreturn]] void throwGlobalBindingError(ExecutionState& state, ErrorCode code, const AtomicString& name, const char* message)
{
    ErrorObject::throwBuiltinError(state, code, name.string(), false, String::emptyString(), message);
}

} // namespace

// Keeps the global object as it is at this moment, so the context must have one before a record is
// made. The declarations and values are fetched from the context at each use instead.
GlobalEnvironmentRecord::GlobalEnvironmentRecord(Context* context, Script* script)
    : m_context(context)
    , m_globalObject(context->globalObject())
    , m_script(script)
{
}

// The scan is linear and stops at the first match, so a second entry of the same name would never
// be reached.
size_t GlobalEnvironmentRecord::lexicalIndexOf(const AtomicString& name) const
{
    auto& declarations = m_context->globalLexicalDeclarations();
    for (size_t index = 0; index < declarations.size(); index++) {
        if (declarations[index].name == name.string())
            return index;
    }
    return BindingLookupResult::notFoundIndex;
}

BindingLookupResult GlobalEnvironmentRecord::hasBinding(ExecutionState& state, const AtomicString& name)
{
    size_t lexical = lexicalIndexOf(name);
    if (lexical != BindingLookupResult::notFoundIndex)
        return { this, lexical, true };
    // hasProperty also follows the prototype chain, so names the global object inherits resolve as
    // well.
    if (m_globalObject->hasProperty(state, ObjectPropertyName(name)).hasProperty())
        return { this, BindingLookupResult::objectPropertyIndex, false };
    return { this, BindingLookupResult::notFoundIndex, false };
}

void GlobalEnvironmentRecord::createBinding(ExecutionState& state, const AtomicString& name, bool canDelete,
    bool isMutable, bool isVarDeclaration, InterpretedCodeBlock*)
{
    if (!isVarDeclaration) {
        // The declaration and its slot are appended as a pair; one without the other would shift
        // the values of all later names. Until initializeBinding fills the slot, reads and writes
        // of the name throw a ReferenceError.
        m_context->globalLexicalDeclarations().append(
            { name.string(), isMutable ? uint64_t(GlobalLexicalDeclaration::isMutable) : uint64_t(0) });
        m_context->globalLexicalValues().append(StoredValue(Value(Value::EmptyValue)));
        return;
    }
    ObjectPropertyName propertyName(name);
    // A repeated var ends here and the earlier value stays. A non-extensible object also gets
    // nothing, without an error.
    if (m_globalObject->hasOwnProperty(state, propertyName) || !m_globalObject->isExtensible(state))
        return;
    uint32_t flags = ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::EnumerablePresent
        | (canDelete ? ObjectPropertyDescriptor::ConfigurablePresent : ObjectPropertyDescriptor::NonConfigurablePresent);
    m_globalObject->defineOwnProperty(state, propertyName, ObjectPropertyDescriptor(Value(), flags));
}

void GlobalEnvironmentRecord::initializeBinding(ExecutionState& state, const AtomicString& name, const Value& value)
{
    // Neither isMutable nor the old word is looked at, since this is how a const gets its value.
    size_t lexical = lexicalIndexOf(name);
    if (lexical != BindingLookupResult::notFoundIndex) {
        m_context->globalLexicalValues()[lexical].set(value);
        return;
    }
    Value receiver(m_globalObject);
    m_globalObject->set(state, ObjectPropertyName(name), value, receiver);
}

void GlobalEnvironmentRecord::setMutableBinding(ExecutionState& state, const AtomicString& name, const Value& value)
{
    size_t lexical = lexicalIndexOf(name);
    if (lexical != BindingLookupResult::notFoundIndex) {
        StoredValue& slot = m_context->globalLexicalValues()[lexical];
        // This test precedes the one for constants: assigning to a const before its declaration
        // has run gives a ReferenceError, and a TypeError only afterwards.
        if (!slot.word())
            throwGlobalBindingError(state, ErrorCode::ReferenceError, name, "Cannot access '%s' before initialization");
        if (!(m_context->globalLexicalDeclarations()[lexical].flags & GlobalLexicalDeclaration::isMutable))
            throwGlobalBindingError(state, ErrorCode::TypeError, name, "Assignment to constant variable '%s'");
        slot.set(value);
        return;
    }
    Value receiver(m_globalObject);
    m_globalObject->setThrowsExceptionWhenStrictMode(state, ObjectPropertyName(name), value, receiver);
}

BindingValueResult GlobalEnvironmentRecord::getBindingValue(ExecutionState& state, const AtomicString& name)
{
    size_t lexical = lexicalIndexOf(name);
    if (lexical != BindingLookupResult::notFoundIndex) {
        const StoredValue& slot = m_context->globalLexicalValues()[lexical];
        if (!slot.word())
            throwGlobalBindingError(state, ErrorCode::ReferenceError, name, "Cannot access '%s' before initialization");
        return { true, slot.toValue() };
    }
    Value receiver(m_globalObject);
    ObjectGetResult result = m_globalObject->get(state, ObjectPropertyName(name), receiver);
    // The false lets the caller tell a missing name from one whose value is undefined.
    if (!result.hasValue())
        return { false, Value() };
    return { true, result.value(state, receiver) };
}

bool GlobalEnvironmentRecord::deleteBinding(ExecutionState& state, const AtomicString& name)
{
    // A lexical binding can't be deleted, and a property of the same name behind it is left alone
    // too.
    if (lexicalIndexOf(name) != BindingLookupResult::notFoundIndex)
        return false;
    return m_globalObject->deleteOwnProperty(state, ObjectPropertyName(name));
}

Value GlobalEnvironmentRecord::getThisBinding(ExecutionState&)
{
    return Value(m_context->globalThisValue());
}

bool GlobalEnvironmentRecord::hasLexicalDeclaration(const AtomicString& name) const
{
    return lexicalIndexOf(name) != BindingLookupResult::notFoundIndex;
}

bool GlobalEnvironmentRecord::hasRestrictedGlobalProperty(ExecutionState& state, const AtomicString& name) const
{
    // A missing property is not restricted. A var x created with canDelete false is
    // non-configurable, so a later let x finds it restricted; created with canDelete true, it
    // would not be.
    ObjectGetResult own = m_globalObject->getOwnProperty(state, ObjectPropertyName(name));
    return own.hasValue() && !own.isConfigurable();
}

bool GlobalEnvironmentRecord::canDeclareGlobalFunction(ExecutionState& state, const AtomicString& name) const
{
    ObjectGetResult own = m_globalObject->getOwnProperty(state, ObjectPropertyName(name));
    if (!own.hasValue())
        return m_globalObject->isExtensible(state);
    if (own.isConfigurable())
        return true;
    // Only non-configurable properties get here, so their attributes must already suit a function.
    // An earlier var x passes; the global undefined fails, as it is not writable.
    return own.isDataProperty() && own.isWritable() && own.isEnumerable();
}

void GlobalEnvironmentRecord::createGlobalFunctionBinding(
    ExecutionState& state, const AtomicString& name, const Value& function, bool canDelete)
{
    ObjectPropertyName propertyName(name);
    ObjectGetResult own = m_globalObject->getOwnProperty(state, propertyName);
    uint32_t flags = 0;
    if (!own.hasValue() || own.isConfigurable()) {
        flags = ObjectPropertyDescriptor::WritablePresent | ObjectPropertyDescriptor::EnumerablePresent
            | (canDelete ? ObjectPropertyDescriptor::ConfigurablePresent : ObjectPropertyDescriptor::NonConfigurablePresent);
    }
    // Defining comes before set because it turns a configurable accessor into a data property,
    // where set alone would call its setter. With flags of 0 the descriptor carries the value
    // alone.
    m_globalObject->defineOwnPropertyThrowsException(state, propertyName, ObjectPropertyDescriptor(function, flags));
    m_globalObject->set(state, propertyName, function, Value(m_globalObject));
}

bool GlobalEnvironmentRecord::canDeclareGlobalVar(ExecutionState& state, const AtomicString& name) const
{
    if (m_globalObject->hasOwnProperty(state, ObjectPropertyName(name)))
        return true;
    return m_globalObject->isExtensible(state);
}

} // namespace Kestrone
