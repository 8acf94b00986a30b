// Layout tests: HTML with real CSS in, laid out in an 800 by 600 window of
// a browsing context of its own (style pass, frame-tree build, layout), and
// the border boxes of elements read back in CSS pixels from the viewport
// origin.
#pragma once

#include "core/dom/DOMTestSupport.h"
#include "core/html/parser/HTMLParser.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/FrameTreeBuilder.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/canvas/font/PlatformFontSelectorImplCairo.h"

#include <cstdlib>
#include <string>

namespace LayoutTest {

using namespace Quendril;

// A border box in CSS pixels.
struct Box {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };
};

inline double pixels(LayoutUnit value) { return value.raw() / 64.0; }

class LayoutFixture : public DOMTest::DOMFixture {
public:
    // Parses markup into a new document in an 800x600 window, resolves
    // style, builds the frames and lays them out.
    void load(const std::string& markup, int32_t width = 800, int32_t height = 600)
    {
        context = BrowsingContext::create(nullptr);
        roots->document = context->createDocument(ResourceURL::create(str("http://example.com/")));
        if (measuresText)
            document()->setFontSelectorForTesting(new FontSelector(
                new PlatformFontSelectorImplCairo("DejaVu Sans Mono"), new PlatformFontCache));
        document()->window()->resize(width, height);
        parseHTMLDocument(document(), str(markup.c_str()));
        document()->setRenderedInView(true);
        relayout(true);
    }
    // Style, frames and layout again (the frames rebuilt when asked).
    void relayout(bool rebuild = false)
    {
        context->setNeedsFullStyleUpdate();
        context->resolveStyleIfNeeded();
        if (rebuild)
            FrameTreeBuilder::buildTree(document());
        context->setFlags(BrowsingContext::NeedsLayout);
        context->layoutIfNeeded();
    }

    Element* byId(const char* id) { return findElementById(document(), str(id)); }
    FrameBox* boxOf(const char* id)
    {
        Element* element = byId(id);
        Frame* frame = element ? element->frame() : nullptr;
        return frame && frame->isFrameBox() ? static_cast<FrameBox*>(frame) : nullptr;
    }
    Box box(const char* id)
    {
        FrameBox* frame = boxOf(id);
        if (!frame) {
            ADD_FAILURE() << "no box for #" << id;
            return {};
        }
        Frame* root = document()->frame();
        return { pixels(sumXUpTo(frame, root)), pixels(sumYUpTo(frame, root)), pixels(frame->width()),
            pixels(frame->height()) };
    }
    FrameBox* documentFrame() { return static_cast<FrameBox*>(document()->frame()); }

    BrowsingContext* context { nullptr };
    // Fonts from fontconfig (the tests' own configuration names the box
    // font) instead of none.
    bool measuresText { false };
};

#ifdef VEXA_TEST_FONTCONFIG_FILE
// Layout with text measured in the fonts of the tests' fontconfig file (the
// box test font among them).
class BoxFontLayoutFixture : public LayoutFixture {
protected:
    static void SetUpTestSuite() { setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1); }
    void SetUp() override
    {
        LayoutFixture::SetUp();
        measuresText = true;
    }
    // A standards-mode page with the box font at 10 px and no margins.
    void page(const std::string& body)
    {
        load("<!DOCTYPE html><style>* { margin: 0; padding: 0 } body { font: 10px 'Vexa Box' }</style>" + body);
    }
};
#endif

} // namespace LayoutTest
