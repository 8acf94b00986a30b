// Names that the generator could not resolve: they are looked up at run time
// through the scope chain of the running state, innermost record first; and
// closures, which capture that chain.
#include "interpreter/ByteCodeInterpreter.h"

#include "bytecode/ByteCodeBlock.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/Context.h"
#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/EnvironmentRecord.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/FrameFunctionEnvironmentRecord.h"
#include "runtime/GlobalEnvironmentRecord.h"
#include "runtime/GlobalObject.h"
#include "runtime/Object.h"
#include "runtime/ObjectEnvironmentRecord.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/String.h"

namespace Kestrone {

// The names these paths take come from byte code records: the parser interned
// them, so the atom is read from the tag the string caches (no hashing).

namespace {

LexicalEnvironment* environmentOf(ExecutionState& state)
{
    return ByteCodeInterpreter::runningEnvironment(state);
}

// Callers rely on this not returning: readNameAtDepth uses the environment right after its null
// check, with no branch for the missing case.
[[noreturn]] void throwNotDefined(ExecutionState& state, String* name)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::ReferenceError, name, false, String::emptyString(), "%s is not defined");
}

// Where writeNameSlow and writeNameAtDepth end when no record holds the name: a ReferenceError in
// strict code, a store on the global object otherwise.
void assignUnresolvable(ExecutionState& state, String* name, const Value& value)
{
    if (state.inStrictMode())
        throwNotDefined(state, name);
    // A sloppy assignment creates a property of the global object; the host
    // hook for unresolved names has no say in it.
    Context* context = state.context();
    // Hook and data are saved as a pair, since readNameSlow hands the data to the hook on each
    // call; both must be read before the next call clears them.
    Context::IdentifierHook hook = context->identifierHook();
    void* hookData = context->identifierHookData();
    context->setIdentifierHook(nullptr, nullptr);
    // The destructor puts the hook back on every way out of the function, including a C++
    // exception that leaves the store below. Without it, later reads of unresolved names would no
    // longer reach the host.
    struct Restore {
        Context* context;
        Context::IdentifierHook hook;
        void* data;
        ~Restore() { context->setIdentifierHook(hook, data); }
    } restore { context, hook, hookData };
    Object* globalObject = context->globalObject();
    globalObject->setThrowsExceptionWhenStrictMode(state, ObjectPropertyName(AtomicString::ofInternedName(state.context(), name)), value, Value(globalObject));
}

} // namespace

// Takes the first lexical environment found from this state up through its parents, so a state
// without one of its own resolves names in the scope of the nearest ancestor that has one.
LexicalEnvironment* ByteCodeInterpreter::runningEnvironment(ExecutionState& state)
{
    for (ExecutionState* current = &state; current; current = current->parent()) {
        if (LexicalEnvironment* environment = current->lexicalEnvironment())
            return environment;
    }
    // No state up the chain has an environment: a chain of a single global record stands in, so
    // callers get a non-null result. It is not stored in the state, so the next such call makes
    // another.
    return new LexicalEnvironment(new GlobalEnvironmentRecord(state.context()), nullptr);
}

// Asks the records from the innermost outwards, then the host's hook, and then either throws or
// answers undefined, as throwIfMissing says.
Value ByteCodeInterpreter::readNameSlow(ExecutionState& state, String* name, bool throwIfMissing)
{
    AtomicString atom = AtomicString::ofInternedName(state.context(), name);
    for (LexicalEnvironment* environment = environmentOf(state); environment; environment = environment->outer()) {
        BindingValueResult result = environment->record()->getBindingValue(state, atom);
        if (result.found)
            return result.value;
    }
    Context* context = state.context();
    // The hook comes after the whole chain, so a host can supply missing names but cannot replace
    // a binding that a record holds.
    if (Context::IdentifierHook hook = context->identifierHook()) {
        Value answer = hook(state, context, name, context->identifierHookData());
        // An empty value is the hook's way to decline; any other answer becomes the value of the
        // name.
        if (!answer.isEmpty())
            return answer;
    }
    if (throwIfMissing)
        throwNotDefined(state, name);
    return Value();
}

