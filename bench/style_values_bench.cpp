// Declared values on the paths the object model and the cascade run per
// declaration: the longhand parser dispatch, value text, value equality (the
// setter's redundant-change test) and var() substitution.
#include "BenchSupport.h"
#include "core/css/om/CustomPropertyMap.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/StyleValueParsers.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace Quendril;

namespace {

using Pair = CSSStyleValuePair;

// Splits the text into words at commas as well, then lets the dispatch pick the parser by key.
// Benchmarks that call it inside their loop time both steps; the others use it only to prepare
// values.
Pair parse(Pair::KeyKind key, const char* value)
{
    CSSValueTokenList words;
    tokenizeCSSValue(words, value, std::strlen(value), ",", 1, false, false);
    Pair pair;
    updateValueForAttributeBasic(pair, nullptr, key, words);
    return pair;
}

// Four longhands of different rows: a keyword, a length, a colour, a list.
void BM_LonghandDispatch(benchmark::State& state)
{
    // Comes before anything is allocated. Every benchmark here makes the call itself, as a filter
    // may run any one of them alone.
    VexaBench::startCollector();
    // One iteration parses four declarations, so the reported time is for all four together, not
    // for one.
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse(Pair::KeyKind::Display, "inline-block"));
        benchmark::DoNotOptimize(parse(Pair::KeyKind::MarginTop, "-12px"));
        benchmark::DoNotOptimize(parse(Pair::KeyKind::Color, "rgb(10, 20, 30)"));
        benchmark::DoNotOptimize(parse(Pair::KeyKind::BorderTopLeftRadius, "4px 10%"));
    }
}
BENCHMARK(BM_LonghandDispatch);

void BM_ValueText(benchmark::State& state)
{
    VexaBench::startCollector();
    // Parsed before the loop, so that only the making of the text is timed. One iteration covers
    // all four values.
    Pair pairs[] = { parse(Pair::KeyKind::Display, "inline-block"), parse(Pair::KeyKind::MarginTop, "-12px"),
        parse(Pair::KeyKind::Color, "rgb(10, 20, 30)"), parse(Pair::KeyKind::BorderTopLeftRadius, "4px 10%") };
    for (auto _ : state) {
        for (const Pair& pair : pairs)
            benchmark::DoNotOptimize(Pair::toString(pair));
    }
}
BENCHMARK(BM_ValueText);

void BM_ValueEquals(benchmark::State& state)
{
    VexaBench::startCollector();
    // Two separate parses of the same text give two pairs with equal contents, the case in which
    // no difference can end the comparison early.
    Pair a = parse(Pair::KeyKind::BorderTopLeftRadius, "4px 10%");
    Pair b = parse(Pair::KeyKind::BorderTopLeftRadius, "4px 10%");
    for (auto _ : state)
        benchmark::DoNotOptimize(Pair::valueEquals(a, b));
}
BENCHMARK(BM_ValueEquals);

void BM_ResolveVariableReferences(benchmark::State& state)
{
    VexaBench::startCollector();
    // Holds both properties that the text below refers to, so each reference finds its value here
    // and neither needs a fallback.
    CustomPropertyMap* own = CustomPropertyMap::create();
    const char* names[] = { "--gap", "--accent" };
    const char* values[] = { "8px", "rgb(1, 2, 3)" };
    for (int i = 0; i < 2; ++i) {
        // The map is keyed by atomic strings, so each name goes through the current table before
        // it is set.
        String* name = createAtomicStringFromUTF8(AtomicStringTable::current(), names[i], std::strlen(names[i]));
        own->set(AtomicString(name), String::fromUTF8(values[i]));
    }
    CustomPropertyScope scope { own, nullptr, 0 };
    // One reference stands alone and one sits inside calc(), so the search has to go into nested
    // functions. With the values above, the text becomes "1px solid rgb(1, 2, 3) calc(8px * 2)";
    // substitution replaces the references and leaves the arithmetic as it is.
    const std::string text = "1px solid var(--accent) calc(var(--gap) * 2)";
    for (auto _ : state)
        benchmark::DoNotOptimize(resolveVariableReferences(scope, text.data(), text.size()));
}
BENCHMARK(BM_ResolveVariableReferences);

} // namespace
