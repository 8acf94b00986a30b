// The style resolver: the cascade of every element of a generated tree of 1k
// or 10k elements against 1k or 2k id, class, tag, descendant and child
// rules (time per element, matchSelector calls and ancestor-filter
// rejections per element), and the rule-set rebuild per 1,000 rules.
#include "BenchSupport.h"
#include "StyleBenchTrees.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLElementFactory.h"
#include "core/style/CascadeRecord.h"
#include "core/style/StyleResolveContext.h"
#include "core/style/StyleResolver.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <string>
#include <vector>

using namespace Quendril;

namespace {

// A sheet of count rules over the tree's names, each setting its own z-index.
std::string makeSheet(size_t count)
{
    return VexaBench::makeStyleSheetText(count, [](size_t i) { return "z-index: " + std::to_string(i); });
}

struct Tree {
    Document* document;
    Element** elements;
};

Tree makeTree(size_t count)
{
    VexaBench::startCollector();
    auto* document = new HTMLDocument(nullptr, nullptr);
    return { document, VexaBench::makeStyledTree(document, count) };
}

// Resolves every element in tree order with the walk's ancestor stack.
void resolveAll(StyleResolver* resolver, Element* element, StyleResolveContext& context, size_t& resolved)
{
    CascadeRecord record;
    resolver->resolveElementStyle(context, element, record, 0);
    benchmark::DoNotOptimize(record.applied.data());
    ++resolved;
    context.ancestors().push(element);
    for (Node* child = element->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement())
            resolveAll(resolver, static_cast<Element*>(child), context, resolved);
    }
    context.ancestors().pop();
}

void BM_ResolveElementStyles(benchmark::State& state)
{
    size_t elementCount = static_cast<size_t>(state.range(0));
    size_t ruleCount = static_cast<size_t>(state.range(1));
    Tree tree = makeTree(elementCount);
    auto** roots = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*)));
    roots[0] = tree.document;
    StyleResolver* resolver = tree.document->styleResolver();
    auto* sheet = new CSSStyleSheet(tree.document, String::fromASCII(makeSheet(ruleCount).c_str()));
    resolver->addSheet(sheet);
    resolver->collectSheetsAndFonts();
    uint64_t callsBefore = resolver->matchSelectorCalls();
    uint64_t rejectionsBefore = resolver->filterRejections();
    size_t resolved = 0;
    for (auto _ : state) {
        StyleResolveContext context(resolver);
        context.ancestors().push(tree.document);
        resolveAll(resolver, tree.elements[0], context, resolved);
    }
    double perElement = static_cast<double>(resolved);
    // Seconds per element, shown by the library with a time suffix.
    state.counters["timePerElement"]
        = benchmark::Counter(perElement, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["matchCallsPerElement"]
        = static_cast<double>(resolver->matchSelectorCalls() - callsBefore) / perElement;
    state.counters["rejectionsPerElement"]
        = static_cast<double>(resolver->filterRejections() - rejectionsBefore) / perElement;
    state.SetItemsProcessed(static_cast<int64_t>(resolved));
    GC_FREE(roots);
}
BENCHMARK(BM_ResolveElementStyles)->Args({ 1000, 1000 })->Args({ 1000, 2000 })->Args({ 10000, 1000 })->Args({ 10000, 2000 })->Unit(benchmark::kMillisecond);

// Rebuilding the rule set from parsed sheets, reported per 1,000 rules.
void BM_RebuildRuleSet(benchmark::State& state)
{
    size_t ruleCount = static_cast<size_t>(state.range(0));
    Tree tree = makeTree(1);
    auto** roots = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*)));
    roots[0] = tree.document;
    StyleResolver* resolver = tree.document->styleResolver();
    auto* sheet = new CSSStyleSheet(tree.document, String::fromASCII(makeSheet(ruleCount).c_str()));
    resolver->addSheet(sheet);
    resolver->collectSheetsAndFonts();
    for (auto _ : state) {
        resolver->setSheetsChanged();
        resolver->collectSheetsAndFonts();
    }
    state.counters["per1000Rules"] = benchmark::Counter(static_cast<double>(ruleCount) / 1000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    GC_FREE(roots);
}
BENCHMARK(BM_RebuildRuleSet)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
