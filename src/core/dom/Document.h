// A document: the root of a node tree, with its flag word, its execution
// context and resource loader (made by the constructor), its window and the
// load bookkeeping the loader reads; the factory of every node a script
// creates, with the document-level tree queries and the counting filter of
// id and name values behind named-property access. Style and the remaining
// document services join it as the engine grows.
#pragma once

#include <vector>

#include "core/dom/CollectedArray.h"
#include "core/dom/ElementNameTable.h"
#include "core/dom/Node.h"
#include "core/dom/QualifiedName.h"
#include "core/dom/StructureReadKeys.h"
#include "platform/memory/GCVector.h"
#include "kestrone/ValueRef.h"

#include <cstdint>

namespace Kestrone {
class ScriptRef;
class Event;
}

namespace Quendril {

class AnimationController;
class PreloadedResources;
class Attr;
class SVGElement;
class DocumentFontFaces;
class ElementIdCache;
class FrameDocument;
class FontSelector;
class IntersectionObserver;
class MutationObserver;
class CustomElementRegistry;
class NativeGradientCache;
class ResizeObserver;
class BrowsingContext;
class CSSStyleSheet;
class CDATASection;
class Comment;
class DOMImplementation;
class DeferredScriptDownloadClient;
class DocumentFragment;
class Event;
class ExecutionContext;
class MouseEvent;
class HTMLCollection;
class NodeIterator;
class NodeIteratorRegistry;
class CharacterData;
class Range;
class RangeRegistry;
class TreeWalker;
class ProcessingInstruction;
class ResourceLoader;
class NativeImageData;
class Text;
class HTMLDocumentBuilder;
struct MessageLoopTask;
class ResourceURL;
class ScriptBindingInstance;
class SecurityOrigin;
class String;
class StyleResolver;
class StyleSheetList;
class Window;

class Document : public ContainerNode {
public:
    enum DocumentFlag : uint32_t {
        ParserActive = 1u << 0,
        BrokenImageCached = 1u << 1,
        RenderedInView = 1u << 3,
        DesignMode = 1u << 4,
        // Set once, when the load event has been scheduled.
        Loaded = 1u << 9,
        FocusOrderValid = 1u << 17,
        ModalDialogsValid = 1u << 18,
        // Some node of the document other than the document itself has had
        // one of Node::insertionListenerFlags (see
        // Node::noteInsertionListener). Never cleared: while it is unset,
        // an insertion below a connected node calls the document's hook
        // alone, without the walk over the ancestors.
        HasInsertionListenerNodes = 1u << 19,
    };
    enum ReadyState : int32_t {
        ReadyStateLoading = 0,
        ReadyStateInteractive = 1,
        ReadyStateComplete = 2,
    };
    enum CompatibilityMode : uint32_t {
        QuirksMode = 0,
        LimitedQuirksMode = 1,
        NoQuirksMode = 2,
    };
    static constexpr unsigned compatibilityModeShift = 5;
    static constexpr unsigned visibilityStateShift = 7;
    static constexpr size_t namedItemFilterSize = 4096;

    // The window's page document. instance: the window's binding instance
    // (null until the bindings make one); the document is its own owner
    // document and is connected.
    Document(Window*, ResourceURL*, ScriptBindingInstance* = nullptr);
    // A document that scripts or clones make: never the window's page
    // document, so it does not run the window's built-in polyfill.
    Document(
        Window*, ResourceURL*, ScriptBindingInstance*, String* characterSet, bool renderedInView);

    QUENDRIL_WRAPPER_OF(Document)
    NodeType nodeType() const override { return DocumentNode; }
    String* nodeName() const override;
    Node* cloneNodeShallow() const override;
    ExecutionContext* executionContext() const override { return m_executionContext; }

    Window* window() const { return m_window; }
    BrowsingContext* browsingContext() const;
    ResourceURL* url() const { return m_url; }
    // The document URL's text.
    String* URL() const;
    void setURL(ResourceURL*);

