// Line layout with the box test font (10 px "Vexa Box", every character
// 10 px wide): a page of 5,000 paragraphs with spans and floats laid out
// again, the same page after a width change, a long word cut into 40 px
// lines under overflow-wrap break-word, a long nowrap line, and the same
// line cut with an ellipsis. The last three run at three lengths: their
// time per character should not grow with the length. 5,000 paragraphs of
// mixed Hebrew and Latin text are laid out beside 5,000 Latin ones of the
// same length (bidirectional ordering against none), and one paragraph
// whose words change direction one after the other at two lengths.
#include "LayoutBenchSupport.h"

#include "core/dom/Element.h"
#include "core/layout/FrameBox.h"

using namespace Quendril;

namespace {

const char* kStyle = "<!DOCTYPE html><html><head><style>"
                     "* { margin: 0; padding: 0 } body { font: 10px \"Vexa Box\" }"
                     ".f { float: left; width: 40px; height: 25px }"
                     ".r { float: right; width: 30px; height: 15px }"
                     "span { padding: 0 2px }"
                     "</style></head><body>";

std::string paragraphsPage()
{
    std::string page = kStyle;
    for (int i = 0; i < 5000; ++i) {
        page += "<p>";
        if (i % 4 == 0)
            page += "<span class=f></span>";
        if (i % 9 == 0)
            page += "<span class=r></span>";
        page += "Lorem ipsum dolor <span>sit amet</span>, consectetur adipiscing elit, sed do "
                "<b>eiusmod tempor</b> incididunt ut labore et dolore magna aliqua.</p>";
    }
    return page + "</body></html>";
}

// Paragraphs of 91 characters each: Latin only, or Latin with Hebrew words
// and digits (right-to-left runs inside left-to-right lines, and in every
// tenth paragraph a right-to-left block).
const size_t kMixedParagraphLength = 91;

std::string textParagraphsPage(bool hebrew)
{
    const char* latin = "Lorem ipsum dolor sit amet, consectetur <b>adipiscing elit</b>, sed do eiusmod tempor 1234 labore.";
    const char* mixed = "Lorem ipsum \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd sit amet, consectetur "
                        "<b>\u05d0\u05d1\u05d2\u05d3\u05d4\u05d5\u05d6\u05d7\u05d8\u05d9 elit</b>, sed do "
                        "\u05d4\u05d5\u05d6 tempor 1234 labore.";
    std::string page = kStyle;
    for (int i = 0; i < 5000; ++i) {
        page += hebrew && i % 10 == 0 ? "<p style=\"direction: rtl\">" : "<p>";
        page += hebrew ? mixed : latin;
        page += "</p>";
    }
    return page + "</body></html>";
}

std::string longWordPage(size_t length, const char* style)
{
    std::string page = kStyle;
    page += "<div style=\"";
    page += style;
    page += "\">";
    page.append(length, 'a');
    return page + "</div></body></html>";
}

using Page = VexaBench::LayoutPage;

Page loadPage(const std::string& markup) { return VexaBench::loadLayoutPage(markup, VEXA_BENCH_FONTCONFIG_FILE); }

// The laid-out body's height in pixels, reported beside the times so a
// run shows that text was measured (unmeasured text lays out 0 px tall).
double pageHeight(const Page& page)
{
    Frame* body = page.document->body() ? page.document->body()->frame() : nullptr;
    return body && body->isFrameBox() ? static_cast<FrameBox*>(body)->height().raw() / 64.0 : 0;
}

void relayout(Page& page)
{
    VexaBench::markForFullLayout(page.document->frame());
    page.context->setFlags(BrowsingContext::NeedsLayout);
    page.context->layoutIfNeeded();
}

void BM_Paragraphs(benchmark::State& state)
{
    Page page = loadPage(paragraphsPage());
    for (auto _ : state)
        relayout(page);
    state.counters["pageHeight"] = pageHeight(page);
    state.counters["timePerParagraph"]
        = benchmark::Counter(5000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(page.document);
}
BENCHMARK(BM_Paragraphs)->Unit(benchmark::kMillisecond);

void BM_ParagraphsAfterWidthChange(benchmark::State& state)
{
    Page page = loadPage(paragraphsPage());
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        page.document->window()->resize(narrow ? 640 : 800, 600);
        relayout(page);
    }
    state.counters["timePerParagraph"]
        = benchmark::Counter(5000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(page.document);
}
BENCHMARK(BM_ParagraphsAfterWidthChange)->Unit(benchmark::kMillisecond);

void runTextParagraphs(benchmark::State& state, bool hebrew)
{
    Page page = loadPage(textParagraphsPage(hebrew));
    for (auto _ : state)
        relayout(page);
    state.counters["pageHeight"] = pageHeight(page);
    state.counters["timePerCharacter"] = benchmark::Counter(5000.0 * kMixedParagraphLength,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(page.document);
}

void BM_LatinParagraphs(benchmark::State& state) { runTextParagraphs(state, false); }
BENCHMARK(BM_LatinParagraphs)->Unit(benchmark::kMillisecond);

void BM_HebrewAndLatinParagraphs(benchmark::State& state) { runTextParagraphs(state, true); }
BENCHMARK(BM_HebrewAndLatinParagraphs)->Unit(benchmark::kMillisecond);

// One paragraph of words that change direction every word: its time per
// character should not grow with its length.
void BM_AlternatingDirectionsParagraph(benchmark::State& state)
{
    auto words = static_cast<size_t>(state.range(0));
    std::string page = kStyle;
    page += "<p>";
    for (size_t i = 0; i < words; ++i)
        page += i % 2 ? "abcd " : "\u05d0\u05d1\u05d2\u05d3 ";
    page += "</p></body></html>";
    Page loaded = loadPage(page);
    for (auto _ : state)
        relayout(loaded);
    state.counters["pageHeight"] = pageHeight(loaded);
    state.counters["timePerCharacter"] = benchmark::Counter(
        5.0 * static_cast<double>(words), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(loaded.document);
}
BENCHMARK(BM_AlternatingDirectionsParagraph)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void runLongLine(benchmark::State& state, const char* style)
{
    auto length = static_cast<size_t>(state.range(0));
    Page page = loadPage(longWordPage(length, style));
    for (auto _ : state)
        relayout(page);
    state.counters["pageHeight"] = pageHeight(page);
    state.counters["timePerCharacter"] = benchmark::Counter(
        static_cast<double>(length), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(page.document);
}

void BM_BreakWordIn40px(benchmark::State& state)
{
    runLongLine(state, "width: 40px; overflow-wrap: break-word");
}
BENCHMARK(BM_BreakWordIn40px)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NowrapLine(benchmark::State& state)
{
    runLongLine(state, "white-space: nowrap");
}
BENCHMARK(BM_NowrapLine)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NowrapLineUnderEllipsis(benchmark::State& state)
{
    runLongLine(state, "width: 100px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis");
}
BENCHMARK(BM_NowrapLineUnderEllipsis)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
