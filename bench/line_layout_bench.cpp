// Line layout with the box test font (10 px "Vexa Box", every character
// 10 px wide): a page of 5,000 paragraphs with spans and floats laid out
// again, the same page after a width change, a long word cut into 40 px
// lines under overflow-wrap break-word, a long nowrap line, and the same
// line cut with an ellipsis. The last three run at three lengths: their
// time per character should not grow with the length.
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
