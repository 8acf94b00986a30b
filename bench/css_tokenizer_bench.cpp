// Throughput of the CSS tokenizer on a 1 MB style sheet read through a
// parser's token stream (pooled tokens), in 8-bit and 16-bit storage, and of
// the value word splitter on typical declaration values.
#include "BenchSupport.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <cstring>
#include <string>

using namespace Quendril;

namespace {

// A style sheet of ordinary rules: selectors, declarations with lengths,
// percentages, colours, functions, strings, urls and comments.
std::string makeStyleSheet(size_t size)
{
    static const char* const rules[] = {
        "/* layout */\n.container > .row:nth-child(2n+1) {\n  margin: 0 auto;\n  padding: 12px 1.5em;\n"
        "  max-width: 1200px;\n  display: flex;\n}\n",
        "#main-nav a[href^=\"https:\"]:hover, #main-nav a:focus {\n  color: #1a73e8;\n"
        "  background-color: rgba(26, 115, 232, 0.08);\n  text-decoration: underline;\n}\n",
        "@media screen and (min-width: 768px) {\n  .sidebar { width: 33.333%; float: left; }\n"
        "  .content { width: calc(100% - 320px); }\n}\n",
        ".icon-search::before {\n  content: \"\\f002\";\n  font-family: 'Font Awesome 5 Free', sans-serif;\n"
        "  background: url(images/sprite.png) no-repeat -16px 0;\n}\n",
        "h1, h2, h3 { font: bold 2rem/1.2 Helvetica, Arial; letter-spacing: -0.02em; "
        "transition: opacity .3s ease-in-out, transform 250ms cubic-bezier(.4, 0, .2, 1); }\n",
    };
    std::string sheet;
    // The loop below stops at the first rule that reaches the size, so it overshoots by less than
    // one rule; each rule is shorter than 512 bytes, and the spare room avoids a reallocation.
    sheet.reserve(size + 512);
    for (size_t i = 0; sheet.size() < size; ++i)
        sheet += rules[i % (sizeof(rules) / sizeof(rules[0]))];
    // Cuts the text to exactly the asked size, possibly in the middle of a rule, because
    // tokenizeAll reports sheetSize per pass and does not look at the string's own length.
    sheet.resize(size);
    return sheet;
}

String* sheet8;
String* sheet16;
const size_t sheetSize = 1 << 20;

void tokenizeAll(String* sheet, benchmark::State& state)
{
    // The token from startTokenizer is not counted but the end token is, so the two cancel out:
    // for a sheet of three tokens nextToken runs three times, the last time for the end, and the
    // count is 3.
    size_t tokens = 0;
    for (auto _ : state) {
        CSSParser parser(nullptr);
        CSSTokenRef token(parser.startTokenizer(sheet));
        while (token->type() != CSSToken::EndOfInputToken) {
            token = CSSTokenRef(parser.nextToken(false, false, false));
            ++tokens;
        }
    }
    // Counts characters, not storage: the 16-bit sheet has as many units as the 8-bit one and
    // reports the same amount per pass, which keeps the two rates comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheetSize));
    state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

void BM_TokenizeStyleSheet8Bit(benchmark::State& state)
{
    VexaBench::startCollector();
    if (!sheet8) {
        std::string text = makeStyleSheet(sheetSize);
        sheet8 = String::fromUTF8(text.data(), text.size());
    }
    tokenizeAll(sheet8, state);
}
BENCHMARK(BM_TokenizeStyleSheet8Bit)->Unit(benchmark::kMillisecond);

void BM_TokenizeStyleSheet16Bit(benchmark::State& state)
{
    VexaBench::startCollector();
    if (!sheet16) {
        std::string text = makeStyleSheet(sheetSize);
        // Widening char by char is right only because the rules are pure ASCII; a multi-byte
        // sequence would become several wrong units.
        std::u16string units(text.begin(), text.end());
        // The unit replaced is the slash that opens the first comment, so the start of this sheet
        // tokenizes differently from the 8-bit one.
        units[0] = u'\u00e9'; // one non-ASCII unit forces 16-bit storage
        sheet16 = String::fromUTF16(units.data(), units.size());
    }
    tokenizeAll(sheet16, state);
}
BENCHMARK(BM_TokenizeStyleSheet16Bit)->Unit(benchmark::kMillisecond);

void BM_TokenizeValues(benchmark::State& state)
{
    static const char* const values[] = { "12px 1.5em", "rgba(26, 115, 232, 0.08)", "bold 2rem/1.2 Helvetica, Arial",
        "url(images/sprite.png) no-repeat -16px 0", "opacity .3s ease-in-out, transform 250ms linear" };
    // Summed inside the loop since the lengths differ: one pass over the five values adds 10 + 24
    // + 30 + 40 + 47 = 151 bytes.
    size_t bytes = 0;
    for (auto _ : state) {
        for (const char* value : values) {
            CSSValueTokenList words;
            size_t length = std::strlen(value);
            tokenizeCSSValue(words, value, length, ",/", 2, false, false);
            benchmark::DoNotOptimize(words.size());
            bytes += length;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TokenizeValues);

} // namespace