    SecurityOrigin* securityOrigin() const;
    void setSecurityOrigin(SecurityOrigin*);
    // May script of this document reach the other document? With the view's
    // web security off, always; otherwise when both have one origin object,
    // or both origins are http(s) with the same scheme, host and port. An
    // opaque origin reaches only itself.
    bool canAccess(const Document* other) const;
    // The base URL without a base element: the document URL.
    ResourceURL* fallbackBaseURL() const;
    // The execution context's base URL from the base element's URL, else the
    // fallback ("about:blank" when that is not valid).
    void applyBaseURL();
    // Takes the href of the first base element that has one (data: URLs are
    // refused); run when base elements come and go.
    void updateBaseURL();
    ResourceURL* baseElementURL() const { return m_baseElementURL; }
    String* characterSet() const;
    // "application/xml" at construction, "text/html" for HTML documents.
    String* contentType() const { return m_contentType; }
    void setContentType(String* type) { m_contentType = type; }
    CompatibilityMode compatibilityMode() const
    {
        return static_cast<CompatibilityMode>((m_documentFlags >> compatibilityModeShift) & 3);
    }
    void setCompatibilityMode(CompatibilityMode mode)
    {
        m_documentFlags = (m_documentFlags & ~(3u << compatibilityModeShift))
            | (static_cast<uint32_t>(mode) << compatibilityModeShift);
    }
    // The user-agent style sheet's text (one line of rules).
    static String* userAgentStyleSheetText();
    // The engine's one parse of that text (rules the parser rejects are
    // dropped), shared by every document; each resolver takes it as its
    // first sheet.
    CSSStyleSheet* userAgentStyleSheet() const { return m_userAgentStyleSheet; }
    // The resolver of the document's own tree scope.
    StyleResolver* styleResolver() const { return m_styleResolver; }
    // Which children's places the resolver's rules read for the elements
    // below them; the resolver keeps it.
    StructureReadKeys& structureReadKeys() { return m_structureReadKeys; }
    // document.styleSheets: made on first use and kept.
    StyleSheetList* styleSheets();

    uint32_t documentFlags() const { return m_documentFlags; }
    void setDocumentFlag(DocumentFlag flag) { m_documentFlags |= flag; }
    void clearDocumentFlag(DocumentFlag flag) { m_documentFlags &= ~static_cast<uint32_t>(flag); }
    bool isRenderedInView() const { return m_documentFlags & RenderedInView; }
    void setRenderedInView(bool rendered)
    {
        m_documentFlags
            = rendered ? (m_documentFlags | RenderedInView) : (m_documentFlags & ~RenderedInView);
    }

    // ---- Node factories -------------------------------------------------------
    Element* createElement(String* localName);
    Element* createElementNS(String* namespaceURI, String* qualifiedName);
    // The element of the SVG class of name's local name (SVGElement for a
    // name of no class), with name's prefix and namespace kept; the one SVG
    // element factory. Callers decide that the name is in the SVG namespace.
    SVGElement* createSVGElement(const QualifiedName&);
    DocumentFragment* createDocumentFragment();
    Text* createTextNode(String* data);
    Comment* createComment(String* data);
    CDATASection* createCDATASection(String* data);
    ProcessingInstruction* createProcessingInstruction(String* target, String* data);
    Attr* createAttribute(String* localName);
    Attr* createAttributeNS(String* namespaceURI, String* qualifiedName);
    Range* createRange();
    // filter: a function, an object with acceptNode, or null/undefined.
    NodeIterator* createNodeIterator(Node* root, uint32_t whatToShow, Kestrone::ValueRef* filter);
    TreeWalker* createTreeWalker(Node* root, uint32_t whatToShow, Kestrone::ValueRef* filter);
    Node* importNode(Node*, bool deep);
    Node* adoptNode(Node*);
    // Checks a namespace and qualified name pair, throwing
    // InvalidCharacterError (5) or NamespaceError (14) for the node's
    // execution context.
    static QualifiedName validateAndExtractQualifiedName(
        const Node* context, String* namespaceURI, String* qualifiedName);
    static QualifiedName makeQualifiedName(String* namespaceURI, String* localName);
    DOMImplementation* implementation();

