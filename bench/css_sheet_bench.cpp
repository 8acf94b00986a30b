// Style-sheet parsing into the rule tree (selectors, declarations, @media,
// @supports, @keyframes) on a 256 KB sheet, beside the plain tokenizing of
// the same text in the same run as the baseline: the ratio of the two shows
// what the grammars cost over the tokenizer. Also selector lists alone.
#include "BenchSupport.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/css/parser/CSSParser.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <string>

using namespace Quendril;

namespace {

std::string makeStyleSheet(size_t size)
{
    static const char* const rules[] = {
        // One rule in two literals: the parentheses tell the compiler so.
        (".container > .row:nth-child(2n+1), .grid .cell:not(.hidden) { margin: 0 auto; padding: 12px 1.5em; "
         "display: flex; }\n"),
        "#main-nav a[href^=\"https:\"]:hover, #main-nav a:focus { color: #1a73e8; opacity: 0.8; }\n",
        "@media screen and (min-width: 768px) { .sidebar { width: 33.333%; } .content { width: calc(100% - 320px); } }\n",
        "@supports (display: grid) and (not (display: inline-grid)) { .layout { display: grid; } }\n",
        "@keyframes fade { from { opacity: 0 } 50% { opacity: .5 } to { opacity: 1 } }\n",
        "ul li ~ li + li::before, input[type=text i]:focus-within { color: rgba(0, 0, 0, .5); }\n",
    };
    std::string sheet;
    sheet.reserve(size + 512);
    for (size_t i = 0; sheet.size() < size; ++i)
        sheet += rules[i % (sizeof(rules) / sizeof(rules[0]))];
    return sheet;
}

// Collected strings kept across iterations; the collector scans no static
// data, so the holder is a registered root.
struct Texts {
    String* sheet;
    String* selectors;
};
Texts texts;

const Texts& benchTexts()
{
    VexaBench::startCollector();
    if (!texts.sheet) {
        GC_add_roots(&texts, &texts + 1);
        std::string sheet = makeStyleSheet(256 * 1024);
        texts.sheet = String::fromUTF8(sheet.data(), sheet.size());
        std::string selectors;
        for (int i = 0; i < 200; ++i)
            selectors += std::string(i ? ", " : "") + "div.a" + std::to_string(i) + " > p:nth-child(2n+1) [lang|=en]";
        texts.selectors = String::fromUTF8(selectors.data(), selectors.size());
    }
    return texts;
}

void BM_TokenizeSheetBaseline(benchmark::State& state)
{
    String* sheet = benchTexts().sheet;
    for (auto _ : state) {
        CSSParser parser(nullptr);
        CSSTokenRef token(parser.startTokenizer(sheet));
        while (token->type() != CSSToken::EndOfInputToken)
            token = CSSTokenRef(parser.nextToken(false, false, false));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet->length()));
}
BENCHMARK(BM_TokenizeSheetBaseline)->Unit(benchmark::kMillisecond);

void BM_ParseStyleSheet(benchmark::State& state)
{
    String* text = benchTexts().sheet;
    size_t rules = 0;
    for (auto _ : state) {
        CSSStyleSheet* sheet = new CSSStyleSheet(nullptr, text);
        sheet->parseIfNeeded();
        rules += sheet->ruleCount();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->length()));
    state.counters["rules"] = benchmark::Counter(static_cast<double>(rules), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseStyleSheet)->Unit(benchmark::kMillisecond);

void BM_ParseSelectorList(benchmark::State& state)
{
    String* text = benchTexts().selectors;
    for (auto _ : state) {
        CSSParser parser(nullptr);
        CSSTokenRef first(parser.startTokenizer(text));
        CSSSelectorVector selectors;
        bool ok;
        parser.parseSelectorList(selectors, ok);
        benchmark::DoNotOptimize(selectors.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->length()));
}
BENCHMARK(BM_ParseSelectorList);

} // namespace
