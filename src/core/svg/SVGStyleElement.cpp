/*
 * Keeps a style sheet for an SVG style element while it stands in a rendered document. The sheet
 * is made on insertion or when the parser has finished the children, made anew when the children,
 * their text or the media condition change, and dropped on removal. Separately, insertion queues a
 * load event on the message loop, and two flags keep it from being queued or fired twice.
 */
#include "core/svg/SVGStyleElement.h"

#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/WebView.h"
#include "core/svg/SVGNames.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"

namespace Quendril {

SVGStyleElement::SVGStyleElement(Document* document, const QualifiedName& name)
    : SVGElement(document, name)
{
}

String* SVGStyleElement::media() const
{
    String* media = getAttribute("media");
    return media ? media : String::emptyString;
}

void SVGStyleElement::rebuildSheetIfShown()
{
    // Outside a rendered document there is no sheet to refresh; didConnect makes one from the
    // current content on insertion.
    if (!isInRenderedDocument())
        return;
    // The old sheet goes first, so that it does not remain beside its successor.
    m_sheet.remove();
    m_sheet.create(this);
}

void SVGStyleElement::didConnect()
{
    SVGElement::didConnect();
    if (isInRenderedDocument())
        m_sheet.create(this);
    // Moving the element or inserting it again makes a sheet again but queues no further load
    // event.
    if (m_loadEventDispatched || m_loadEventScheduled)
        return;
    // Any link of this chain may be missing. The scheduled flag then stays false, as it does when
    // addIdler refuses, so a later insertion tries again.
    Document* document = ownerDocument();
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    WebView* view = context ? context->webView() : nullptr;
    MessageLoop* loop = view ? view->messageLoop() : nullptr;
    // The event fires from the loop, never inside the insertion.
    if (loop && loop->addIdler(context->globalScope(), dispatchLoadEvent, this))
        m_loadEventScheduled = true;
}

void SVGStyleElement::dispatchLoadEvent(MessageLoopTask*, void* argument)
{
    auto* element = static_cast<SVGStyleElement*>(argument);
    element->m_loadEventScheduled = false;
    if (element->m_loadEventDispatched)
        return;
    // Set before the dispatch, so a listener that takes the element out and puts it back cannot
    // queue a second event. It is set before the context check too: an element that has lost its
    // context by now gets no event later.
    element->m_loadEventDispatched = true;
    Document* document = element->ownerDocument();
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    if (!context)
        return;
    element->dispatchEventByUA(new Event(context, String::fromASCII("load"), EventInit(false, false)));
}

void SVGStyleElement::willBeRemovedFromDocument()
{
    SVGElement::willBeRemovedFromDocument();
    // The load flags are left as they are, so removal does not earn the element another event.
    m_sheet.remove();
}

void SVGStyleElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    // The rebuild below needs an existing sheet and a real change: setting media to the text it
    // already has keeps the current sheet.
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    // A new media condition makes a new sheet, as for the HTML element.
    if (isPlainAttribute(name, "media") && m_sheet.sheet()
        && (added || removed || !oldValue || !newValue || !oldValue->equals(newValue)))
        rebuildSheetIfShown();
}

void SVGStyleElement::childInserted(Node* parent, Node* child)
{
    SVGElement::childInserted(parent, child);
    // Changes deeper in the subtree are reported with another parent and leave the sheet alone.
    if (parent == this)
        rebuildSheetIfShown();
}

void SVGStyleElement::childRemoved(Node* parent, Node* child)
{
    SVGElement::childRemoved(parent, child);
    if (parent == this)
        rebuildSheetIfShown();
}

void SVGStyleElement::childTextChanged(String* oldData, String* newData)
{
    SVGElement::childTextChanged(oldData, newData);
    rebuildSheetIfShown();
}

void SVGStyleElement::finishParsingChildren()
{
    SVGElement::finishParsingChildren();
    if (isInRenderedDocument())
        m_sheet.create(this);
}

} // namespace Quendril