namespace {

// Marks a depth field with no remembered place. Depths and slots must stay below it, so the
// largest that can be remembered is 65534.
const uint16_t noBindingPlace = 0xFFFF;

// The declarative record `depth` steps out of the running environment, or
// null when the chain is shorter or the record there is of another kind.
DeclarativeEnvironmentRecord* recordAtDepth(ExecutionState& state, uint16_t depth)
{
    LexicalEnvironment* environment = environmentOf(state);
    for (uint16_t step = 0; environment && step < depth; step++)
        environment = environment->outer();
    // The running chain may differ from the one the depth was taken from, so both its length and
    // the kind of record are checked before the cast below.
    if (!environment || !environment->record()->isDeclarativeEnvironmentRecord())
        return nullptr;
    return static_cast<DeclarativeEnvironmentRecord*>(environment->record());
}

// Finds the record that holds the name and remembers its depth and the
// binding's position; nothing is remembered when the name is not in a
// declarative record (a global, or past an object record).
void rememberBindingPlace(ExecutionState& state, String* name, uint16_t& depthField, uint16_t& slotField)
{
    AtomicString atom = AtomicString::ofInternedName(state.context(), name);
    uint16_t depth = 0;
    // Stopping before the marker value keeps a real depth from being mistaken for "no place". For
    // a name in the third record at position 4, two steps outwards leave depth 2 and slot 4.
    for (LexicalEnvironment* environment = environmentOf(state); environment && depth < noBindingPlace;
         environment = environment->outer(), depth++) {
        EnvironmentRecord* record = environment->record();
        // An object's properties can come and go, so a place found beyond such a record might
        // later be shadowed by it. The search ends here and the name keeps taking the slow path.
        if (!record->isDeclarativeEnvironmentRecord())
            return;
        size_t position = static_cast<DeclarativeEnvironmentRecord*>(record)->positionOf(atom);
        if (position == BindingLookupResult::notFoundIndex)
            continue;
        if (position < noBindingPlace) {
            depthField = depth;
            slotField = static_cast<uint16_t>(position);
        }
        // Ends at the innermost holder even when its position was too large to remember: a binding
        // of the same name further out is shadowed and must not be recorded.
        return;
    }
}

} // namespace

Value ByteCodeInterpreter::readNameAtSlot(ExecutionState& state, Record::LoadFromEnvironment* record)
{
    return readNameAtPlace(state, record->name, record->depth, record->slot);
}

// Tries the remembered place first and otherwise looks the name up in full. Depth and slot are
// references into the caller's storage, so a place learned here serves the next read too.
Value ByteCodeInterpreter::readNameAtPlace(ExecutionState& state, String* name, uint16_t& depth, uint16_t& slot)
{
    if (depth != noBindingPlace) {
        if (DeclarativeEnvironmentRecord* holder = recordAtDepth(state, depth)) {
            // Null means the slot cannot answer for this name; the slow read below then finds the
            // value or throws.
            if (Value* value = holder->initializedValueAt(slot, name))
                return *value;
        }
    }
    // Done before the read, because readNameSlow can throw and the place would then not be noted.
    rememberBindingPlace(state, name, depth, slot);
    return readNameSlow(state, name, true);
}

void ByteCodeInterpreter::writeNameAtSlot(ExecutionState& state, Record::StoreToEnvironment* record, const Value& value)
{
    if (record->depth != noBindingPlace) {
        if (DeclarativeEnvironmentRecord* holder = recordAtDepth(state, record->depth)) {
            // Asks for an assignable slot, not merely an initialized one. When there is none,
            // writeNameSlow leaves the decision to the record's setMutableBinding.
            if (Value* slot = holder->assignableValueAt(record->slot, record->name)) {
                *slot = value;
                return;
            }
        }
    }
    rememberBindingPlace(state, record->name, record->depth, record->slot);
    writeNameSlow(state, record->name, value);
}

