// The link element: a rel naming "stylesheet" loads the sheet at href
// through the document's resource loader while the element is in a document
// shown in a view, keeps the page from painting while the load is pending,
// and adds the parsed sheet to the style resolver of its tree scope, where
// its media list decides whether its rules take part. Every relevant change
// starts over; removal drops the sheet and any load in flight.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class BrowsingContext;
class CSSStyleSheet;
class DOMTokenList;
class ElementResourceClient;
class ResourceURL;
class StyleResolver;
class TextResource;

class HTMLLinkElement final : public HTMLElement {
public:
    HTMLLinkElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLLinkElement)

    CSSStyleSheet* sheet() const { return m_sheet; }
    // The load in flight, or null.
    TextResource* resource() const { return m_resource; }
    // The href attribute resolved against the document's base URL; the base
    // itself without the attribute.
    String* href() const;
    // The href attribute resolved as for href, or null without it.
    ResourceURL* hrefURL() const;
    // The rel attribute as a token list, created on first use and kept.
    DOMTokenList* relList();
    // The sheet's disabled flag; false, and ignored, without a sheet.
    bool disabled() const override;
    void setDisabled(bool);

    void didConnect() override;
    void willBeRemovedFromDocument() override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;

    // The ends of a load, from the download client of resource (a load that
    // is no longer the element's current one only gives up its count).
    void styleSheetLoaded(TextResource*);
    void styleSheetFailed(TextResource*);

private:
    void updateLink();
    void loadStyleSheet(String* href);
    void removeStyleSheet();
    void restyleDocument();

    CSSStyleSheet* m_sheet { nullptr };
    TextResource* m_resource { nullptr };
    // The resolver the sheet was added to: the element may have left its
    // tree scope by the time the sheet is removed.
    StyleResolver* m_sheetResolver { nullptr };
    DOMTokenList* m_relList { nullptr };
};

} // namespace Quendril
