// A web view showing a blank page whose body holds the test's markup, with
// the helpers the painting tests share: find an element by id and render
// at once.
#pragma once

#include "WebViewTestSupport.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/page/BrowsingContext.h"
#include "core/render/RenderOutcome.h"

namespace VexaTest {

class BlankPageFixture : public WebViewFixture {
protected:
    // Loads a blank page of the view's size whose body (margin 0) holds
    // markup; on the engine thread.
    ::Quendril::Document* showPage(const char* markup)
    {
        using ::Quendril::String;
        view->loadURL(String::fromUTF8("about:blank"));
        // The window takes the view's size (the fixture's screen has none).
        view->resize(kWidth, kHeight);
        ::Quendril::Document* document = view->mainContext()->document();
        ::Quendril::Element* html = document->documentElement();
        if (!html) {
            html = document->createElement(String::fromASCII("html"));
            document->appendChild(html);
        }
        ::Quendril::Element* body = document->body();
        if (!body) {
            body = document->createElement(String::fromASCII("body"));
            html->appendChild(body);
        }
        body->setAttribute("style", String::fromASCII("margin:0"));
        body->setInnerHTML(String::fromUTF8(markup));
        return document;
    }
    ::Quendril::Element* byId(::Quendril::Document* document, const char* id)
    {
        return document->getElementById(::Quendril::String::fromUTF8(id));
    }
    // The host buffer is the target of the renderings renderNow asks for
    // and of no other: the blank page's load goes on between engine steps
    // and renders then, which must not change the buffer while the test
    // thread reads it. Such a rendering finds no target and is skipped, so
    // the next one repaints everything.
    void giveTarget(size_t stride = kWidth * 4) { targetStride = stride; }
    ::Quendril::RenderOutcome renderNow()
    {
        WebViewFixture::giveTarget(targetStride);
        view->setNeedsRendering();
        ::Quendril::RenderOutcome outcome = view->renderer()->render();
        view->renderer()->setPreRenderingHook(nullptr);
        return outcome;
    }

private:
    size_t targetStride = kWidth * 4;
};

} // namespace VexaTest
