// One displayed document of a view: owns its window (and through it the
// document) and drives the per-document passes of a rendering. Style,
// layout and input join it as those subsystems arrive; until then a
// context holds an empty document that needs no layout and paints only the
// view's background.
#pragma once

#include "core/page/WebView.h"
#include "core/paint/LayoutRepaintTracker.h"

#include "core/dom/CollectedArray.h"
#include "platform/memory/Collected.h"

#include <cstdint>
#include <functional>

namespace Quendril {

class Canvas;
class Document;
class Element;
class EventTarget;
class HTMLIFrameElement;
struct HostKeyEventData;
struct MouseEventRecord;
class HistoryManager;
class String;
class ReferrerURL;
class ResourceURL;
class Frame;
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
    // Set on a frame's context made to show its srcdoc text: that
    // document is the holding page's own and takes its origin.
    void setShowsSrcdoc() { m_showsSrcdoc = true; }
    // A context that shows an image's document runs no script and no
    // event-handler attribute.
    bool scriptingDisabled() const { return m_scriptingDisabled; }
    void setScriptingDisabled() { m_scriptingDisabled = true; }
    HistoryManager* sessionHistory() const;
    // Calls visit with the content context of every inline frame of the
    // document that has one, in tree order.
    static void forEachChildContext(Document*, const std::function<void(BrowsingContext*)>& visit);

    // Creates the window and document for the URL, starts loading and
    // updates the session history (push for 0, replace for 1).
    void loadURL(ResourceURL*, HistoryManagerAction, ReferrerURL*);
    // A navigation asked for by the page (location, the header probe): a
    // top context's view navigates from an idle callback; an inline
    // frame's context is navigated by its element from an idle callback
    // that the frame's page owns.
    void navigate(ResourceURL*, ReferrerURL*, HistoryManagerAction);
    // A new window and document for url, shown in the view, without starting
    // the document's load (loadURL does both; tests that drive the load
    // counting themselves use this).
    Document* createDocument(ResourceURL* url);
    // Page end, before the document is replaced or let go (a navigation,
    // the frame's removal, the view's end): focus, hover and active state
    // and the repaint tracker are emptied, the window's timers are cleared
    // and the window drops its state (its frames' pages end, its document
    // unloads); an inline frame's context also drops the window's queued
    // callbacks and leaves the view's layout list.
    void reset();
    // While one lives, resets wait and run when the last one ends: a
    // subtree being disconnected runs no page's scripts halfway through.
    class ResetDeferral {
    public:
        ResetDeferral();
        ~ResetDeferral();
        ResetDeferral(const ResetDeferral&) = delete;
        ResetDeferral& operator=(const ResetDeferral&) = delete;
    };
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
    // Past the loader's thresholds, drops the document's cached images that
    // no frame of the page (inline frames' documents included) shows.
    void pruneResourceCache();
    // Resolves style, then builds the frame tree when it is marked for it
    // and the document has a frame; a build asks for layout next.
    void updateFrameTreeIfNeeded();
    // The node under (x, y) in document pixels, after layout: the frame the
    // root stacking context finds there, or its nearest ancestor with a
    // node; null without a laid-out document. On an image that uses a map,
    // the map's area under the point.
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
    bool hasRootElementBackground() const;
    // Whether the body child of the html element has a background of its
    // own (a colour that is not fully transparent or an image), which the
    // canvas takes when the html element has none. Read from the computed
    // styles when asked, so it never lags behind them.
    bool hasBodyBackground() const;
    // The view's default font size changed: the document's own style and
    // every style below it are made again, and so are the child contexts'.
    void updateDefaultFontSize();
    // The viewport's size changed: the viewport media queries of the
    // document's resolver and of every shadow tree's are evaluated again;
    // a resolver whose answers changed rebuilds its rule set (and every
    // style is recomputed), else only the elements whose style reads the
    // viewport are restyled.
    void viewportChanged();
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

