// The JavaScript parser over a generated script of about 1 MB of statements and
// expressions, with the tree-building and with the syntax-only builder. The
// collector is paused for each parse and the arena reset after it, as the
// compiler does.
#include "kestrone/KestronePublic.h"
#include "KestroneBenchSupport.h"
#include "parser/ASTAllocator.h"
#include "parser/syntax/esprima.h"
#include "runtime/Context.h"
#include "runtime/String.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/VMInstance.h"

#include <benchmark/benchmark.h>
#include <gc.h>
#include <string>

namespace {

using namespace Kestrone;

// The chunk repeated to about 1 MB.
std::string megabyteOf(const char* chunk)
{
    std::string text;
    while (text.size() < 1000000)
        text += chunk;
    return text;
}

std::string script()
{
    static const char chunk[] = "var total = seed | 0, index = 0x10, table = [1, 2, 3], entry = { name: 'e', value: 4 };\n"
                                "for (let i = 0; i < table.length; i++) {\n"
                                "    total = (total * 31 + table[i].value) >>> 0; /* wraps */\n"
                                "    if (table[i]?.name === 'entry' && i % 2 !== 0) total ^= 1.5e3; else continue;\n"
                                "}\n"
                                "var pick = (a, {b = 2} = {}) => a ?? b, [first, ...others] = table;\n"
                                "switch (total) { case 1: total = `n${total}`; break; default: total = (-total) ** 2 }\n"
                                "try { check(total, ...others) } catch (error) { throw new Error(error.message) }\n";
    return megabyteOf(chunk);
}

template<typename Builder>
void parseAll(Context& context, String* source)
{
    GC_disable();
    {
        esprima::Parser parser(&context, source, false);
        Builder builder(parser.allocator);
        benchmark::DoNotOptimize(parser.parseProgram(builder));
    }
    ThreadLocal::astAllocator().reset();
    GC_enable();
}

template<typename Builder>
void BM_ParseScript(benchmark::State& state)
{
    Context context(VexaBench::kestroneEngine().vm);
    std::string text = script();
    String* source = String::fromASCII(text.data(), text.size());
    for (auto _ : state)
        parseAll<Builder>(context, source);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK_TEMPLATE(BM_ParseScript, NodeGenerator)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParseScript, SyntaxOnlyBuilder)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// One block of `count` let declarations followed by `count` var declarations
// of other names: every var is checked against the block's lexical names, so
// the time grows linearly only while those checks are indexed.
void BM_ParseManyDeclarations(benchmark::State& state)
{
    Context context(VexaBench::kestroneEngine().vm);
    std::string text = "{\n";
    for (int64_t i = 0; i < state.range(0); i++)
        text += "let l" + std::to_string(i) + ";\n";
    for (int64_t i = 0; i < state.range(0); i++)
        text += "var v" + std::to_string(i) + ";\n";
    text += "}\n";
    String* source = String::fromASCII(text.data(), text.size());
    for (auto _ : state)
        parseAll<NodeGenerator>(context, source);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseManyDeclarations)->RangeMultiplier(2)->Range(5000, 40000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// About 1 MB of functions, methods and classes: the top level gets a tree,
// every body is scanned into its scope record.
void BM_ScanFunctions(benchmark::State& state)
{
    static const char chunk[] = "function f(a, b = 1, ...rest) { var x = a + b; return function (y) { return x * y } }\n"
                                "var K = class extends Base { #p = 1; static s = 2; constructor() { super(); this.q = [] }\n"
                                "    get p() { return this.#p } set p(v) { this.#p = v } async *items() { yield* this.q } }\n"
                                "var o = { m() { return 1 }, get g() { return 2 }, async n(x) { await x }, [k]: (u) => u };\n";
    std::string text = megabyteOf(chunk);
    Context context(VexaBench::kestroneEngine().vm);
    String* source = String::fromASCII(text.data(), text.size());
    for (auto _ : state)
        parseAll<NodeGenerator>(context, source);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScanFunctions)->Unit(benchmark::kMillisecond);

} // namespace
