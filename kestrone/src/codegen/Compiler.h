// The one way from source text to runnable code: parses the text with the
// collector paused, builds its code-block tree (or takes the one already
// built, for a function body), generates the byte code and answers the
// runnable result or the compile error with its place. Every kind of code
// the engine runs comes through here.
#pragma once

#include "codegen/CompileError.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kestrone {

class Context;
class ExecutionState;
class InterpretedCodeBlock;
class Script;
class String;
class CodeBlockInfo;
struct ScriptParseOptions;

// What is compiled.
struct CompileRequest {
    enum class Kind : uint8_t {
        // A classic script of the realm.
        Script,
        // The argument of indirect eval: a script whose lexical declarations
        // (and in strict code all of them) live in a record of its own.
        IndirectEval,
        // Direct eval code: parsed with the permissions, strictness and scope
        // of its caller (`evalOptions`); every name of it is found by name.
        DirectEval,
        // The assembled text of a Function constructor call: one
        // parenthesised function expression.
        DynamicFunction,
        // The body of a function whose first call comes now (`function`, a
        // code block of the tree `source` was parsed into).
        FunctionBody,
        // A module: strict, its top-level names in the module's record.
        Module,
    };

    static CompileRequest script(String* source, String* sourceName)
    {
        return { Kind::Script, source, sourceName };
    }
    static CompileRequest module(String* source, String* sourceName)
    {
        return { Kind::Module, source, sourceName };
    }
    static CompileRequest indirectEval(String* source) { return { Kind::IndirectEval, source }; }
    static CompileRequest directEval(String* source, const ScriptParseOptions& options)
    {
        return { Kind::DirectEval, source, nullptr, &options };
    }
    static CompileRequest dynamicFunction(String* source, String* sourceName)
    {
        return { Kind::DynamicFunction, source, sourceName };
    }
    static CompileRequest functionBody(String* source, CodeBlockInfo* function)
    {
        return { Kind::FunctionBody, source, nullptr, nullptr, function };
    }

    Kind kind;
    String* source;
    // Script: the name its errors and stack lines show.
    String* sourceName = nullptr;
    const ScriptParseOptions* evalOptions = nullptr;
    CodeBlockInfo* function = nullptr;
    // The header words of the records, for relocation (benchmarks of other
    // dispatch forms ask for opcode numbers); null for the handler addresses.
    void* const* headerTable = nullptr;
};

// What compiling gives: the script (every kind but FunctionBody) or the
// function's code block (FunctionBody), or the error.
struct CompileResult {
    Script* script = nullptr;
    InterpretedCodeBlock* functionCode = nullptr;
    CompileError error;
};

class Compiler {
public:
    // Never throws a compile error; the collector runs again and the
    // syntax-tree arena is empty on every way out.
    static CompileResult compile(Context* context, const CompileRequest& request);
    // The same, throwing a compile error into `state`.
    static CompileResult compileOrThrow(ExecutionState& state, const CompileRequest& request);

    // Line-info regeneration: parses the source of a code block again (a
    // program, or a function's own text as its first call parsed it) and
    // runs the generator over it with location recording on,
    // appending one (record position, source index) pair per record to
    // `table`; the byte code is thrown away. A source that no longer parses
    // leaves the table as it was; a generator failure keeps the pairs
    // recorded so far. Never throws.
    static void collectLocations(
        InterpretedCodeBlock* codeBlock, std::vector<std::pair<size_t, size_t>>& table);
};

} // namespace Kestrone
