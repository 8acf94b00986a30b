// The frame tree builder over a generated 5 MB page (articles of headings,
// paragraphs with inline elements, lists and tables, about 120,000
// elements): a full build (time per frame, and the collector bytes
// allocated per frame), and the incremental rebuild after appending one
// paragraph. Parsing the same page runs beside it as the baseline: its time
// and bytes per DOM node give the ratios to read.
//
// Until style resolution fills computed styles, every node gets a style
// here with its tag's usual display.
#include "BenchSupport.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/Text.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/parser/HTMLParser.h"
#include "core/layout/Frame.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/FrameTreeBuilder.h"
#include "core/style/ComputedStyle.h"
#include "core/style/CounterStyle.h"
#include "platform/text/String.h"

#include <chrono>
#include <cstring>
#include <string>

using namespace Quendril;

namespace {

const std::string& generatedPage()
{
    static std::string page;
    if (!page.empty())
        return page;
    page = "<!DOCTYPE html><html><head><title>Bench</title></head><body>";
    for (int i = 0; page.size() < 5 * 1024 * 1024; ++i) {
        std::string n = std::to_string(i);
        page += "<div class=\"article\" id=\"a" + n + "\"><h2>Heading " + n + "</h2>";
        page += "<p>Some <b>bold</b> and <i>italic</i> text with a <a href=\"/link/" + n
            + "\">link</a> &amp; an entity.</p>";
        page += "<ol><li>one<li>two<li>three</ol>";
        page += "<table><tr><td>cell " + n + "<td>cell<tr><td>row<td>two</table>";
        page += "<span>inline <div>block in inline</div> after</span><!-- comment " + n
            + " --></div>\n";
    }
    page += "</body></html>";
    return page;
}

uint32_t displayOf(const char* tag)
{
    static const struct {
        const char* tag;
        uint32_t display;
    } table[] = {
        { "html", ComputedStyle::Block },
        { "body", ComputedStyle::Block },
        { "div", ComputedStyle::Block },
        { "p", ComputedStyle::Block },
        { "h2", ComputedStyle::Block },
        { "ol", ComputedStyle::Block },
        { "li", ComputedStyle::ListItem },
        { "table", ComputedStyle::Table },
        { "tbody", ComputedStyle::TableRowGroup },
        { "tr", ComputedStyle::TableRow },
        { "td", ComputedStyle::TableCell },
        { "head", ComputedStyle::DisplayNone },
        { "title", ComputedStyle::DisplayNone },
    };
    for (const auto& entry : table) {
        if (!std::strcmp(tag, entry.tag))
            return entry.display;
    }
    return ComputedStyle::Inline;
}

void styleNode(Node* node)
{
    Node* parent = node->parentNode();
    ComputedStyle* parentStyle = parent ? parent->computedStyle() : nullptr;
    ComputedStyle* style
        = parentStyle ? ComputedStyle::createInheriting(*parentStyle) : new ComputedStyle;
    if (node->isElement()) {
        auto* element = static_cast<Element*>(node);
        style->setDisplay(displayOf(element->localName()->toUTF8String().c_str()));
        if (element->localName()->toUTF8String() == "ol")
            style->ensureUniqueSharedData()->m_listStyleType = CounterStyle::decimal();
        style->arrangeStyleValues(parentStyle, element);
    }
    node->setComputedStyle(style);
}

void styleNewNodes(Node* root)
{
    for (Node* node = root; node; node = node->traverseNext(root)) {
        if (!node->computedStyle() && !node->isDocument() && !node->isDocumentType())
            styleNode(node);
    }
}

Document* styledPage()
{
    VexaBench::startCollector();
    Document* document = new HTMLDocument(nullptr, nullptr);
    parseHTMLDocument(document, String::fromUTF8(generatedPage()));
    styleNewNodes(document);
    return document;
}

size_t countFrames(Frame* root)
{
    size_t count = 0;
    for (Frame* frame = root; frame; frame = frame->traverseNext(root))
        ++count;
    return count;
}

size_t countNodes(Document* document)
{
    size_t count = 0;
    for (Node* node = document; node; node = node->traverseNext(document))
        ++count;
    return count;
}

// The baseline: the page parsed into a document.
void BM_ParsePage(benchmark::State& state)
{
    VexaBench::startCollector();
    String* text = String::fromUTF8(generatedPage());
    size_t nodes = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        Document* document = new HTMLDocument(nullptr, nullptr);
        size_t before = GC_get_total_bytes();
        parseHTMLDocument(document, text);
        bytes += GC_get_total_bytes() - before;
        nodes = countNodes(document);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["bytesPerNode"]
        = static_cast<double>(bytes) / static_cast<double>(nodes * state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * generatedPage().size()));
}
BENCHMARK(BM_ParsePage)->Unit(benchmark::kMillisecond);

// A full build: every frame of the page made anew.
void BM_BuildPage(benchmark::State& state)
{
    Document* document = styledPage();
    FrameDocument* root = document->frameDocument();
    size_t frames = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        FrameTreeBuilder::rebuildChildFrames(root);
        size_t before = GC_get_total_bytes();
        FrameTreeBuilder::buildTree(document);
        bytes += GC_get_total_bytes() - before;
        state.PauseTiming();
        frames = countFrames(root);
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["bytesPerFrame"]
        = static_cast<double>(bytes) / static_cast<double>(frames * state.iterations());
    state.counters["timePerFrame"] = benchmark::Counter(static_cast<double>(frames),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * generatedPage().size()));
}
BENCHMARK(BM_BuildPage)->Unit(benchmark::kMillisecond);

// One paragraph appended to an article in the middle of the page, then the
// incremental build: only that article's children are made again, and as
// they hold list markers the counters pass runs over the whole tree. With
// argument 1 the paragraph goes into the article's first paragraph, whose
// rebuild makes no counter.
void BM_RebuildAfterOneAppend(benchmark::State& state)
{
    Document* document = styledPage();
    FrameTreeBuilder::buildTree(document);
    document->setRenderedInView(true);
    Node* article = findElementById(document, String::fromASCII("a2000"));
    if (state.range(0))
        article = article->firstChild()->nextSibling();
    for (auto _ : state) {
        Node* paragraph = createHTMLElement(document, "p");
        paragraph->appendChild(new Text(document, String::fromASCII("appended")));
        article->appendChild(paragraph);
        styleNewNodes(paragraph);
        FrameTreeBuilder::buildTree(document);
        state.PauseTiming();
        article->removeChild(paragraph);
        FrameTreeBuilder::buildTree(document);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RebuildAfterOneAppend)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
