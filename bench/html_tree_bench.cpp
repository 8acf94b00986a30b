// The HTML tree builder: a generated 5 MB page parsed into a document (MB/s,
// how long the tokenizer alone takes of it, the collections it triggers), the
// collected heap bytes per element and text node, misnested formatting
// repaired by the adoption agency, and writing the parsed page back as markup.
//
// Side by side with gumbo (Debian's libgumbo-dev, found by CMake; the case
// is skipped where it is missing): five page shapes parsed by both, MB/s
// and the peak memory of the parse, with the ratios. Every figure is
// measured in fresh processes of this program, so a shape's figures do not
// depend on which shapes ran before it in the same run. Both sides are timed from
// the page's UTF-8 bytes to a finished tree: the engine's time includes
// decoding the bytes into its string, and gumbo's leaves out freeing its
// tree afterwards, as the engine's leaves out its tree's reclamation.
//
// Bounded cost: nested and flat pages of 1, 4 and 16 MB and one element with
// 10k to 160k attributes report the time per byte (per attribute), which
// stays flat when the cost is linear.
#include "BenchSupport.h"
#include "core/dom/CharacterData.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/parser/HTMLParser.h"
#include "core/html/parser/HTMLToken.h"
#include "core/html/parser/HTMLTokenizer.h"
#include "core/html/parser/MarkupSerializer.h"
#include "core/util/SegmentedTextInput.h"
#include "platform/memory/ClearStack.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>
#include <gc/gc_mark.h>

#if VEXA_HAVE_GUMBO
#include <gumbo.h>
#endif

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

// A page of real-world shape: long paragraphs of text with few tags,
// elements carrying many attributes, inline script and style bodies; about
// 5 MB.
const std::string& realWorldPage()
{
    static std::string page;
    if (!page.empty())
        return page;
    page = "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>News</title>"
           "<style>body { margin: 0 } .story p { line-height: 1.5 }</style></head><body>";
    const char* words[] = { "the", "council", "agreed", "on", "a", "budget", "for", "next",
        "year's", "repairs", "after", "long", "debate", "about", "roads,", "schools", "and",
        "the", "harbour", "which", "residents", "said", "had", "waited", "too", "long." };
    for (int i = 0; page.size() < 5 * 1024 * 1024; ++i) {
        std::string n = std::to_string(i);
        page += "<article class=\"story card featured\" id=\"story-" + n
            + "\" data-id=\"" + n + "\" data-section=\"local\" data-author=\"staff\" "
              "itemscope itemtype=\"https://schema.org/NewsArticle\" role=\"article\" "
              "aria-labelledby=\"h" + n + "\">";
        page += "<h2 id=\"h" + n + "\" class=\"headline\">Story " + n + "</h2>";
        for (int p = 0; p < 3; ++p) {
            page += "<p>";
            for (int w = 0; w < 120; ++w) {
                page += words[(i * 7 + p * 13 + w) % 26];
                page += ' ';
            }
            page += "<a href=\"/story/" + n + "\" class=\"more\" rel=\"noopener\" "
                    "target=\"_blank\" title=\"Read more\" data-track=\"more-" + n
                + "\">more</a></p>\n";
        }
        page += "<img src=\"/img/" + n + ".jpg\" alt=\"Picture " + n + "\" width=\"640\" "
                "height=\"360\" loading=\"lazy\" decoding=\"async\" class=\"photo\">";
        if (i % 4 == 0)
            page += "<script>window.dataLayer = window.dataLayer || []; if (a < b && c > d) "
                    "dataLayer.push({ story: " + n + ", tags: ['local', 'council'] });</script>";
        if (i % 8 == 0)
            page += "<style>#story-" + n + " .headline { color: #333; font: 600 1.2em/1.3 serif }"
                    "</style>";
        page += "</article>\n";
    }
    page += "</body></html>";
    return page;
}