    // ---- Tree queries -----------------------------------------------------------
    // The first child that is an html element.
    Element* htmlElement() const;
    // The first html element in tree order at any depth.
    Element* htmlElementInTree() const;
    // The element under (x, y) in document pixels: the hit node's nearest
    // element on the frame-tree parent chain, else the html element.
    Element* elementFromPoint(float x, float y);
    // XML documents: the first element child; others: the html element.
    Element* documentElement() const;
    // The first head, body or title element in tree order.
    Element* head() const;
    Element* body() const;
    Element* titleElement() const;
    // HierarchyRequestError (3) unless element is a body element, and when
    // there is no html element to hold it.
    void setBody(Element*);
    String* title() const;
    void setTitle(String*);
    String* dir() const;
    void setDir(String*);
    Element* getElementById(String* id) const;
    // No quirks: the document element. Quirks: a body with a frame whose
    // parent and itself both clip overflow (never, until frames carry
    // computed overflow).
    Element* scrollingElement() const;
    // The first map element whose name is the text after '#' of useMap.
    Element* mapElementForUseMap(String* useMap) const;
    HTMLCollection* images();
    HTMLCollection* links();
    HTMLCollection* forms();
    HTMLCollection* scripts();
    HTMLCollection* anchors();

    // An element with the id (an atom) joined or left the tree, or took or
    // dropped the id: getElementById looks for it again.
    void elementIdChanged(String* atom);

    // ---- Named items ---------------------------------------------------------------
    // Counts a name in (added) or out (removed) of the filter, and makes
    // every cached named-item collection recompute.
    void updateNamedItemFilter(String* name, bool added, bool removed);
    // False when no element can carry the name.
    bool namedItemFilterMayContain(String* name) const;
    // Elements named so (the document's named properties), or null when the
    // filter rules the name out.
    HTMLCollection* namedItemCollection(String* name);
    // Forgets what the named-item collections hold (a tree change below).
    void invalidateNamedItems();
    // The one element of that name, the collection of several, or null.
    ScriptWrappable* namedItem(String* name);

    // ---- Focus order, modal dialogs and clicks ----------------------------------
    void invalidateFocusOrder()
    {
        m_documentFlags &= ~FocusOrderValid;
        m_focusOrder.clear();
    }
    void invalidateModalDialogs()
    {
        m_documentFlags &= ~ModalDialogsValid;
        m_modalDialogs.clear();
    }
    // The sequential focus order (DocumentFocus.cpp), after layout: null
    // (the place before the first element), then the focusable elements,
    // positive tab indices first in increasing order, then tab index 0,
    // each group in tree order. Cached until the tree or a tabindex changes.
    const CollectedArray<Element*>& sequentialFocusOrder();
    // While a modal dialog is open, everything outside the open modal
    // dialogs is inert.
    bool isInertForModalDialog(Element*);
    // document.createEvent: a new untyped event of the interface named
    // (ASCII case-insensitive); NotSupportedError for unknown names.
    Event* createEvent(String* interfaceName);
    // The event of element.click(): a bubbling, cancelable "click"
    // MouseEvent with view the window, detail 1, the primary button held
    // and no coordinates or modifiers.
    MouseEvent* createClickEvent();
    bool isClickInProgress(Element* element) const { return m_clickInProgress.find(element) >= 0; }
    void beginClick(Element* element) { m_clickInProgress.append(element); }
    void endClick(Element*);
    // Whether this document ran the built-in polyfill of its window.
    bool ranBuiltinPolyfill() const { return m_ranBuiltinPolyfill; }
    // The focused element, else the body.
    Element* activeElement() const;
    void setFocusedElement(Element* element) { m_focusedElement = element; }
    // Told before a node leaves the tree: the node iterators and ranges move
    // out of it.
    void nodeWillBeRemoved(Node* node)
    {
        if (m_nodeIterators)
            notifyNodeIterators(node);
        if (m_ranges)
            notifyRangesOfRemoval(node);
    }
    // Told after a child was inserted (not by the parser), and when
    // character data changed or a text node split: the ranges follow.
    void noteChildInserted(Node* parent, Node* child)
    {
        if (m_ranges)
            notifyRangesOfInsertion(parent, child);
    }
    void characterDataReplaced(CharacterData* node, uint32_t offset, uint32_t count, uint32_t added)
    {
        if (m_ranges)
            notifyRangesOfData(node, offset, count, added);
    }
    void textSplit(Node* text, uint32_t offset, Node* tail)
    {
        if (m_ranges)
            notifyRangesOfSplit(text, offset, tail);
    }
    // The document's live ranges (made on first use).
    RangeRegistry* ranges();
    // Held weakly; an iterator whose root is an Attr is not registered.
    void registerNodeIterator(NodeIterator*);
    // Iterators still registered (collected ones dropped).
    size_t registeredNodeIteratorCount() const;
    // Child changes of a node that asked to relayout or repaint the root.
    void markRootFrameForLayout();
    void markRootFrameForRepaint();
    // The root of the document's frame tree, made with the document.
    FrameDocument* frameDocument() const;
    // The gradients that painting rendered for the document, by gradient
    // and scale, made on first use (NativeGradientCache.cpp).
    NativeGradientCache* nativeGradientCache();
    // Releases every cached gradient (a reset of the document or its
    // browsing context).
    void clearNativeGradientCache();

