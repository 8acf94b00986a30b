// The run-time record of a module Script: what the parser found (its requests,
// import and export entries), its environment, and the state of linking and
// evaluation. Linking walks the graph of modules depth first and links each
// strongly connected component as one; evaluation does the same and runs the
// bodies, dependencies first. A module with top-level `await`, or one that
// waits for such a module, finishes later, from promise jobs; its importers
// run when the last of their asynchronous dependencies has finished.
#pragma once

#include "kestrone/GCAllocator.h"
#include "kestrone/Value.h"
#include "parser/syntax/ModuleData.h"
#include "runtime/AtomicString.h"
#include "runtime/GCVector.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kestrone {

class ExecutionState;
class LexicalEnvironment;
class ModuleEnvironmentRecord;
class Object;
class Script;

class ModuleRecord {
public:
    // Lists the walks keep: in collected memory, so that what they hold
    // stays reachable.
    template<typename T>
    using List = std::vector<T, GCAllocator<T>>;

    enum class Status : int32_t {
        Unlinked = 0,
        Linking = 1,
        Linked = 2,
        Evaluating = 3,
        Evaluated = 4,
    };

    // What resolving an export name gives.
    struct ResolvedBinding {
        enum Kind : int32_t { Found = 0, Null = 1, Ambiguous = 2 };
        Kind kind = Null;
        // The binding's name in `module`'s record; "*namespace*" stands for
        // `module`'s namespace object.
        AtomicString bindingName;
        Script* module = nullptr;
    };

    // A completion of linking or evaluating: a thrown value, or a normal value.
    struct Completion {
        bool abrupt;
        Value value;
    };

    // Collected memory, reached from its Script.
    static void* operator new(size_t size);
    static void operator delete(void*) { }

    ModuleRecord(Script* script, ModuleData* data, bool isJSON);

    Script* script() const { return m_script; }
    ModuleData* data() const { return m_data; }
    bool isJSON() const { return m_isJSON; }
    Status status() const { return m_status; }
    bool hasEvaluationError() const { return m_hasEvaluationError; }
    const Value& evaluationError() const { return m_evaluationError; }
    bool isAsyncEvaluation() const { return m_asyncEvaluation; }
    ModuleEnvironmentRecord* environmentRecord() const { return m_record; }

    // The platform's module-loaded notice was given for this module.
    bool loadedNotified() const { return m_loadedNotified; }
    void setLoadedNotified() { m_loadedNotified = true; }

    // Link and Evaluate of the module as the top of a graph. Evaluate's
    // normal value is the promise of the module's evaluation.
    Completion link(ExecutionState& state);
    Completion evaluate(ExecutionState& state);

    // The module a request of this module names, through the platform; a
    // failure throws the platform's error with its message as text.
    Script* loadRequestedModule(ExecutionState& state, String* specifier, ImportAssertionType type);

    List<AtomicString> exportedNames(ExecutionState& state, List<Script*>& exportStarSet);
    ResolvedBinding resolveExport(
        ExecutionState& state, AtomicString exportName, List<std::pair<AtomicString, Script*>>& resolveSet);
    Object* namespaceObject(ExecutionState& state);
    Object* importMetaObject(ExecutionState& state);

private:
    static ModuleRecord* of(Script* script);

    Value initializeEnvironment(ExecutionState& state);
    Completion innerModuleLinking(ExecutionState& state, List<ModuleRecord*>& stack, uint32_t index);
    Completion innerModuleEvaluation(ExecutionState& state, List<ModuleRecord*>& stack, uint32_t index);
    Completion executeModule(ExecutionState& state, Object* promise, const Value& resolve, const Value& reject);
    void executeAsyncModule(ExecutionState& state);
    void asyncModuleFulfilled(ExecutionState& state);
    // The parents that this module's end leaves with nothing to wait for,
    // and (through those without top-level await) theirs.
    void gatherAvailableAncestors(List<ModuleRecord*>& ready);
    void resolveTopLevelPromise(ExecutionState& state);
    void asyncModuleRejected(ExecutionState& state, const Value& error);
    void recordEvaluationError(const Value& error);
    bool hasTopLevelAwait() const;

    static Value asyncFulfilledCallback(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*);
    static Value asyncRejectedCallback(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*);

    Script* m_script;
    ModuleData* m_data;
    ModuleEnvironmentRecord* m_record = nullptr;
    LexicalEnvironment* m_environment = nullptr;
    Object* m_namespaceObject = nullptr;
    Object* m_importMetaObject = nullptr;
    Status m_status = Status::Unlinked;
    bool m_isJSON;
    bool m_loadedNotified = false;
    bool m_hasEvaluationError = false;
    bool m_asyncEvaluation = false;
    bool m_hasDfsIndex = false;
    Value m_evaluationError;
    uint32_t m_dfsIndex = 0;
    uint32_t m_dfsAncestorIndex = 0;
    ModuleRecord* m_cycleRoot = nullptr;
    // Evaluate's promise capability (a null promise: none yet); it settles
    // when the module's evaluation ends, later for an asynchronous one (an
    // import() of the module waits for it).
    Object* m_topLevelPromise = nullptr;
    Value m_topLevelResolve;
    Value m_topLevelReject;
    GCVector<ModuleRecord*, true> m_asyncParentModules;
    size_t m_pendingAsyncDependencies = 0;
    // When the module was found to wait (for an await of its own or for an
    // asynchronous dependency), counted over all graphs: ancestors that
    // become ready together run in this order.
    uint64_t m_asyncEvaluationOrder = 0;
};

} // namespace Kestrone