// Pages of one repeated unit, about 5 MB, from sparse to dense in elements:
// paragraphs of 120 words (one element per ~700 input bytes), a div holding
// a paragraph with a link (one per ~20), and rows of three cells in tables
// of 100 rows (one per ~12, with a whitespace text node per row).
const std::string& repeatedUnitPage(int which)
{
    static std::string pages[3];
    std::string& page = pages[which];
    if (!page.empty())
        return page;
    const char* words[] = { "lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
        "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et" };
    page = "<!DOCTYPE html><html><head><title>Units</title></head><body>\n";
    for (int i = 0; page.size() < 5 * 1024 * 1024; ++i) {
        std::string n = std::to_string(i);
        if (which == 0) {
            page += "<p>";
            for (int w = 0; w < 120; ++w) {
                page += words[(i * 7 + w * 5) % 16];
                page += w == 119 ? "</p>\n" : " ";
            }
        } else if (which == 1) {
            page += "<div class=\"item\"><p>Item " + n + " <a href=\"/x/" + n + "\">link</a></p></div>\n";
        } else {
            if (i % 100 == 0)
                page += "<table>";
            page += "<tr><td>" + n + "</td><td>cell</td><td>x</td></tr>\n";
            if (i % 100 == 99)
                page += "</table>";
        }
    }
    page += "</body></html>\n";
    return page;
}

const std::string& benchPage(int which)
{
    if (which >= 2)
        return repeatedUnitPage(which - 2);
    return which ? realWorldPage() : generatedPage();
}
const char* benchPageName(int which)
{
    const char* names[] = { "articles", "real-world", "paragraphs", "div-p-a", "table-rows" };
    return names[which];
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
// Also reports collections: the collector's collections during one parse.
void BM_ParsePageIntoTree(benchmark::State& state)
{
    String* text = String::fromUTF8(generatedPage());
    double parse = 0, tokenize = 0;
    size_t collections = 0;
    for (auto _ : state) {
        Document* document = newDocument();
        size_t before = GC_get_gc_no();
        auto start = std::chrono::steady_clock::now();
        parseHTMLDocument(document, text);
        parse += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        collections += GC_get_gc_no() - before;
        state.PauseTiming();
        tokenize += tokenizeSeconds(text);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * generatedPage().size()));
    state.counters["tree_vs_tokenizer"] = parse / tokenize;
    state.counters["collections"]
        = static_cast<double>(collections) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParsePageIntoTree)->Unit(benchmark::kMillisecond);