    // ---- Observer registries (DocumentObservations.cpp) ----------------------------
    // The observers with targets in this document, in registration order.
    // add appends (no duplicate check); remove takes out every occurrence.
    void addIntersectionObserver(IntersectionObserver*);
    void removeIntersectionObserver(IntersectionObserver*);
    bool hasIntersectionObserver(IntersectionObserver*) const;
    const GCVector<IntersectionObserver*>& intersectionObservers() const
    {
        return m_intersectionObservers;
    }
    void addResizeObserver(ResizeObserver*);
    void removeResizeObserver(ResizeObserver*);
    bool hasResizeObserver(ResizeObserver*) const;
    const GCVector<ResizeObserver*>& resizeObservers() const { return m_resizeObservers; }
    // After each rendering that painted: the intersection update, then the
    // resize update, each delivering to its observers; nothing without a
    // root frame.
    void updateObservations();
    // Disconnects every registered observer (the document is reset).
    void disconnectObservers();
    // The mutation kinds (childList 1, attributes 2, characterData 4) any
    // registration in the document ever asked for; never cleared.
    void addObservedMutationKinds(uint8_t kinds) { m_observedMutationKinds |= kinds; }
    bool hasObservedMutationKinds(uint8_t kinds) const { return m_observedMutationKinds & kinds; }
    // An observer got records: it is delivered at the next microtask
    // checkpoint of the view's message loop (without a view, when
    // deliverMutationObservers runs).
    void scheduleMutationObserverDelivery(MutationObserver*);
    // The delivery microtask: every observer with records, in the order the
    // observers were made; records queued by a callback go to the next one.
    void deliverMutationObservers();
    // A slot's assigned nodes changed: "slotchange" is fired at it after the
    // observers of the same delivery (once however often it changed).
    void signalSlotChange(Element* slot);
    // The custom element registry the document's element creation and
    // insertion consult: its window's once made, else one given to a
    // document without a window; null when there is none.
    CustomElementRegistry* customElementRegistry() const;
    void setCustomElementRegistry(CustomElementRegistry* registry) { m_customElementRegistry = registry; }
    // The registry of the document's running transitions and animations;
    // null until the animation code first needs it (it makes it and keeps
    // it here for the document's life).
    AnimationController* animationController() const { return m_animationController; }
    void setAnimationController(AnimationController* controller) { m_animationController = controller; }
    // The next frame-tree build refreshes list numbering and counters (or
    // quotes) throughout the document.
    void markCountersDirty();
    void markQuotesDirty();
    uint64_t domTreeVersion() const { return m_domTreeVersion; }
    void childInserted(Node* parent, Node* child) override;
    void childRemoved(Node* parent, Node* child) override;
    // The tail of both child hooks: a new tree version, and the cached focus
    // order and modal dialogs dropped.
    void childrenChanged();

