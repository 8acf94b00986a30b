// Elements and documents: making documents, changing attributes of
// elements with 1, 10 and 50 attributes, and the collected heap bytes an
// element and a text node take.
#include "BenchSupport.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/DOMImplementation.h"
#include "core/dom/Document.h"
#include "core/dom/Text.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLElementFactory.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <string>
#include <vector>

using namespace Quendril;

namespace {

Document* newDocument()
{
    VexaBench::startCollector();
    return new HTMLDocument(nullptr, nullptr);
}

// createHTMLDocument: the document, its doctype, html, head, title, text and
// body. Reported as documents per second.
void BM_CreateHTMLDocument(benchmark::State& state)
{
    Document* document = newDocument();
    String* title = String::fromASCII("t");
    for (auto _ : state)
        benchmark::DoNotOptimize(document->implementation()->createHTMLDocument(title));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateHTMLDocument);

// One parse of the user-agent sheet: what every new document paid before
// the engine shared one parse among all of them.
void BM_ParseUserAgentStyleSheet(benchmark::State& state)
{
    Document* document = newDocument();
    String* text = Document::userAgentStyleSheetText();
    for (auto _ : state) {
        auto* sheet = new CSSStyleSheet(document, text);
        sheet->parseIfNeeded();
        benchmark::DoNotOptimize(sheet);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseUserAgentStyleSheet);

// Sets each attribute of an element with n attributes to a new value in
// turn (lookup, value change and the attribute-changed bookkeeping).
void BM_SetAttributeChurn(benchmark::State& state)
{
    Document* document = newDocument();
    Element* element = createHTMLElement(document, "div");
    size_t count = static_cast<size_t>(state.range(0));
    std::vector<String*> names;
    for (size_t i = 0; i < count; ++i) {
        names.push_back(AtomicString::createAtomicString(("data-a" + std::to_string(i)).c_str()));
        element->setAttribute(names.back(), String::fromASCII("0"));
    }
    String* values[2] = { String::fromASCII("x"), String::fromASCII("y") };
    size_t turn = 0;
    for (auto _ : state) {
        element->setAttribute(names[turn % count], values[(turn / count) & 1]);
        ++turn;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetAttributeChurn)->Arg(1)->Arg(10)->Arg(50);

// Collected bytes allocated per node, from the collector's allocation
// counter over a batch of nodes (live-heap figures after a collection are
// not exact: the collector sweeps lazily). For a plain element or text node
// this is the node's size; with attributes it also counts the attribute
// blocks that each insertion replaced.
template <typename Make> double bytesPerNode(Make make)
{
    constexpr size_t batch = 4096;
    auto** nodes = static_cast<Node**>(GC_MALLOC(batch * sizeof(Node*)));
    size_t before = GC_get_total_bytes();
    for (size_t i = 0; i < batch; ++i)
        nodes[i] = make();
    size_t after = GC_get_total_bytes();
    benchmark::DoNotOptimize(nodes[batch - 1]);
    return static_cast<double>(after - before) / batch;
}

void BM_HeapBytesPerElement(benchmark::State& state)
{
    Document* document = newDocument();
    double bytes = 0;
    for (auto _ : state)
        bytes = bytesPerNode([&]() -> Node* { return createHTMLElement(document, "span"); });
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_HeapBytesPerElement)->Iterations(4);

void BM_HeapBytesPerElementWithTwoAttributes(benchmark::State& state)
{
    Document* document = newDocument();
    String* id = String::fromASCII("id");
    String* cls = String::fromASCII("class");
    String* value = String::fromASCII("v");
    double bytes = 0;
    for (auto _ : state)
        bytes = bytesPerNode([&]() -> Node* {
            Element* element = createHTMLElement(document, "span");
            element->setAttribute(id, value);
            element->setAttribute(cls, value);
            return element;
        });
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_HeapBytesPerElementWithTwoAttributes)->Iterations(4);

void BM_HeapBytesPerTextNode(benchmark::State& state)
{
    Document* document = newDocument();
    String* data = String::fromASCII("text");
    double bytes = 0;
    for (auto _ : state)
        bytes = bytesPerNode([&]() -> Node* { return new Text(document, data); });
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_HeapBytesPerTextNode)->Iterations(4);

} // namespace
