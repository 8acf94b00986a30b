// The meta element: feeds the document's content language and referrer
// policy, and lets a page ask the host for a transparent page background
// ("corra-transparent-background" or "corra-widget-transparent-background"
// with content "yes"). Name, content and http-equiv are kept apart from the
// attributes: script setters change only the kept values.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLMetaElement final : public HTMLElement {
public:
    HTMLMetaElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLMetaElement)

    String* name() const { return m_name; }
    String* content() const { return m_content; }
    String* httpEquiv() const { return m_httpEquiv; }
    void setName(String*);
    void setContent(String*);
    void setHttpEquiv(String*);
    // Whether this element counts in its document's transparent-background
    // requests.
    bool requestsTransparentBackground() const { return m_requestedIn; }

    void didConnect() override;
    void willBeRemovedFromDocument() override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;

private:
    void updateTransparentBackground();
    void endTransparentBackgroundRequest();
    void applyContentLanguage();
    void applyReferrerPolicy();

    String* m_name;
    String* m_content;
    String* m_httpEquiv;
    // The document whose request count holds this element's request.
    Document* m_requestedIn { nullptr };
};

} // namespace Quendril
