// The interpreter's routines around calls: meta-properties, the calls the
// loop does not make inline (spread arguments, possible direct eval, calls
// through a name inside with), spread-marker arrays and direct eval.

#include "interpreter/ByteCodeInterpreter.h"
#include "interpreter/ByteCodeInterpreterLiterals.h"

#include "interpreter/ByteCodeBlock.h"
#include "interpreter/ByteCodeGenerator.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "parser/Script.h"
#include "parser/ScriptParser.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/DynamicFunctionSource.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/ExtendedExecutionState.h"
#include "runtime/FunctionEnvironmentRecord.h"
#include "runtime/GlobalEnvironmentRecord.h"
#include "runtime/Object.h"
#include "runtime/ObjectEnvironmentRecord.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringObject.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinGlobalFunctions.h"

namespace Kestrone {

namespace {

// Flags of CallSpecial records (bits 0-2 the kind).
constexpr uint8_t kindMask = 0x07;
constexpr uint8_t insideWithFlag = 0x08;
constexpr uint8_t spreadFlag = 0x10;
enum CallSpecialKind : uint8_t { SpreadCall = 0, PossibleDirectEval = 2, CallThroughName = 3, SuperCall = 4 };

// The innermost environment of the running code (the global record alone
// when no state has one).
LexicalEnvironment* environmentOf(ExecutionState& state)
{
    for (ExecutionState* current = &state; current; current = current->parent()) {
        if (LexicalEnvironment* environment = current->lexicalEnvironment())
            return environment;
    }
    return new LexicalEnvironment(new GlobalEnvironmentRecord(state.context()), nullptr);
}

Value getProperty(ExecutionState& state, const Value& base, const ObjectPropertyName& name)
{
    return base.toObject(state)->get(state, name, base).value(state, base);
}

[[noreturn]] void throwTypeError(ExecutionState& state, String* name, const char* message)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, name, false, String::emptyString(), message);
}

