// Throughput of the HTML tokenizer on a generated page of about 5 MB: tags
// with attributes, text with character references, comments, a DOCTYPE and
// script blocks. The baseline reads the same text through the input alone,
// so the ratio of the two shows the tokenizer's own cost per character.
#include "BenchSupport.h"
#include "core/html/parser/HTMLToken.h"
#include "core/html/parser/HTMLTokenizer.h"
#include "core/util/SegmentedTextInput.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// A generated page is built once, kept as a String and read by three benchmarks: a bare character
// scan, a tokenizer run over the whole text, and a run over 4 KB segments. Blocks are appended
// until the target size is reached, so the page ends slightly above it. Numbers taken from the
// block index vary the markup: block 100 gets class item-3, image 9.png and, as a multiple of 50,
// a script. Without a tree builder, steerLikeTheTreeBuilder must set the tokenizer state after
// each token and before the next one is read.
std::string generatePage(size_t targetBytes)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Generated &amp; large</title>\n"
                       "<meta charset=\"utf-8\"><link rel=stylesheet href=\"/style.css\"></head>\n<body>\n";
    for (size_t block = 0; page.size() < targetBytes; ++block) {
        page += "<div class=\"row item-" + std::to_string(block % 97) + "\" id='r" + std::to_string(block)
            + "' data-x=1 hidden>\n"
              "  <!-- row " + std::to_string(block) + " -->\n"
              "  <p>Lorem ipsum dolor sit amet, consectetur adipiscing elit &mdash; sed do eiusmod "
              "tempor incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis "
              "nostrud &lt;exercitation&gt; ullamco laboris &#169; nisi ut aliquip ex ea commodo.</p>\n"
              "  <ul><li><a href=\"/page?id=" + std::to_string(block) + "&amp;sort=asc\">Link</a></li>"
              "<li><img src=\"/img/" + std::to_string(block % 13) + ".png\" alt=\"\" width=32 height=32/></li></ul>\n";
        if (block % 50 == 0)
            page += "<script>var a = [1, 2, 3]; if (a.length < 4 && a[0] > 0) { console.log('x</div>'); }</script>\n";
        page += "</div>\n";
    }
    page += "</body></html>\n";
    return page;
}

String* page()
{
    static String* text = nullptr;
    static std::string* bytes = nullptr;
    if (!text) {
        VexaBench::startCollector();
        bytes = new std::string(generatePage(5 * 1024 * 1024));
        text = String::fromASCII(bytes->data(), bytes->size());
    }
    return text;
}

// The script element's content is script data; switch states the way the
// tree builder does after a script start tag and its end tag.
void steerLikeTheTreeBuilder(HTMLTokenizer& tokenizer, HTMLToken& token)
{
    // The lengths 6 and 5 are those of the names. Script and title are the only elements on the
    // generated page that need a switch; without it, the script's "</div>" inside quotes would be
    // read as an end tag.
    if (token.type == HTMLToken::StartTag && token.tagName().equals("script", 6))
        tokenizer.state = HTMLTokenizer::ScriptDataState;
    else if (token.type == HTMLToken::StartTag && token.tagName().equals("title", 5))
        tokenizer.state = HTMLTokenizer::RCDATAState;
}

// Drains the input, so the caller needs a fresh one for each pass.
size_t tokenizeAll(SegmentedTextInput& input)
{
    HTMLTokenizer tokenizer;
    HTMLToken token;
    size_t tokens = 0;
    while (tokenizer.nextToken(input, token)) {
        steerLikeTheTreeBuilder(tokenizer, token);
        ++tokens;
        token.clear();
        // The token object is reused, so the data of the DOCTYPE that opens the page must not stay
        // on it.
        token.doctype = nullptr;
    }
    return tokens;
}

void BM_InputScanBaseline(benchmark::State& state)
{
    String* text = page();
    for (auto _ : state) {
        SegmentedTextInput input(text);
        // Summing the characters and passing the result on keeps the compiler from dropping the
        // reads. The sum may wrap, which is well defined for unsigned values.
        uint32_t sum = 0;
        while (!input.isEmpty()) {
            sum += input.currentChar();
            input.advanceCountingLines();
        }
        benchmark::DoNotOptimize(sum);
    }
    // The text is ASCII, so its length in characters is also its length in bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text->length());
}
BENCHMARK(BM_InputScanBaseline)->Unit(benchmark::kMillisecond);

void BM_TokenizeGeneratedPage(benchmark::State& state)
{
    String* text = page();
    size_t tokens = 0;
    for (auto _ : state) {
        SegmentedTextInput input(text);
        tokens = tokenizeAll(input);
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text->length());
    // Taken from the last pass; each pass reads the same text.
    state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_TokenizeGeneratedPage)->Unit(benchmark::kMillisecond);

// The same page arriving in 4 KB segments, tokenized as each arrives.
void BM_TokenizeGeneratedPageInSegments(benchmark::State& state)
{
    String* text = page();
    const size_t segmentLength = 4096;
    // The collector does not scan ordinary heap storage, so gc_allocator is what keeps the
    // segments reachable through the vector.
    std::vector<String*, gc_allocator<String*>> segments;
    // Cut before the timed loop. The last piece is shorter: a text of 10,000 characters would give
    // 4096, 4096 and 1808.
    for (size_t start = 0; start < text->length(); start += segmentLength)
        segments.push_back(text->substring(start, std::min(segmentLength, text->length() - start)));
    for (auto _ : state) {
        // Tokenizer, token and input live across all segments of a pass, since a cut can fall
        // inside a tag or a comment.
        HTMLTokenizer tokenizer;
        HTMLToken token;
        SegmentedTextInput input;
        size_t tokens = 0;
        for (String* segment : segments) {
            input.append(segment);
            // Ends when the input so far yields no further complete token. The token is not
            // cleared then, so a token cut by the boundary can be continued after the next append.
            while (tokenizer.nextToken(input, token)) {
                steerLikeTheTreeBuilder(tokenizer, token);
                ++tokens;
                token.clear();
                token.doctype = nullptr;
            }
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text->length());
}
BENCHMARK(BM_TokenizeGeneratedPageInSegments)->Unit(benchmark::kMillisecond);

} // namespace
