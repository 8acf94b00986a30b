// One SVG path of 1,000, 10,000 and 100,000 segments (lines, cubic curves
// and arcs in turn, scattered over the canvas) taken through the whole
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
#include <string>

using namespace Quendril;

namespace {

std::string pathData(int segments)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % 500) + 6;
    };
    std::string d = "M256 256";
    for (int i = 0; i < segments; ++i) {
        switch (i % 3) {
        case 0:
            d += " L" + std::to_string(next()) + " " + std::to_string(next());
            break;
        case 1:
            d += " C" + std::to_string(next()) + " " + std::to_string(next()) + " " + std::to_string(next()) + " "
                + std::to_string(next()) + " " + std::to_string(next()) + " " + std::to_string(next());
            break;
        default:
            d += " A" + std::to_string(next() / 4 + 1) + " " + std::to_string(next() / 4 + 1) + " 30 0 1 "
                + std::to_string(next()) + " " + std::to_string(next());
            break;
        }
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
