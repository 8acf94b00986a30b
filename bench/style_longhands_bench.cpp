// The longhand parsers of fonts, content, grids, text, shadows, flex, lists,
// counters and timing functions: grid-template-areas at 200 x 200 cells with
// one name and with a name per cell (linear in the cells either way), and
// batches of 100,000 declarations of these properties through the dispatch.
#include "BenchSupport.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/StyleValueParsers.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace Quendril;

namespace {

using Pair = CSSStyleValuePair;
using Key = Pair::KeyKind;

// side x side cells; one name, or a distinct name per cell.
std::string areasText(int side, bool distinct)
{
    std::string text;
    for (int row = 0; row < side; ++row) {
        text += '"';
        for (int column = 0; column < side; ++column) {
            if (column)
                text += ' ';
            text += distinct ? "n" + std::to_string(row * side + column) : std::string("a");
        }
        text += "\" ";
    }
    return text;
}

void BM_GridTemplateAreas(benchmark::State& state)
{
    VexaBench::startCollector();
    int side = static_cast<int>(state.range(0));
    bool distinct = state.range(1);
    std::string text = areasText(side, distinct);
    CSSValueTokenList words;
    tokenizeCSSValue(words, text.data(), text.size(), ",", 1, false, false);
    for (auto _ : state) {
        Pair pair;
        if (!updateValueForAttributeBasic(pair, nullptr, Key::GridTemplateAreas, words))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(pair);
    }
    state.SetComplexityN(side * side);
    state.SetLabel(distinct ? "a name per cell" : "one name");
}
BENCHMARK(BM_GridTemplateAreas)->ArgsProduct({ { 50, 100, 200 }, { 0, 1 } })->Unit(benchmark::kMillisecond);

struct Declaration {
    Key key;
    const char* value;
};

const Declaration declarations[] = {
    { Key::FontSize, "120%" }, { Key::LineHeight, "1.5" }, { Key::WordSpacing, "-2px" },
    { Key::Content, "\"a\" attr(title) counter(item, upper-roman)" }, { Key::CounterReset, "foo 2 bar" },
    { Key::ListStyleType, "upper-roman" }, { Key::WillChange, "transform, opacity" },
    { Key::GridTemplateColumns, "100px 1fr repeat(3, minmax(10px, 1fr))" }, { Key::GridArea, "1 / 2 / span 2 / foo" },
    { Key::GridGap, "10px 20px" }, { Key::TextDecorationLine, "underline line-through" },
    { Key::TextOverflow, "ellipsis" }, { Key::BoxShadow, "inset 0 0 5px blue, 1px 1px red" },
    { Key::TextShadow, "1px 1px 2px red" }, { Key::Fill, "url(#g)" }, { Key::FlexBasis, "calc(10px + 5%)" },
    { Key::BorderSpacing, "2px 4px" }, { Key::ObjectPosition, "right 10px bottom 20px" },
    { Key::Clip, "rect(1px, 2px, 3px, 4px)" }, { Key::FontWeight, "700" },
};
constexpr size_t declarationCount = sizeof(declarations) / sizeof(declarations[0]);

// 100,000 declarations cycling through the table: word splitting and the
// parser, as a declaration block pays them.
void BM_LonghandDeclarations(benchmark::State& state)
{
    VexaBench::startCollector();
    for (auto _ : state) {
        for (size_t i = 0; i < 100000; ++i) {
            const Declaration& d = declarations[i % declarationCount];
            CSSValueTokenList words;
            size_t length = std::strlen(d.value);
            if (d.key == Key::Content)
                tokenizeCSSValue(words, d.value, length, nullptr, 0, true, true);
            else
                tokenizeCSSValue(words, d.value, length, ",", 1, false, false);
            Pair pair;
            benchmark::DoNotOptimize(updateValueForAttributeBasic(pair, nullptr, d.key, words));
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_LonghandDeclarations)->Unit(benchmark::kMillisecond);

// The timing-function word parser (transition and animation items).
void BM_TimingFunctions(benchmark::State& state)
{
    VexaBench::startCollector();
    const std::string words[] = { "ease-in", "cubic-bezier(0.25, 0.1, 0.25, 1)", "steps(4, start)" };
    for (auto _ : state) {
        for (const std::string& word : words) {
            Pair pair;
            benchmark::DoNotOptimize(updateValueTimingFunction(pair, word));
        }
    }
}
BENCHMARK(BM_TimingFunctions);

} // namespace