// Collected bytes allocated per element and text node of the parsed page
// (the parser's own passing allocations included), and the mean collector
// block of an element and of a text node record (element_block,
// text_block: the collector rounds each record up to a 16-byte size class).
void BM_HeapBytesPerNode(benchmark::State& state)
{
    VexaBench::startCollector();
    String* text = String::fromUTF8(generatedPage());
    double perNode = 0, elementBlocks = 0, textBlocks = 0;
    for (auto _ : state) {
        Document* document = newDocument();
        size_t before = GC_get_total_bytes();
        parseHTMLDocument(document, text);
        size_t bytes = GC_get_total_bytes() - before;
        size_t elements = 0, texts = 0;
        elementBlocks = 0;
        textBlocks = 0;
        for (Node* node = document; node; node = node->traverseNext(document)) {
            if (node->nodeType() == Node::ElementNode) {
                ++elements;
                elementBlocks += GC_size(node);
            } else if (node->nodeType() == Node::TextNode) {
                ++texts;
                textBlocks += GC_size(node);
            }
        }
        perNode = static_cast<double>(bytes) / static_cast<double>(elements + texts);
        elementBlocks /= static_cast<double>(elements);
        textBlocks /= static_cast<double>(texts);
    }
    state.counters["bytes_per_node"] = perNode;
    state.counters["element_block"] = elementBlocks;
    state.counters["text_block"] = textBlocks;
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

// ---- Side by side with gumbo ---------------------------------------------------

void parseWithEngine(String* text)
{
    Document* document = newDocument();
    parseHTMLDocument(document, text);
    benchmark::DoNotOptimize(document);
}

// The processor time of the whole process (every thread, user and
// system: the collector's marker threads and the kernel's page faults
// count), in seconds. Unlike the wall time it does not count the time the
// process waited for a processor, which on a loaded machine is most of the
// wall time's swing.
double processorSeconds()
{
    timespec time {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

struct EngineParse {
    double seconds { 0 };
    double processorSeconds { 0 };
    size_t collections { 0 };
};

// One timed parse of the page's bytes into a new document (decoding
// included), in a frame of its own: the document is reachable only from
// this frame, so once it returns and the caller clears the stack
// (clearStack), the next parse can reuse its pages as the engine's steady
// state does, rather than growing the heap past a document that stale stack
// words keep alive.
__attribute__((noinline)) EngineParse timedEngineParse(const std::string& page)
{
    Document* document = newDocument();
    size_t before = GC_get_gc_no();
    double processorStart = processorSeconds();
    auto start = std::chrono::steady_clock::now();
    parseHTMLDocument(document, String::fromUTF8(page));
    EngineParse result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.processorSeconds = processorSeconds() - processorStart;
    result.collections = GC_get_gc_no() - before;
    benchmark::DoNotOptimize(document);
    return result;
}

#if VEXA_HAVE_GUMBO
// Parses the page with gumbo and returns the seconds the parse took (wall
// and processor time); the tree is freed afterwards, outside the time.
EngineParse parseWithGumbo(const std::string& page)
{
    EngineParse result;
    double processorStart = processorSeconds();
    auto start = std::chrono::steady_clock::now();
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.processorSeconds = processorSeconds() - processorStart;
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return result;
}
#endif


// ---- Where the peak goes (VEXA_HTML_BENCH_BREAKDOWN=1 with an engine peak) ----

struct ResidentParts {
    long fileKiB { 0 };
    long brkKiB { 0 };
    long collectorKiB { 0 };
    long otherAnonymousKiB { 0 };
};

// The resident set split by mapping: files (the program and its libraries),
// malloc's break area, the collector's heap sections and other anonymous
// mappings (malloc's large blocks, stacks).
ResidentParts residentParts()
{
    ResidentParts parts;
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    long* current = nullptr;
    while (std::getline(maps, line)) {
        unsigned long start = 0, end = 0, inode = 0;
        char permissions[8] = {};
        int nameStart = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %7s %*x %*x:%*x %lu %n", &start, &end, permissions, &inode,
                &nameStart)
            >= 4) {
            std::string name = nameStart > 0 ? line.substr(nameStart) : std::string();
            if (inode)
                current = &parts.fileKiB;
            else if (name == "[heap]")
                current = &parts.brkKiB;
            else if (GC_is_heap_ptr(reinterpret_cast<void*>(start)))
                current = &parts.collectorKiB;
            else
                current = &parts.otherAnonymousKiB;
            continue;
        }
        if (current && !line.compare(0, 4, "Rss:"))
            *current += std::atol(line.c_str() + 4);
    }
    return parts;
}

struct KindSize {
    int kind;
    size_t size;
    bool operator<(const KindSize& other) const
    {
        return kind != other.kind ? kind < other.kind : size < other.size;
    }
};

void countObject(void* object, size_t bytes, void* data)
{
    auto* counts = static_cast<std::map<KindSize, size_t>*>(data);
    size_t size = 0;
    int kind = GC_get_kind_and_size(object, &size);
    (void)bytes;
    ++(*counts)[{ kind, size }];
}

void* walkReachableObjects(void* data)
{
    GC_enumerate_reachable_objects_inner(countObject, data);
    return nullptr;
}

void printResident(const char* when, const ResidentParts& parts)
{
    std::printf("%s: files %.1f MB, malloc break %.1f MB, collector %.1f MB, other anonymous %.1f MB\n",
        when, parts.fileKiB / 1024.0, parts.brkKiB / 1024.0, parts.collectorKiB / 1024.0,
        parts.otherAnonymousKiB / 1024.0);
}

// Parses the page keeping the document, then prints the resident set by
// part before and after, the collector's heap (used, free, garbage) and the
// live objects by kind and size.
void printPeakBreakdown(String* text)
{
    ResidentParts before = residentParts();
    struct mallinfo2 mallocBefore = mallinfo2();
    Document* document = newDocument();
    parseHTMLDocument(document, text);
    long peak = VexaBench::readStatusKiB("VmHWM:");
    ResidentParts after = residentParts();
    struct mallinfo2 mallocAfter = mallinfo2();
    printResident("before", before);
    printResident("after", after);
    std::printf("high-water mark %.1f MB; malloc in use %.1f -> %.1f MB (mmapped %.1f MB)\n", peak / 1024.0,
        mallocBefore.uordblks / 1048576.0, (mallocAfter.uordblks + mallocAfter.hblkhd) / 1048576.0,
        mallocAfter.hblkhd / 1048576.0);
    std::printf("collector heap %.1f MB, free %.1f MB, unmapped %.1f MB, allocated since the last collection %.1f MB, collections %zu\n",
        GC_get_heap_size() / 1048576.0, GC_get_free_bytes() / 1048576.0, GC_get_unmapped_bytes() / 1048576.0,
        GC_get_bytes_since_gc() / 1048576.0, static_cast<size_t>(GC_get_gc_no()));
    GC_gcollect();
    std::printf("after a collection: heap %.1f MB, free %.1f MB\n", GC_get_heap_size() / 1048576.0,
        GC_get_free_bytes() / 1048576.0);
    std::map<KindSize, size_t> counts;
    GC_call_with_alloc_lock(walkReachableObjects, &counts);
    std::vector<std::pair<size_t, KindSize>> bySize;
    size_t total = 0;
    for (auto& entry : counts) {
        bySize.push_back({ entry.second * entry.first.size, entry.first });
        total += entry.second * entry.first.size;
    }
    std::sort(bySize.rbegin(), bySize.rend(), [](auto& a, auto& b) { return a.first < b.first; });
    std::printf("reachable %.1f MB\n", total / 1048576.0);
    for (size_t i = 0; i < bySize.size() && i < 20; ++i)
        std::printf("  kind %d size %zu: %zu objects, %.2f MB\n", bySize[i].second.kind, bySize[i].second.size,
            counts[bySize[i].second], bySize[i].first / 1048576.0);
    // The strings the tree holds: character data and attribute values,
    // how many distinct objects, and how many distinct texts among them.
    size_t dataCount = 0, valueCount = 0;
    std::map<String*, size_t> objects;
    std::map<std::string, size_t> texts;
    auto note = [&](String* string) {
        if (!string)
            return;
        if (!objects[string]++)
            ++texts[string->toUTF8String()];
    };
    for (Node* node = document; node; node = node->traverseNext(document)) {
        if (node->isCharacterData()) {
            ++dataCount;
            note(static_cast<CharacterData*>(node)->data());
        } else if (node->nodeType() == Node::ElementNode) {
            auto* element = static_cast<Element*>(node);
            for (size_t i = 0; i < element->attributeCount(); ++i) {
                ++valueCount;
                note(element->attributeAt(i).value);
            }
        }
    }
    size_t copies = 0;
    for (auto& entry : texts)
        copies += entry.second - 1;
    std::printf("character data %zu, attribute values %zu: %zu string objects, %zu distinct texts (%zu copies of "
                "a text held by another object)\n",
        dataCount, valueCount, objects.size(), texts.size(), copies);
    std::vector<std::pair<size_t, std::string>> repeated;
    for (auto& entry : texts) {
        if (entry.second > 1)
            repeated.push_back({ entry.second, entry.first });
    }
    std::sort(repeated.rbegin(), repeated.rend());
    for (size_t i = 0; i < repeated.size() && i < 8; ++i)
        std::printf("  \"%s\": %zu objects\n", repeated[i].second.c_str(), repeated[i].first);
    benchmark::DoNotOptimize(document);
}

// The peak memory of one parse, measured in a fresh process of this program
// (VEXA_HTML_BENCH_PEAK=engine:N or gumbo:N, N a page number, or "empty"):
// the resident set's high-water mark reset after the page is built and a
// small parse by the same parser, less the resident set at that point. The
// child prints the bytes and the parse's seconds and exits before the
// benchmarks start. With VEXA_HTML_BENCH_REPEAT=K it then parses the page
// K more times in the same process and prints the best of those seconds
// too (for profiling the warm parse: `perf record` on such a child sees
// one parser alone).
// The child's side: registered only in a child, which runs it alone.
void measurePeak(benchmark::State& state)
{
    std::string what(std::getenv("VEXA_HTML_BENCH_PEAK"));
    bool engine = !what.compare(0, 7, "engine:");
    std::string pageName = what.substr(what.find(':') + 1);
    std::string page = pageName == "empty" ? std::string() : benchPage(std::atoi(pageName.c_str()));
    // The engine reads its input as a string decoded from the bytes. It is
    // made before the baseline, as gumbo's input bytes are (the string takes
    // the bytes' place: a loader need not keep both), and the decoding's
    // time is added to the parse's, since gumbo decodes as it parses.
    String* text = nullptr;
    double decodeSeconds = 0;
    double decodeProcessorSeconds = 0;
    if (engine) {
        VexaBench::startCollector();
        double processorStart = processorSeconds();
        auto start = std::chrono::steady_clock::now();
        text = String::fromUTF8(page);
        decodeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        decodeProcessorSeconds = processorSeconds() - processorStart;
    }
    if (engine && std::getenv("VEXA_HTML_BENCH_BREAKDOWN")) {
        printPeakBreakdown(text);
        std::fflush(stdout);
        _exit(0);
    }
    // A parse of the page's first 16 KB comes first, so that the peak is
    // the parse's data and not the first touch of the parser's code pages
    // and its one-time tables (2.3 MB of the engine's library on a page of
    // text; gumbo's code is smaller).
    if (!page.empty()) {
        std::string warmUp = page.substr(0, 16 * 1024);
        if (engine)
            parseWithEngine(String::fromUTF8(warmUp));
#if VEXA_HAVE_GUMBO
        else
            parseWithGumbo(warmUp);
#endif
        clearStack();
    }
    long before = VexaBench::readStatusKiB("VmRSS:");
    if (FILE* reset = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", reset);
        std::fclose(reset);
    }
    double seconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (engine) {
            double processorStart = processorSeconds();
            auto start = std::chrono::steady_clock::now();
            parseWithEngine(text);
            seconds = decodeSeconds
                + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            cpuSeconds = decodeProcessorSeconds + processorSeconds() - processorStart;
        }
#if VEXA_HAVE_GUMBO
        else {
            EngineParse parse = parseWithGumbo(page);
            seconds = parse.seconds;
            cpuSeconds = parse.processorSeconds;
        }
#endif
    }
    long peak = VexaBench::readStatusKiB("VmHWM:");
    std::printf("peak_bytes=%ld seconds=%f cpu_seconds=%f\n", (peak - before) * 1024, seconds, cpuSeconds);
    if (const char* repeat = std::getenv("VEXA_HTML_BENCH_REPEAT")) {
        clearStack();
        double best = 1e9;
        double bestProcessor = 1e9;
        for (int i = std::atoi(repeat); i > 0; --i) {
            EngineParse repeated;
            if (engine) {
                repeated = timedEngineParse(page);
                clearStack();
            }
#if VEXA_HAVE_GUMBO
            else {
                repeated = parseWithGumbo(page);
            }
#endif
            best = std::min(best, repeated.seconds);
            bestProcessor = std::min(bestProcessor, repeated.processorSeconds);
        }
        double megabytes = static_cast<double>(page.size()) / (1 << 20);
        std::printf("repeat_best_seconds=%f MBps=%.1f cpu_MBps=%.1f\n", best, megabytes / best,
            megabytes / bestProcessor);
    }
    std::fflush(stdout);
    _exit(0);
}
const bool peakRegistered = std::getenv("VEXA_HTML_BENCH_PEAK")
    && benchmark::RegisterBenchmark("measurePeak", measurePeak)->Iterations(1);