// Deletes from the innermost record that holds the name and returns that record's answer; outer
// bindings of the same name stay untouched.
bool ByteCodeInterpreter::deleteNameSlow(ExecutionState& state, String* name)
{
    AtomicString atom = AtomicString::ofInternedName(state.context(), name);
    for (LexicalEnvironment* environment = environmentOf(state); environment; environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        if (record->hasBinding(state, atom).isFound())
            return record->deleteBinding(state, atom);
    }
    // A name that no record holds counts as deleted, as ECMAScript has it for an unresolvable
    // reference.
    return true;
}

// The innermost record with the binding takes the write. Unlike readNameSlow, this does not
// consult the identifier hook before treating the name as unresolvable.
void ByteCodeInterpreter::writeNameSlow(ExecutionState& state, String* name, const Value& value)
{
    AtomicString atom = AtomicString::ofInternedName(state.context(), name);
    for (LexicalEnvironment* environment = environmentOf(state); environment; environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        if (record->hasBinding(state, atom).isFound()) {
            record->setMutableBinding(state, atom, value);
            return;
        }
    }
    assignUnresolvable(state, name, value);
}

void ByteCodeInterpreter::initializeNameSlow(ExecutionState& state, String* name, const Value& value, bool isLexical)
{
    AtomicString atom = AtomicString::ofInternedName(state.context(), name);
    LexicalEnvironment* innermost = environmentOf(state);
    if (isLexical) {
        // No search for a lexical name: the declaring scope must be the innermost environment when
        // this runs, or the wrong record would be initialized.
        innermost->record()->initializeBinding(state, atom, value);
        return;
    }
    for (LexicalEnvironment* environment = innermost; environment; environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        // A var initializer inside a block passes over the block's own record, even if that holds
        // the same name, and reaches the scope where the var lives.
        if (record->acceptsVarDeclarations() && record->hasBinding(state, atom).isFound()) {
            record->initializeBinding(state, atom, value);
            return;
        }
    }
    // Unlike an ordinary assignment, a missing var binding throws in sloppy code too; no global
    // property is created.
    throwNotDefined(state, name);
}

// Writes to the nearest function or global record and looks no further. If that record lacks the
// name, nothing is written and nothing is thrown.
void ByteCodeInterpreter::writeVarScopeName(ExecutionState& state, String* name, const Value& value)
{
    AtomicString atom = AtomicString::ofInternedName(state.context(), name);
    for (LexicalEnvironment* environment = environmentOf(state); environment; environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        if (!record->isFunctionEnvironmentRecord() && !record->isGlobalEnvironmentRecord())
            continue;
        // A global lexical declaration of the same name wins: the write is dropped, so that it
        // cannot land in that binding.
        if (record->isGlobalEnvironmentRecord() && static_cast<GlobalEnvironmentRecord*>(record)->hasLexicalDeclaration(atom))
            return;
        if (record->hasBinding(state, atom).isFound())
            record->setMutableBinding(state, atom, value);
        return;
    }
}

Value ByteCodeInterpreter::createClosure(ExecutionState& state, void* codeBlock, const Value& thisValue)
{
    // A call's record still in its frame moves out now (see
    // FrameFunctionEnvironmentRecord).
    // The running call's own environment, when it has one, without the walk
    // up the states.
    LexicalEnvironment* running = state.lexicalEnvironment();
    LexicalEnvironment* environment
        = FrameFunctionEnvironmentRecord::environmentForClosure(running ? running : environmentOf(state));
    // The cast is unchecked, so the void pointer must really be a CodeBlockInfo. The environment
    // passed here is the chain the closure captures.
    return Value(ScriptFunctionObject::create(state, static_cast<CodeBlockInfo*>(codeBlock), environment, thisValue));
}

