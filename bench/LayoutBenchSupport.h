// Set-up shared by the layout benchmark programs: a page parsed into a
// browsing context of its own in an 800x600 window, styled, built into
// frames and laid out once, and the count of its boxes. Include it in one
// file per program: through AllocationCounter.h it also counts every C++
// allocation of the program (allocationCount).
#pragma once

#include "AllocationCounter.h"
#include "BenchSupport.h"

#include "core/dom/Document.h"
#include "core/html/parser/HTMLParser.h"
#include "core/layout/Frame.h"
#include "core/layout/FrameTreeBuilder.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/canvas/font/PlatformFontSelectorImplCairo.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <cstdlib>
#include <string>

namespace VexaBench {

struct LayoutPage {
    Quendril::BrowsingContext* context;
    Quendril::Document* document;
};

// measuresText: text measures in the fonts of fontconfigFile (a document
// without a view has no font selector of its own, and its text measures
// 0 px wide without one).
inline LayoutPage loadLayoutPage(const std::string& markup, const char* fontconfigFile = nullptr)
{
    using namespace Quendril;
    if (fontconfigFile)
        setenv("FONTCONFIG_FILE", fontconfigFile, 1);
    startCollector();
    LayoutPage page;
    page.context = BrowsingContext::create(nullptr);
    page.document = page.context->createDocument(ResourceURL::create(String::fromUTF8("http://example.com/")));
    if (fontconfigFile)
        page.document->setFontSelectorForTesting(
            new FontSelector(new PlatformFontSelectorImplCairo("DejaVu Sans Mono"), new PlatformFontCache));
    page.document->window()->resize(800, 600);
    parseHTMLDocument(page.document, String::fromUTF8(markup));
    page.document->setRenderedInView(true);
    page.context->setNeedsFullStyleUpdate();
    page.context->resolveStyleIfNeeded();
    FrameTreeBuilder::buildTree(page.document);
    page.context->setFlags(BrowsingContext::NeedsLayout);
    page.context->layoutIfNeeded();
    return page;
}

inline size_t countBoxes(Quendril::Frame* root)
{
    size_t count = 0;
    for (Quendril::Frame* frame = root; frame; frame = frame->traverseNext(root))
        count += frame->isFrameBox();
    return count;
}

// Marks every frame for layout, so that the next layout lays out every box
// instead of keeping those nothing changed for.
inline void markForFullLayout(Quendril::Frame* root)
{
    for (Quendril::Frame* frame = root; frame; frame = frame->traverseNext(root))
        frame->setFlag(Quendril::Frame::NeedsLayout);
}

// Full relayouts of a page loaded with the fonts of fontconfigFile, timed
// per box, with the collector bytes and the C++ allocations per box.
inline void relayoutPerBox(benchmark::State& state, const std::string& markup, const char* fontconfigFile)
{
    using namespace Quendril;
    LayoutPage page = loadLayoutPage(markup, fontconfigFile);
    size_t boxes = countBoxes(page.document->frame());
    size_t gcBytes = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        markForFullLayout(page.document->frame());
        page.context->setFlags(BrowsingContext::NeedsLayout);
        size_t bytesBefore = GC_get_total_bytes();
        size_t allocationsBefore = allocationCount();
        page.context->layoutIfNeeded();
        gcBytes += GC_get_total_bytes() - bytesBefore;
        allocations += allocationCount() - allocationsBefore;
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["boxes"] = static_cast<double>(boxes);
    state.counters["timePerBox"] = benchmark::Counter(
        static_cast<double>(boxes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["gcBytesPerBox"] = static_cast<double>(gcBytes) / iterations / static_cast<double>(boxes);
    state.counters["allocationsPerBox"] = static_cast<double>(allocations) / iterations / static_cast<double>(boxes);
    benchmark::DoNotOptimize(page.document);
}

} // namespace VexaBench