// The side-by-side parses of one page, in a fresh process of this program
// (VEXA_HTML_BENCH_COMPARE=N:K, N a page number): K rounds, each an engine
// parse and then a gumbo parse of the page, the best time of each side
// kept. The child prints the figures and exits before the benchmarks start.
//
// Run in the process of the whole benchmark instead, a shape was measured
// on the heap the shapes before it left: their parses grow the collector's
// heap, its unmapping of blocks left free for several collections splits
// the large pages under them, and a later shape's growth may fall short of
// what the parse advises as large pages. The table-rows page, whose 1.3
// million nodes are walked all over the heap, then took up to three times
// as long as in a run of its own, from one run to the next. Every shape
// now starts from the same state, as gumbo's parses do from a fresh malloc
// heap.
// The child's side: registered only in a child, which runs it alone.
void compareParsers(benchmark::State& state)
{
#if VEXA_HAVE_GUMBO
    std::string what(std::getenv("VEXA_HTML_BENCH_COMPARE"));
    const std::string& page = benchPage(std::atoi(what.c_str()));
    int rounds = std::max(1, std::atoi(what.substr(what.find(':') + 1).c_str()));
    EngineParse engine { 1e9, 1e9, 0 };
    EngineParse gumbo { 1e9, 1e9, 0 };
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            EngineParse parse = timedEngineParse(page);
            // The parse's frame is gone; its stale words below this frame
            // would otherwise keep the document alive into the next round.
            clearStack();
            engine.collections = parse.collections;
            engine.seconds = std::min(engine.seconds, parse.seconds);
            engine.processorSeconds = std::min(engine.processorSeconds, parse.processorSeconds);
            EngineParse other = parseWithGumbo(page);
            gumbo.seconds = std::min(gumbo.seconds, other.seconds);
            gumbo.processorSeconds = std::min(gumbo.processorSeconds, other.processorSeconds);
        }
    }
    std::printf("engine_seconds=%f engine_cpu=%f gumbo_seconds=%f gumbo_cpu=%f collections=%zu heap_bytes=%zu\n",
        engine.seconds, engine.processorSeconds, gumbo.seconds, gumbo.processorSeconds, engine.collections,
        static_cast<size_t>(GC_get_heap_size()));