// Counts steps over records of every kind, unlike rememberBindingPlace: 0 is the innermost, 2 the
// third. The number is relative to the running environment, so readNameAtDepth and
// writeNameAtDepth need the same chain to be running.
Value ByteCodeInterpreter::findNameDepth(ExecutionState& state, String* name)
{
    AtomicString atom = AtomicString::ofInternedName(state.context(), name);
    int32_t depth = 0;
    for (LexicalEnvironment* environment = environmentOf(state); environment; environment = environment->outer(), depth++) {
        if (environment->record()->hasBinding(state, atom).isFound())
            return Value(depth);
    }
    return Value(-1);
}

namespace {

// The environment findNameDepth answered, or null for an unresolvable name.
LexicalEnvironment* environmentAtDepth(ExecutionState& state, const Value& depth)
{
    // A value that is not an int32 is treated like the -1 of an unresolvable name.
    int32_t steps = depth.isInt32() ? depth.asInt32() : -1;
    LexicalEnvironment* environment = steps < 0 ? nullptr : environmentOf(state);
    for (int32_t step = 0; environment && step < steps; step++)
        environment = environment->outer();
    return environment;
}

// Whether the chosen record still holds the name: an object record asks its
// object only (Symbol.unscopables was read when the record was chosen).
bool stillHasBinding(ExecutionState& state, EnvironmentRecord* record, const AtomicString& name)
{
    if (record->isObjectEnvironmentRecord())
        return static_cast<ObjectEnvironmentRecord*>(record)->bindingObject()->hasProperty(state, ObjectPropertyName(name)).hasProperty();
    return record->hasBinding(state, name).isFound();
}

} // namespace

Value ByteCodeInterpreter::readNameAtDepth(ExecutionState& state, const Value& depth, String* name)
{
    LexicalEnvironment* environment = environmentAtDepth(state, depth);
    // A name that was unresolvable when its depth was taken stays so, even if it has been defined
    // since; the hook is not asked either.
    if (!environment)
        throwNotDefined(state, name);
    AtomicString atom = AtomicString::ofInternedName(state.context(), name);
    EnvironmentRecord* record = environment->record();
    if (record->isObjectEnvironmentRecord()) {
        Object* object = static_cast<ObjectEnvironmentRecord*>(record)->bindingObject();
        // Gone meanwhile: undefined, a ReferenceError in strict code.
        if (!object->hasProperty(state, ObjectPropertyName(atom)).hasProperty()) {
            if (state.inStrictMode())
                throwNotDefined(state, name);
            return Value();
        }
        // The object itself is the receiver, so a getter found on its prototype chain runs with
        // that object as this.
        return object->get(state, ObjectPropertyName(atom)).value(state, Value(object));
    }
    BindingValueResult result = record->getBindingValue(state, atom);
    if (!result.found)
        throwNotDefined(state, name);
    return result.value;
}

void ByteCodeInterpreter::writeNameAtDepth(ExecutionState& state, const Value& depth, String* name, const Value& value)
{
    AtomicString atom = AtomicString::ofInternedName(state.context(), name);
    LexicalEnvironment* environment = environmentAtDepth(state, depth);
    if (!environment) {
        // The earlier failed lookup still decides: strict code throws, sloppy code stores on the
        // global object, without searching the chain again.
        assignUnresolvable(state, name, value);
        return;
    }
    EnvironmentRecord* record = environment->record();
    // The binding is checked before strictness, so the property query, which script can observe
    // through a proxy, happens in sloppy code as well. There a vanished binding still goes on to
    // setMutableBinding.
    if (!stillHasBinding(state, record, atom) && state.inStrictMode())
        throwNotDefined(state, name);
    record->setMutableBinding(state, atom, value);
}

} // namespace Kestrone
