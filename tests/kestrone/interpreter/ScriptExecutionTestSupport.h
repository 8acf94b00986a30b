// The fixture of the script tests: runs sources in one realm and answers
// the completion value as text or the error as "Name: message".
#pragma once

#include "../runtime/RuntimeTestSupport.h"

#include "bytecode/ByteCodeBlock.h"
#include "bytecode/ByteCodeDisassembler.h"
#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/GlobalObject.h"
#include "runtime/ScriptFunctionObject.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace KestroneTest {

using namespace Kestrone;

// One script of a table and the text of what it gives.
struct Case {
    const char* source;
    const char* expected;
};

class ScriptExecution : public KestroneTest::RuntimeTest {
protected:
    using RuntimeTest::RuntimeTest;
    ScriptExecution() = default;

    // Runs the scripts in order in this realm (each with the source name
    // given); answers the last completion value as text, or "Name: message"
    // of the first error.
    std::string runAll(const std::vector<std::string>& sources, const std::string& sourceName = std::string())
    {
        std::string text;
        for (const std::string& source : sources) {
            struct Job {
                String* source;
                String* name;
            } job { String::fromUTF8(source.data(), source.size()), String::fromUTF8(sourceName.data(), sourceName.size()) };
            SandBoxResult result = sandBox.run(
                [](ExecutionState& state, void* data, void*) -> Value {
                    auto* job = static_cast<Job*>(data);
                    CompileRequest request = CompileRequest::script(job->source, job->name);
                    Script* script = Compiler::compileOrThrow(state, request).script;
                    return script->execute(state);
                },
                &job);
            if (!result.error.isEmpty()) {
                KestroneTest::ThrownError error = describeThrown(result.error);
                static const char* const names[] = { "Error", "ReferenceError", "TypeError", "SyntaxError",
                    "RangeError", "URIError", "EvalError", "AggregateError" };
                return std::string(names[error.code]) + ": " + error.message;
            }
            text = result.result.toStringWithoutException(state)->toUTF8StdString();
        }
        return text;
    }
    std::string run(const std::string& source, const std::string& sourceName = std::string())
    {
        return runAll({ source }, sourceName);
    }

    // Runs the script, then the jobs until none is left, and answers the
    // value of `log` (or the script's error).
    std::string runJobs(const std::string& source)
    {
        std::string error = run("var log = []; " + source + "; ''");
        if (!error.empty())
            return error;
        while (vm->hasPendingJob())
            vm->executePendingJob();
        return run("log.join()");
    }
    // Each case's log after its jobs ran.
    void expectLogs(const Case* cases, size_t count)
    {
        for (size_t index = 0; index < count; index++)
            EXPECT_EQ(runJobs(cases[index].source), cases[index].expected) << cases[index].source;
    }
    // The completion value of a script itself (a failure of the test when it throws).
    Value evaluate(const std::string& source)
    {
        struct Job {
            String* source;
        } job { String::fromUTF8(source.data(), source.size()) };
        SandBoxResult result = sandBox.run(
            [](ExecutionState& state, void* data, void*) -> Value {
                CompileRequest request = CompileRequest::script(
                    static_cast<Job*>(data)->source, String::emptyString());
                Script* script = Compiler::compileOrThrow(state, request).script;
                return script->execute(state);
            },
            &job);
        EXPECT_TRUE(result.error.isEmpty()) << source;
        return result.result;
    }
    // Runs every case of a table in this realm, one script each.
    void expectAll(const Case* cases, size_t count)
    {
        for (size_t index = 0; index < count; index++)
            EXPECT_EQ(run(cases[index].source), cases[index].expected) << cases[index].source;
    }
    // The same with `prefix` (shared definitions) before every script.
    void expectAll(const std::string& prefix, const Case* cases, size_t count)
    {
        for (size_t index = 0; index < count; index++)
            EXPECT_EQ(run(prefix + cases[index].source), cases[index].expected) << cases[index].source;
    }

    // The disassembly of a script's byte code, or the parse error's message.
    std::string dump(const std::string& source)
    {
        CompileResult result = Compiler::compile(&context,
            CompileRequest::script(
                String::fromUTF8(source.data(), source.size()), String::emptyString()));
        if (!result.script)
            return result.error.message->toUTF8StdString();
        return disassembleByteCode(result.script->topCodeBlock()->byteCodeBlock());
    }

    // The disassembly of the global function `name`'s byte code (after it
    // has run, so that it is compiled).
    std::string functionDump(const char* name)
    {
        GlobalObject* global = context.globalObject();
        Value function = global->get(state, ObjectPropertyName(AtomicString(&context, name, strlen(name))))
                             .value(state, Value(global));
        return disassembleByteCode(
            static_cast<ScriptFunctionObject*>(function.asPointerValue())->codeBlock()->compiled->byteCodeBlock());
    }
};

} // namespace KestroneTest