#endif
    std::fflush(stdout);
    _exit(0);
}
const bool compareRegistered = std::getenv("VEXA_HTML_BENCH_COMPARE")
    && benchmark::RegisterBenchmark("compareParsers", compareParsers)->Iterations(1);

// The path of this program, for the fresh processes; empty when unknown.
std::string ownPath()
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return std::string();
    return std::string(self, static_cast<size_t>(length));
}

struct ParserComparison {
    EngineParse engine { -1, -1, 0 };
    EngineParse gumbo { -1, -1, 0 };
    double heapBytes { -1 };
};

// The figures of compareParsers for a page, from a fresh process.
ParserComparison compareInChild(int page, int rounds)
{
    ParserComparison result;
    std::string self = ownPath();
    if (self.empty())
        return result;
    std::string command = "VEXA_HTML_BENCH_COMPARE=" + std::to_string(page) + ":" + std::to_string(rounds) + " '"
        + self + "' --benchmark_filter=compareParsers 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return result;
    char line[512];
    while (std::fgets(line, sizeof(line), child)) {
        size_t collections = 0, heap = 0;
        if (std::sscanf(line, "engine_seconds=%lf engine_cpu=%lf gumbo_seconds=%lf gumbo_cpu=%lf collections=%zu heap_bytes=%zu",
                &result.engine.seconds, &result.engine.processorSeconds, &result.gumbo.seconds,
                &result.gumbo.processorSeconds, &collections, &heap)
            == 6) {
            result.engine.collections = collections;
            result.heapBytes = static_cast<double>(heap);
        }
    }
    pclose(child);
    return result;
}

