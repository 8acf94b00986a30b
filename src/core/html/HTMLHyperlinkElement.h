// The base of the elements that are hyperlinks while they carry an href
// attribute (a and area). Such an element holds the link pseudo-class state
// that :link matches, and through it the user-agent sheet's link colour and
// underline: set and cleared with the attribute, and set again on insertion,
// since removal from a document clears every state.
//
// It also gives both the href as a URL and its parts, each readable and
// writable: every member parses the href afresh against the document's base
// URL with the URL parser scripts see; a setter writes a whole new href with
// one part replaced, and does nothing without an href or when the href makes
// no URL (the href then reads as written, the parts as empty). A click
// follows the link.
#pragma once

#include "core/html/HTMLElement.h"
#include "core/url/URLParser.h"

namespace Quendril {

class DOMTokenList;
class ResourceURL;

class HTMLHyperlinkElement : public HTMLElement {
public:
    // The pseudo-class state value :link tests.
    static constexpr uint32_t LinkState = 0x10;

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool added,
        bool removed) override;
    void didConnect() override;
    // A click follows the link in the element's own window: an empty href
    // loads the document again, "#..." moves to the fragment, "?..." (a
    // only) navigates with the new query, "javascript:" runs the script and
    // writes a result other than undefined into the document; anything else
    // navigates, with the element's referrer policy.
    bool handleDefaultEvent(Event*) override;

    // The resolved href; the empty string without one.
    String* href() const;
    // Sets the href attribute as given.
    void setHref(String*);
    String* origin() const;
    String* protocol() const;
    String* host() const;
    String* hostname() const;
    String* port() const;
    String* pathname() const;
    String* username() const;
    String* password() const;
    String* search() const;
    String* hash() const;
    void setProtocol(String*);
    void setHost(String*);
    void setHostname(String*);
    void setPort(String*);
    void setPathname(String*);
    void setUsername(String*);
    void setPassword(String*);
    void setSearch(String*);
    void setHash(String*);

    String* target() const;
    void setTarget(String*);
    // The rel attribute's tokens; the same list on every read (kept with the
    // rare members: few links have it read, and every link would otherwise
    // carry the word).
    DOMTokenList* relList();
    // The attribute as stored; the setter writes only a policy keyword (any
    // case).
    String* referrerPolicy() const;
    void setReferrerPolicy(String*);

protected:
    HTMLHyperlinkElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    // Anchors treat an href of "?..." as a new query of the document's URL.
    virtual bool followsQueryShortcut() const { return false; }

private:
    // The href parsed against the document's base URL; null without an
    // href or when it makes no URL.
    ResourceURL* hrefURL() const;
    // The part, or the empty string without a URL.
    String* part(String* (*)(const ResourceURL*)) const;
    String* part(String* (ResourceURL::*)() const) const;
    void replacePart(URLParser::Component, String*);
    void runJavaScriptURL(String* script);
};

} // namespace Quendril
