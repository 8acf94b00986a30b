// Turns the input bytes into a valid script (each byte picks the next
// production) and runs it four ways in fresh realms: as global code, as
// global code after `eval("")`, wrapped in a function, and wrapped in a
// function after `eval("")`. The four must print alike: names found in slots,
// by name, in the global object or through eval must all mean the same. The
// scripts stress what the conformance runs found wrong: classes and arrows
// in computed keys and defaults, the names functions take, labelled loops
// around for-of, try/finally with break and continue, `with`, destructuring
// and direct eval. Every run has the execution budget; a run that uses it up
// (or runs out of memory) is not compared.
#include "KestroneMinimalPlatform.h"
#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "kestrone/KestronePublic.h"
#include "runtime/Context.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gc.h>
#include <string>

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {

constexpr uint64_t stepBudget = 200000;
constexpr int maximumDepth = 4;

Kestrone::VMInstance** vmHolder = nullptr;
// What `print` wrote during the current run.
std::string* printed = nullptr;

// The bytes, read one choice at a time; past the end every choice is 0.
class Choices {
public:
    Choices(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    unsigned pick(unsigned count) { return m_position < m_size ? m_data[m_position++] % count : 0; }
    bool exhausted() const { return m_position >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// Writes the script. Variables v0-v3 and the object o exist from the start;
// loops count with fresh variables so that every loop ends.
class ScriptWriter {
public:
    explicit ScriptWriter(Choices& choices)
        : m_choices(choices)
    {
    }

    std::string script()
    {
        std::string text = "var v0 = 0, v1 = 1, v2 = 'k', v3 = [1, 2], o = { x: 1, k: 2 };\n";
        for (int count = 0; count < 12 && !m_choices.exhausted(); count++)
            text += statement(0) + "\n";
        return text;
    }

private:
    unsigned pick(unsigned count) { return m_choices.pick(count); }
    std::string fresh(const char* prefix) { return prefix + std::to_string(m_counter++); }
    std::string variable() { return "v" + std::to_string(pick(4)); }
    std::string key()
    {
        static const char* const keys[] = { "x", "k", "name", "__proto__", "0", "length" };
        return keys[pick(6)];
    }

    std::string literal()
    {
        static const char* const literals[] = { "0", "1", "-1", "2.5", "'a'", "'k'", "''", "true", "null", "undefined" };
        return literals[pick(10)];
    }

    // An anonymous function, arrow or class, the forms that take names.
    std::string anonymous(int depth)
    {
        switch (pick(5)) {
        case 0:
            return "function () { return " + expression(depth + 1) + "; }";
        case 1:
            return "() => " + expression(depth + 1);
        case 2:
            return "class {}";
        case 3:
            return "class { static m() { return " + expression(depth + 1) + "; } }";
        default:
            return "function named() { return typeof named; }";
        }
    }

    std::string expression(int depth)
    {
        if (depth >= maximumDepth)
            return pick(2) ? literal() : variable();
        switch (pick(24)) {
        case 0:
        case 1:
            return literal();
        case 2:
        case 3:
            return variable();
        case 4: {
            static const char* const operators[] = { " + ", " - ", " * ", " < ", " === ", " && ", " || ", " ?? " };
            return "(" + expression(depth + 1) + operators[pick(8)] + expression(depth + 1) + ")";
        }
        case 5:
            return "(" + variable() + " = " + expression(depth + 1) + ")";
        case 6:
            return "(" + variable() + (pick(2) ? "++" : " += 1") + ")";
        case 7:
            return "[" + expression(depth + 1) + ", ...(" + variable() + " = [" + expression(depth + 1) + "])]";
        case 8:
            return "({ " + key() + ": " + expression(depth + 1) + ", [" + expression(depth + 1) + "]: " + anonymous(depth)
                + ", m() { return " + expression(depth + 1) + "; } })";
        case 9:
            return "(function (p = " + anonymous(depth) + ") { return p.name; })()";
        case 10:
            return "((p = " + expression(depth + 1) + ", q = () => p) => q())()";
        case 11:
            return "new (class { [" + expression(depth + 1) + "]() { return 1; } [(_ => 'f')()] = "
                + expression(depth + 1) + "; })()." + (pick(2) ? "f" : "constructor.name");
        case 12:
            return "(class " + fresh("C") + " extends (" + (pick(2) ? "() => 0, Object" : "Object") + ") { static s = "
                + expression(depth + 1) + "; }).s";
        case 13:
            return "({ [" + expression(depth + 1) + "]: " + anonymous(depth) + " })";
        case 14:
            return "Object.values({ " + key() + ": " + anonymous(depth) + " }).map(f => typeof f === 'function' ? f.name : f).join()";
        case 15:
            return "typeof " + variable();
        case 16:
            return "o[" + expression(depth + 1) + "]";
        case 17:
            return "([" + variable() + ", " + variable() + " = " + expression(depth + 1) + "] = [" + expression(depth + 1) + "])";
        case 18:
            return "({ " + key() + ": " + variable() + ", [" + expression(depth + 1) + "]: o.x } = o)";
        case 19:
            return "eval(" + quoted(expression(depth + 1)) + ")";
        case 20:
            return "eval(" + quoted("var " + variable() + " = " + expression(depth + 1) + "; " + variable()) + ")";
        case 21:
            return "(function () { return " + expression(depth + 1) + "; })()";
        case 22:
            return "(" + expression(depth + 1) + " ? " + expression(depth + 1) + " : " + expression(depth + 1) + ")";
        default:
            return "String(" + expression(depth + 1) + ")";
        }
    }

    // The text as a string literal.
    static std::string quoted(const std::string& text)
    {
        std::string result = "\"";
        for (char character : text) {
            if (character == '"' || character == '\\')
                result += '\\';
            if (character == '\n') {
                result += "\\n";
                continue;
            }
            result += character;
        }
        return result + "\"";
    }

    std::string block(int depth)
    {
        std::string text = "{ ";
        for (unsigned count = pick(3) + 1; count; count--)
            text += statement(depth + 1) + " ";
        return text + "}";
    }

    std::string statement(int depth)
    {
        if (depth >= maximumDepth)
            return "print(" + expression(maximumDepth) + ");";
        switch (pick(14)) {
        case 0:
        case 1:
        case 2:
            return "print(" + expression(depth) + ");";
        case 3:
            return variable() + " = " + expression(depth) + ";";
        case 4:
            return "if (" + expression(depth) + ") " + block(depth) + " else " + block(depth);
        case 5: {
            // A labelled loop around a for-of that continues or breaks it.
            std::string label = fresh("L"), counter = fresh("n");
            const char* jump = pick(2) ? "continue " : "break ";
            return "var " + counter + " = 0; " + label + ": while (" + counter + "++ < 3) { for (var x of [" + expression(depth)
                + ", " + expression(depth) + "]) { " + statement(depth + 1) + " if (" + expression(depth) + ") " + jump + label
                + "; } print(" + counter + "); }";
        }
        case 6: {
            std::string label = fresh("L"), counter = fresh("n");
            return "var " + counter + " = 0; " + label + ": do { for (var y of [1, 2]) { " + statement(depth + 1)
                + " continue " + label + "; } } while (" + counter + "++ < 2); print(" + counter + ");";
        }
        case 7: {
            // try/finally, with a break or continue leaving the finally part.
            std::string label = fresh("L"), counter = fresh("n");
            return "var " + counter + " = 0; " + label + ": for (;;) { try { " + statement(depth + 1) + " if ("
                + expression(depth) + ") throw " + expression(depth) + "; } catch (e) { print(typeof e); " + statement(depth + 1)
                + " } finally { " + statement(depth + 1) + " if (" + counter + "++ > 1) break " + label + "; " + (pick(2) ? "continue " + label + ";" : "")
                + " } }";
        }
        case 8:
            return "with (" + (pick(2) ? std::string("o") : "{ x: " + expression(depth) + ", get [Symbol.unscopables]() { return { k: " + expression(depth) + " }; } }")
                + ") { x += 1; print(x, typeof k); " + statement(depth + 1) + " }";
        case 9:
            return "try { " + statement(depth + 1) + " } catch (e) { eval('var e = 1'); print(e); }";
        case 10:
            return "var " + fresh("f") + " = " + anonymous(depth) + "; print(" + "typeof " + variable() + ");";
        case 11:
            return block(depth);
        case 12: {
            std::string name = fresh("g");
            return "var " + name + " = " + anonymous(depth) + "; print(" + name + ".name);";
        }
        default:
            return "try { throw " + expression(depth) + "; } catch ({ x }) { print(x); }";
        }
    }

    Choices& m_choices;
    unsigned m_counter = 0;
};

Kestrone::Value print(Kestrone::ExecutionState& state, const Kestrone::Value&, size_t argc, Kestrone::Value* argv, Kestrone::Object*)
{
    for (size_t index = 0; index < argc; index++) {
        if (index)
            *printed += ' ';
        *printed += argv[index].toString(state)->toUTF8StdString();
    }
    *printed += '\n';
    return Kestrone::Value();
}

Kestrone::Value definePrint(Kestrone::ExecutionState& state, void*, void*)
{
    Kestrone::AtomicString atom(state, "print");
    Kestrone::NativeFunctionInfo info { 0, atom, print, 1 };
    auto* function = new Kestrone::NativeFunctionObject(state, info);
    state.context()->globalObject()->defineOwnProperty(state, Kestrone::ObjectPropertyName(atom),
        Kestrone::ObjectPropertyDescriptor(Kestrone::Value(function),
            Kestrone::ObjectPropertyDescriptor::WritablePresent | Kestrone::ObjectPropertyDescriptor::NonEnumerablePresent
                | Kestrone::ObjectPropertyDescriptor::ConfigurablePresent));
    return Kestrone::Value();
}

Kestrone::Value parseAndRun(Kestrone::ExecutionState& state, void* data, void*)
{
    Kestrone::CompileRequest request = Kestrone::CompileRequest::script(
        static_cast<Kestrone::String*>(data), Kestrone::String::fromASCII("grammar.js", 10));
    Kestrone::Script* script = Kestrone::Compiler::compileOrThrow(state, request).script;
    return script->execute(state);
}

// What the script printed, and how it ended; false when it used up the
// budget or the memory (such runs are not compared).
bool runOnce(const std::string& text, std::string& output)
{
    Kestrone::VMInstance* vm = *vmHolder;
    Kestrone::String* source = Kestrone::String::fromUTF8(text.data(), text.size());
    // The realm lives on this frame, which the collector scans.
    Kestrone::Context context(vm);
    std::string log;
    printed = &log;
    Kestrone::ExecutionBudget::set(stepBudget);
    bool comparable = true;
    {
        Kestrone::SandBox sandBox(&context);
        sandBox.run(definePrint, nullptr);
        Kestrone::SandBoxResult result = sandBox.run(parseAndRun, source);
        if (result.terminated || result.outOfMemory)
            comparable = false;
        else if (!result.error.isEmpty())
            log += "uncaught\n";
    }
    Kestrone::ExecutionBudget::set(Kestrone::ExecutionBudget::unlimited);
    printed = nullptr;
    output = log;
    return comparable;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kestrone::initializeKestrone(new KestroneTools::MinimalPlatform);
    vmHolder = static_cast<Kestrone::VMInstance**>(GC_MALLOC_UNCOLLECTABLE(sizeof(Kestrone::VMInstance*)));
    *vmHolder = Kestrone::VMInstance::create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    Choices choices(data, size);
    std::string body = ScriptWriter(choices).script();
    const std::string variants[] = {
        body,
        "eval('');\n" + body,
        "(function () {\n" + body + "})();\n",
        "(function () { eval('');\n" + body + "})();\n",
    };
    std::string first;
    bool comparable = runOnce(variants[0], first);
    // To see what an input becomes: the script and what it printed.
    if (getenv("GRAMMAR_FUZZ_SHOW"))
        fprintf(stderr, "--- script\n%s--- printed%s\n%s", body.c_str(), comparable ? "" : " (not compared)", first.c_str());
    if (!comparable)
        return 0;
    for (size_t index = 1; index < std::size(variants); index++) {
        std::string output;
        if (!runOnce(variants[index], output))
            continue;
        if (output != first) {
            fprintf(stderr, "grammar fuzz: the script printed differently as variant %zu\n--- script\n%s--- global code\n%s--- variant\n%s",
                index, variants[index].c_str(), first.c_str(), output.c_str());
            abort();
        }
    }
    return 0;
}