struct ChildMeasurement {
    double peakBytes { -1 };
    double seconds { -1 };
    double processorSeconds { -1 };

    // Keeps the lower peak and the shorter times of this and other.
    void keepBest(const ChildMeasurement& other)
    {
        auto lower = [](double& mine, double theirs) {
            if (theirs >= 0 && (mine < 0 || theirs < mine))
                mine = theirs;
        };
        lower(peakBytes, other.peakBytes);
        lower(seconds, other.seconds);
        lower(processorSeconds, other.processorSeconds);
    }
};

// The peak bytes and the time of one parse in a fresh process.
ChildMeasurement measureInChild(const char* parser, const std::string& page)
{
    ChildMeasurement result;
    std::string self = ownPath();
    if (self.empty())
        return result;
    std::string command = std::string("VEXA_HTML_BENCH_PEAK=") + parser + ":" + page + " '" + self
        + "' --benchmark_filter=measurePeak 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return result;
    long bytes = -1;
    double seconds = -1;
    double processor = -1;
    char line[256];
    while (std::fgets(line, sizeof(line), child)) {
        if (std::sscanf(line, "peak_bytes=%ld seconds=%lf cpu_seconds=%lf", &bytes, &seconds, &processor) == 3) {
            result.peakBytes = static_cast<double>(bytes);
            result.seconds = seconds;
            result.processorSeconds = processor;
        }
    }
    pclose(child);
    return result;
}

