#include "core/dom/DocumentLayout.h"

#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"

namespace Quendril {

void layOutDocumentView(Document* document)
{
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    if (!context)
        return;
    if (WebView* view = context->webView())
        view->layoutIfNeeded(false);
    else
        context->layoutIfNeeded();
}

} // namespace Quendril
