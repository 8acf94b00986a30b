// Frame-tree tests: HTML and CSS in, a frame-tree dump out. A page is
// parsed into a window's document with the style sheet in a style element
// before the markup; its browsing context resolves the styles through the
// cascade (user-agent sheet included), builds the frame tree and lays it out
// as a rendering does.
#pragma once

#include "core/dom/DOMTestSupport.h"
#include "core/dom/PseudoElement.h"
#include "core/html/parser/HTMLParser.h"
#include "core/layout/Frame.h"
#include "core/layout/FrameBox.h"
#include "core/layout/FrameTreeBuilder.h"
#include "core/layout/FrameTreeDump.h"
#include "core/layout/inline/FrameText.h"
#include "core/page/BrowsingContext.h"
#include "core/style/ComputedStyle.h"

#include <functional>
#include <string>

namespace FrameTreeTest {

using namespace Quendril;

// A length of whole 1/64 px.
inline LayoutUnit px(double pixels) { return LayoutUnit::fromRaw(static_cast<int32_t>(pixels * 64)); }

// Sets a box's border box by hand, in pixels from its parent's.
inline void place(Frame* frame, double x, double y, double width, double height)
{
    auto* box = static_cast<FrameBox*>(frame);
    box->setX(px(x));
    box->setY(px(y));
    box->setWidth(px(width));
    box->setHeight(px(height));
}

class FrameTreeFixture : public DOMTest::DOMFixture {
public:
    void SetUp() override
    {
        DOMFixture::SetUp();
        newDocument();
    }

    // A window's empty document in a browsing context of its own.
    void newDocument()
    {
        context = BrowsingContext::create(nullptr);
        roots->document = context->createDocument(ResourceURL::create(str("http://example.com/")));
    }
    // Parses markup, after "<style>css</style>" when css is given, into a
    // new document and renders it; beforeBuild, when given, runs between
    // style resolution and the frame-tree build.
    void load(const std::string& markup, const std::string& css = "",
        const std::function<void()>& beforeBuild = {})
    {
        if (document()->firstChild())
            newDocument();
        std::string page = css.empty() ? markup : "<style>" + css + "</style>" + markup;
        parseHTMLDocument(document(), str(page.c_str()));
        context->setFlags(BrowsingContext::StyleDirty | BrowsingContext::StyleSheetsDirty
            | BrowsingContext::FullStyleRecalc | BrowsingContext::NeedsFrameTreeUpdate);
        if (beforeBuild) {
            context->resolveStyleIfNeeded();
            beforeBuild();
        }
        context->layoutIfNeeded();
    }
    // Renders again after DOM changes: the nodes they marked are styled and
    // the frames they marked are built.
    void rebuild()
    {
        context->setFlags(BrowsingContext::StyleDirty | BrowsingContext::NeedsFrameTreeUpdate);
        context->layoutIfNeeded();
    }

    Element* byId(const char* id) { return findElementById(document(), str(id)); }
    // The dump of the frame of the element with id "t".
    std::string dump(const char* id = "t")
    {
        Element* element = byId(id);
        return element && element->frame() ? dumpFrameTree(element->frame()) : "(no frame)";
    }
    std::string dumpDocument() { return dumpFrameTree(document()->frame()); }

    // The texts of the counter and quote frames below the frame of id, in
    // tree order, joined by "|".
    std::string counterTexts(const char* id = "t")
    {
        Element* element = byId(id);
        if (!element || !element->frame())
            return "(no frame)";
        std::string text;
        Frame* root = element->frame();
        for (Frame* frame = root; frame; frame = frame->traverseNext(root)) {
            if (frame->isFrameCounterText() || frame->isFrameQuoteText()) {
                if (!text.empty())
                    text += "|";
                text += static_cast<FrameText*>(frame)->text()->toUTF8String();
            }
        }
        return text;
    }

    BrowsingContext* context { nullptr };
};

} // namespace FrameTreeTest