    // ---- Focus (BrowsingContextFocus.cpp) ----------------------------------------
    Element* focusedElement() const { return m_focusedElement; }
    // The element the document reports as active: the focused one, kept
    // while focus leaves the context only through its iframe losing focus.
    Element* rememberedFocusedElement() const { return m_rememberedFocusedElement; }
    // Focuses the node (or its parent element): blurs the other contexts of
    // the page, makes the ancestors focus their iframes, then fires
    // blur/focusout at the old element and focus/focusin at the new one. A
    // pointer press on an element that is not a form control only blurs.
    void setFocusedElement(Node*, bool byPointer);
    // Takes focus away: "blur" and "focusout" at the focused element (an
    // iframe passes it to its content context). With forget, the document's
    // active element is dropped too.
    void blurFocusedElement(EventTarget* relatedTarget, bool forget);
    // blurFocusedElement when element is the focused one.
    void blurElement(Element*, bool forget);
    // The element leaves the tree: it stops being focused, hovered or
    // active without events.
    void nodeRemoved(Node*);

    // ---- Input (BrowsingContextInput.cpp) ----------------------------------------
    // Type 0 down, 1 move, 2 up, at the record's client point (CSS pixels of
    // the viewport). True when the mouse event was canceled, or the move
    // repeated the last point.
    bool dispatchMouseEvent(int32_t type, MouseEventRecord&);
    // Scrolls by steps at the point: the nearest scrollable box under it
    // (30 px a step), else the window (15 px a step). No DOM event.
    bool dispatchWheelEvent(int32_t steps, bool vertical, float x, float y);
    // Type 0 keydown, 1 keypress, 2 keyup at the focused element (or the
    // body), then the default actions: Tab, activation, arrow scrolling and
    // "input" on text controls.
    void dispatchKeyEvent(int32_t type, HostKeyEventData&);
    // Type 0 start, 1 update, 2 end with the text at target (else the
    // focused element or the body).
    void dispatchCompositionEvent(int32_t type, String* data, Element* target);
    // Sequential focus navigation (Tab, Shift-Tab) through the document's
    // focus order, continuing in the parent context past either end.
    void moveFocus(bool forward);
    // Clears the active state of the chain (a release outside the page).
    void clearActiveChain();
    // Adds a child context to the view's layout list (the top context is
    // laid out first in every pass anyway).
    void registerForLayout();

private:
    Node* imageMapAreaOrNode(Frame* hit, Node*, float x, float y);
    explicit BrowsingContext(WebView*);

    // The nodes carrying the hover or active state: an element and its
    // ancestors for the frame tree, the node it was made for and the
    // focused element at that time.
    struct PseudoClassChain {
        CollectedArray<Node*> nodes;
        Node* node { nullptr };
        Element* focused { nullptr };
        void forget()
        {
            nodes.clear();
            node = nullptr;
            focused = nullptr;
        }
    };
    // Moves the chain's state (kind) to node's element and its ancestors;
    // false when nothing changed. The old set goes to oldNodes when given.
    bool updateChain(Node*, PseudoClassChain&, uint32_t kind, CollectedArray<Node*>* oldNodes);
    void clearChain(PseudoClassChain&, uint32_t kind);
    void updateHover(Node* target, const MouseEventRecord&);
    // Blurs this context and every context below it.
    void blurTree();
    // Moves focus forward or backward from position in the focus order.
    void moveFocusFrom(bool forward, Element* from);

    WebView* m_view;
    Window* m_window { nullptr };
    BrowsingContext* m_parent { nullptr };
    HTMLIFrameElement* m_owner { nullptr };
    String* m_name { nullptr };
    uint16_t m_flags { 4 };
    uint64_t m_lastStyleResolutionTime { 0 };
    unsigned m_frameCount { 0 };
    bool m_frameLimitWarned { false };
    bool m_showsSrcdoc { false };
    bool m_scriptingDisabled { false };
    // Laid out since the view last tracked repaints.
    bool m_needsRepaintTracking { false };
    LayoutRepaintTracker m_repaintTracker;
    Element* m_focusedElement { nullptr };
    Element* m_rememberedFocusedElement { nullptr };
    float m_lastMouseX;
    float m_lastMouseY;
    float m_lastMouseDownX;
    float m_lastMouseDownY;
    PseudoClassChain m_activeChain;
    PseudoClassChain m_hoverChain;
};

} // namespace Quendril
