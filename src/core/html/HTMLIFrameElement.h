// The iframe element: owns a child browsing context and navigates it to
// its src (about:blank without one), or to its srcdoc markup packed into a
// data URL. The child's document is hidden from the page when the child's
// response refused to be framed (X-Frame-Options). Nesting is bounded: past
// kMaxNestingDepth levels, or kMaxFramesPerPage frames in one page, a frame
// gets about:blank instead (a page that frames itself stops there).
#pragma once

#include "core/html/HTMLElement.h"
#include "core/page/HistoryManagerAction.h"

#include <string>

namespace Quendril {

class BrowsingContext;
class CSSStyleDeclaration;
class HistoryManager;
class HTMLSelectElement;
class ReferrerURL;
class ResourceURL;
class Window;
class WindowProxy;
struct WindowProxyRecord;

class HTMLIFrameElement final : public HTMLElement {
public:
    static constexpr unsigned kMaxNestingDepth = 16;
    static constexpr unsigned kMaxFramesPerPage = 1000;

    HTMLIFrameElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLIFrameElement)

    // The child context, for the frame that shows it; null without one.
    BrowsingContext* childContext() const { return m_childContext; }
    // The child's document; null without a child or while access is
    // blocked.
    Document* contentDocument() const;
    // The child's window as scripts see it: the proxy cached at the first
    // navigation, pointed at each later document of the frame; null
    // without a child context.
    WindowProxy* contentWindow() const { return m_childContext ? m_contentWindowObject : nullptr; }
    WindowProxy* contentWindowObject() const { return m_contentWindowObject; }
    // Made at the first navigation; the frame's windows take their proxy
    // from it.
    WindowProxyRecord* windowProxyRecord() const { return m_windowProxyRecord; }
    // The frame's own session history, made at its first navigation
    // (whose document becomes its first entry); null before.
    HistoryManager* sessionHistory() const { return m_sessionHistory; }
    bool accessBlocked() const { return m_accessBlocked; }
    void setAccessBlocked(bool blocked) { m_accessBlocked = blocked; }

    void didConnect() override;
    void willBeRemovedFromDocument() override;
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // A frameborder of "0", or "none" in any case, takes the borders away.
    void collectPresentationalStyle(CSSStyleDeclaration&) override;

    // Loads url into a new child context: with the given history action
    // (a traversal, which leaves the session history alone, by default)
    // and referrer (else the document's URL under its referrer policy).
    // Nothing for a URL that is not absolute and valid.
    void navigate(ResourceURL*, HistoryManagerAction action = HistoryTraverse, ReferrerURL* referrer = nullptr);

    // The frame stops showing its document: the child context is reset (its
    // page ends) and let go. Nothing without a child.
    void dropContentContext() { detachChild(); }

    // The child's load sequence ended: "load" at the element, at once.
    void dispatchLoadEvent();

    // The select whose in-page list picker this frame shows, or null. The
    // frame's current window, and each window a later load of the frame
    // makes, gets the picker's globals; a new src or srcdoc, or taking the
    // frame out of its document, ends the role.
    HTMLSelectElement* popupOwner() const { return m_popupOwner; }
    void setPopupOwner(HTMLSelectElement*);
    // The child context made a new window, before its document loads.
    void didCreateChildWindow(Window*);

    // Whether a frame's response with the X-Frame-Options value may not be
    // shown in child, whose owner's document is the framing page; a refusal
    // blocks the owner's access to the child and logs a warning.
    static bool refusesFraming(Document* child, ResourceURL* responseURL, const std::string& headerValue);
    // Whether child's policy refuses the frame's document at the location
    // a redirect took it to (frame-src); the violation event goes to the
    // parent context's document, and a refusal blocks the owner's access.
    static bool refusesRedirectedFrame(Document* child, ResourceURL* location);

private:
    void loadSrc();
    void loadSrcdoc();
    void detachChild();

    BrowsingContext* m_childContext { nullptr };
    WindowProxy* m_contentWindowObject { nullptr };
    WindowProxyRecord* m_windowProxyRecord { nullptr };
    HistoryManager* m_sessionHistory { nullptr };
    HTMLSelectElement* m_popupOwner { nullptr };
    bool m_accessBlocked { false };
    // Set while loadSrcdoc navigates: the child context it makes shows
    // the srcdoc text.
    bool m_navigatingToSrcdoc { false };
};

} // namespace Quendril
