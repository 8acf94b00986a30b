// Selector queries on a page of 100,000 nodes in the article pattern of
// html_tree_bench: querySelectorAll of an id, a class, a descendant chain
// and a class with a descendant, each in µs per query, with
//   query_vs_parse: the query's time over the time of parsing the page's
//                   text into a tree, measured in the same run (the goal is
//                   under 0.1 for each);
//   vs_general_walk: the query's time over the same query with the
//                   candidate narrowing off (every element matched in full);
//   found: the elements the query returns.
#include "BenchSupport.h"
#include "core/dom/Document.h"
#include "core/dom/NodeList.h"
#include "core/dom/SelectorQuery.h"
#include "core/html/parser/HTMLParser.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <algorithm>
#include <chrono>
#include <string>

using namespace Quendril;

namespace {

constexpr size_t pageNodes = 100000;

// Articles of html_tree_bench's page until the tree holds 100,000 nodes
// (about 33 per article).
const std::string& pageText()
{
    static std::string page;
    if (!page.empty())
        return page;
    page = "<!DOCTYPE html><html><head><title>Bench</title></head><body>";
    for (size_t i = 0; i * 33 < pageNodes; ++i) {
        std::string n = std::to_string(i);
        page += "<div class=\"article\" id=\"a" + n + "\"><h2>Heading " + n + "</h2>";
        page += "<p>Some <b>bold</b> and <i>italic</i> text with a <a href=\"/link/" + n
            + "\">link</a> &amp; an entity.</p>";
        page += "<ul><li>one<li>two<li>three</ul>";
        page += "<table><tr><td>cell " + n + "<td>cell<tr><td>row<td>two</table>";
        page += "<!-- comment " + n + " --></div>\n";
    }
    page += "</body></html>";
    return page;
}

// The parsed page, kept for the whole run in an uncollectable block, and
// the best of three parse times.
struct Page {
    Document* document;
    double parseSeconds;
    size_t nodes;
};

Page* page()
{
    static Page* parsed = nullptr;
    if (parsed)
        return parsed;
    VexaBench::startCollector();
    parsed = static_cast<Page*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Page)));
    String* text = String::fromUTF8(pageText());
    parsed->parseSeconds = 1e9;
    for (int run = 0; run < 3; ++run) {
        auto* document = new HTMLDocument(nullptr, nullptr);
        auto start = std::chrono::steady_clock::now();
        parseHTMLDocument(document, text);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        parsed->parseSeconds = std::min(parsed->parseSeconds, seconds);
        parsed->document = document;
    }
    parsed->nodes = 0;
    for (Node* node = parsed->document; node; node = node->traverseNext(parsed->document))
        ++parsed->nodes;
    return parsed;
}

const char* const selectors[] = { "#a1500", ".article", "div p a", ".article li" };

double querySeconds(Document* document, String* selector, unsigned& found)
{
    auto start = std::chrono::steady_clock::now();
    NodeList* list = document->querySelectorAll(selector);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    found = list->length();
    return seconds;
}

void BM_QuerySelectorAll(benchmark::State& state)
{
    Page* parsed = page();
    String* selector = String::fromUTF8(selectors[state.range(0)]);
    state.SetLabel(selectors[state.range(0)]);
    unsigned found = 0;
    double fast = 0;
    double general = 0;
    for (auto _ : state) {
        fast += querySeconds(parsed->document, selector, found);
        state.PauseTiming();
        SelectorQuery::setFastCasesEnabled(false);
        unsigned generalFound = 0;
        general += querySeconds(parsed->document, selector, generalFound);
        SelectorQuery::setFastCasesEnabled(true);
        if (generalFound != found)
            state.SkipWithError("the general walk found other elements");
        state.ResumeTiming();
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["us_per_query"] = fast / iterations * 1e6;
    state.counters["query_vs_parse"] = fast / iterations / parsed->parseSeconds;
    state.counters["vs_general_walk"] = fast / general;
    state.counters["found"] = found;
    state.counters["nodes"] = static_cast<double>(parsed->nodes);
    state.counters["parse_ms"] = parsed->parseSeconds * 1e3;
}
BENCHMARK(BM_QuerySelectorAll)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace
