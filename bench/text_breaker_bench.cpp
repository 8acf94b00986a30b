// Cutting text for inline layout, measured with the box test font at 10 px:
// one 10,000-character word and one 10,000-character nowrap line of short
// words through the text breaker (its ICU pass, its segments and their
// widths), and a long word cut into 40 px lines as overflow-wrap break-word
// does (the cut search and the tail measured again). Each runs at four
// lengths: a time per character that stays flat is linear.
#include "BenchSupport.h"

#include "core/layout/inline/TextBreaker.h"
#include "core/layout/inline/TextRun.h"
#include "core/util/LineBreakerIteratorPool.h"
#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/canvas/font/PlatformFontSelectorImplCairo.h"
#include "platform/text/String.h"

#include <cstdlib>
#include <string>

using namespace Quendril;

namespace {

// The font lives for the whole program; its pointer is a registered root.
FontImplCairo* boxFont()
{
    static FontImplCairo* font = nullptr;
    if (font)
        return font;
    setenv("FONTCONFIG_FILE", VEXA_BENCH_FONTCONFIG_FILE, 1);
    VexaBench::startCollector();
    GC_add_roots(&font, &font + 1);
    auto* selector = new FontSelector(
        new PlatformFontSelectorImplCairo("DejaVu Sans Mono"), new PlatformFontCache);
    String* family = String::fromUTF8("Vexa Box");
    font = selector->loadFont(&family, 1, 0, 4, 0, 10, 0);
    return font;
}

struct Counter final : TextSegmentReceiver {
    Font* font;
    size_t segments { 0 };
    LayoutUnit width;
    Font* measuringFont(bool& isFirstLine) override
    {
        isFirstLine = false;
        return font;
    }
    void receiveSegment(const TextSegment& segment) override
    {
        ++segments;
        width += segment.width;
    }
};

void breakText(benchmark::State& state, const std::string& text, uint32_t whiteSpace)
{
    FontImplCairo* font = boxFont();
    LineBreakerIteratorPool pool;
    String* string = String::fromUTF8(text);
    Counter counter;
    counter.font = font;
    for (auto _ : state) {
        TextBreaker::breakText(pool, nullptr, string, whiteSpace, counter);
        benchmark::DoNotOptimize(counter.width);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["segments"] = static_cast<double>(counter.segments) / state.iterations();
}

void BM_TextBreakerLongWord(benchmark::State& state)
{
    breakText(state, std::string(static_cast<size_t>(state.range(0)), 'a'), 5);
}
BENCHMARK(BM_TextBreakerLongWord)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000);

void BM_TextBreakerNowrapLine(benchmark::State& state)
{
    std::string line;
    while (line.size() < static_cast<size_t>(state.range(0)))
        line += "abcd ";
    line.resize(static_cast<size_t>(state.range(0)));
    breakText(state, line, 1);
}
BENCHMARK(BM_TextBreakerNowrapLine)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000);

// Cuts a word into 40 px heads until the rest fits.
void BM_CutLongWordIntoLines(benchmark::State& state)
{
    FontImplCairo* font = boxFont();
    size_t length = static_cast<size_t>(state.range(0));
    String* word = String::fromUTF8(std::string(length, 'a'));
    LayoutUnit line = LayoutUnit::fromInt(40);
    LayoutUnit whole = font->textWidth(*word);
    size_t lines = 0;
    for (auto _ : state) {
        uint64_t start = 0;
        LayoutUnit width = whole;
        lines = 0;
        while (width > line) {
            TextRun::Cut cut = TextRun::cutToFit(font, word, start, length, line);
            start = cut.cut;
            width = cut.tailWidth;
            ++lines;
        }
        benchmark::DoNotOptimize(start);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * length));
    state.counters["lines"] = static_cast<double>(lines + 1);
}
BENCHMARK(BM_CutLongWordIntoLines)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000);

} // namespace
