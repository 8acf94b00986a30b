/*
 * Answers what the running code needs to know about its surroundings: its function, script, `this`
 * record, super binding, private member key and pauser. Two chains are searched. `parent()` leads
 * from a state towards its callers, and `outer()` leads from an environment to the ones enclosing
 * it in the source. Questions about who is running follow the parents, while questions about where
 * the code was written follow the environments. Most lookups answer null when nothing is found,
 * but those for super and private members raise an error.
 */
#include "runtime/ExecutionState.h"

#include "parser/CodeBlockTree.h"
#include "runtime/Context.h"
#include "runtime/EnvironmentRecord.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExtendedExecutionState.h"
#include "runtime/FunctionEnvironmentRecord.h"
#include "runtime/GlobalEnvironmentRecord.h"
#include "runtime/PlainCallFrame.h"
#include "runtime/ScriptFunctionObject.h"
#include "kestrone/Value.h"

namespace Kestrone {

namespace {

// The environment of the record of the state's code (a function, global or
// module record), looking through the records of blocks, with statements
// and eval code; null for states without an environment.
LexicalEnvironment* codeEnvironmentOf(ExecutionState* state)
{
    // Records of other kinds are passed over, so code inside a block or an eval is attributed to
    // the function, global or module code around it.
    for (LexicalEnvironment* environment = state->lexicalEnvironment(); environment;
         environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        if (record->isFunctionEnvironmentRecord() || record->isGlobalEnvironmentRecord()
            || record->isModuleEnvironmentRecord())
            return environment;
    }
    return nullptr;
}

// Accepts null, so the result of `codeEnvironmentOf` can be passed on unchecked. The cast depends
// on the test above it.
FunctionEnvironmentRecord* functionRecordOf(LexicalEnvironment* environment)
{
    if (!environment || !environment->record()->isFunctionEnvironmentRecord())
        return nullptr;
    return static_cast<FunctionEnvironmentRecord*>(environment->record());
}

// Being noreturn, it lets callers use their record after the check without a further null test.
[[noreturn]] void throwInvalidSuperBinding(ExecutionState& state, ErrorCode code)
{
    ErrorObject::throwBuiltinError(state, code, "", false, "", "Invalid super binding");
}

} // namespace

// Requires a pending frame that is a PlainCallFrame. The environment is stored in the state as
// well as answered, so later reads of the member find it.
LexicalEnvironment* ExecutionState::buildPendingEnvironment() const
{
    auto* frame = static_cast<PlainCallFrame*>(pendingFrame());
    m_lexicalEnvironment = frame->environment();
    return m_lexicalEnvironment;
}

void ExecutionState::throwException(const Value& value)
{
    m_context->throwException(*this, value);
}

// A state of global or module code has no active function, so the walk goes on to its caller. Null
// means that no state on the chain runs a function.
Object* ExecutionState::resolveCallee()
{
    for (ExecutionState* state = this; state; state = state->parent()) {
        if (Object* function = state->activeFunction())
            return function;
    }
    return nullptr;
}

// A state with an environment is judged by that alone: for global or module code the answer is
// null and the native callee is not consulted. Without an environment, only a native frame has a
// function to give.
Object* ExecutionState::activeFunction()
{
    if (m_lexicalEnvironment) {
        FunctionEnvironmentRecord* record = functionRecordOf(codeEnvironmentOf(this));
        return record ? record->function() : nullptr;
    }
    return isNativeFrame() ? nativeCallee() : nullptr;
}

// Begins at the parent, so the code of this state itself is not considered.
Script* ExecutionState::mostNearestScript()
{
    for (ExecutionState* state = parent(); state; state = state->parent()) {
        LexicalEnvironment* environment = codeEnvironmentOf(state);
        if (!environment)
            continue;
        Script* script = nullptr;
        if (FunctionEnvironmentRecord* record = functionRecordOf(environment)) {
            // The script is taken from the outermost code block, so a function nested three deep
            // climbs through its enclosing blocks first.
            CodeBlockInfo* root = record->function()->codeBlock();
            while (root->parent)
                root = root->parent;
            script = root->script();
        } else if (environment->record()->isGlobalEnvironmentRecord()) {
            script = static_cast<GlobalEnvironmentRecord*>(environment->record())->script();
        }
        // When the code found has no script, the search goes on with the next caller.
        if (script)
            return script;
    }
    return nullptr;
}

// Answers the environment and not its record. States running global or module code are passed over
// in favour of the nearest calling function.
LexicalEnvironment* ExecutionState::mostNearestFunctionLexicalEnvironment()
{
    for (ExecutionState* state = this; state; state = state->parent()) {
        LexicalEnvironment* environment = codeEnvironmentOf(state);
        if (functionRecordOf(environment))
            return environment;
    }
    return nullptr;
}

// Stays within this state's own environments and does not look at callers. Records that are not
// heap allocated are skipped, and null means that none was.
LexicalEnvironment* ExecutionState::mostNearestHeapAllocatedLexicalEnvironment()
{
    for (LexicalEnvironment* environment = lexicalEnvironment(); environment; environment = environment->outer()) {
        if (environment->record()->isHeapAllocated())
            return environment;
    }
    return nullptr;
}

// A function without a home object does not end the search, so an arrow function inside a method
// gets the home object of the method.
Object* ExecutionState::mostNearestHomeObject()
{
    for (LexicalEnvironment* environment = lexicalEnvironment(); environment; environment = environment->outer()) {
        if (FunctionEnvironmentRecord* record = functionRecordOf(environment)) {
            if (Object* home = record->function()->homeObject())
                return home;
        }
    }
    return nullptr;
}

// Searches as `mostNearestHomeObject` does, but for the class key, and raises a TypeError instead
// of answering null. Callers can use the result without a test.
Object* ExecutionState::findPrivateMemberContextObject()
{
    for (LexicalEnvironment* environment = lexicalEnvironment(); environment; environment = environment->outer()) {
        if (FunctionEnvironmentRecord* record = functionRecordOf(environment)) {
            if (Object* key = record->function()->classKey())
                return key;
        }
    }
    ErrorObject::throwBuiltinError(*this, ErrorCode::TypeError, "", false, "", "Cannot read/write private member here");
}

// Passes over records without a `this` binding, such as those of blocks and arrow functions, so
// these share the `this` of the code around them. The callers below each handle the null answer.
EnvironmentRecord* ExecutionState::getThisEnvironment()
{
    for (LexicalEnvironment* environment = lexicalEnvironment(); environment; environment = environment->outer()) {
        if (environment->record()->hasThisBinding())
            return environment->record();
    }
    return nullptr;
}

Object* ExecutionState::getNewTarget()
{
    EnvironmentRecord* record = getThisEnvironment();
    // A global record can be the one that binds `this`; it is not declarative and has no
    // new.target, so the answer is null.
    if (!record || !record->isDeclarativeEnvironmentRecord())
        return nullptr;
    return record->newTarget();
}

// Property access through super needs a record with a super binding; its absence is a
// ReferenceError, whereas `getSuperConstructor` raises a TypeError.
Object* ExecutionState::getSuperBase()
{
    EnvironmentRecord* record = getThisEnvironment();
    if (!record || !record->hasSuperBinding())
        throwInvalidSuperBinding(*this, ErrorCode::ReferenceError);
    Value base = record->getSuperBase(*this);
    // A null prototype is refused by the conversion (TypeError).
    return base.isObject() ? static_cast<Object*>(base.asPointerValue()) : base.toObject(*this);
}

Object* ExecutionState::getSuperConstructor()
{
    EnvironmentRecord* record = getThisEnvironment();
    if (!record || !record->isFunctionEnvironmentRecord())
        throwInvalidSuperBinding(*this, ErrorCode::TypeError);
    // The parent constructor is the function's prototype at the time of the call, so a prototype
    // replaced after the class was defined is respected.
    Value prototype = static_cast<FunctionEnvironmentRecord*>(record)->function()->getPrototype(*this);
    // Also refuses a null prototype, as for a class that extends null, before the value is cast to
    // an object.
    if (!prototype.isConstructor())
        throwInvalidSuperBinding(*this, ErrorCode::TypeError);
    return static_cast<Object*>(prototype.asPointerValue());
}

// The nearest pauser wins. Its state is answered along with it because `ExecutionPauser::pause`
// marks the states up to exactly that one.
ExecutionState::PauserLookup ExecutionState::resolveExecutionPauser()
{
    for (ExecutionState* state = this; state; state = state->parent()) {
        ExtendedExecutionState* extended = ExtendedExecutionState::from(state);
        if (extended && extended->pauser())
            return { extended->pauser(), extended };
    }
    return { nullptr, nullptr };
}

// The nearest function decides alone: an ordinary function called from a generator answers false,
// although a pauser lies further up the parents. Top-level code without a pauser leaves the
// decision to its caller.
bool ExecutionState::inPauserScope()
{
    for (ExecutionState* state = this; state; state = state->parent()) {
        LexicalEnvironment* environment = codeEnvironmentOf(state);
        if (!environment)
            continue;
        if (FunctionEnvironmentRecord* record = functionRecordOf(environment)) {
            CodeBlockInfo* code = record->function()->codeBlock();
            return code->isGenerator || code->isAsync;
        }
        // Top-level code may pause only when a pauser runs it.
        ExtendedExecutionState* extended = ExtendedExecutionState::from(state);
        if (extended && extended->pauser())
            return true;
    }
    return false;
}

// The error is an ordinary script exception, so a script can catch it, unlike the end of the
// execution budget.
void throwStackOverflowError(ExecutionState& state)
{
    // Creating the error object needs a little stack of its own: the limit
    // sits 256 KiB above the end of the stack, so there is room below it.
    ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "", false, "", "Maximum call stack size exceeded");
}

} // namespace Kestrone
