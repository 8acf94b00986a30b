// The JavaScript lexer over a generated script of about 1 MB, in 8-bit and in
// 16-bit storage: skipping white space and comments, then reading tokens the
// way the parser does, without making values.
#include "kestrone/KestronePublic.h"
#include "KestroneBenchSupport.h"
#include "parser/syntax/Lexer.h"
#include "runtime/Context.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <gc.h>
#include <string>

namespace {

using namespace Kestrone;

// Builds one script text, stores it in the width the benchmark argument picks, and lexes it to the
// end once per iteration. Text and Context are made before timing starts; lexAll makes a new lexer
// for each pass, so each pass begins at the first character.
VMInstance* engine()
{
    return VexaBench::kestroneEngine().vm;
}

std::string script()
{
    static const char chunk[] = "// Computes a checksum of the table.\n"
                                "function checksum(table, seed) {\n"
                                "    var total = seed | 0, index = 0x10;\n"
                                "    for (let i = 0; i < table.length; i++) {\n"
                                "        total = (total * 31 + table[i].value) >>> 0; /* wraps */\n"
                                "        if (table[i].name === 'entry' && i % 2 !== 0) total ^= 1.5e3;\n"
                                "    }\n"
                                "    return total;\n"
                                "}\n";
    std::string text;
    // Whole chunks are appended until a million characters are reached, so the text never stops
    // inside a token.
    while (text.size() < 1000000)
        text += chunk;
    return text;
}

void lexAll(Context& context, String* source)
{
    KestroneLexer lexer(&context, nullptr, source, false);
    KestroneLexer::Token token;
    // Space is skipped before each read, so the newline that ends the text is gone when the lexer
    // reports EndOfSource.
    do {
        lexer.skipSpaceAndComments();
        lexer.readToken(token);
    } while (token.type != KestroneLexer::EndOfSource);
}

void BM_LexScript(benchmark::State& state)
{
    Context context(engine());
    std::string text = script();
    String* source;
    if (state.range(0) == 8) {
        source = String::fromASCII(text.data(), text.size());
    } else {
        // The text is pure ASCII, so each byte widens to one unit and both widths hold the same
        // characters.
        std::u16string units(text.begin(), text.end());
        source = String::createUTF16(units.data(), units.size());
    }
    for (auto _ : state)
        lexAll(context, source);
    // Counts one byte per character for both widths, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LexScript)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
