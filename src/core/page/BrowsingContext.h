// One displayed document of a view: owns its window (and through it the
// document) and drives the per-document passes of a rendering. Style,
// layout and input join it as those subsystems arrive; until then a
// context holds an empty document that needs no layout and paints only the
// view's background.
#pragma once

#include "core/page/WebView.h"
#include "core/paint/LayoutRepaintTracker.h"

#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class Canvas;
class Document;
class Element;
class HTMLIFrameElement;
class HistoryManager;
class String;
class ReferrerURL;
class ResourceURL;
class Node;
class Window;

class BrowsingContext : public Collected {
public:
    static BrowsingContext* create(WebView*);
    // The context of an inline frame inside parent, created by owner.
    static BrowsingContext* createChild(BrowsingContext* parent, HTMLIFrameElement* owner);

    WebView* webView() const { return m_view; }
    Window* window() const { return m_window; }
    Document* document() const;
    BrowsingContext* parent() const { return m_parent; }
    // The inline frame element whose child this context is; null for a top
    // page.
    HTMLIFrameElement* owner() const { return m_owner; }
    // The name an inline frame gives its context (its name attribute); null
    // for none.
    String* name() const { return m_name; }
    void setName(String* name) { m_name = name; }
    // The number of contexts above this one (0 for a top page).
    unsigned depth() const;
    BrowsingContext* top();
    // On a top context: the child contexts alive in its page, and whether
    // the page was already warned that it frames too much.
    unsigned frameCount() const { return m_frameCount; }
    void setFrameCount(unsigned count) { m_frameCount = count; }
    bool frameLimitWarned() const { return m_frameLimitWarned; }
    void setFrameLimitWarned() { m_frameLimitWarned = true; }
    HistoryManager* sessionHistory() const;

    // Creates the window and document for the URL, starts loading and
    // updates the session history (push for 0, replace for 1).
    void loadURL(ResourceURL*, HistoryManagerAction, ReferrerURL*);
    // A new window and document for url, shown in the view, without starting
    // the document's load (loadURL does both; tests that drive the load
    // counting themselves use this).
    Document* createDocument(ResourceURL* url);
    // Page end: unloads the document and drops per-document state.
    void reset();
    void pause();
    void resume();

    // Resolves pending style work (which may start font and image loads):
    // with the style bit or the full-recalc bit set, the changed sheets are
    // collected again and the style pass runs over the document (every
    // element with full recalc); both bits are then cleared.
    void resolveStyleIfNeeded();
    // When the last style pass ran (milliseconds; 0 before the first).
    uint64_t lastStyleResolutionTime() const { return m_lastStyleResolutionTime; }
    // Runs the passes that are due; true when anything was laid out.
    bool layoutIfNeeded();
    // Resolves style, then builds the frame tree when it is marked for it
    // and the document has a frame; a build asks for layout next.
    void updateFrameTreeIfNeeded();
    // The node under (x, y) in document pixels, after layout: the frame the
    // root stacking context finds there, or its nearest ancestor with a
    // node; null without a laid-out document.
    Node* hitTest(float x, float y);
    // After a layout: the repaint tracker compares the frame tree with the
    // last one; a change asks the view for painting.
    void updateRepaintTracker();
    // Empties the tracker's damage once a painting has taken it.
    void cleanRepaintTracker() { m_repaintTracker.clearDamage(); }
    const LayoutRepaintTracker& repaintTracker() const { return m_repaintTracker; }
    // The style sheets the shown document is still loading (the count is
    // the document's).
    bool hasPendingStyleSheets() const { return pendingStyleSheetCount() > 0; }
    uint64_t pendingStyleSheetCount() const;
    void setPendingStyleSheetCount(uint64_t);

    // Fills the canvas with the view's background colour.
    void clearCanvas(Canvas*);
    // Paints the background of the element that supplies the root
    // background, if any, under everything else.
    void paintRootBackground(Canvas*);
    // Whether an element (html or body) supplies the root background.
    // The html element when its style has a background, else the first body
    // child of the html element when its style has one, else null.
    Element* rootBackgroundElement() const;
    // The root background is the html element's: only then does the body's
    // box paint its own background.
    bool rootElementHasBackground() const;
    // The view's default font size changed: the document's own style and
    // every style below it are made again, and so are the child contexts'.
    void updateDefaultFontSize();
    void onIdle();

    // The flag byte: what the next rendering must redo (set by the DOM's
    // dirty marking) and what input dispatch canceled.
    enum Flag : uint16_t {
        StyleDirty = 1u << 0,
        LayoutDirty = 1u << 3,
        PaintingDirty = 1u << 4,
        // Bit 3: the frame tree must be built again; bit 4: layout must run
        // (set when the frame tree was built).
        NeedsFrameTreeUpdate = LayoutDirty,
        NeedsLayout = PaintingDirty,
        KeydownCanceled = 1u << 5,
        CompositionStartCanceled = 1u << 6,
        // The sheets of some tree scope changed: their rule sets are rebuilt
        // before the next style pass.
        StyleSheetsDirty = 1u << 7,
        // The next style pass recomputes every style.
        FullStyleRecalc = 1u << 8,
    };
    uint16_t flags() const { return m_flags; }
    void setFlags(uint16_t bits) { m_flags |= bits; }
    void clearFlags(uint16_t bits) { m_flags &= ~bits; }
    // Sets dirty bits; when one was clear, asks for a rendering and
    // registers the context for layout.
    void markDirty(uint16_t bits);
    void setNeedsStyleSheetUpdate() { markDirty(StyleDirty | StyleSheetsDirty); }
    void setNeedsForcedStyleRecalc() { markDirty(StyleDirty | FullStyleRecalc); }
    // Every rule set is rebuilt and every style recomputed.
    void setNeedsFullStyleUpdate() { markDirty(StyleDirty | FullStyleRecalc | StyleSheetsDirty); }
    // A rendering request through the web view.
    void setNeedsRendering();
    // Adds a child context to the view's layout list (the top context is
    // laid out first in every pass anyway).
    void registerForLayout();

private:
    explicit BrowsingContext(WebView*);

    WebView* m_view;
    Window* m_window { nullptr };
    BrowsingContext* m_parent { nullptr };
    HTMLIFrameElement* m_owner { nullptr };
    String* m_name { nullptr };
    uint16_t m_flags { 4 };
    uint64_t m_lastStyleResolutionTime { 0 };
    unsigned m_frameCount { 0 };
    bool m_frameLimitWarned { false };
    // Laid out since the view last tracked repaints.
    bool m_needsRepaintTracking { false };
    LayoutRepaintTracker m_repaintTracker;
};

} // namespace Quendril
