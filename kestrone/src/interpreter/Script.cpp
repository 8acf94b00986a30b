#include "interpreter/Script.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/Compiler.h"
#include "api/HandleConversion.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "interpreter/ModuleRecord.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/Context.h"
#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/ExtendedExecutionState.h"
#include "runtime/Global.h"
#include "runtime/GlobalEnvironmentRecord.h"
#include "runtime/PlatformBridge.h"
#include "runtime/StaticStrings.h"
#include "runtime/KestroneAssert.h"
#include "runtime/SandBox.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/VMInstance.h"
#include "runtime/String.h"

#include <gc.h>
#include <new>

namespace Kestrone {

namespace {

const char* const alreadyDeclaredMessage = "Identifier '%s' has already been declared";

[[noreturn]] void throwDeclarationError(ExecutionState& state, ErrorCode code, String* name, const char* message)
{
    ErrorObject::throwBuiltinError(state, code, name, false, String::emptyString(), message);
}

// The collector scans the native stack conservatively: clear what the run
// left below the caller so that dead values do not stay reachable.
__attribute__((noinline)) void clearStackBelow()
{
    volatile char area[512];
    for (size_t index = 0; index < sizeof(area); index++)
        area[index] = 0;
}

} // namespace

void* Script::operator new(size_t size)
{
    void* memory = GC_MALLOC(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

Script::Script(String* sourceName, String* sourceCode, InterpretedCodeBlock* topCodeBlock)
    : m_sourceName(sourceName)
    , m_sourceCode(sourceCode)
    , m_topCodeBlock(topCodeBlock)
{
    topCodeBlock->info()->setScript(this);
}

Script::Script(String* sourceName, String* sourceCode, InterpretedCodeBlock* topCodeBlock, ModuleData* moduleData)
    : m_sourceName(sourceName)
    , m_sourceCode(sourceCode)
    , m_topCodeBlock(topCodeBlock)
{
    if (topCodeBlock)
        topCodeBlock->info()->setScript(this);
    m_module = new ModuleRecord(this, moduleData, !topCodeBlock);
}

Script* Script::createJSONModule(Context* context, String* sourceName, String* sourceCode)
{
    // The one export of a JSON module: its value, as "default".
    ModuleData* data = ModuleData::create();
    StaticStrings& strings = context->staticStrings();
    data->localExportEntries.append(
        ExportEntry { strings.stringDefault, false, nullptr, ImportAssertionType::None, AtomicString(), strings.starDefault });
    return new Script(sourceName, sourceCode, nullptr, data);
}

bool Script::isExecuted() const
{
    if (m_module)
        return m_module->status() > ModuleRecord::Status::Linked;
    return !m_topCodeBlock->byteCodeBlock();
}

void Script::instantiateGlobalDeclarations(ExecutionState& state, GlobalEnvironmentRecord* record)
{
    InterpretedCodeBlock* codeBlock = m_topCodeBlock;
    for (const BlockLexicalSlot& lexical : codeBlock->topLexicalNames()) {
        if (record->hasLexicalDeclaration(lexical.name))
            throwDeclarationError(state, ErrorCode::SyntaxError, lexical.name.string(), alreadyDeclaredMessage);
        if (record->hasRestrictedGlobalProperty(state, lexical.name))
            throwDeclarationError(
                state, ErrorCode::SyntaxError, lexical.name.string(), "redeclaration of non-configurable global property %s");
    }
    for (AtomicString name : codeBlock->varNames()) {
        if (record->hasLexicalDeclaration(name))
            throwDeclarationError(state, ErrorCode::SyntaxError, name.string(), alreadyDeclaredMessage);
        if (!record->canDeclareGlobalVar(state, name))
            throwDeclarationError(state, ErrorCode::TypeError, name.string(), alreadyDeclaredMessage);
    }
    // Every check passes before any binding is made: a function that may
    // not replace a global property leaves no var of the script behind.
    if (CodeBlockInfo* info = codeBlock->info()) {
        for (CodeBlockInfo* child : info->children) {
            if (child->isInstantiatedByEnclosingCode() && !record->canDeclareGlobalFunction(state, child->functionName))
                throwDeclarationError(state, ErrorCode::TypeError, child->functionName.string(), alreadyDeclaredMessage);
        }
    }
    // The embedder's identifier hook must not answer while bindings appear.
    Context* context = state.context();
    struct HookRestore {
        Context* context;
        Context::IdentifierHook hook;
        void* data;
        ~HookRestore() { context->setIdentifierHook(hook, data); }
    } restore { context, context->identifierHook(), context->identifierHookData() };
    context->setIdentifierHook(nullptr, nullptr);
    for (const BlockLexicalSlot& lexical : codeBlock->topLexicalNames())
        record->createBinding(state, lexical.name, false, !lexical.isConst, false, nullptr);
    for (AtomicString name : codeBlock->varNames())
        record->createBinding(state, name, false, true, true, codeBlock);
    // Function declarations hold their closures before the first statement runs.
    if (CodeBlockInfo* info = codeBlock->info()) {
        LexicalEnvironment* environment = state.lexicalEnvironment();
        for (CodeBlockInfo* child : info->children) {
            if (child->isInstantiatedByEnclosingCode()) {
                auto* function = ScriptFunctionObject::make(state, child, environment, Value());
                record->createGlobalFunctionBinding(state, child->functionName, Value(function), false);
            } else if (child->isVarScopedBlockFunction() && !record->hasLexicalDeclaration(child->functionName)
                && record->canDeclareGlobalVar(state, child->functionName)) {
                // A sloppy block function's global var (undefined until its block runs).
                record->createBinding(state, child->functionName, false, true, true, codeBlock);
            }
        }
    }
}

// Eval code declares its lexical names in a record of its own over the
// global environment; strict eval code puts its vars and functions there
// too, sloppy eval code makes them deletable globals (after the checks of
// global code). Its function declarations hold their closures, made in the
// eval code's record, before the first statement runs.
void Script::instantiateEvalDeclarations(ExecutionState& state)
{
    LexicalEnvironment* global = state.lexicalEnvironment();
    auto* globalRecord = static_cast<GlobalEnvironmentRecord*>(global->record());
    bool declaresGlobals = !m_topCodeBlock->isStrict();
    CodeBlockInfo* info = m_topCodeBlock->info();
    if (declaresGlobals) {
        for (AtomicString name : m_topCodeBlock->varNames()) {
            if (globalRecord->hasLexicalDeclaration(name))
                throwDeclarationError(state, ErrorCode::SyntaxError, name.string(), alreadyDeclaredMessage);
        }
        for (size_t index = 0; info && index < info->children.size(); index++) {
            CodeBlockInfo* child = info->children[index];
            if (child->isInstantiatedByEnclosingCode() && !globalRecord->canDeclareGlobalFunction(state, child->functionName))
                throwDeclarationError(state, ErrorCode::TypeError, child->functionName.string(), alreadyDeclaredMessage);
        }
        for (AtomicString name : m_topCodeBlock->varNames()) {
            if (!globalRecord->canDeclareGlobalVar(state, name))
                throwDeclarationError(state, ErrorCode::TypeError, name.string(), alreadyDeclaredMessage);
        }
    }
    auto* record = new DeclarativeEnvironmentRecord();
    for (const BlockLexicalSlot& lexical : m_topCodeBlock->topLexicalNames())
        record->createBinding(state, lexical.name, false, !lexical.isConst, false, nullptr);
    for (AtomicString name : m_topCodeBlock->varNames()) {
        if (declaresGlobals)
            globalRecord->createBinding(state, name, true, true, true, m_topCodeBlock);
        else
            record->defineValue(name, Value());
    }
    state.setLexicalEnvironment(new LexicalEnvironment(record, global));
    if (!info)
        return;
    for (CodeBlockInfo* child : info->children) {
        if (child->isVarScopedBlockFunction() && declaresGlobals && !globalRecord->hasLexicalDeclaration(child->functionName)
            && globalRecord->canDeclareGlobalVar(state, child->functionName))
            globalRecord->createBinding(state, child->functionName, true, true, true, m_topCodeBlock);
        if (!child->isInstantiatedByEnclosingCode())
            continue;
        Value function(ScriptFunctionObject::make(state, child, state.lexicalEnvironment(), Value()));
        if (!declaresGlobals) {
            record->defineValue(child->functionName, function);
            continue;
        }
        globalRecord->createGlobalFunctionBinding(state, child->functionName, function, true);
    }
}

Value* Script::createRegisterFile(ByteCodeBlock* block, const Value& thisValue)
{
    Value* registers = static_cast<Value*>(GC_MALLOC(sizeof(Value) * (block->totalRegisters() + 1)));
    KESTRONE_RELEASE_ASSERT(registers);
    fillRegisterFile(block, registers, thisValue);
    return registers;
}

void Script::fillRegisterFile(ByteCodeBlock* block, Value* registers, const Value& thisValue)
{
    block->fillRegisterFile(registers, thisValue);
}

Value Script::execute(ExecutionState& parent)
{
    Context* context = parent.context();
    if (m_module) {
        if (m_module->status() > ModuleRecord::Status::Linked) {
            logError("You cannot re-execute this type of Script object");
            KESTRONE_RELEASE_ASSERT_NOT_REACHED();
        }
        if (!m_module->loadedNotified()) {
            m_module->setLoadedNotified();
            Global::platform()->didLoadModule(toRef<ContextRef>(context), nullptr, toRef<ScriptRef>(this));
        }
        ModuleRecord::Completion linked = m_module->link(parent);
        if (linked.abrupt)
            context->throwException(parent, linked.value);
        ModuleRecord::Completion evaluated = m_module->evaluate(parent);
        if (evaluated.abrupt) {
            // The evaluation caught what a module threw to fail the graph.
            // When nothing was thrown since, the sandbox still holds the
            // frames of that throw (the module's name and position, and the
            // callers below): the value goes on with them, instead of the
            // frames of this call, which name no module.
            SandBox* sandBox = context->vmInstance()->currentSandBox();
            if (sandBox && sandBox->trace().count && sandBox->exception() == evaluated.value)
                throw Value(evaluated.value);
            context->throwException(parent, evaluated.value);
        }
        return evaluated.value;
    }
    if (!m_topCodeBlock->byteCodeBlock()) {
        // A classic script may run again: it is parsed anew.
        CompileRequest request = CompileRequest::script(m_sourceCode, m_sourceName);
        Script* fresh = Compiler::compileOrThrow(parent, request).script;
        m_topCodeBlock = fresh->m_topCodeBlock;
        m_topCodeBlock->info()->setScript(this);
    }
    // The extended state carries the completion slots of try statements.
    ExtendedExecutionState state(context, nullptr, &parent, 0, nullptr, m_topCodeBlock->isStrict());
    auto* record = new GlobalEnvironmentRecord(context, this);
    state.setLexicalEnvironment(new LexicalEnvironment(record, nullptr));
    ByteCodeBlock* block = m_topCodeBlock->byteCodeBlock();
    try {
        if (m_topCodeBlock->namesByName())
            instantiateEvalDeclarations(state);
        else
            instantiateGlobalDeclarations(state, record);
    } catch (const Value& thrown) {
        // A declaration the realm refuses throws before the first statement
        // runs, where no frame of the script is recorded: the error is
        // thrown again with the script's frame at its start.
        SandBox* sandBox = context->vmInstance()->currentSandBox();
        if (!sandBox)
            throw;
        StackTraceVector trace;
        StackTraceData frame = StackTraceData::empty();
        frame.sourceName = m_sourceName;
        frame.sourceText = m_sourceCode;
        frame.line = 1;
        frame.column = 1;
        frame.sourceIndex = 0;
        frame.hasScriptCode = 1;
        frame.isEval = m_topCodeBlock->namesByName() ? 1 : 0;
        trace.append(frame);
        sandBox->rethrowWithStackTrace(parent, thrown, trace);
    }

    Value* registers = createRegisterFile(block, Value(context->globalThisValue()));
    // A classic script's byte code is used once: once the run ends, however
    // it ends, it no longer counts toward the VM's byte-code limit.
    m_topCodeBlock->setByteCodeBlock(nullptr);
    struct Uncount {
        ByteCodeBlock* block;
        VMInstance* instance;
        ~Uncount() { block->uncountFrom(instance); }
    } uncount { block, context->vmInstance() };
    Value result = ByteCodeInterpreter::interpret(&state, block, block->code(), registers);
    clearStackBelow();
    return result;
}

} // namespace Kestrone