    ResourceLoader* resourceLoader() const { return m_resourceLoader; }
    ReadyState readyState() const { return m_readyState; }
    // Stores the state and dispatches "readystatechange" when it changes.
    void setReadyState(ReadyState);
    bool isLoaded() const { return m_documentFlags & Loaded; }
    void markLoaded() { m_documentFlags |= Loaded; }
    // The 20x20 image shown for an image that failed to load: decoded once
    // through the resource loader from a data URL, then kept.
    NativeImageData* brokenImage();

    // Starts loading the document: the builder asks the resource loader for
    // the document URL and parses the page when it is in.
    void startLoading(ResourceURL* referrer);
    // The end of parsing: progress moves on and the builder is dropped.
    void finishParsing();
    // DOMContentLoaded (once), then the host's page-parsed notice.
    void notifyDomContentLoaded();
    // Goes on with the parse from an idle callback of the view's loop (a
    // script the parser waited for is in); the end of parsing cancels it.
    void resumeParserLater();
    HTMLDocumentBuilder* builder() const { return m_builder; }
    // The builder was made by document.open.
    bool hasScriptCreatedParser() const { return m_hasScriptCreatedParser; }

    // The script elements running now, innermost last; currentScript is
    // the innermost one, null between scripts.
    void pushCurrentScript(Element* script) { m_scriptStack.append(script); }
    void popCurrentScript() { m_scriptStack.removeAt(m_scriptStack.size() - 1); }
    Element* currentScript() const { return m_scriptStack.isEmpty() ? nullptr : m_scriptStack[m_scriptStack.size() - 1]; }
    // The deferred scripts in the order they were prepared; their download
    // clients run and remove them. DOMContentLoaded waits while any is left.
    struct DeferredScript {
        Element* element;
        DeferredScriptDownloadClient* client;
    };
    GCVector<DeferredScript>& deferredScripts() { return m_deferredScripts; }
    // The scripts requested by the scan of the document's text before it
    // was parsed; null when there was no scan.
    PreloadedResources* preloadedResources() const { return m_preloadedResources; }
    void setPreloadedResources(PreloadedResources* resources) { m_preloadedResources = resources; }
    // The module scripts of the page: one entry per module URL, in the
    // order their elements asked for them (an inline module, without URL,
    // where its element was prepared; the imports of a module behind it).
    // Imports are answered from here once the entry holds its module.
    struct ModuleScript {
        Kestrone::ScriptRef* module; // null until loaded and parsed
        ResourceURL* url; // null for an inline module
        Element* element; // the script element that asked first
        bool parserInserted; // runs before DOMContentLoaded, else after
        bool failed; // the load or the parse failed
        bool topLevel; // the element's own source: it fires load or error
        bool evaluated;
    };
    GCVector<ModuleScript>& moduleScripts() { return m_moduleScripts; }
    ModuleScript* findModuleScript(String* url);
    // Runs the loaded module scripts of one phase that have not run, in
    // order; an element whose own module it was gets "load", or "error"
    // when the module could not run.
    void runModuleScripts(bool parserInserted);
    // The same for the modules inserted by script, from an idle callback of
    // the view's loop, unless a deferred script is still loading (the last
    // one to arrive runs them).
    void runModuleScriptsLater();
    // "BackCompat" in quirks mode, else "CSS1Compat".
    String* compatMode() const;

