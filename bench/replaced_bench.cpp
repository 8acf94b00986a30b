// Replaced frames in a page of 1,000 16x16 img elements in an 800x600
// window: a full relayout when the images share 10 decoded images and when
// each has its own, and the relayout after one image arrives (the element
// hands its frame a new image and the page is laid out again). The same
// page with inline-block spans of the same size in place of the images runs
// beside them as the baseline to read the ratio against. Peak RSS is
// reported with each.
#include "BenchSupport.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLImageElement.h"
#include "core/html/parser/HTMLParser.h"
#include "core/layout/FrameTreeBuilder.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <string>
#include <vector>

using namespace Quendril;

namespace {

constexpr int kElements = 1000;

struct Page {
    BrowsingContext* context;
    Document* document;
    std::vector<HTMLImageElement*>* images;
};

// Images: each img gets one of `distinct` 16x16 images; spans: the baseline.
Page loadPage(bool images, int distinct)
{
    VexaBench::startCollector();
    std::string markup = "<!DOCTYPE html><body>";
    for (int i = 0; i < kElements; ++i)
        markup += images ? "<img>" : "<span style='display:inline-block;width:16px;height:16px'></span>";
    Page page;
    page.context = BrowsingContext::create(nullptr);
    page.document = page.context->createDocument(ResourceURL::create(String::fromUTF8("http://example.com/")));
    page.document->window()->resize(800, 600);
    parseHTMLDocument(page.document, String::fromUTF8(markup));
    page.document->setRenderedInView(true);
    page.images = new std::vector<HTMLImageElement*>;
    if (images) {
        std::vector<NativeImageData*> decoded;
        for (int i = 0; i < distinct; ++i)
            decoded.push_back(BufferedNativeImageDataImpl::create(16, 16));
        Element* body = page.document->body();
        int index = 0;
        for (Node* child = body->firstChild(); child; child = child->nextSibling()) {
            if (!child->isHTMLImageElement())
                continue;
            auto* image = static_cast<HTMLImageElement*>(child);
            image->imageLoaded(decoded[index++ % distinct]);
            page.images->push_back(image);
        }
    }
    page.context->setNeedsFullStyleUpdate();
    page.context->resolveStyleIfNeeded();
    FrameTreeBuilder::buildTree(page.document);
    page.context->setFlags(BrowsingContext::NeedsLayout);
    page.context->layoutIfNeeded();
    return page;
}

void relayout(benchmark::State& state, bool images, int distinct)
{
    Page page = loadPage(images, distinct);
    for (auto _ : state) {
        page.context->setFlags(BrowsingContext::NeedsLayout);
        page.context->layoutIfNeeded();
    }
    state.counters["elements"] = kElements;
    state.counters["peakRSSMB"] = VexaBench::peakRSSMegabytes();
    benchmark::DoNotOptimize(page.document);
}

void BM_RelayoutSpans(benchmark::State& state) { relayout(state, false, 0); }
BENCHMARK(BM_RelayoutSpans)->Unit(benchmark::kMillisecond);

void BM_RelayoutImagesOf10(benchmark::State& state) { relayout(state, true, 10); }
BENCHMARK(BM_RelayoutImagesOf10)->Unit(benchmark::kMillisecond);

void BM_RelayoutImagesOf1000(benchmark::State& state) { relayout(state, true, kElements); }
BENCHMARK(BM_RelayoutImagesOf1000)->Unit(benchmark::kMillisecond);

// One image changes size: its element asks for layout, and the page is laid
// out again from the frame tree update.
void BM_RelayoutAfterOneImageArrives(benchmark::State& state)
{
    Page page = loadPage(true, 10);
    NativeImageData* sizes[2] = { BufferedNativeImageDataImpl::create(16, 16), BufferedNativeImageDataImpl::create(32, 32) };
    int next = 0;
    for (auto _ : state) {
        (*page.images)[kElements / 2]->imageLoaded(sizes[next++ & 1]);
        page.context->resolveStyleIfNeeded();
        page.context->updateFrameTreeIfNeeded();
        page.context->layoutIfNeeded();
    }
    state.counters["peakRSSMB"] = VexaBench::peakRSSMegabytes();
    benchmark::DoNotOptimize(page.document);
}
BENCHMARK(BM_RelayoutAfterOneImageArrives)->Unit(benchmark::kMillisecond);

} // namespace
