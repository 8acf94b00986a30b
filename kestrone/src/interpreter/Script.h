// A parsed script: its source, its top-level code block with the byte code,
// and how it runs in its realm (global declaration instantiation, then the
// top-level code). A module Script has a module record besides; a module made
// of JSON text has no code block.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>

namespace Kestrone {

class ByteCodeBlock;
class Context;
class ExecutionState;
class GlobalEnvironmentRecord;
class InterpretedCodeBlock;
class ModuleRecord;
struct ModuleData;
class String;

class Script {
public:
    // Collected memory.
    static void* operator new(size_t size);
    static void operator delete(void*) { }

    Script(String* sourceName, String* sourceCode, InterpretedCodeBlock* topCodeBlock);
    // A module: `topCodeBlock` null for a JSON module.
    Script(String* sourceName, String* sourceCode, InterpretedCodeBlock* topCodeBlock, ModuleData* moduleData);
    // A module whose one export, "default", is the value of the JSON text.
    static Script* createJSONModule(Context* context, String* sourceName, String* sourceCode);

    // Creates the script's global declarations (throwing the redeclaration
    // errors before any of its code runs) and runs its top-level code;
    // answers the completion value. A script that ran is parsed again first.
    // A module is linked and evaluated (link and evaluation errors are
    // thrown); the answer is the promise of its evaluation.
    Value execute(ExecutionState& state);
    bool isExecuted() const;
    bool isModule() const { return m_module; }
    ModuleRecord* moduleRecord() const { return m_module; }

    // The register file of a top-level run of `block`, in collected memory:
    // undefined everywhere, `thisValue` in the first variable slot and the
    // numeral-literal values in their slots.
    static Value* createRegisterFile(ByteCodeBlock* block, const Value& thisValue);
    // The same filling for a register file the caller provides, of at least
    // `block->totalRegisters() + 1` slots (the last one is left empty).
    static void fillRegisterFile(ByteCodeBlock* block, Value* registers, const Value& thisValue);

    String* sourceName() const { return m_sourceName; }
    String* sourceCode() const { return m_sourceCode; }
    InterpretedCodeBlock* topCodeBlock() const { return m_topCodeBlock; }

private:
    void instantiateEvalDeclarations(ExecutionState& state);
    void instantiateGlobalDeclarations(ExecutionState& state, GlobalEnvironmentRecord* record);

    String* m_sourceName;
    String* m_sourceCode;
    InterpretedCodeBlock* m_topCodeBlock;
    ModuleRecord* m_module = nullptr;
};

} // namespace Kestrone
