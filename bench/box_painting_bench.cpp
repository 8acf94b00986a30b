// A full paint of a page of decorated boxes onto a software canvas: 48
// boxes with blurred outer and inset shadows, linear and radial gradient
// backgrounds and rounded borders, at device ratio 1 and 2. The baseline in
// the same run paints the same boxes with plain colour backgrounds and
// square solid borders, so the decorations' cost shows as a ratio to it.
// Peak RSS is reported beside each time.
#include "BenchSupport.h"

#include "core/dom/Document.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/GradientData.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <benchmark/benchmark.h>

#include <gc.h>

#include <cstdint>
#include <vector>

using namespace Quendril;

namespace {

constexpr int kColumns = 8;
constexpr int kRows = 6;
// Kept below kSpacing, so neighbouring boxes stay 20 px apart; the last column ends at 10 + 700 +
// 80 = 790 of 800 and the last row at 590 of 600.
constexpr float kBoxSize = 80;
constexpr float kSpacing = 100;

GradientStop* stop(const Color& color)
{
    auto* made = new GradientStop();
    made->color = color;
    return made;
}

// Cycles through four cases by index: 0 gives a linear gradient at 180 degrees, 2 a linear one at
// 45, and 1 and 3 a radial one. All run between the same two colours, in the order they are
// pushed.
StyleImageValue* gradientFor(int index)
{
    GradientData* gradient;
    if (index % 2) {
        gradient = new RadialGradientData();
    } else {
        gradient = new LinearGradientData(index % 4 ? 45.0f : 180.0f);
    }
    gradient->stops.push_back(stop(Color(255, 200, 0)));
    gradient->stops.push_back(stop(Color(0, 40, 160)));
    gradient->cacheable = true;
    return StyleImageValue::createGradient(gradient);
}

// Border and background colour are set before the early return, so the plain and decorated pages
// share them and differ only in gradient, radii and shadows.
ComputedStyle* decoratedStyle(int index, bool plain)
{
    auto* style = new ComputedStyle();
    auto* border = style->ensureRecord<BorderData>(RareDataKind::Border);
    for (BorderSide& side : border->sides) {
        side.setStyle(2);
        side.width = Length(4, Length::Fixed);
        side.color = Color(20, 20, 20);
    }
    BackgroundData* background = style->ensureBackgroundData();
    background->color = Color(200, 220, 240);
    if (plain)
        return style;
    background->setImage(gradientFor(index), 0);
    // One radius serves all the corners of a box. Index 2 gives 6 + 2 = 8 px and index 5 gives 6 +
    // 1 = 7 px, while indexes 0, 1, 3 and 4 give 12 px.
    auto* radii = style->ensureRecord<BorderRadii>(RareDataKind::BorderRadii);
    for (Length& radius : radii->radii)
        radius = Length(index % 3 == 2 ? 6.0f + static_cast<float>(index % 4) : 12.0f, Length::Fixed);
    ShadowData shadows[2];
    shadows[0].offsetX = Length(4, Length::Fixed);
    shadows[0].offsetY = Length(4, Length::Fixed);
    shadows[0].blur = Length(10, Length::Fixed);
    shadows[0].color = Color(0, 0, 0, 128);
    shadows[0].hasColor = true;
    shadows[1].blur = Length(6, Length::Fixed);
    shadows[1].spread = Length(1, Length::Fixed);
    shadows[1].color = Color(128, 0, 0, 200);
    shadows[1].hasColor = true;
    shadows[1].inset = true;
    style->setBoxShadow(shadows, 2);
    return style;
}

// The page's boxes are the children of its document frame, which keeps
// them (and the document) alive.
FrameDocument* makePage(bool plain)
{
    auto* document = new Document(nullptr, ResourceURL::create(String::fromASCII("http://bench.test/")));
    auto* root = new FrameDocument(document);
    for (int i = 0; i < kColumns * kRows; ++i) {
        // No layout runs on this page, so position, size and border widths are set by hand. Box 9
        // is in column 1, row 1, at x = 110, y = 110.
        auto* box = new FrameBlockBox(nullptr, decoratedStyle(i, plain));
        box->setX(LayoutUnit::fromFloat(10 + static_cast<float>(i % kColumns) * kSpacing));
        box->setY(LayoutUnit::fromFloat(10 + static_cast<float>(i / kColumns) * kSpacing));
        box->setWidth(LayoutUnit::fromFloat(kBoxSize));
        box->setHeight(LayoutUnit::fromFloat(kBoxSize));
        // Must match the 4 px side width in decoratedStyle, since no layout derives one from the
        // other.
        LayoutUnit four = LayoutUnit::fromInt(4);
        box->setBorder({ four, four, four, four });
        root->appendChild(box);
    }
    return root;
}

void paintPage(benchmark::State& state, bool plain)
{
    VexaBench::startCollector();
    float ratio = static_cast<float>(state.range(0));
    // The collector scans this uncollectable block and does not reclaim it, so the page it points
    // to stays reachable until GC_FREE. The collector has to be started before this allocation.
    auto** cell = static_cast<FrameDocument**>(GC_MALLOC_UNCOLLECTABLE(sizeof(FrameDocument*)));
    *cell = makePage(plain);
    // The buffer grows with the ratio in both directions: 800x600 at ratio 1, 1600x1200 at ratio
    // 2, so four times the pixels.
    int width = static_cast<int>(kColumns * kSpacing * ratio);
    int height = static_cast<int>(kRows * kSpacing * ratio);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (auto _ : state) {
        // Creating and destroying the canvas is part of the timed work; the pixel buffer is
        // allocated once and reused.
        CanvasCairo* canvas = CanvasCairo::createForBuffer(
            reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4, ratio);
        // Without the clear, the translucent shadows would build up over those of the previous
        // iteration.
        canvas->clear(Color(255, 255, 255));
        for (Frame* child = (*cell)->firstChild(); child; child = child->nextSibling()) {
            auto* box = static_cast<FrameBlockBox*>(child);
            // The translation accumulates, so each box restores the canvas before the next one
            // applies its own offset.
            canvas->save();
            canvas->translate(box->x(), box->y());
            box->paintBackgroundAndBorders(*canvas);
            canvas->restore();
        }
        canvas->flush();
        Canvas::destroy(canvas);
        benchmark::DoNotOptimize(pixels.data());
    }
    GC_FREE(cell);
    // This is a high-water mark of the whole process, so a row never reports less than the rows
    // run before it.
    state.counters["peakRSSMB"] = VexaBench::peakRSSMegabytes();
    state.counters["boxes"] = kColumns * kRows;
}

void BM_PaintPlainBoxes(benchmark::State& state) { paintPage(state, true); }
void BM_PaintDecoratedBoxes(benchmark::State& state) { paintPage(state, false); }

// Registered before the decorated runs, so that their memory does not raise the peak reported for
// the plain ones.
BENCHMARK(BM_PaintPlainBoxes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDecoratedBoxes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
