// The style pass: forced passes over generated trees of 1k, 10k and 50k
// elements against 1k or 2k rules (time, collector bytes and new style
// records per element: once the first pass has run, the pool hands the
// replaced styles out again), a page of 1k paragraphs with ::before and
// ::after content restyled (their replaced pseudo-element styles go back
// to the pool too), a class toggled at the top of a deep chain, and an
// inherited change at the root.
#include "BenchSupport.h"
#include "StyleBenchTrees.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLElementFactory.h"
#include "core/style/StyleResolver.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <string>

using namespace Quendril;

namespace {

// A fifth each of id, class, tag, descendant and child rules, each setting
// a few box, text and font properties.
std::string makeSheet(size_t count)
{
    static const char* const bodies[] = {
        "margin-top: 2px; color: red",
        "padding-left: 1em; font-weight: bold",
        "width: 50%; line-height: 1.5",
        "font-size: larger; text-align: center",
        "display: block; z-index: 3",
    };
    return VexaBench::makeStyleSheetText(count, [](size_t i) { return std::string(bodies[(i / 5) % 5]); });
}

struct Page {
    Document* document;
    Element* root;
};

// A rendered document whose html element holds count elements in a tree of
// fan-out 4, each with an id and two classes.
Page makePage(size_t count, size_t ruleCount)
{
    VexaBench::startCollector();
    auto* document = new HTMLDocument(nullptr, nullptr);
    document->setRenderedInView(true);
    Element* root = VexaBench::makeStyledTree(document, count)[0];
    auto* sheet = new CSSStyleSheet(document, String::fromASCII(makeSheet(ruleCount).c_str()));
    document->styleResolver()->addSheet(sheet);
    return { document, root };
}

// A rendered document with only its html element (the page's root), held
// by roots[0] until the caller frees roots.
Page makeBarePage(void**& roots)
{
    VexaBench::startCollector();
    auto* document = new HTMLDocument(nullptr, nullptr);
    roots = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*)));
    roots[0] = document;
    document->setRenderedInView(true);
    Element* html = createHTMLElement(document, "html");
    document->appendChild(html);
    return { document, html };
}

void setCounters(benchmark::State& state, double elementsPerIteration, size_t bytesBefore, uint64_t stylesBefore,
    StyleResolver* resolver)
{
    double elements = elementsPerIteration * static_cast<double>(state.iterations());
    state.counters["timePerElement"] = benchmark::Counter(
        elementsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["gcBytesPerElement"] = static_cast<double>(GC_get_total_bytes() - bytesBefore) / elements;
    state.counters["newStylesPerElement"]
        = static_cast<double>(resolver->newStyleRecords() - stylesBefore) / elements;
}

void BM_ForcedStylePass(benchmark::State& state)
{
    size_t elementCount = static_cast<size_t>(state.range(0));
    Page page = makePage(elementCount, static_cast<size_t>(state.range(1)));
    auto** roots = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*)));
    roots[0] = page.document;
    StyleResolver* resolver = page.document->styleResolver();
    // The first pass makes every style; the measured ones replace them.
    resolver->resolveDOMStyle(page.document, true);
    size_t bytesBefore = GC_get_total_bytes();
    uint64_t stylesBefore = resolver->newStyleRecords();
    for (auto _ : state)
        resolver->resolveDOMStyle(page.document, true);
    setCounters(state, static_cast<double>(elementCount), bytesBefore, stylesBefore, resolver);
    GC_FREE(roots);
}
BENCHMARK(BM_ForcedStylePass)
    ->Args({ 1000, 1000 })
    ->Args({ 1000, 2000 })
    ->Args({ 10000, 1000 })
    ->Args({ 10000, 2000 })
    ->Args({ 50000, 1000 })
    ->Args({ 50000, 2000 })
    ->Unit(benchmark::kMillisecond);