// How many fresh processes each side gets per page: one parse in a fresh
// process swings by half or more on a loaded machine (its page faults
// above all), so the best of several is taken, the two sides alternating.
// VEXA_HTML_BENCH_FRESH_RUNS overrides it.
int freshRuns()
{
    const char* runs = std::getenv("VEXA_HTML_BENCH_FRESH_RUNS");
    return runs && std::atoi(runs) > 0 ? std::atoi(runs) : 3;
}

// Arg 0: the article page; 1: the page of real-world shape; 2-4: the
// repeated-unit pages (paragraphs, div-p-a, table rows). Reports the
// MB/s of each parser (best of compareRounds rounds, the two run
// alternately in one fresh process: compareParsers) with engine_vs_gumbo,
// the ratio of the rates, and
// cpu_engine_vs_gumbo, the ratio by processor time (steadier on a loaded
// machine: see processorSeconds); the same for a
// parse in a fresh process, best of freshRuns() each (fresh_*: the heap
// grows from nothing, as for a page load; fresh_cpu_engine_vs_gumbo by
// processor time); the peak memory of those fresh
// parses in MB (the lowest of the runs) with
// peak_vs_gumbo; the engine's peak bytes per input byte over an empty
// page's (rss_per_byte); its collections during a parse; and the
// collector's heap after the rounds (heap_MB), which stays flat when each
// parse reuses the pages of the one before.
constexpr int compareRounds = 5;
void BM_EngineVsGumbo(benchmark::State& state)
{
#if !VEXA_HAVE_GUMBO
    state.SkipWithError("gumbo is not installed (libgumbo-dev): nothing to compare with");
    for (auto _ : state) { }
#else
    int which = static_cast<int>(state.range(0));
    const std::string& page = benchPage(which);
    state.SetLabel(benchPageName(which));
    ParserComparison comparison;
    for (auto _ : state)
        comparison = compareInChild(which, compareRounds);
    if (comparison.heapBytes < 0) {
        state.SkipWithError("the side-by-side child process gave no figures");
        return;
    }
    double engineSeconds = comparison.engine.seconds, gumboSeconds = comparison.gumbo.seconds;
    double megabytes = static_cast<double>(page.size()) / (1024 * 1024);
    state.counters["engine_MBps"] = megabytes / engineSeconds;
    state.counters["gumbo_MBps"] = megabytes / gumboSeconds;
    state.counters["engine_vs_gumbo"] = gumboSeconds / engineSeconds;
    state.counters["cpu_engine_vs_gumbo"] = comparison.gumbo.processorSeconds / comparison.engine.processorSeconds;
    state.counters["collections"] = static_cast<double>(comparison.engine.collections);
    state.counters["heap_MB"] = comparison.heapBytes / (1024 * 1024);
    std::string pageArg = std::to_string(which);
    ChildMeasurement engineChild;
    ChildMeasurement gumboChild;
    for (int run = freshRuns(); run > 0; --run) {
        engineChild.keepBest(measureInChild("engine", pageArg));
        gumboChild.keepBest(measureInChild("gumbo", pageArg));
    }
    double enginePeak = engineChild.peakBytes;
    double gumboPeak = gumboChild.peakBytes;
    double emptyPeak = measureInChild("engine", "empty").peakBytes;
    state.counters["fresh_engine_MBps"] = megabytes / engineChild.seconds;
    state.counters["fresh_gumbo_MBps"] = megabytes / gumboChild.seconds;
    state.counters["fresh_engine_vs_gumbo"] = gumboChild.seconds / engineChild.seconds;
    state.counters["fresh_cpu_engine_vs_gumbo"] = gumboChild.processorSeconds / engineChild.processorSeconds;
    state.counters["engine_peak_MB"] = enginePeak / (1024 * 1024);
    state.counters["gumbo_peak_MB"] = gumboPeak / (1024 * 1024);
    state.counters["peak_vs_gumbo"] = enginePeak / gumboPeak;
    state.counters["rss_per_byte"] = (enginePeak - emptyPeak) / static_cast<double>(page.size());
#endif
}
BENCHMARK(BM_EngineVsGumbo)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Bounded cost --------------------------------------------------------------

