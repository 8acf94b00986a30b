/*
 * Turns SVG source text into a paintable image by building a whole document for it. createSVGImage
 * hangs a child context under the owner's context, parses the text there, lays it out and hands
 * the first svg element's frame, wrapped in an SVGImageRootContent, to the returned image. The
 * order matters: scripting goes off before the document is created, and layout runs before the
 * frame and its size are read. Painting goes through that live frame, not through a copy.
 */
#include "core/layout/svg/SVGImageDocument.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/loader/HTMLDocumentBuilder.h"
#include "core/layout/svg/FrameSVGSVGBox.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/svg/SVGSVGElement.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/image/SVGNativeImageDataImpl.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <cmath>

namespace Quendril {

namespace {

// The root svg frame of an image's document, painted at its natural size.
class SVGImageRootContent final : public SVGImageContent {
public:
    explicit SVGImageRootContent(FrameSVGSVGBox* root)
        : m_root(root)
    {
    }
    void paint(Canvas& canvas) override
    {
        // The save and restore pair keeps canvas state set while the frame paints from leaking
        // into whatever is drawn next.
        canvas.save();
        m_root->paintReplaced(canvas);
        canvas.restore();
    }

private:
    FrameSVGSVGBox* m_root;
};

// The first element below root, in tree order, that passes test.
template<typename Test> Element* firstElement(Node* root, Test test)
{
    for (Node* node = root; node; node = node->traverseNext(root)) {
        if (node->isElement() && test(static_cast<Element*>(node)))
            return static_cast<Element*>(node);
    }
    return nullptr;
}

} // namespace

SVGImageResult createSVGImage(Document* owner, String* text, ResourceURL* url)
{
    SVGImageResult result;
    BrowsingContext* parent = owner ? owner->browsingContext() : nullptr;
    if (!parent || !parent->webView() || !text)
        return result;
    // An image that shows an image that shows an image ... ends here, as
    // nested frames do.
    if (parent->depth() + 1 > HTMLIFrameElement::kMaxNestingDepth)
        return result;
    auto* frameElement = owner->createElement(String::fromASCII("iframe"));
    if (!frameElement || !frameElement->isHTMLIFrameElement())
        return result;
    BrowsingContext* context
        = BrowsingContext::createChild(parent, static_cast<HTMLIFrameElement*>(frameElement));
    context->setScriptingDisabled();
    Document* document = context->createDocument(url ? url : ResourceURL::create(String::fromASCII("about:blank")));
    // Gives the document a viewport before parsing and layout, so that percentage sizes have
    // something to resolve against.
    if (Window* window = document->window())
        window->resize(300, 150);
    (new HTMLDocumentBuilder(document))->buildFromString(text);

    if (Element* body = firstElement(document, [](Element* e) { return e->isHTMLBodyElement(); }))
        body->setAttribute(String::fromASCII("style"), String::fromASCII("margin: 0px"));
    Element* svg = firstElement(document, [](Element* e) { return e->isSVGElement() && e->isSVGSVGElement(); });
    if (!svg) {
        context->reset();
        return result;
    }
    context->layoutIfNeeded();
    Frame* frame = svg->frame();
    if (!frame || !frame->isFrameSVGSVGBox())
        return result;
    auto* root = static_cast<FrameSVGSVGBox*>(frame);
    // From here on the text counts as a valid image. A frame without a size returns with failed
    // false and image null, which callers can tell apart from a failure.
    result.failed = false;
    double width = std::ceil(root->width().toFloat()), height = std::ceil(root->height().toFloat());
    // Sizes were rounded up, so 10.2 becomes 11 and 0.3 becomes 1. Written as a negated
    // comparison, the test also turns away NaN before the cast to size_t.
    if (!(width >= 1) || !(height >= 1))
        return result;
    result.image = SVGNativeImageDataImpl::create(
        static_cast<size_t>(width), static_cast<size_t>(height), new SVGImageRootContent(root));
    return result;
}

} // namespace Quendril
