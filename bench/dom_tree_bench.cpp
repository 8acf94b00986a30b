// DOM core hot paths: linking and unlinking children, dispatching an event
// through a deep tree, re-collecting a live collection after a change, and
// the cached lookup of a collection getter.
#include "BenchSupport.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/NodeList.h"
#include "core/dom/Text.h"
#include "core/html/HTMLElement.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>

using namespace Quendril;

namespace {

Document* newDocument()
{
    VexaBench::startCollector();
    return new HTMLDocument(nullptr, nullptr);
}

void BM_AppendAndRemoveChild(benchmark::State& state)
{
    Document* document = newDocument();
    Node* parent = document->appendChild(new HTMLElement(document, String::fromASCII("div")));
    for (int i = 0; i < 16; ++i)
        parent->appendChild(new Text(document, String::fromASCII("x")));
    Node* child = new HTMLElement(document, String::fromASCII("span"));
    // Each pass leaves the parent with its 16 text nodes again, so every iteration does the same
    // work at the end of the same list.
    for (auto _ : state) {
        parent->appendChild(child);
        parent->removeChild(child);
    }
}
BENCHMARK(BM_AppendAndRemoveChild);

void BM_DispatchThroughDeepTree(benchmark::State& state)
{
    Document* document = newDocument();
    // appendChild returns the node it added, so node descends one level per turn and ends as the
    // deepest div: with an argument of 4, four divs and the document lie on the way from the
    // target to the root.
    Node* node = document;
    for (int depth = 0; depth < state.range(0); ++depth)
        node = node->appendChild(new HTMLElement(document, String::fromASCII("div")));
    Event* event
        = new Event(document->executionContext(), String::fromASCII("ping"), EventInit(true, true));
    for (auto _ : state)
        benchmark::DoNotOptimize(node->dispatchEvent(event));
}
BENCHMARK(BM_DispatchThroughDeepTree)->Arg(4)->Arg(32);

void BM_RecollectAfterChange(benchmark::State& state)
{
    Document* document = newDocument();
    Node* root = document->appendChild(new HTMLElement(document, String::fromASCII("html")));
    // Odd turns add a p, so half of the children match: 50 of 100, and 51 while extra is linked.
    for (int i = 0; i < state.range(0); ++i)
        root->appendChild(new HTMLElement(document, String::fromASCII(i % 2 ? "p" : "span")));
    HTMLCollection* paragraphs = document->getElementsByTagName(String::fromASCII("p"));
    Node* extra = new HTMLElement(document, String::fromASCII("p"));
    for (auto _ : state) {
        // The length must be read between the two changes: the append makes an earlier result
        // stale, so the new paragraph has to be counted, and the removal restores the tree for the
        // next pass.
        root->appendChild(extra);
        benchmark::DoNotOptimize(paragraphs->length());
        root->removeChild(extra);
    }
}
BENCHMARK(BM_RecollectAfterChange)->Arg(100)->Arg(1000);

void BM_CachedCollectionLookup(benchmark::State& state)
{
    Document* document = newDocument();
    String* name = String::fromASCII("div");
    // This first call asks for the collection before timing starts, so the loop measures only
    // repeated lookups of the same name.
    document->getElementsByTagName(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(document->getElementsByTagName(name));
}
BENCHMARK(BM_CachedCollectionLookup);

} // namespace
