// Computed styles as the resolver makes them for a run of equal siblings: a
// style inheriting from the parent, a few properties set, then the fix-up.
// Reports the collected bytes per style and how many shared blocks the
// 1,000 siblings end with (equal siblings should keep sharing the parent's
// block), the cost of a rare-data lookup in a style of ten entries, and
// declarations far larger than pages write (a url() fill of n bytes, a
// will-change list of n names), parsed and applied in time linear in n.
#include "BenchSupport.h"
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLElementFactory.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleResolver.h"

#include <benchmark/benchmark.h>

#include <gc.h>

#include <string>
#include <unordered_set>

using namespace Quendril;

namespace {

constexpr size_t kSiblings = 1000;

void BM_EqualSiblingStyles(benchmark::State& state)
{
    VexaBench::startCollector();
    ComputedStyle* parent = new ComputedStyle;
    parent->setFontSize(Length(16, Length::Fixed));
    parent->setTextIndent(Length(4, Length::Fixed));
    auto** styles = static_cast<ComputedStyle**>(GC_MALLOC(kSiblings * sizeof(ComputedStyle*)));
    size_t bytes = 0;
    size_t blocks = 0;
    for (auto _ : state) {
        size_t before = GC_get_total_bytes();
        for (size_t i = 0; i < kSiblings; ++i) {
            ComputedStyle* style = ComputedStyle::createInheriting(*parent);
            style->setDisplay(ComputedStyle::Block);
            *style->ensureLength(RareDataKind::Width) = Length(2, Length::Em);
            style->setMarginTop(Length(1, Length::Em));
            style->arrangeStyleValues(parent, nullptr);
            styles[i] = style;
        }
        bytes = GC_get_total_bytes() - before;
        std::unordered_set<const void*> distinct;
        for (size_t i = 0; i < kSiblings; ++i)
            distinct.insert(styles[i]->sharedData());
        blocks = distinct.size();
    }
    state.counters["bytesPerStyle"] = static_cast<double>(bytes) / kSiblings;
    state.counters["recordBytes"] = static_cast<double>(sizeof(ComputedStyle));
    state.counters["sharedBlocksPer1000"] = static_cast<double>(blocks);
    state.counters["timePerStyle"] = benchmark::Counter(static_cast<double>(kSiblings),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EqualSiblingStyles);

void BM_RareDataLookup(benchmark::State& state)
{
    VexaBench::startCollector();
    ComputedStyle* style = new ComputedStyle;
    const RareDataKind kinds[] = { RareDataKind::Width, RareDataKind::Height, RareDataKind::Margin,
        RareDataKind::Padding, RareDataKind::Border, RareDataKind::Opacity, RareDataKind::ZIndex,
        RareDataKind::Background, RareDataKind::Inset, RareDataKind::RowGap };
    for (RareDataKind kind : kinds)
        style->ensureRareData(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(style->findRareData(RareDataKind::RowGap));
}
BENCHMARK(BM_RareDataLookup);

// Parses the value of the property into a new declaration of an element and
// applies it to a new style, once per iteration.
void runHugeDeclaration(benchmark::State& state, CSSStyleValuePair::KeyKind key, const std::string& value)
{
    VexaBench::startCollector();
    auto* document = new HTMLDocument(nullptr, nullptr);
    auto** roots = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*)));
    roots[0] = document;
    Element* element = createHTMLElement(document, "div");
    document->appendChild(element);
    StyleResolver* resolver = document->styleResolver();
    ComputedStyle* parent = new ComputedStyle;
    for (auto _ : state) {
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(element);
        if (!declaration->setPropertyInternal(key, value.data(), value.size(), false) || declaration->length() != 1) {
            state.SkipWithError("refused");
            break;
        }
        ComputedStyle* style = ComputedStyle::createInheriting(*parent);
        resolver->applyProperty(element, declaration->pairAt(0), nullptr, style, parent, false);
        benchmark::DoNotOptimize(style);
    }
    state.SetComplexityN(state.range(0));
    GC_FREE(roots);
}

void BM_HugeFillURL(benchmark::State& state)
{
    runHugeDeclaration(state, CSSStyleValuePair::KeyKind::Fill,
        "url(#" + std::string(static_cast<size_t>(state.range(0)), 'a') + ")");
}
BENCHMARK(BM_HugeFillURL)->RangeMultiplier(4)->Range(1 << 14, 1 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_HugeWillChange(benchmark::State& state)
{
    std::string names;
    for (int64_t i = 0; i < state.range(0); ++i)
        names += (i ? ", n" : "n") + std::to_string(i);
    runHugeDeclaration(state, CSSStyleValuePair::KeyKind::WillChange, names);
}
BENCHMARK(BM_HugeWillChange)->RangeMultiplier(4)->Range(640, 40960)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

} // namespace
