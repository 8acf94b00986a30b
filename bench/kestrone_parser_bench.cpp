// The JavaScript parser over a generated script of about 1 MB of statements and
// expressions, with the tree-building and with the syntax-only builder. The
// collector is paused for each parse and the arena reset after it, as the
// script parser does.
#include "api/KestronePublic.h"
#include "BenchSupport.h"
#include "parser/ASTAllocator.h"
#include "parser/esprima_cpp/esprima.h"
#include "runtime/Context.h"
#include "runtime/String.h"
#include "runtime/ThreadLocal.h"
#include "runtime/VMInstance.h"

#include <benchmark/benchmark.h>
#include <gc.h>
#include <string>

namespace {

using namespace Kestrone;

// Builds one large ASCII source text and times parsing it whole, with the builder chosen by a
// template argument. The text, the engine context and the source string are made once before the
// loop, so an iteration costs one parse plus its clean-up. Both builders get identical input,
// which makes their byte rates comparable.
std::string script()
{
    // The repeated chunks share one top-level scope, so the names declared there use var: a second
    // let of the same name would be a syntax error. The let in the for head is scoped to its loop.
    static const char chunk[] = "var total = seed | 0, index = 0x10, table = [1, 2, 3], entry = { name: 'e', value: 4 };\n"
                                "for (let i = 0; i < table.length; i++) {\n"
                                "    total = (total * 31 + table[i].value) >>> 0; /* wraps */\n"
                                "    if (table[i]?.name === 'entry' && i % 2 !== 0) total ^= 1.5e3; else continue;\n"
                                "}\n"
                                "var pick = (a, {b = 2} = {}) => a ?? b, [first, ...others] = table;\n"
                                "switch (total) { case 1: total = `n${total}`; break; default: total = (-total) ** 2 }\n"
                                "try { check(total, ...others) } catch (error) { throw new Error(error.message) }\n";
    std::string text;
    // Only whole chunks are added, so the text ends on a complete statement and overshoots
    // 1,000,000 by less than one chunk.
    while (text.size() < 1000000)
        text += chunk;
    return text;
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
    // The inner block has by now destroyed the parser and the builder, which was given the
    // parser's allocator, so neither outlives the arena's contents.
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
