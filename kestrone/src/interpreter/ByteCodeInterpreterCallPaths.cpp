// The interpreter's routines around calls: meta-properties, the calls the
// loop does not make inline (spread arguments, possible direct eval, calls
// through a name inside with), spread-marker arrays and direct eval.

#include "interpreter/ByteCodeInterpreter.h"
#include "interpreter/ByteCodeInterpreterLiterals.h"
#include "interpreter/DirectEvalCache.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerator.h"
#include "codegen/Compiler.h"
#include "interpreter/DynamicImport.h"
#include "interpreter/Script.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/DynamicFunctionSource.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/ExtendedExecutionState.h"
#include "runtime/FunctionEnvironmentRecord.h"
#include "runtime/GlobalEnvironmentRecord.h"
#include "runtime/IteratorRecord.h"
#include "runtime/Object.h"
#include "runtime/ObjectEnvironmentRecord.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/builtins/BuiltinFunction.h"
#include "runtime/builtins/BuiltinGlobalFunctions.h"

#include <algorithm>

namespace Kestrone {

namespace {

// Flags of CallSpecial records (bits 0-2 the kind).
constexpr uint8_t kindMask = ByteCodeGenerator::callSpecialKindMask;
constexpr uint8_t insideWithFlag = 0x08;
constexpr uint8_t spreadFlag = 0x10;
constexpr uint8_t inParametersFlag = 0x40;
enum CallSpecialKind : uint8_t {
    SpreadCall = 0,
    PossibleDirectEval = 2,
    CallThroughName = 3,
    SuperCall = 4,
    DynamicImportCall = 5,
    ForwardingApply = 6,
    ArgumentsRead = ByteCodeGenerator::callSpecialArgumentsRead
};

// Whether a ForwardingApply record passes the call's own arguments on to a
// callable target through the built-in apply (see forwardingApply).
bool forwardsOwnArguments(ExecutionState& state, Record::CallSpecialForwardingArguments* record, Value* registerFile)
{
    const Value& target = registerFile[record->receiver];
    return (record->kind & ByteCodeGenerator::callSpecialArgumentsOnDemand)
        && registerFile[record->argumentsSlot].isUndefined() && isBuiltinFunctionApply(registerFile[record->callee])
        && target.isObject() && target.asPointerValue()->isCallable() && state.argc() <= maximumApplyArguments;
}

// `target.apply(thisArgument, arguments)` (argv[0] the this argument, argv[1]
// filled here). In code that makes its arguments object on demand, while the
// object does not exist and the apply method is the built-in one, the target
// gets the call's own arguments, as the built-in would pass them from the
// object; otherwise the object is made (once) and the method called with it.
Value forwardingApply(ExecutionState& state, ByteCodeBlock* block, uint8_t* recordBytes, Value* registerFile, Value* argv)
{
    auto* record = reinterpret_cast<Record::CallSpecialForwardingArguments*>(recordBytes);
    Value& slot = registerFile[record->argumentsSlot];
    const Value& target = registerFile[record->receiver];
    const Value& apply = registerFile[record->callee];
    if ((record->kind & ByteCodeGenerator::callSpecialArgumentsOnDemand) && slot.isUndefined()) {
        if (forwardsOwnArguments(state, record, registerFile))
            return target.asPointerValue()->call(state, argv[0], state.argc(), state.argv());
        // The function's own object sits in the slot after the receiver's.
        auto* function = static_cast<ScriptFunctionObject*>(
            registerFile[block->requiredOperandRegisters() + 1].asPointerValue());
        slot = function->createArgumentsObject(state, state.argc(), state.argv());
    }
    argv[1] = slot;
    if (!apply.isPointerValue())
        ByteCodeInterpreter::throwCalleeIsNotAFunction(state);
    return apply.asPointerValue()->call(state, target, 2, argv);
}

LexicalEnvironment* runningEnvironmentOf(ExecutionState& state)
{
    return ByteCodeInterpreter::runningEnvironment(state);
}

// The value of the running call's parameter at `index`: from its variable
// slot, or else from the call's own record (an inner block's record may
// declare the same name).
Value parameterValue(ExecutionState& state, ByteCodeBlock* block, Value* registerFile, size_t index)
{
    int64_t slot = block->codeBlock()->parameterSlots()[index];
    if (slot >= 0)
        return registerFile[block->requiredOperandRegisters() + static_cast<size_t>(slot)];
    const AtomicString& name = block->codeBlock()->info()->parameterNames[index];
    for (LexicalEnvironment* environment = runningEnvironmentOf(state); environment; environment = environment->outer()) {
        if (environment->record()->isFunctionEnvironmentRecord())
            return environment->record()->getBindingValue(state, name).value;
    }
    return Value();
}

// `arguments.length` (no key register) or `arguments[key]`. In code that
// makes its arguments object on demand, while the object does not exist, the
// call's own arguments answer: their count; an element tied to a parameter,
// the parameter's value; any other element, the argument. Any other key is
// read from an object made then, like the one the call would have bound,
// with the parameters' values at that moment. Where no element is tied to a
// parameter, that object is the call's from then on (a getter it reaches
// sees the same object each time).
Value argumentsRead(ExecutionState& state, ByteCodeBlock* block, uint8_t* recordBytes, Value* registerFile)
{
    auto* record = reinterpret_cast<Record::CallSpecialForwardingArguments*>(recordBytes);
    Value object = registerFile[record->argumentsSlot];
    bool readsLength = record->firstArgument == ByteCodeGenerator::noRegister;
    if ((record->kind & ByteCodeGenerator::callSpecialArgumentsOnDemand) && object.isUndefined()) {
        size_t argc = state.argc();
        if (readsLength && argc < (size_t(1) << 30))
            return Value(static_cast<int32_t>(argc));
        // The function's own object sits in the slot after the receiver's.
        auto* function = static_cast<ScriptFunctionObject*>(
            registerFile[block->requiredOperandRegisters() + 1].asPointerValue());
        const CodeBlockInfo* info = function->codeBlock();
        bool mapped = !info->isStrict && !info->hasNonSimpleParameterList;
        size_t tied = mapped ? std::min(argc, info->parameterNames.size()) : 0;
        const Value& key = readsLength ? object : registerFile[record->firstArgument];
        if (key.isInt32() && key.asInt32() >= 0 && static_cast<size_t>(key.asInt32()) < argc) {
            size_t index = static_cast<size_t>(key.asInt32());
            return index < tied ? parameterValue(state, block, registerFile, index) : state.argv()[index];
        }
        ValueVector elements;
        elements.resize(argc);
        for (size_t index = 0; index < argc; index++)
            elements[index] = index < tied ? parameterValue(state, block, registerFile, index) : state.argv()[index];
        object = function->createArgumentsObject(state, argc, elements.data());
        if (record->kind & ByteCodeGenerator::callSpecialArgumentsUntied)
            registerFile[record->argumentsSlot] = object;
    }
    if (readsLength)
        return ByteCodeInterpreter::getNamedSlow(state, object, state.context()->staticStrings().length.string());
    return ByteCodeInterpreter::getByValueSlow(state, object, registerFile[record->firstArgument]);
}

// The call's this through a name: the with object whose record holds it,
// else undefined.
Value thisForName(ExecutionState& state, const AtomicString& name, Value* callee)
{
    for (LexicalEnvironment* environment = runningEnvironmentOf(state); environment; environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        if (!record->hasBinding(state, name).isFound())
            continue;
        if (callee)
            *callee = record->getBindingValue(state, name).value;
        if (record->isObjectEnvironmentRecord())
            return Value(static_cast<ObjectEnvironmentRecord*>(record)->bindingObject());
        return Value();
    }
    if (callee)
        *callee = ByteCodeInterpreter::readNameSlow(state, name.string(), true);
    return Value();
}

// Whether the nearest record with a this binding is a function's (arrows
// have none, so they see their creator's).
bool insideNonArrowFunction(LexicalEnvironment* environment)
{
    for (; environment; environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        if (record->hasThisBinding())
            return record->isFunctionEnvironmentRecord();
    }
    return false;
}

// Whether code of `info` (arrows and eval code looking through to the code
// around them) is inside a function, class field initialisers and static
// blocks included.
bool codeIsInsideFunction(const CodeBlockInfo* info)
{
    for (; info; info = info->parent) {
        if (info->isClassFieldInitializer || info->isClassStaticBlock)
            return true;
        if (info->isArrowFunctionExpression || info->isEvalCode)
            continue;
        return info->parent != nullptr;
    }
    return false;
}

Value callValue(ExecutionState& state, const Value& callee, const Value& thisValue, size_t argc, Value* argv)
{
    if (!callee.isPointerValue())
        ByteCodeInterpreter::throwCalleeIsNotAFunction(state);
    return callee.asPointerValue()->call(state, thisValue, argc, argv);
}

} // namespace

Value ByteCodeInterpreter::readMetaProperty(ExecutionState& state, uint8_t kind)
{
    if (kind == 1) {
        EnvironmentRecord* record = state.getThisEnvironment();
        return record ? record->getThisBinding(state) : Value();
    }
    Object* newTarget = state.getNewTarget();
    return newTarget ? Value(newTarget) : Value();
}

// Spread arguments ------------------------------------------------------------

Value ByteCodeInterpreter::collectSpreadElements(ExecutionState& state, const Value& iterable)
{
    return Value(IteratorRecord::collectSpread(state, iterable));
}

void ByteCodeInterpreter::expandSpreadArguments(ExecutionState& state, Value* first, size_t count, ValueVector& out)
{
    IteratorRecord::expandSpreadMarkers(state, count, first, out);
}

Value ByteCodeInterpreter::constructWithSpread(ExecutionState& state, const Value& callee, size_t argc, Value* argv)
{
    ValueVector arguments;
    expandSpreadArguments(state, argv, argc, arguments);
    return constructSlow(state, callee, arguments.size(), arguments.data());
}

// CallSpecial -------------------------------------------------------------------

ScriptFunctionObject* ByteCodeInterpreter::forwardedApplyTarget(
    ExecutionState& state, uint8_t* recordBytes, Value* registerFile)
{
    // The tests of forwardsOwnArguments and a script function target, in
    // one pass with the cheapest first: every construct of a class made
    // by a library's `create` (whose constructor is `this.initialize.apply(
    // this, arguments)`) comes here. A script function is an object and
    // callable, and told by its class's tag.
    auto* record = reinterpret_cast<Record::CallSpecialForwardingArguments*>(recordBytes);
    constexpr uint8_t tested = kindMask | spreadFlag | ByteCodeGenerator::callSpecialArgumentsOnDemand;
    if ((record->kind & tested) != (ForwardingApply | ByteCodeGenerator::callSpecialArgumentsOnDemand))
        return nullptr;
    const Value& target = registerFile[record->receiver];
    if (!target.isPointerValue())
        return nullptr;
    PointerValue* function = target.asPointerValue();
    if (!ScriptFunctionObject::isScriptFunction(function))
        return nullptr;
    const Value& apply = registerFile[record->callee];
    if (!registerFile[record->argumentsSlot].isUndefined() || state.argc() > maximumApplyArguments
        || !apply.isPointerValue() || !isBuiltinFunctionApply(apply.asPointerValue()))
        return nullptr;
    return static_cast<ScriptFunctionObject*>(function);
}

Value ByteCodeInterpreter::callSlow(ExecutionState& state, ByteCodeBlock* block, uint8_t* recordBytes, Value* registerFile)
{
    auto* record = reinterpret_cast<Record::CallSpecial*>(recordBytes);
    uint8_t kind = record->kind & kindMask;
    if (kind == ArgumentsRead)
        return argumentsRead(state, block, recordBytes, registerFile);
    bool insideWith = record->kind & insideWithFlag;
    size_t argc = record->argumentCount;
    Value* argv = &registerFile[record->firstArgument];
    ValueVector expanded;
    if (record->kind & spreadFlag) {
        expandSpreadArguments(state, argv, argc, expanded);
        argc = expanded.size();
        argv = expanded.data();
    }
    switch (kind) {
    case ForwardingApply:
        return forwardingApply(state, block, recordBytes, registerFile, argv);
    case DynamicImportCall:
        return DynamicImport::call(state, block, argc, argv);
    case SuperCall:
        return ByteCodeLiteralRoutines::superCall(state, block, argc, argv, registerFile);
    case CallThroughName: {
        auto* byName = reinterpret_cast<Record::CallSpecialByName*>(recordBytes);
        AtomicString name(state, byName->name);
        Value callee;
        Value thisValue = thisForName(state, name, &callee);
        return callValue(state, callee, thisValue, argc, argv);
    }
    case PossibleDirectEval: {
        const Value& callee = registerFile[record->callee];
        if (isBuiltinEvalFunction(callee))
            return directEval(
                state, block, registerFile, argc ? argv[0] : Value(), insideWith, record->kind & inParametersFlag);
        Value thisValue = insideWith ? thisForName(state, state.context()->staticStrings().eval, nullptr) : Value();
        return callValue(state, callee, thisValue, argc, argv);
    }
    default: {
        Value thisValue = record->receiver == ByteCodeGenerator::noRegister ? Value() : registerFile[record->receiver];
        return callValue(state, registerFile[record->callee], thisValue, argc, argv);
    }
    }
}

// Direct eval --------------------------------------------------------------------

namespace {

const char* const redeclarationMessage = "Identifier '%s' has already been declared";

// The record sloppy eval code declares its vars in: the nearest function
// call's or the global one.
EnvironmentRecord* varScopeOf(LexicalEnvironment* environment)
{
    for (; environment; environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        if (record->isFunctionEnvironmentRecord() || record->isGlobalEnvironmentRecord())
            return record;
    }
    return nullptr;
}

bool isParameterOf(EnvironmentRecord* record, AtomicString name)
{
    if (!record->isFunctionEnvironmentRecord())
        return false;
    for (AtomicString parameter : static_cast<FunctionEnvironmentRecord*>(record)->function()->codeBlock()->parameterNames) {
        if (parameter == name)
            return true;
    }
    return false;
}

// A var of sloppy eval code may not take the name of a lexical declaration
// between the eval and its var scope (the scope's own included); a catch
// clause's parameters do not count. Parameters
// of a list with defaults are bound like lexical names; eval code in the
// parameters may not repeat them, eval code in the body may.
void checkVarName(ExecutionState& state, LexicalEnvironment* environment, EnvironmentRecord* varScope, AtomicString name,
    bool inParameters)
{
    for (; environment; environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        bool lexical = false;
        if (record->isGlobalEnvironmentRecord())
            lexical = static_cast<GlobalEnvironmentRecord*>(record)->hasLexicalDeclaration(name);
        else if (record->isDeclarativeEnvironmentRecord())
            lexical = static_cast<DeclarativeEnvironmentRecord*>(record)->hasLexicalBinding(name)
                && (inParameters || !isParameterOf(record, name))
                && !static_cast<DeclarativeEnvironmentRecord*>(record)->isCatchParameterRecord();
        if (lexical)
            ErrorObject::throwBuiltinError(
                state, ErrorCode::SyntaxError, name.string(), false, String::emptyString(), redeclarationMessage);
        if (record == varScope)
            return;
    }
}

// Global functions and vars of eval code must be definable on the global
// object (TypeError otherwise), before any of them is made.
void checkGlobalDefinitions(ExecutionState& state, GlobalEnvironmentRecord* global, InterpretedCodeBlock* code)
{
    for (CodeBlockInfo* child : code->info()->children) {
        if (child->isInstantiatedByEnclosingCode() && !global->canDeclareGlobalFunction(state, child->functionName))
            ErrorObject::throwBuiltinError(
                state, ErrorCode::TypeError, child->functionName.string(), false, String::emptyString(), redeclarationMessage);
    }
    for (AtomicString name : code->varNames()) {
        if (!global->canDeclareGlobalVar(state, name))
            ErrorObject::throwBuiltinError(
                state, ErrorCode::TypeError, name.string(), false, String::emptyString(), redeclarationMessage);
    }
}

void declareVar(ExecutionState& state, EnvironmentRecord* varScope, AtomicString name, InterpretedCodeBlock* code)
{
    if (!varScope->hasBinding(state, name).isFound())
        varScope->createBinding(state, name, true, true, true, code);
}

} // namespace

Value ByteCodeInterpreter::directEval(ExecutionState& state, ByteCodeBlock* callerBlock, Value* callerRegisters,
    const Value& argument, bool insideWith, bool inParameters)
{
    if (!argument.isString())
        return argument;
    // The host's dynamic-code policy sees direct eval as it sees eval().
    DynamicFunctionSource::checkDynamicCodeAllowed(state, true);
    Context* context = state.context();
    InterpretedCodeBlock* caller = callerBlock->codeBlock();
    CodeBlockInfo* callerInfo = caller->info();
    LexicalEnvironment* callerEnvironment = runningEnvironmentOf(state);

    ScriptParseOptions options;
    options.isEvalMode = true;
    options.isEvalCodeInFunction = caller->isFunctionCode() || (callerInfo && callerInfo->isEvalCodeInFunction);
    options.inWithStatement = insideWith;
    options.strict = state.inStrictMode() || caller->isStrict();
    options.allowNewTarget = insideNonArrowFunction(callerEnvironment) || codeIsInsideFunction(callerInfo);
    options.parent = callerInfo;
    // The same text evaluated again from the same code with the same options
    // runs the code compiled the first time.
    uint8_t cacheOptions = (options.isEvalCodeInFunction ? 1 : 0) | (options.inWithStatement ? 2 : 0)
        | (options.strict ? 4 : 0) | (options.allowNewTarget ? 8 : 0);
    String* text = argument.asString();
    Script* script = DirectEvalCache::find(text, caller, cacheOptions);
    if (!script) {
        CompileRequest request = CompileRequest::directEval(text, options);
        script = Compiler::compileOrThrow(state, request).script;
        DirectEvalCache::insert(text, caller, cacheOptions, script);
    }
    InterpretedCodeBlock* code = script->topCodeBlock();

    const Value& callerSlot = callerRegisters[callerBlock->requiredOperandRegisters() + 1];
    // The class is final: its virtual table tells it without a dynamic cast
    // (whose type-information walk a short script's run does not otherwise
    // touch).
    auto* callerFunction = callerSlot.isObject() && ScriptFunctionObject::isScriptFunction(callerSlot.asPointerValue())
        ? static_cast<ScriptFunctionObject*>(static_cast<Object*>(callerSlot.asPointerValue()))
        : nullptr;

    // Lexical names (and, in strict code, every name) in a record of the
    // eval's own; sloppy vars and functions in the caller's var scope.
    auto* ownRecord = new DeclarativeEnvironmentRecord();
    auto* environment = new LexicalEnvironment(ownRecord, callerEnvironment);
    EnvironmentRecord* varScope = code->isStrict() ? nullptr : varScopeOf(callerEnvironment);
    CodeBlockInfo* info = code->info();
    if (varScope) {
        // Sloppy eval code in a parameter initializer may not declare a var
        // or function named arguments (an arrow has no arguments of its own:
        // its parameters' eval code may declare one).
        AtomicString arguments = context->staticStrings().arguments;
        bool argumentsReserved = inParameters && !(callerInfo && callerInfo->isArrowFunctionExpression);
        auto checkName = [&](AtomicString name) {
            if (argumentsReserved && name == arguments)
                ErrorObject::throwBuiltinError(
                    state, ErrorCode::SyntaxError, name.string(), false, String::emptyString(), redeclarationMessage);
            checkVarName(state, callerEnvironment, varScope, name, inParameters);
        };
        for (AtomicString name : code->varNames())
            checkName(name);
        for (CodeBlockInfo* child : info->children) {
            if (child->isInstantiatedByEnclosingCode())
                checkName(child->functionName);
        }
        if (varScope->isGlobalEnvironmentRecord())
            checkGlobalDefinitions(state, static_cast<GlobalEnvironmentRecord*>(varScope), code);
    }
    for (const BlockLexicalSlot& lexical : code->topLexicalNames())
        ownRecord->createBinding(state, lexical.name, false, !lexical.isConst, false, nullptr);
    for (AtomicString name : code->varNames()) {
        if (varScope)
            declareVar(state, varScope, name, code);
        else
            ownRecord->defineValue(name, Value());
    }
    // Functions declared in blocks get their closures in their block (a
    // sloppy one's var is among the var names).
    for (CodeBlockInfo* child : info->children) {
        if (!child->isInstantiatedByEnclosingCode())
            continue;
        auto* declared = ScriptFunctionObject::make(state, child, environment, Value());
        if (Object* classKey = callerFunction ? callerFunction->classKey() : nullptr)
            declared->setClassScope(nullptr, classKey);
        Value function(declared);
        if (varScope && varScope->isGlobalEnvironmentRecord()) {
            static_cast<GlobalEnvironmentRecord*>(varScope)->createGlobalFunctionBinding(
                state, child->functionName, function, true);
        } else if (varScope) {
            declareVar(state, varScope, child->functionName, code);
            varScope->setMutableBinding(state, child->functionName, function);
        } else {
            ownRecord->defineValue(child->functionName, function);
        }
    }

    ByteCodeBlock* block = code->byteCodeBlock();
    ExtendedExecutionState evalState(context, environment, &state, state.argc(), state.argv(), code->isStrict());
    Value* registers = Script::createRegisterFile(block, callerRegisters[callerBlock->requiredOperandRegisters()]);
    // The caller's running function too: super and private names inside the
    // eval code are those of the caller's method.
    registers[block->requiredOperandRegisters() + 1] = callerRegisters[callerBlock->requiredOperandRegisters() + 1];
    return interpret(&evalState, block, block->code(), registers);
}

} // namespace Kestrone