    // ---- Script-facing state (DocumentState.cpp) ----------------------------------
    // The serialised origin ("null" when opaque).
    String* origin() const;
    // The origin's host (with its port when the URL names one); empty
    // without a browsing context or for an opaque origin. Setting it is
    // unsupported: logged, nothing changes.
    String* domain() const;
    void setDomain(String*);
    String* referrer() const;
    // The cookies of the document URL, and a cookie assignment for it.
    // SecurityError (18) for an opaque origin, unless the URL is a file URL.
    String* cookie() const;
    void setCookie(String*);
    // "loading", "interactive" or "complete".
    String* readyStateText() const;
    // "hidden", "visible", "prerender" or "unloaded"; hidden while 0.
    String* visibilityStateText() const;
    bool hidden() const { return !visibilityState(); }
    // "on" or "off"; only those exact texts change it, and turning it on
    // takes the focus away from the focused element.
    String* designMode() const;
    void setDesignMode(String*);
    // document.open: a new script-made parser over an emptied document;
    // types other than text/html (and "replace") are shown as plain text.
    // calling is the document of the calling script (null: this one).
    Document* open(String* type, Document* calling = nullptr);
    // Inserts the strings at the parser's insertion point (opening the
    // document first when no parser runs) and parses what it can.
    void write(const std::vector<String*>& strings, Document* calling = nullptr);
    void writeln(const std::vector<String*>& strings, Document* calling = nullptr);
    // Ends the input of a script-made parser and finishes the document.
    void close();
    // What open does before a new parse: the document stops counting as its
    // own pending load, then the unload step.
    void reset();
    // The unload step of a page that ends (and of open): a trusted "unload"
    // that does not bubble at the body, the scripts waiting to run are
    // dropped, every load and request of the document is canceled and its
    // observers are disconnected.
    void runUnload();
    bool domContentLoadedFired() const { return m_domContentLoadedFired; }
    int32_t referrerPolicy() const { return m_referrerPolicy; }
    void setReferrerPolicy(int32_t policy) { m_referrerPolicy = policy; }
    String* contentLanguage() const { return m_contentLanguage; }
    void setContentLanguage(String* language) { m_contentLanguage = language; }
    // Meta elements asking the host for a transparent page background: while
    // any does, the page's base background is cleared to transparent. Each
    // change asks for a repaint.
    uint32_t transparentBackgroundRequestCount() const { return m_transparentBackgroundRequestCount; }
    // The style sheets (linked and imported) this document is still
    // loading: while any are, a view delays rendering it. Kept per document
    // so that a sheet of a page left behind cannot lower the next page's
    // count. Never below zero; each decrease asks for a rendering.
    uint64_t pendingStyleSheetCount() const { return m_pendingStyleSheetCount; }
    void setPendingStyleSheetCount(uint64_t count) { m_pendingStyleSheetCount = count; }
    void increasePendingStyleSheetCount() { ++m_pendingStyleSheetCount; }
    void decreasePendingStyleSheetCount();
    void increaseTransparentBackgroundRequestCount();
    void decreaseTransparentBackgroundRequestCount();
    // When loading began, in milliseconds (0 before).
    uint64_t documentLoadStarted() const { return m_loadStarted; }
    // Visibility: 0 hidden, 1 visible, 2 prerender, 3 unloaded.
    int visibilityState() const { return (m_documentFlags >> visibilityStateShift) & 3; }
    void setVisibilityState(int state)
    {
        m_documentFlags = (m_documentFlags & ~(3u << visibilityStateShift))
            | (static_cast<uint32_t>(state & 3) << visibilityStateShift);
    }
    void onIdle() { }
    // The document's font selector over its view's system fonts, made on
    // first use; null for a document without a view.
    FontSelector* fontSelector();
    // Tests that lay out without a view measure text with a selector of
    // their own.
    void setFontSelectorForTesting(FontSelector* selector) { m_fontSelector = selector; }
    // The document's @font-face table and web-font resources, made on
    // first use.
    DocumentFontFaces* fontFaces();
    // The name records this document's elements share.
    ElementNameTable& elementNames() { return m_elementNames; }

private:
    struct NamedItem {
        String* name;
        HTMLCollection* collection;
    };

