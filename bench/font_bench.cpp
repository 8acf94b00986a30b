// Text measuring per character: simple Latin text (cached advances),
// shaped Arabic text (HarfBuzz), and characters from a fallback face; and
// the simple-text test of one Latin character asked of ICU (the earlier
// path, run for every character textWidth measures) against the table that
// answers it now.
#include "BenchSupport.h"
#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/canvas/font/PlatformFontSelectorImplCairo.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>

using namespace Quendril;

namespace {

// The font lives for the whole program; its pointer is a registered root.
FontImplCairo* benchFont()
{
    static FontImplCairo* font = nullptr;
    if (font)
        return font;
    VexaBench::startCollector();
    GC_add_roots(&font, &font + 1);
    auto* selector = new FontSelector(
        new PlatformFontSelectorImplCairo("DejaVu Sans Mono"), new PlatformFontCache);
    String* family = String::fromUTF8("dejavu sans");
    font = selector->loadFont(&family, 1, 0, 4, 0, 16, 0);
    return font;
}

void measure(benchmark::State& state, const std::u32string& text)
{
    FontImplCairo* font = benchFont();
    String* string = String::fromUTF32Units(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(font->textWidth(*string));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_TextWidthLatin(benchmark::State& state)
{
    measure(state, U"The quick brown fox jumps over the lazy dog, again and again.");
}
BENCHMARK(BM_TextWidthLatin);

void BM_TextWidthArabic(benchmark::State& state)
{
    measure(state,
        U"\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 "
        U"\u0648\u0631\u062D\u0645\u0629 \u0627\u0644\u0644\u0647");
}
BENCHMARK(BM_TextWidthArabic);

// Tifinagh: not in the font's faces, found once through fontconfig.
void BM_TextWidthFallback(benchmark::State& state)
{
    measure(state, U"\u2D30\u2D31\u2D32\u2D33\u2D34\u2D35\u2D36\u2D37\u2D38\u2D39\u2D3A\u2D3B");
}
BENCHMARK(BM_TextWidthFallback);

const char32_t kLatin[] = U"The quick brown fox jumps over the lazy dog, again and again.";

void BM_SimpleTextBitsFromICU(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char32_t* c = kLatin; *c; ++c)
            benchmark::DoNotOptimize(FontImplCairo::simpleTextBits(*c));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (std::size(kLatin) - 1)));
}
BENCHMARK(BM_SimpleTextBitsFromICU);

void BM_SimpleTextBitsFromTable(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char32_t* c = kLatin; *c; ++c)
            benchmark::DoNotOptimize(FontImplCairo::tabledSimpleTextBits(*c));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (std::size(kLatin) - 1)));
}
BENCHMARK(BM_SimpleTextBitsFromTable);

} // namespace
