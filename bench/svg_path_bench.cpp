// One SVG path of 1,000, 10,000 and 100,000 segments (lines, cubic curves
// and arcs in turn, in rows over the canvas) taken through the whole
// road: its d attribute set (the style pass parses it), the SVG layout
// (the stroke bounds) and the paint of the svg frame, filled and stroked
// 2 px wide into a 512x512 canvas. The time per segment ("ns_per_segment")
// should stay flat across the three sizes.
#include "LayoutBenchSupport.h"

#include "core/dom/Element.h"
#include "core/layout/svg/FrameSVGSVGBox.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

using namespace Quendril;

namespace {

// A scribble that runs along rows, each segment a few pixels long and
// touching only its neighbours (random segments across the canvas would
// cross each other n² times, which no fill can do in linear time). The
// rows are packed to fit the canvas whatever the count.
std::string pathData(int segments)
{
    const double perRow = 100;
    int rows = static_cast<int>((segments + perRow - 1) / perRow);
    double spacing = 500.0 / (rows + 1);
    double step = 500.0 / perRow;
    double amplitude = spacing * 0.4;
    auto number = [](double value) {
        char text[32];
        snprintf(text, sizeof text, "%.2f", value);
        return std::string(text);
    };
    std::string d = "M6 " + number(6 + spacing);
    double x = 6;
    for (int i = 0; i < segments; ++i) {
        int row = static_cast<int>(i / perRow);
        double base = 6 + spacing * (row + 1);
        double nextX = 6 + step * ((i % static_cast<int>(perRow)) + 1);
        double nextY = base + ((i & 1) ? amplitude : -amplitude);
        if (nextX < x) {
            d += " L" + number(nextX) + " " + number(nextY);
        } else if (i % 3 == 0) {
            d += " L" + number(nextX) + " " + number(nextY);
        } else if (i % 3 == 1) {
            d += " C" + number(x + step / 3) + " " + number(base + amplitude) + " " + number(x + 2 * step / 3) + " "
                + number(base - amplitude) + " " + number(nextX) + " " + number(nextY);
        } else {
            d += " A" + number(step) + " " + number(amplitude + 0.5) + " 0 0 1 " + number(nextX) + " " + number(nextY);
        }
        x = nextX;
    }
    return d + " Z";
}

void BM_SVGPathParseLayoutPaint(benchmark::State& state)
{
    int segments = static_cast<int>(state.range(0));
    VexaBench::LayoutPage page = VexaBench::loadLayoutPage(
        "<!DOCTYPE html><body style='margin:0'><svg id=s width=512 height=512>"
        "<path id=p fill='rgb(0,128,255)' stroke='black' stroke-width='2'/></svg>");
    Element* path = page.document->getElementById(String::fromUTF8("p"));
    Element* svg = page.document->getElementById(String::fromUTF8("s"));
    String* d[2] = { String::fromUTF8(pathData(segments)), String::fromUTF8(pathData(segments) + " ") };
    BufferedNativeImageDataImpl* image = BufferedNativeImageDataImpl::create(512, 512);
    size_t round = 0;
    for (auto _ : state) {
        // Two texts in turn, so that every round parses again.
        path->setAttribute(String::fromUTF8("d"), d[round++ & 1]);
        page.context->resolveStyleIfNeeded();
        page.context->setFlags(BrowsingContext::NeedsLayout | BrowsingContext::NeedsFrameTreeUpdate);
        page.context->layoutIfNeeded();
        auto* frame = static_cast<FrameSVGSVGBox*>(svg->frame());
        CanvasCairo* canvas = CanvasCairo::createForNativeImageData(1, image);
        canvas->clear(Color(255, 255, 255));
        frame->paintReplaced(*canvas);
        Canvas::destroy(canvas);
        benchmark::DoNotOptimize(image->data());
    }
    state.counters["segments"] = segments;
    state.counters["ns_per_segment"] = benchmark::Counter(static_cast<double>(segments) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_SVGPathParseLayoutPaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