    // The window's built-in polyfill, run once per window for its page
    // document.
    void loadBuiltinPolyfill();
    HTMLCollection* collectionOfTag(const char* localName);
    void notifyNodeIterators(Node*);
    void notifyRangesOfRemoval(Node*);
    void notifyRangesOfInsertion(Node* parent, Node* child);
    void notifyRangesOfData(CharacterData*, uint32_t offset, uint32_t count, uint32_t added);
    void notifyRangesOfSplit(Node* text, uint32_t offset, Node* tail);
    Element* firstHTMLElementOf(bool (ScriptWrappable::*brand)() const) const;

    uint32_t m_documentFlags;
    ExecutionContext* m_executionContext;
    ResourceLoader* m_resourceLoader;
    Window* m_window;
    NativeGradientCache* m_nativeGradientCache { nullptr };
    GCVector<IntersectionObserver*> m_intersectionObservers;
    GCVector<ResizeObserver*> m_resizeObservers;
    GCVector<MutationObserver*> m_pendingMutationObservers;
    GCVector<Element*> m_signalSlots;
    CustomElementRegistry* m_customElementRegistry { nullptr };
    uint8_t m_observedMutationKinds { 0 };
    bool m_mutationDeliveryScheduled { false };
    AnimationController* m_animationController { nullptr };
    NativeImageData* m_brokenImage { nullptr };
    ResourceURL* m_url;
    ResourceURL* m_baseElementURL { nullptr };
    String* m_contentType;
    Element* m_focusedElement { nullptr };
    uint64_t m_domTreeVersion { 0 };
    uint64_t m_loadStarted { 0 };
    ReadyState m_readyState { ReadyStateLoading };
    CSSStyleSheet* m_userAgentStyleSheet { nullptr };
    StyleResolver* m_styleResolver { nullptr };
    StructureReadKeys m_structureReadKeys;
    StyleSheetList* m_styleSheetList { nullptr };
    DOMImplementation* m_implementation { nullptr };
    CollectedArray<NamedItem> m_namedItems;
    // Some named-item collection may hold items: a tree change invalidates them.
    bool m_namedItemsMayBeValid { false };
    ElementNameTable m_elementNames;
    CollectedArray<Element*> m_clickInProgress;
    CollectedArray<Element*> m_focusOrder;
    CollectedArray<Element*> m_modalDialogs;
    bool m_ranBuiltinPolyfill { false };
    bool m_domContentLoadedFired { false };
    bool m_hasScriptCreatedParser { false };
    MessageLoopTask* m_resumeParserIdler { nullptr };
    HTMLDocumentBuilder* m_builder { nullptr };
    GCVector<Element*> m_scriptStack;
    PreloadedResources* m_preloadedResources { nullptr };
    GCVector<DeferredScript> m_deferredScripts;
    GCVector<ModuleScript> m_moduleScripts;
    String* m_contentLanguage { nullptr };
    int32_t m_referrerPolicy { -1 };
    uint32_t m_transparentBackgroundRequestCount { 0 };
    uint64_t m_pendingStyleSheetCount { 0 };
    uint8_t m_namedItemFilter[namedItemFilterSize] {};
    // getElementById's answers, made on the first lookup.
    mutable ElementIdCache* m_elementIds { nullptr };
    FontSelector* m_fontSelector { nullptr };
    DocumentFontFaces* m_fontFaces { nullptr };
    NodeIteratorRegistry* m_nodeIterators { nullptr };
    RangeRegistry* m_ranges { nullptr };
};

class HTMLDocument final : public Document {
public:
    HTMLDocument(Window*, ResourceURL*, ScriptBindingInstance* = nullptr);
    HTMLDocument(Window*, ResourceURL*, ScriptBindingInstance*, String* characterSet);

    QUENDRIL_WRAPPER_OF(HTMLDocument)
    Node* cloneNodeShallow() const override;
};

class XMLDocument final : public Document {
public:
    XMLDocument(Window*, ResourceURL*, ScriptBindingInstance*, String* characterSet);

    QUENDRIL_WRAPPER_OF(XMLDocument)
    Node* cloneNodeShallow() const override;
};

} // namespace Quendril
