// The HTML tree builder: a generated 5 MB page parsed into a document (MB/s,
// and how long the tokenizer alone takes of it), the collected heap bytes
// per element and text node, misnested formatting repaired by the adoption
// agency, and writing the parsed page back as markup.
#include "BenchSupport.h"
#include "core/dom/Document.h"
#include "core/dom/parser/HTMLParser.h"
#include "core/dom/parser/HTMLToken.h"
#include "core/dom/parser/HTMLTokenizer.h"
#include "core/dom/parser/MarkupSerializer.h"
#include "core/util/SegmentedTextInput.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <chrono>
#include <string>

using namespace Quendril;

namespace {

// A page of articles with headings, paragraphs with links and emphasis,
// lists and a table per article, about 5 MB.
const std::string& generatedPage()
{
    static std::string page;
    if (!page.empty())
        return page;
    page = "<!DOCTYPE html><html><head><title>Bench</title><style>p { color: red "
           "}</style></head><body>";
    for (int i = 0; page.size() < 5 * 1024 * 1024; ++i) {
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

Document* newDocument()
{
    VexaBench::startCollector();
    return new HTMLDocument(nullptr, nullptr);
}

double tokenizeSeconds(String* text)
{
    auto start = std::chrono::steady_clock::now();
    HTMLTokenizer tokenizer;
    SegmentedTextInput input(text);
    input.append(String::fromUTF32StdString(std::u32string(1, U'\0')));
    input.close();
    HTMLToken token;
    size_t count = 0;
    while (tokenizer.nextToken(input, token)) {
        ++count;
        bool end = token.type == HTMLToken::EndOfFile;
        token.clear();
        if (end)
            break;
    }
    benchmark::DoNotOptimize(count);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TokenizePage(benchmark::State& state)
{
    VexaBench::startCollector();
    String* text = String::fromUTF8(generatedPage());
    for (auto _ : state)
        benchmark::DoNotOptimize(tokenizeSeconds(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * generatedPage().size()));
}
BENCHMARK(BM_TokenizePage)->Unit(benchmark::kMillisecond);

// Reports tree_vs_tokenizer: the time of the whole parse over the time of
// the tokenizer alone, measured in the same run.
void BM_ParsePageIntoTree(benchmark::State& state)
{
    String* text = String::fromUTF8(generatedPage());
    double parse = 0, tokenize = 0;
    for (auto _ : state) {
        Document* document = newDocument();
        auto start = std::chrono::steady_clock::now();
        parseHTMLDocument(document, text);
        parse += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        tokenize += tokenizeSeconds(text);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * generatedPage().size()));
    state.counters["tree_vs_tokenizer"] = parse / tokenize;
}
BENCHMARK(BM_ParsePageIntoTree)->Unit(benchmark::kMillisecond);

// Collected bytes allocated per element and text node of the parsed page
// (the parser's own passing allocations included).
void BM_HeapBytesPerNode(benchmark::State& state)
{
    String* text = String::fromUTF8(generatedPage());
    double perNode = 0;
    for (auto _ : state) {
        Document* document = newDocument();
        size_t before = GC_get_total_bytes();
        parseHTMLDocument(document, text);
        size_t bytes = GC_get_total_bytes() - before;
        size_t nodes = 0;
        for (Node* node = document; node; node = node->traverseNext(document))
            nodes += node->nodeType() == Node::ElementNode || node->nodeType() == Node::TextNode;
        perNode = static_cast<double>(bytes) / static_cast<double>(nodes);
    }
    state.counters["bytes_per_node"] = perNode;
}
BENCHMARK(BM_HeapBytesPerNode)->Unit(benchmark::kMillisecond)->Iterations(2);

// Misnested formatting: every paragraph closes formatting elements it did
// not open, so each end tag runs the adoption agency.
void BM_Misnesting(benchmark::State& state)
{
    std::string markup;
    for (int i = 0; i < 2000; ++i)
        markup += "<b>1<i>2<p>3</b>4</i>5</p>";
    String* text = String::fromUTF8(markup);
    for (auto _ : state) {
        Document* document = newDocument();
        parseHTMLDocument(document, text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(BM_Misnesting)->Unit(benchmark::kMillisecond);

void BM_SerializePage(benchmark::State& state)
{
    Document* document = newDocument();
    parseHTMLDocument(document, String::fromUTF8(generatedPage()));
    for (auto _ : state)
        benchmark::DoNotOptimize(serializeMarkup(document, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * generatedPage().size()));
}
BENCHMARK(BM_SerializePage)->Unit(benchmark::kMillisecond);

} // namespace
