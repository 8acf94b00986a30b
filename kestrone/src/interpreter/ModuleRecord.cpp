/*
 * Carries modules from loading to the end of evaluation: it asks the platform for requested
 * modules, resolves export names to bindings, builds environments and runs the bodies, pausing
 * those with top-level await. link() and evaluate() each start a depth-first walk over the
 * requested modules, with a shared stack and a running number, and close an import cycle as one
 * component. Evaluation uses the environment and bindings that linking made, so linking has to
 * succeed first. A module that must wait is entered in the parent lists of the modules it waits
 * for; when their bodies settle, promise reactions climb those lists to run or fail it. The walks
 * return failures as Completion values, and link() and evaluate() also catch thrown ones.
 */
#include "interpreter/ModuleRecord.h"

#include "api/HandleConversion.h"
#include "bytecode/ByteCodeBlock.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "interpreter/Script.h"
#include "kestrone/HeapStress.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionPauser.h"
#include "runtime/ExecutionState.h"
#include "runtime/ExtendedExecutionState.h"
#include "runtime/Global.h"
#include "runtime/GlobalEnvironmentRecord.h"
#include "runtime/GlobalObject.h"
#include "runtime/JSON.h"
#include "runtime/KestroneAssert.h"
#include "runtime/ModuleEnvironmentRecord.h"
#include "runtime/ModuleNamespaceObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/PlatformBridge.h"
#include "runtime/PromiseObject.h"
#include "runtime/ScriptFunctionObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"

#include <algorithm>
#include <cstring>
#include <gc.h>
#include <new>