// The call's this through a name: the with object whose record holds it,
// else undefined.
Value thisForName(ExecutionState& state, const AtomicString& name, Value* callee)
{
    for (LexicalEnvironment* environment = environmentOf(state); environment; environment = environment->outer()) {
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

Value ByteCodeInterpreter::readMetaProperty(ExecutionState& state, uint8_t)
{
    Object* newTarget = state.getNewTarget();
    return newTarget ? Value(newTarget) : Value();
}

// Spread arguments ------------------------------------------------------------

Value ByteCodeInterpreter::collectSpreadElements(ExecutionState& state, const Value& iterable)
{
    Context* context = state.context();
    ValueVector values;
    Value method;
    // Numbers and booleans have no wrapper objects yet, and no iterator on
    // their prototypes by default.
    if (iterable.isObject() || iterable.isString() || iterable.isSymbol())
        method = getProperty(state, iterable, ObjectPropertyName(context->vmInstance()->iteratorSymbol()));
    if (method.isObject() && method.asPointerValue()->isCallable()) {
        Value iterator = Object::call(state, method, iterable, 0, nullptr);
        if (!iterator.isObject())
            throwTypeError(state, String::emptyString(), "Result of the Symbol.iterator method is not an object");
        StaticStrings& strings = context->staticStrings();
        Value next = getProperty(state, iterator, ObjectPropertyName(strings.next));
        while (true) {
            Value step = Object::call(state, next, iterator, 0, nullptr);
            if (!step.isObject())
                throwTypeError(state, String::emptyString(), "Iterator result is not an object");
            if (getProperty(state, step, ObjectPropertyName(strings.done)).toBoolean())
                break;
            values.push_back(getProperty(state, step, ObjectPropertyName(strings.value)));
        }
    } else if (method.isUndefined() && iterable.isObject()
        && ArrayObject::isArrayObject(static_cast<Object*>(iterable.asPointerValue()))) {
        // Arrays iterate their indices; this stands in for the array
        // iterator until the Array builtins give arrays their method.
        auto* array = static_cast<ArrayObject*>(iterable.asPointerValue());
        for (uint32_t index = 0; index < array->length(); index++)
            values.push_back(array->getIndexedPropertyValue(state, Value(index), iterable));
    } else if (method.isUndefined() && iterable.isObject() && iterable.asPointerValue()->isArgumentsObject()) {
        // The same for arguments objects, whose iterator is the array one.
        auto* arguments = static_cast<Object*>(iterable.asPointerValue());
        double length = getProperty(state, iterable, ObjectPropertyName(context->staticStrings().length)).toNumber(state);
        for (uint32_t index = 0; index < length; index++)
            values.push_back(arguments->getIndexedPropertyValue(state, Value(index), iterable));
    } else if (method.isUndefined() && iterable.isString()) {
        StringIteratorObject iterator(state, iterable.asString());
        for (auto step = iterator.advance(state); !step.second; step = iterator.advance(state))
            values.push_back(step.first);
    } else {
        throwTypeError(state, String::emptyString(), "Spread syntax requires ...iterable[Symbol.iterator] to be a function");
    }
    auto* marker = new ArrayObject(state, values.size());
    marker->defineLiteralElements(state, 0, values.size(), values.data());
    ObjectRareData* rare = marker->ensureRareData();
    rare->setFlag(ObjectRareData::IsSpreadArray, true);
    rare->setPrototype(nullptr);
    return Value(marker);
}

void ByteCodeInterpreter::expandSpreadArguments(ExecutionState& state, Value* first, size_t count, ValueVector& out)
{
    for (size_t index = 0; index < count; index++) {
        const Value& argument = first[index];
        ObjectRareData* rare = argument.isObject() ? static_cast<Object*>(argument.asPointerValue())->rareData() : nullptr;
        if (!rare || !rare->hasFlag(ObjectRareData::IsSpreadArray)) {
            out.push_back(argument);
            continue;
        }
        auto* marker = static_cast<ArrayObject*>(argument.asPointerValue());
        for (uint32_t element = 0; element < marker->length(); element++)
            out.push_back(marker->getIndexedPropertyValue(state, Value(element), argument));
    }
}

Value ByteCodeInterpreter::constructWithSpread(ExecutionState& state, const Value& callee, size_t argc, Value* argv)
{
    ValueVector arguments;
    expandSpreadArguments(state, argv, argc, arguments);
    return constructSlow(state, callee, arguments.size(), arguments.data());
}

// CallSpecial -------------------------------------------------------------------

Value ByteCodeInterpreter::callSlow(ExecutionState& state, ByteCodeBlock* block, uint8_t* recordBytes, Value* registerFile)
{
    auto* record = reinterpret_cast<Record::CallSpecial*>(recordBytes);
    uint8_t kind = record->kind & kindMask;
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
            return directEval(state, block, registerFile, argc ? argv[0] : Value(), insideWith);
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

const char* const alreadyDeclaredMessage = "Identifier '%s' has already been declared";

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

// A var of sloppy eval code may not take the name of a lexical declaration
// between the eval and its var scope (the scope's own included).
void checkVarName(ExecutionState& state, LexicalEnvironment* environment, EnvironmentRecord* varScope, AtomicString name)
{
    for (; environment; environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        bool lexical = false;
        if (record->isGlobalEnvironmentRecord())
            lexical = static_cast<GlobalEnvironmentRecord*>(record)->hasLexicalDeclaration(name);
        else if (record->isDeclarativeEnvironmentRecord())
            lexical = static_cast<DeclarativeEnvironmentRecord*>(record)->hasLexicalBinding(name);
        if (lexical)
            ErrorObject::throwBuiltinError(
                state, ErrorCode::SyntaxError, name.string(), false, String::emptyString(), alreadyDeclaredMessage);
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
                state, ErrorCode::TypeError, child->functionName.string(), false, String::emptyString(), alreadyDeclaredMessage);
    }
    for (AtomicString name : code->varNames()) {
        if (!global->canDeclareGlobalVar(state, name))
            ErrorObject::throwBuiltinError(
                state, ErrorCode::TypeError, name.string(), false, String::emptyString(), alreadyDeclaredMessage);
    }
}

void declareVar(ExecutionState& state, EnvironmentRecord* varScope, AtomicString name, InterpretedCodeBlock* code)
{
    if (!varScope->hasBinding(state, name).isFound())
        varScope->createBinding(state, name, true, true, true, code);
}

} // namespace

Value ByteCodeInterpreter::directEval(
    ExecutionState& state, ByteCodeBlock* callerBlock, Value* callerRegisters, const Value& argument, bool insideWith)
{
    if (!argument.isString())
        return argument;
    // The host's dynamic-code policy sees direct eval as it sees eval().
    DynamicFunctionSource::checkDynamicCodeAllowed(state, true);
    Context* context = state.context();
    InterpretedCodeBlock* caller = callerBlock->codeBlock();
    CodeBlockInfo* callerInfo = caller->info();
    LexicalEnvironment* callerEnvironment = environmentOf(state);

    ScriptParseOptions options;
    options.isEvalMode = true;
    options.isEvalCodeInFunction = caller->isFunctionCode() || (callerInfo && callerInfo->isEvalCodeInFunction);
    options.inWithStatement = insideWith;
    options.strict = state.inStrictMode() || caller->isStrict();
    options.allowNewTarget = insideNonArrowFunction(callerEnvironment) || codeIsInsideFunction(callerInfo);
    options.parent = callerInfo;
    ScriptParser parser(context);
    Script* script = ScriptParser::scriptOrThrow(parser.initializeDirectEval(argument.asString(), options), state);
    InterpretedCodeBlock* code = script->topCodeBlock();

    const Value& callerSlot = callerRegisters[callerBlock->requiredOperandRegisters() + 1];
    auto* callerFunction = callerSlot.isObject()
        ? dynamic_cast<ScriptFunctionObject*>(static_cast<Object*>(callerSlot.asPointerValue()))
        : nullptr;

    // Lexical names (and, in strict code, every name) in a record of the
    // eval's own; sloppy vars and functions in the caller's var scope.
    auto* ownRecord = new DeclarativeEnvironmentRecord();
    auto* environment = new LexicalEnvironment(ownRecord, callerEnvironment);
    EnvironmentRecord* varScope = code->isStrict() ? nullptr : varScopeOf(callerEnvironment);
    CodeBlockInfo* info = code->info();
    if (varScope) {
        for (AtomicString name : code->varNames())
            checkVarName(state, callerEnvironment, varScope, name);
        for (CodeBlockInfo* child : info->children) {
            if (child->isInstantiatedByEnclosingCode())
                checkVarName(state, callerEnvironment, varScope, child->functionName);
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
        auto* declared = new ScriptFunctionObject(state, child, script->sourceCode(), environment, Value());
        if (Object* classKey = callerFunction ? callerFunction->classKey() : nullptr)
            declared->setClassScope(nullptr, classKey);
        Value function(declared);
        if (varScope) {
            declareVar(state, varScope, child->functionName, code);
            varScope->setMutableBinding(state, child->functionName, function);
        } else {
            ownRecord->defineValue(child->functionName, function);
        }
    }

    ByteCodeBlock* block = code->byteCodeBlock();
    ExtendedExecutionState evalState(context, environment, &state, state.argc(), state.argv(), code->isStrict());
    Value* registers = Script::createRegisterFile(block, callerRegisters[callerBlock->requiredOperandRegisters()]);
    // The eval code runs as part of its caller: `super`, private names and
    // the classes it defines go through the caller's function.
    registers[block->requiredOperandRegisters() + 1] = callerRegisters[callerBlock->requiredOperandRegisters() + 1];
    return interpret(&evalState, block, block->code(), registers);
}

} // namespace Kestrone