// count p elements under the body, each with generated content before and
// after it; each iteration is a forced pass. Reports, besides the figures
// per element, the collector bytes of a restyle pass as a share of the
// first pass's.
void BM_PseudoElementRestyle(benchmark::State& state)
{
    size_t count = static_cast<size_t>(state.range(0));
    void** roots;
    Page page = makeBarePage(roots);
    Document* document = page.document;
    Element* body = createHTMLElement(document, "body");
    page.root->appendChild(body);
    for (size_t i = 0; i < count; ++i)
        body->appendChild(createHTMLElement(document, "p"));
    StyleResolver* resolver = document->styleResolver();
    resolver->addSheet(new CSSStyleSheet(document,
        String::fromASCII("p { margin: 2px; color: green } p::before { content: '[' ; color: red } "
                          "p::after { content: ']'; font-weight: bold }")));
    size_t firstBefore = GC_get_total_bytes();
    resolver->resolveDOMStyle(document, true);
    size_t firstPass = GC_get_total_bytes() - firstBefore;
    size_t bytesBefore = GC_get_total_bytes();
    uint64_t stylesBefore = resolver->newStyleRecords();
    for (auto _ : state)
        resolver->resolveDOMStyle(document, true);
    setCounters(state, static_cast<double>(count), bytesBefore, stylesBefore, resolver);
    double perPass = static_cast<double>(GC_get_total_bytes() - bytesBefore) / static_cast<double>(state.iterations());
    state.counters["restyleBytesOfFirstPass"] = perPass / static_cast<double>(firstPass);
    GC_FREE(roots);
}
BENCHMARK(BM_PseudoElementRestyle)->Arg(1000)->Unit(benchmark::kMillisecond);

// A chain of depth elements; a class on the top one decides the colour of
// every element below it. Each iteration toggles the class and runs an
// incremental pass.
void BM_DeepClassToggle(benchmark::State& state)
{
    size_t depth = static_cast<size_t>(state.range(0));
    void** roots;
    Page page = makeBarePage(roots);
    Document* document = page.document;
    Element* top = createHTMLElement(document, "div");
    page.root->appendChild(top);
    Element* parent = top;
    for (size_t i = 1; i < depth; ++i) {
        Element* child = createHTMLElement(document, "div");
        parent->appendChild(child);
        parent = child;
    }
    StyleResolver* resolver = document->styleResolver();
    resolver->addSheet(new CSSStyleSheet(document, String::fromASCII(".on div { color: green } div { margin-left: 1px }")));
    resolver->resolveDOMStyle(document, true);
    bool on = false;
    size_t bytesBefore = GC_get_total_bytes();
    uint64_t stylesBefore = resolver->newStyleRecords();
    for (auto _ : state) {
        on = !on;
        top->setAttribute("class", String::fromASCII(on ? "on" : ""));
        resolver->resolveDOMStyle(document, false);
    }
    setCounters(state, static_cast<double>(depth), bytesBefore, stylesBefore, resolver);
    GC_FREE(roots);
}
BENCHMARK(BM_DeepClassToggle)->Arg(1000)->Unit(benchmark::kMicrosecond);

// An inherited property changed on the root element: every style below is
// made again.
void BM_RootInheritedChange(benchmark::State& state)
{
    size_t elementCount = static_cast<size_t>(state.range(0));
    Page page = makePage(elementCount, 1000);
    auto** roots = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*)));
    roots[0] = page.document;
    StyleResolver* resolver = page.document->styleResolver();
    resolver->resolveDOMStyle(page.document, true);
    bool blue = false;
    size_t bytesBefore = GC_get_total_bytes();
    uint64_t stylesBefore = resolver->newStyleRecords();
    for (auto _ : state) {
        blue = !blue;
        page.root->setAttribute("style", String::fromASCII(blue ? "color: blue" : "color: black"));
        resolver->resolveDOMStyle(page.document, false);
    }
    setCounters(state, static_cast<double>(elementCount), bytesBefore, stylesBefore, resolver);
    GC_FREE(roots);
}
BENCHMARK(BM_RootInheritedChange)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