// Arg: megabytes. Arg 0 of the second range: nested ("<div>" repeated), 1:
// flat ("<p>x" repeated). Reports ns_per_byte and the collections per parse.
void BM_NestingCost(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0)) * 1024 * 1024;
    bool flat = state.range(1);
    const char* unit = flat ? "<p>x" : "<div>";
    std::string markup;
    markup.reserve(size + 8);
    while (markup.size() < size)
        markup += unit;
    state.SetLabel(flat ? "flat" : "nested");
    VexaBench::startCollector();
    String* text = String::fromUTF8(markup);
    double seconds = 0;
    size_t collections = 0;
    for (auto _ : state) {
        Document* document = newDocument();
        size_t before = GC_get_gc_no();
        auto start = std::chrono::steady_clock::now();
        parseHTMLDocument(document, text);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        collections += GC_get_gc_no() - before;
    }
    state.counters["ns_per_byte"]
        = seconds * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(markup.size()));
    state.counters["collections"]
        = static_cast<double>(collections) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NestingCost)
    ->ArgsProduct({ { 1, 4, 16 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One div with range(0) distinct attributes. Reports ns_per_attribute.
void BM_ManyAttributes(benchmark::State& state)
{
    size_t count = static_cast<size_t>(state.range(0));
    std::string markup = "<div";
    for (size_t i = 0; i < count; ++i)
        markup += " a" + std::to_string(i) + "=v";
    markup += ">";
    String* text = String::fromUTF8(markup);
    double seconds = 0;
    for (auto _ : state) {
        Document* document = newDocument();
        auto start = std::chrono::steady_clock::now();
        parseHTMLDocument(document, text);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ns_per_attribute"]
        = seconds * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(count));
}
BENCHMARK(BM_ManyAttributes)
    ->RangeMultiplier(2)
    ->Range(10000, 160000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