namespace Kestrone {

namespace {

// The modules found to wait so far (engine thread only): each takes the next
// count as its order.
uint64_t asyncEvaluationCount = 0;

// A reaction of a module's asynchronous run: it knows its module.
class ModuleReactionFunctionObject : public NativeFunctionObject {
public:
    ModuleReactionFunctionObject(ExecutionState& state, NativeFunctionPointer callback, ModuleRecord* module)
        : NativeFunctionObject(state, NativeFunctionInfo { NativeFunctionInfo::Strict, AtomicString(), callback, 1 })
        , m_module(module)
    {
    }
    // Valid only while a callback installed through this class is running, because the cast of the
    // current callee is unchecked.
    static ModuleRecord* moduleOf(ExecutionState& state)
    {
        return static_cast<ModuleReactionFunctionObject*>(state.nativeCallee())->m_module;
    }

private:
    // The callbacks are plain function pointers, so this field on the callee is how they learn
    // which module's run has settled.
    ModuleRecord* m_module;
};

String* concatenate(ExecutionState& state, std::initializer_list<String*> pieces)
{
    StringBuilder builder;
    for (String* piece : pieces)
        builder.appendString(piece);
    return builder.finalize(&state);
}

String* ascii(const char* text)
{
    return String::fromASCII(text, strlen(text));
}

// Makes the error without throwing it, so that initializeEnvironment can return it as its result.
ErrorObject* syntaxError(ExecutionState& state, String* message)
{
    return ErrorObject::createError(state, ErrorCode::SyntaxError, message, true);
}

// Overwrites 512 bytes of stack below the caller, where the finished run had its frames, so that a
// conservative scan finds fewer stale pointers there. It must stay out of line to get a frame of
// its own below the caller, and volatile keeps the writes from being dropped as dead.
__attribute__((noinline)) void clearStackBelowModule()
{
    volatile char area[512];
    for (size_t index = 0; index < sizeof(area); index++)
        area[index] = 0;
}

} // namespace

// Records live on the collected heap, where the pointers they hold are seen by the collector;
// running out of memory stops at the assertion instead of giving a null record.
void* ModuleRecord::operator new(size_t size)
{
    void* memory = GC_MALLOC(size);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

ModuleRecord::ModuleRecord(Script* script, ModuleData* data, bool isJSON)
    : m_script(script)
    , m_data(data)
    , m_isJSON(isJSON)
{
}

ModuleRecord* ModuleRecord::of(Script* script)
{
    return script->moduleRecord();
}

// Reads the async flag of the top code; a script without a top code block, or a block without
// info, counts as not awaiting.
bool ModuleRecord::hasTopLevelAwait() const
{
    InterpretedCodeBlock* code = m_script->topCodeBlock();
    return code && code->info() && code->info()->isAsync;
}

// The status change makes later walks return this error instead of running the module again. The
// separate flag is what marks the failure, since the error value alone cannot.
void ModuleRecord::recordEvaluationError(const Value& error)
{
    m_status = Status::Evaluated;
    m_hasEvaluationError = true;
    m_evaluationError = error;
}

// Loading ---------------------------------------------------------------------------

Script* ModuleRecord::loadRequestedModule(ExecutionState& state, String* specifier, ImportAssertionType type)
{
    // Nothing is cached here: linking, export resolution and evaluation ask again for the same
    // request. The platform therefore has to answer with the same Script each time, or bindings
    // and evaluation states would belong to different records.
    ContextRef* context = toRef<ContextRef>(state.context());
    PlatformRef::LoadModuleResult result = Global::platform()->loadModule(
        context, toRef<ScriptRef>(m_script), toRef<StringRef>(specifier), static_cast<size_t>(type));
    if (!result.script) {
        // The platform's message is text, never a template.
        String* message = result.errorMessage ? toImpl(result.errorMessage) : String::emptyString();
        ErrorObject::throwBuiltinError(state, result.errorCode, message);
    }
    Script* loaded = toImpl(result.script);
    // Callers use of() on the result without a null check, so a script that is no module has to
    // stop here.
    KESTRONE_RELEASE_ASSERT(loaded->moduleRecord());
    ModuleRecord* record = loaded->moduleRecord();
    // The flag belongs to the loaded module, so a module requested from several places is
    // announced once, with whichever referrer came first. It is set before the call so that a
    // platform that loads again from inside the notice does not get a second one.
    if (!record->m_loadedNotified) {
        record->m_loadedNotified = true;
        Global::platform()->didLoadModule(context, toRef<ScriptRef>(m_script), result.script);
    }
    return loaded;
}

// Exports ---------------------------------------------------------------------------

ModuleRecord::List<AtomicString> ModuleRecord::exportedNames(ExecutionState& state, List<Script*>& exportStarSet)
{
    List<AtomicString> names;
    // The set holds the modules visited by this query. In a cycle of `export *`, the module met
    // again adds no names, which ends the recursion.
    if (std::find(exportStarSet.begin(), exportStarSet.end(), m_script) != exportStarSet.end())
        return names;
    exportStarSet.push_back(m_script);
    for (const ExportEntry& entry : m_data->localExportEntries)
        names.push_back(entry.exportName);
    for (const ExportEntry& entry : m_data->indirectExportEntries)
        names.push_back(entry.exportName);
    AtomicString defaultName = state.context()->staticStrings().stringDefault;
    for (const ExportEntry& entry : m_data->starExportEntries) {
        Script* requested = loadRequestedModule(state, entry.moduleRequest, entry.assertionType);
        for (AtomicString name : of(requested)->exportedNames(state, exportStarSet)) {
            // `export *` does not pass on a default export, and a name already listed is kept
            // once. If two stars supply the same name x, it appears here a single time, and
            // resolveExport decides later whether x is ambiguous.
            if (name == defaultName || std::find(names.begin(), names.end(), name) != names.end())
                continue;
            names.push_back(name);
        }
    }
    return names;
}

ModuleRecord::ResolvedBinding ModuleRecord::resolveExport(
    ExecutionState& state, AtomicString exportName, List<std::pair<AtomicString, Script*>>& resolveSet)
{
    // Meeting the same name in the same module again means the search went in a circle. With
    // `export { x } from 'b'` in a and `export { x } from 'a'` in b, the search visits x in a, x
    // in b, then x in a again and answers Null. The pair matters: one module may be searched for
    // two different names.
    for (const auto& seen : resolveSet) {
        if (seen.first == exportName && seen.second == m_script)
            return ResolvedBinding();
    }
    resolveSet.emplace_back(exportName, m_script);
    StaticStrings& strings = state.context()->staticStrings();
    for (const ExportEntry& entry : m_data->localExportEntries) {
        if (entry.exportName == exportName)
            return ResolvedBinding { ResolvedBinding::Found, entry.localName, m_script };
    }
    // A JSON module has local entries only, so any other name is simply not found, without the
    // throw for a missing default below.
    if (m_isJSON)
        return ResolvedBinding();
    for (const ExportEntry& entry : m_data->indirectExportEntries) {
        if (entry.exportName != exportName)
            continue;
        Script* requested = loadRequestedModule(state, entry.moduleRequest, entry.assertionType);
        // `export * as ns from` names no variable of the requested module, so the result pairs
        // that module with the marker starNamespace. Importers must test for the marker before
        // they link a binding.
        if (entry.isNamespace)
            return ResolvedBinding { ResolvedBinding::Found, strings.starNamespace, requested };
        // The search goes on under the other module's own name: for `export { a as b } from 'm'`,
        // a search for b looks for a in m. Passing resolveSet along keeps circles detectable
        // across modules.
        return of(requested)->resolveExport(state, entry.importName, resolveSet);
    }
    // A default export is never found through `export *`.
    if (exportName == strings.stringDefault)
        ErrorObject::throwBuiltinError(state, ErrorCode::SyntaxError, m_script->sourceName(), false, String::emptyString(),
            "The module '%s' does not provide an export named 'default'");
    ResolvedBinding starResolution;
    for (const ExportEntry& entry : m_data->starExportEntries) {
        Script* requested = loadRequestedModule(state, entry.moduleRequest, entry.assertionType);
        ResolvedBinding resolution = of(requested)->resolveExport(state, exportName, resolveSet);
        if (resolution.kind == ResolvedBinding::Ambiguous)
            return resolution;
        if (resolution.kind == ResolvedBinding::Null)
            continue;
        // Two stars may lead to one binding without a conflict. If a and b both have `export *
        // from 'c'` and c declares x, the search through a finds c's x, and the search through b
        // meets x in c again and answers Null, so c's x stands. If a and b each declare their own
        // x, the modules differ and the name is ambiguous.
        if (starResolution.kind == ResolvedBinding::Null) {
            starResolution = resolution;
        } else if (resolution.module != starResolution.module || resolution.bindingName != starResolution.bindingName) {
            ResolvedBinding ambiguous;
            ambiguous.kind = ResolvedBinding::Ambiguous;
            return ambiguous;
        }
    }
    return starResolution;
}

Object* ModuleRecord::namespaceObject(ExecutionState& state)
{
    // Kept after the first use, so that all importers of the module see the same namespace object.
    if (m_namespaceObject)
        return m_namespaceObject;
    List<Script*> exportStarSet;
    List<AtomicString> names = exportedNames(state, exportStarSet);
    List<ModuleNamespaceObject::Export> exports;
    for (AtomicString name : names) {
        List<std::pair<AtomicString, Script*>> resolveSet;
        ResolvedBinding resolution = resolveExport(state, name, resolveSet);
        // Names that are ambiguous or not found are left out of the namespace without an error.
        if (resolution.kind == ResolvedBinding::Found)
            exports.push_back({ name, resolution.bindingName, resolution.module });
    }
    m_namespaceObject = new ModuleNamespaceObject(state, exports);
    return m_namespaceObject;
}

Object* ModuleRecord::importMetaObject(ExecutionState& state)
{
    // The same object has to come back on later uses, because module code may have put properties
    // of its own on it.
    if (m_importMetaObject)
        return m_importMetaObject;
    auto* object = new Object(state, nullptr);
    AtomicString url(state, "url");
    object->defineOwnPropertyThrowsException(
        state, ObjectPropertyName(url), ObjectPropertyDescriptor(Value(m_script->sourceName()), ObjectPropertyDescriptor::AllPresent));
    m_importMetaObject = object;
    return object;
}

// Linking ---------------------------------------------------------------------------

Value ModuleRecord::initializeEnvironment(ExecutionState& state)
{
    // Answers an empty value on success and an error object on failure; loading and a missing
    // default export can also leave by a throw, which link() catches.
    Context* context = state.context();
    StaticStrings& strings = context->staticStrings();
    // Each re-export has to resolve even if nobody imports it, so a broken `export { x } from`
    // fails the linking of the module that contains it.
    for (const ExportEntry& entry : m_data->indirectExportEntries) {
        List<std::pair<AtomicString, Script*>> resolveSet;
        if (resolveExport(state, entry.exportName, resolveSet).kind != ResolvedBinding::Found)
            return Value(syntaxError(
                state, concatenate(state, { ascii("The export binding '"), entry.exportName.string(), ascii("' is ambiguous") })));
    }
    auto* record = new ModuleEnvironmentRecord();
    m_record = record;
    auto* global = new LexicalEnvironment(new GlobalEnvironmentRecord(context, m_script), nullptr);
    m_environment = new LexicalEnvironment(record, global);
    if (m_isJSON) {
        // The one binding of a JSON module stays uninitialized until evaluation parses the text,
        // so a malformed text is an evaluation error and not a linking error.
        record->createBinding(state, strings.starDefault, false, false, false, nullptr);
        return Value(Value::EmptyValue);
    }
    InterpretedCodeBlock* code = m_script->topCodeBlock();
    auto isImported = [&](AtomicString name) {
        for (const ImportEntry& entry : m_data->importEntries) {
            if (entry.localName == name)
                return true;
        }
        return false;
    };
    for (AtomicString name : code->varNames())
        record->createBinding(state, name, false, true, true, nullptr);
    for (const BlockLexicalSlot& lexical : code->topLexicalNames()) {
        // Imported names get their bindings in the import loop below and must not be created here
        // as well.
        if (!isImported(lexical.name))
            record->createBinding(state, lexical.name, false, !lexical.isConst, false, nullptr);
    }
    for (const ImportEntry& entry : m_data->importEntries) {
        Script* requested = loadRequestedModule(state, entry.moduleRequest, entry.assertionType);
        if (entry.isNamespace) {
            record->createBinding(state, entry.localName, false, false, false, nullptr);
            // The namespace can be made before the requested module has run, because its entries
            // say in which module and under which name an export lives, not what its value is.
            record->initializeBinding(state, entry.localName, Value(of(requested)->namespaceObject(state)));
            continue;
        }
        List<std::pair<AtomicString, Script*>> resolveSet;
        ResolvedBinding resolution = of(requested)->resolveExport(state, entry.importName, resolveSet);
        if (resolution.kind != ResolvedBinding::Found) {
            String* message = concatenate(state, { ascii("The requested module '"), entry.moduleRequest,
                ascii("' does not provide an export named '"), entry.importName.string(),
                ascii(resolution.kind == ResolvedBinding::Ambiguous ? "' correctly" : "'") });
            return Value(syntaxError(state, message));
        }
        // The name leads to an `export * as ns`, so there is no variable to link to; the binding
        // gets the namespace object itself.
        if (resolution.bindingName == strings.starNamespace) {
            record->createBinding(state, entry.localName, false, false, false, nullptr);
            record->initializeBinding(state, entry.localName, Value(of(resolution.module)->namespaceObject(state)));
            continue;
        }
        // The link is given the exporting module's record and not its environment, because in an
        // import cycle that module may still be waiting for its own initializeEnvironment call,
        // with m_record not set yet.
        record->linkImportBinding(entry.localName, of(resolution.module), resolution.bindingName);
    }
    // Function declarations hold their closures from linking on, so that a
    // module of the same cycle may call them before this one runs.
    if (CodeBlockInfo* info = code->info()) {
        for (CodeBlockInfo* child : info->children) {
            if (!child->isInstantiatedByEnclosingCode())
                continue;
            // `export default function () {}` binds the module's default name.
            AtomicString name = child->functionName == strings.stringDefault ? strings.starDefault : child->functionName;
            // The closure captures m_environment, so the environment has to be in place before
            // this loop.
            auto* function = ScriptFunctionObject::make(state, child, m_environment, Value());
            record->initializeBinding(state, name, Value(function));
        }
    }
    return Value(Value::EmptyValue);
}

ModuleRecord::Completion ModuleRecord::link(ExecutionState& state)
{
    List<ModuleRecord*> stack;
    Completion result;
    try {
        result = innerModuleLinking(state, stack, 0);
    } catch (const Value& thrown) {
        result = { true, thrown };
    }
    if (result.abrupt) {
        // The modules still on the stack belong to components that were not closed. They go back
        // to Unlinked without an environment, so a later link() starts them afresh; components
        // already popped stay Linked.
        for (ModuleRecord* module : stack) {
            module->m_record = nullptr;
            module->m_environment = nullptr;
            module->m_status = Status::Unlinked;
            module->m_hasDfsIndex = false;
        }
        return result;
    }
    return { false, Value() };
}

// Numbers modules in visiting order and returns the next free number as the completion's value.
// m_dfsAncestorIndex is the lowest number reached through modules still on the stack, and a module
// where it equals m_dfsIndex closes its component. If a and b import each other, a gets 0 and b
// gets 1; b finds a still Linking and lowers its ancestor to 0, so b stays on the stack. Back in
// a, 0 equals 0, and b and a are popped and become Linked together.
ModuleRecord::Completion ModuleRecord::innerModuleLinking(
    ExecutionState& state, List<ModuleRecord*>& stack, uint32_t index)
{
    if (m_status != Status::Unlinked)
        return { false, Value(index) };
    // The status has to change before the recursion: a request that leads back here then returns
    // at the check above instead of walking forever.
    m_status = Status::Linking;
    m_dfsIndex = m_dfsAncestorIndex = index;
    m_hasDfsIndex = true;
    index++;
    stack.push_back(this);
    for (const ModuleRequest& request : m_data->requestedModules) {
        ModuleRecord* required = of(loadRequestedModule(state, request.specifier, request.assertionType));
        Completion inner = required->innerModuleLinking(state, stack, index);
        if (inner.abrupt)
            return inner;
        index = static_cast<uint32_t>(inner.value.asInt32());
        if (required->m_status == Status::Linking)
            m_dfsAncestorIndex = std::min(m_dfsAncestorIndex, required->m_dfsAncestorIndex);
    }
    Value error = initializeEnvironment(state);
    if (!error.isEmpty())
        return { true, error };
    if (m_dfsAncestorIndex == m_dfsIndex) {
        while (true) {
            ModuleRecord* module = stack.back();
            stack.pop_back();
            module->m_status = Status::Linked;
            if (module == this)
                break;
        }
    }
    return { false, Value(index) };
}

// Evaluation ------------------------------------------------------------------------

ModuleRecord::Completion ModuleRecord::evaluate(ExecutionState& state)
{
    ModuleRecord* module = this;
    // A finished cycle has one promise, kept at its root, so evaluating any of its modules answers
    // with the root's.
    if (module->m_status == Status::Evaluated && module->m_cycleRoot)
        module = module->m_cycleRoot;
    // A repeated call gets the first call's promise and runs nothing. After a failure too the
    // completion is then a normal one, and the error shows only in the rejected promise.
    if (module->m_topLevelPromise)
        return { false, Value(module->m_topLevelPromise) };
    GlobalObject* global = state.context()->globalObject();
    PromiseCapability capability = PromiseObject::newPromiseCapability(state, global->promise(state));
    // Stored before the walk, because a module that waits is settled later, from promise jobs,
    // through these fields.
    module->m_topLevelPromise = capability.promise;
    module->m_topLevelResolve = capability.resolve;
    module->m_topLevelReject = capability.reject;
    List<ModuleRecord*> stack;
    Completion result;
    try {
        result = module->innerModuleEvaluation(state, stack, 0);
    } catch (const Value& thrown) {
        result = { true, thrown };
    }
    if (result.abrupt) {
        // Whatever is still on the stack was not finished when the error came, so it all fails
        // with the same error. Components closed earlier keep their own result.
        for (ModuleRecord* member : stack)
            member->recordEvaluationError(result.value);
        // The module that failed before the walk came back keeps its error.
        Value error = result.value;
        Object::call(state, capability.reject, Value(), 1, &error);
        return result;
    }
    // A module that waits leaves its promise pending here; asyncModuleFulfilled or
    // asyncModuleRejected settles it.
    if (!module->m_asyncEvaluation) {
        Value undefined;
        Object::call(state, capability.resolve, Value(), 1, &undefined);
    }
    return { false, Value(capability.promise) };
}

// Uses the same numbering and stack as innerModuleLinking, and also counts the requested modules
// that have yet to finish asynchronously. The body comes after the loop, so outside of cycles the
// requested modules have run or have been counted before it.
ModuleRecord::Completion ModuleRecord::innerModuleEvaluation(
    ExecutionState& state, List<ModuleRecord*>& stack, uint32_t index)
{
    if (m_status == Status::Evaluated) {
        // Whatever was thrown counts, undefined too.
        if (m_hasEvaluationError)
            return { true, m_evaluationError };
        return { false, Value(index) };
    }
    if (m_status == Status::Evaluating)
        return { false, Value(index) };
    m_status = Status::Evaluating;
    m_dfsIndex = m_dfsAncestorIndex = index;
    m_pendingAsyncDependencies = 0;
    index++;
    stack.push_back(this);
    for (const ModuleRequest& request : m_data->requestedModules) {
        ModuleRecord* required = of(loadRequestedModule(state, request.specifier, request.assertionType));
        Completion inner = required->innerModuleEvaluation(state, stack, index);
        if (inner.abrupt)
            return inner;
        index = static_cast<uint32_t>(inner.value.asInt32());
        if (required->m_status == Status::Evaluating) {
            m_dfsAncestorIndex = std::min(m_dfsAncestorIndex, required->m_dfsAncestorIndex);
        } else {
            // For a closed cycle the root stands for the whole component: a member may be done
            // while the root still waits or has failed, so both the error and the wait are read
            // from the root.
            required = required->m_cycleRoot ? required->m_cycleRoot : required;
            if (required->m_hasEvaluationError)
                return { true, required->m_evaluationError };
        }
        // The flag is cleared when a module finishes, so one that is already done adds no wait. If
        // this module imports b and c and both are awaiting, the count becomes 2, and the module
        // runs after the second of them ends.
        if (required->m_asyncEvaluation) {
            m_pendingAsyncDependencies++;
            required->m_asyncParentModules.append(this);
        }
    }
    if (m_isJSON) {
        // A text that is no JSON fails the module like a throw.
        Value parsed = JSON::parse(state, Value(m_script->sourceCode()), Value());
        m_record->initializeBinding(state, state.context()->staticStrings().starDefault, parsed);
    } else if (m_pendingAsyncDependencies || hasTopLevelAwait()) {
        m_asyncEvaluation = true;
        // Taken after the requested modules were walked, so outside of cycles a module's number is
        // higher than those of the modules it waits for. asyncModuleFulfilled relies on this
        // order.
        m_asyncEvaluationOrder = ++asyncEvaluationCount;
        // With dependencies pending, the body is not started here; gatherAvailableAncestors picks
        // the module up once its count reaches zero.
        if (!m_pendingAsyncDependencies)
            executeAsyncModule(state);
    } else {
        Completion run = executeModule(state, nullptr, Value(), Value());
        if (run.abrupt)
            return run;
    }
    if (m_dfsAncestorIndex == m_dfsIndex) {
        while (true) {
            ModuleRecord* module = stack.back();
            stack.pop_back();
            // Evaluated means that the walk is done with the module, not that its body has ended;
            // m_asyncEvaluation tells whether it is still waiting.
            module->m_status = Status::Evaluated;
            module->m_cycleRoot = this;
            if (module == this)
                break;
        }
    }
    return { false, Value(index) };
}

// Without a promise, the body runs to its end here and a throw comes back as an abrupt completion.
// With one, the body is only started and may pause, and its outcome goes to the promise, so the
// completion returned is a normal one.
ModuleRecord::Completion ModuleRecord::executeModule(
    ExecutionState& parent, Object* promise, const Value& resolve, const Value& reject)
{
    Context* context = parent.context();
    InterpretedCodeBlock* code = m_script->topCodeBlock();
    ByteCodeBlock* block = code->byteCodeBlock();
    KESTRONE_RELEASE_ASSERT(block);
    // A module's byte code runs once.
    code->setByteCodeBlock(nullptr);
    if (promise) {
        // Top-level await: the body keeps its state and registers on the
        // collected heap and resumes from jobs; the promise settles with it.
        Value* registers = Script::createRegisterFile(block, Value());
        HeapStress::countAllocation();
        void* memory = GC_MALLOC(sizeof(ExtendedExecutionState));
        if (!memory)
            throw std::bad_alloc();
        // The state gets no parent, unlike the one for a direct run below: the caller's state may
        // be gone by the time a job resumes the body.
        auto* body = ::new (memory) ExtendedExecutionState(context, m_environment, nullptr, 0, nullptr, true);
        auto* pauser = new ExecutionPauser(promise, body, registers, block);
        body->setPauser(pauser);
        pauser->setPromiseCapability(Value(promise), resolve, reject);
        return { false, ExecutionPauser::start(parent, pauser, promise, Value(), false, false, ExecutionPauser::StartFrom::Async) };
    }
    ExtendedExecutionState state(context, m_environment, &parent, 0, nullptr, true);
    Value* registers = Script::createRegisterFile(block, Value());
    Completion result { false, Value() };
    try {
        ByteCodeInterpreter::interpret(&state, block, block->code(), registers);
    } catch (const Value& thrown) {
        result = { true, thrown };
    }
    clearStackBelowModule();
    return result;
}

void ModuleRecord::executeAsyncModule(ExecutionState& state)
{
    m_asyncEvaluation = true;
    GlobalObject* global = state.context()->globalObject();
    PromiseCapability capability = PromiseObject::newPromiseCapability(state, global->promise(state));
    auto* onFulfilled = new ModuleReactionFunctionObject(state, asyncFulfilledCallback, this);
    auto* onRejected = new ModuleReactionFunctionObject(state, asyncRejectedCallback, this);
    // The reactions are attached before the body starts. This promise is internal to the run and
    // separate from m_topLevelPromise, which the reactions settle if the module has one.
    static_cast<PromiseObject*>(capability.promise)->then(state, Value(onFulfilled), Value(onRejected));
    executeModule(state, capability.promise, capability.resolve, capability.reject);
}

Value ModuleRecord::asyncFulfilledCallback(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    ModuleRecord* module = ModuleReactionFunctionObject::moduleOf(state);
    // A module that has already failed through another dependency has the flag cleared, and the
    // end of its body is then ignored. Clearing it before going on also keeps modules evaluated
    // later from waiting for this one.
    if (module->m_asyncEvaluation) {
        module->m_asyncEvaluation = false;
        module->asyncModuleFulfilled(state);
    }
    return Value();
}

Value ModuleRecord::asyncRejectedCallback(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    ModuleReactionFunctionObject::moduleOf(state)->asyncModuleRejected(state, argc ? argv[0] : Value());
    return Value();
}

void ModuleRecord::resolveTopLevelPromise(ExecutionState& state)
{
    // Only modules that evaluate() started from have this promise; one reached just as a
    // dependency has nothing to settle.
    if (!m_topLevelPromise)
        return;
    Value undefined;
    Object::call(state, m_topLevelResolve, Value(), 1, &undefined);
}

// Takes one wait off each parent and collects those that reach zero. A parent without top-level
// await will finish within the coming run, so its own parents are counted down right away; one
// with await does that when its body ends. If a imports b, b imports c, and only c awaits, the end
// of c takes b from 1 to 0 and then a from 1 to 0, and both are ready.
void ModuleRecord::gatherAvailableAncestors(List<ModuleRecord*>& ready)
{
    for (ModuleRecord* parent : m_asyncParentModules) {
        // A parent can be reached by several paths; without this check it would be listed, and
        // run, twice.
        if (std::find(ready.begin(), ready.end(), parent) != ready.end())
            continue;
        // A parent whose component failed is left; the others still run.
        ModuleRecord* root = parent->m_cycleRoot ? parent->m_cycleRoot : parent;
        if (parent->m_hasEvaluationError || root->m_hasEvaluationError)
            continue;
        if (parent->m_pendingAsyncDependencies)
            parent->m_pendingAsyncDependencies--;
        if (parent->m_pendingAsyncDependencies)
            continue;
        ready.push_back(parent);
        if (!parent->hasTopLevelAwait())
            parent->gatherAvailableAncestors(ready);
    }
}

// Every ancestor this end makes ready is gathered first, then they run in the
// order they were found to wait, not parent by parent.
void ModuleRecord::asyncModuleFulfilled(ExecutionState& state)
{
    resolveTopLevelPromise(state);
    List<ModuleRecord*> ready;
    gatherAvailableAncestors(ready);
    // Ascending order runs a module after those it waits for, because it took its number after
    // theirs.
    std::stable_sort(ready.begin(), ready.end(), [](const ModuleRecord* left, const ModuleRecord* right) {
        return left->m_asyncEvaluationOrder < right->m_asyncEvaluationOrder;
    });
    for (ModuleRecord* module : ready) {
        // A module that failed since it was gathered is skipped.
        if (module->m_hasEvaluationError)
            continue;
        if (module->hasTopLevelAwait()) {
            module->executeAsyncModule(state);
            continue;
        }
        Completion run = module->executeModule(state, nullptr, Value(), Value());
        if (run.abrupt) {
            // The failure also reaches the parents that wait for this module, so those that come
            // later in `ready` are skipped by the check above.
            module->asyncModuleRejected(state, run.value);
            continue;
        }
        // The parents were already counted down while `ready` was gathered, so only the flag and
        // the module's own promise are left to settle.
        module->m_asyncEvaluation = false;
        module->resolveTopLevelPromise(state);
    }
}

void ModuleRecord::asyncModuleRejected(ExecutionState& state, const Value& error)
{
    // The flag is cleared before the parents are visited, so a module reached twice, through a
    // cycle or by two paths, fails only once and the recursion ends.
    if (!m_asyncEvaluation)
        return;
    recordEvaluationError(error);
    m_asyncEvaluation = false;
    // The recursion walks a copy, so the loop does not depend on the member list staying unchanged
    // while the parents are handled.
    List<ModuleRecord*> parents(m_asyncParentModules.begin(), m_asyncParentModules.end());
    for (ModuleRecord* parent : parents)
        parent->asyncModuleRejected(state, error);
    // The failure settles the promises that wait for it; nothing is thrown
    // into the job that brought it.
    if (m_topLevelPromise) {
        Value reason = error;
        Object::call(state, m_topLevelReject, Value(), 1, &reason);
    }
}

} // namespace Kestrone
