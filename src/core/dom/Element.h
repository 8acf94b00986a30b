// An element: a qualified name, its attribute store and the bookkeeping
// that attribute changes drive (id, classes, name counts, tab index).
//
// Attributes keep insertion order; names given as one string are looked up
// with a kind-0 query (lower-cased for HTML elements of HTML documents),
// namespace and local name with a kind-1 query, Attr nodes with a kind-2
// query (see QualifiedNameQuery). Every set, removal and toggle ends in the
// virtual attributeChanged, whose base handles id, class, name and tabindex.
#pragma once

#include "core/dom/CollectedArray.h"
#include "core/dom/Document.h"
#include "core/dom/ElementAttributeStore.h"
#include "core/dom/Node.h"
#include "core/dom/QualifiedName.h"
#include "core/dom/ScrollOptions.h"
#include "core/dom/XMLNames.h"
#include "platform/geometry/LayoutGeometry.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <vector>

namespace Quendril {

class Attr;
class DragScrollState;
class Event;
class CSSStyleDeclaration;
class DOMQuad;
class DOMRect;
class DOMRectList;
class IntersectionObserver;
class IntersectionObserverRegistration;
class ResizeObserver;
class ResizeObserverRegistration;
class ComputedStyle;
class DOMStringMap;
class DOMTokenList;
class DocumentFragment;
class Frame;
class ComputedStyleCSSStyleDeclaration;
class InlineCSSStyleDeclaration;
class PseudoElement;
class ShadowRoot;
class CustomElementDefinition;
struct CustomElementReaction;
class StyleResolveContext;
struct CustomPropertyScope;
struct ElementKeyframe;
struct KeyframeAnimationOptions;
struct ShadowRootInit;

class Element : public ContainerNode {
public:
    bool isElement() const override { return true; }
    NodeType nodeType() const override { return ElementNode; }
    // The tag name.
    String* nodeName() const override { return tagName(); }
    String* prefix() const override { return nameRecord()->prefix(); }
    String* localName() const override { return nameRecord()->localName(); }
    Node* firstChildForFrameTree() const override;
    // A copy with the same name (through the element factories) that gets
    // this element's attributes one by one.
    Node* cloneNodeShallow() const override;
    NamedNodeMap* attributes() override;
    RareNodeMembers* ensureRareMembers() override;
    // Moves the id and name counts to the new document.
    void didMoveToNewDocument(Document* oldDocument) override;

    // The base bookkeeping of id, class, name and tabindex; subclasses call
    // it first from their overrides.
    virtual void attributeChanged(const QualifiedName&, String* oldValue, String* newValue,
        bool attributeAdded, bool attributeRemoved);
    virtual bool hasTabIndex() const { return hasFlag(HasTabIndex); }
    virtual int32_t tabIndex() const;
    // Sets the tabindex attribute to the index (which the attribute's
    // change then stores).
    void setTabIndex(int32_t);

    // ---- Focus (ElementFocus.cpp) -----------------------------------------------------
    // With a tab index: after layout, displayed and visible.
    virtual bool isFocusable();
    // Asks the window's browsing context to focus or blur this element.
    void focus();
    void blur();
    // An open dialog shown modally: everything outside it is inert.
    virtual bool isModalDialog() const { return false; }

    // ---- Drag scrolling (ElementFocus.cpp) --------------------------------------------
    // The default action of mouse and touch events on a scroll container:
    // a drag of the pointer scrolls it.
    bool handleDefaultEvent(Event*) override;
    // Null until the box first scrolled or was dragged.
    DragScrollState* dragScrollState() const;
    DragScrollState* ensureDragScrollState();
    // Raw pointer input while the element drags its content.
    void handleScrollGesture(void* gesture, int kind) override;
    // Raw mouse input while the element captured the mouse (the web view's
    // mouse capture): kind 0 press, 1 release, 2 move.
    virtual void handleCapturedMouse(int32_t kind, float x, float y)
    {
        (void)kind;
        (void)x;
        (void)y;
    }
    // Whether the box clips on some axis with overflow scroll or auto.
    bool scrollsOnSomeAxis() const;

    const QualifiedName& tagQName() const { return *nameRecord(); }
    String* namespaceURI() const { return nameRecord()->namespaceURI(); }
    // The qualified name, upper-cased for HTML elements of HTML documents.
    String* tagName() const;
    // In the HTML namespace and owned by an HTML document.
    bool isHTMLElementInHTMLDocument() const;

    // ---- Geometry (ElementGeometry.cpp) -------------------------------------------
    // Sizes are in layout units inside the engine and CSS pixels (units /
    // 64) at the script boundary. Every query that reads frames lays the
    // view out first, except where a layoutFirst argument says otherwise.
    // The padding box relative to the border box (0, 0, 0, 0 without a
    // box).
    virtual LayoutRect clientRect();
    // The same for any frame: its padding box relative to its border box.
    static LayoutRect clientRectOfFrame(const Frame*);
    // The parts of clientRect, each rounded half up; negative ones are 0.
    uint32_t clientLeft();
    uint32_t clientTop();
    uint32_t clientWidth();
    uint32_t clientHeight();
    // Appends one quad per box of the element (one per line fragment of an
    // inline element), in viewport CSS pixels.
    void getClientQuads(GCVector<DOMQuad*>& quads, bool layoutFirst);
    DOMRectList* getClientRects();
    // The union of the quads' bounds; (0, 0, 0, 0) without any.
    DOMRect* getBoundingClientRect(bool layoutFirst = true);

    // ---- Scrolling (ElementScrolling.cpp) ---------------------------------------------
    // The script getters: the viewport's offset for the root element (not
    // in quirks mode) and for the quirks-mode body that does not scroll
    // itself; otherwise the element's own offset.
    double scrollLeft();
    double scrollTop();
    // The element's own offset in CSS pixels: 0 unless its box is a block
    // box that scrolls on that axis (overflow not visible; horizontally an
    // input element always keeps its offset).
    double scrollLeft(bool layoutFirst);
    double scrollTop(bool layoutFirst);
    // Clamp to [0, maximum] (NaN and negative values give 0) and store;
    // true when the offset changed, which fires "scroll". The root and the
    // quirks-mode body scroll the window.
    bool setScrollLeft(bool layoutFirst, double x);
    bool setScrollTop(bool layoutFirst, double y);
    // The script setters: layout first.
    void setScrollLeft(double x) { setScrollLeft(true, x); }
    void setScrollTop(double y) { setScrollTop(true, y); }
    // The extent of the box's content: its scrollable overflow where it
    // overflows, else its padding box; 0 without a block box.
    int32_t scrollWidth();
    int32_t scrollHeight();
    // Both axes at once (also scroll(x, y)); "scroll" fires once.
    void scrollTo(double x, double y);
    // A missing member keeps the current offset.
    void scrollTo(const ScrollToOptions&);
    // A delta that is NaN or infinite counts as 0.
    void scrollBy(double x, double y);
    // A missing member counts as 0.
    void scrollBy(const ScrollToOptions&);
    // Scrolls the scrollable ancestors and then the viewport so that the
    // element shows, aligned as asked (block and inline: 0 start, 1 center,
    // 2 end, 3 nearest).
    void scrollIntoView(bool alignToTop = true);
    void scrollIntoView(const ScrollIntoViewOptions&);
    // scrollIntoView (start, nearest) unless the element lies wholly inside
    // the viewport.
    void scrollIntoViewIfNeeded();
    // The box scrolls on that axis and its content overflows there.
    bool canScrollHorizontally(bool layoutFirst);
    bool canScrollVertically(bool layoutFirst);
    // For the body: it and its parent element both keep their overflow in
    // on both axes (computed overflow not visible), so the body scrolls
    // itself instead of standing for the viewport.
    bool isPotentiallyScrollableBody() const;
    // The stored offsets in layout units, as they are.
    LayoutPoint storedScrollOffset() const;
    // Stores the offsets as given, without layout, clamping or events (the
    // clamp after layout and the text controls write through it).
    void storeScrollOffsets(LayoutUnit left, LayoutUnit top);
    // Lays out, then stores the offsets clamped to what the box allows (0
    // on an axis whose overflow is visible), repaints and fires "scroll"
    // when they changed (scrollTo with pixels).
    void setScrollOffsets(double left, double top) { scrollTo(left, top); }

    // ---- Observer registrations ---------------------------------------------------------
    // Kept in the rare members, in registration order.
    void addIntersectionObserverRegistration(IntersectionObserverRegistration*);
    // Removes every registration of the observer.
    void removeIntersectionObserverRegistration(IntersectionObserver*);
    IntersectionObserverRegistration* intersectionObserverRegistrationFor(
        IntersectionObserver*) const;
    void addResizeObserverRegistration(ResizeObserverRegistration*);
    void removeResizeObserverRegistration(ResizeObserver*);
    ResizeObserverRegistration* resizeObserverRegistrationFor(ResizeObserver*) const;

    // ---- Queries --------------------------------------------------------------
    // A name given as one string (kind 0).
    QualifiedNameQuery queryForName(String* name) const;
    // A namespace (null or empty for none) and a local name (kind 1).
    static QualifiedNameQuery queryForNamespace(String* namespaceURI, String* localName);
    // An internal lookup by name (kind 0; a prefixed name by its text).
    static QualifiedNameQuery queryForQualifiedName(const QualifiedName&);
    long findAttributeIndex(const QualifiedNameQuery&) const;
    long findAttributeIndex(const QualifiedName&) const;

    // ---- Attributes -----------------------------------------------------------
    size_t attributeCount() const { return m_attributes.size(); }
    bool hasAttributes() const { return attributeCount(); }
    // Room for count attributes in all, before a run of sets (the parser).
    void reserveAttributes(size_t count) { m_attributes.reserve(count); }
    // A copy (a lone href keeps no entry in memory).
    ElementAttribute attributeAt(size_t index) const { return m_attributes[index]; }
    // The attribute's current value: its provider's where it has one, else
    // the stored value.
    String* attributeValueAt(size_t index) const;
    String* getAttribute(const QualifiedName&) const;
    String* getAttribute(String* name) const;
    // A name without prefix or namespace (internal callers).
    String* getAttribute(const char* localName) const;
    String* getAttributeNS(String* namespaceURI, String* localName) const;
    String* getAttributeOrEmptyString(const QualifiedName&) const;
    // The value, or "" when absent; a value that begins with "var(" comes
    // back as a new string with its var() references resolved in the scope
    // (a reference that names nothing stays as written).
    String* getAttributeWithVariables(const QualifiedName&, const CustomPropertyScope&) const;
    bool hasAttribute(String* name) const;
    bool hasAttributeNS(String* namespaceURI, String* localName) const;
    void setAttribute(const QualifiedName&, String* value);
    // For the tree builder, on an element it has just made: adds an
    // attribute of a name the element does not have yet (a token's names
    // are unique) without looking for it, and runs the change hooks.
    void parserAppendAttribute(const QualifiedName&, String* value);
    // The same for a class attribute whose value is the atom of its one
    // class name (the tree builder interns such values): the class list is
    // set from it without interning the value again.
    void parserAppendClassAtom(const QualifiedName&, String* atom);
    // Sets the attribute the query finds (else appends one named so) and
    // reports the change under the name given.
    void setAttribute(const QualifiedNameQuery&, const QualifiedName&, String* value);
    String* getAttribute(const QualifiedNameQuery&) const;
    // Throws InvalidCharacterError (5) for a name that is not an XML name.
    void setAttribute(String* name, String* value);
    // A name without prefix or namespace (internal callers: not validated).
    void setAttribute(const char* localName, String* value);
    void setAttributeNS(String* namespaceURI, String* qualifiedName, String* value);
    void removeAttribute(const QualifiedName&);
    void removeAttribute(String* name);
    void removeAttributeNS(String* namespaceURI, String* localName);
    void removeAttributeAt(size_t index);
    // force: 0 absent, 1 false, 2 true. Returns whether the attribute is
    // present afterwards.
    bool toggleAttribute(String* name, int force = 0);
    // The text of every name, in store order.
    void getAttributeNames(CollectedArray<String*>& out) const;
    // Installs a provider on an existing attribute (the style attribute).
    void setAttributeValueProvider(size_t index, AttributeValueProvider*);

    // ---- Attr nodes -----------------------------------------------------------
    // The attached Attr of the entry, made on first use and kept.
    Attr* attrNodeAt(size_t index);
    Attr* getAttributeNode(String* name);
    Attr* getAttributeNodeNS(String* namespaceURI, String* localName);
    Attr* setAttributeNode(Attr*);
    Attr* removeAttributeNode(Attr*);

    // ---- Reflections and bookkeeping --------------------------------------------
    // The id atom: the empty string when there is none. The id attribute's
    // stored value is kept as an atom, so no separate field holds it.
    String* idAtom() const { return hasFlag(HasIdAttribute) ? storedIdAtom() : String::emptyString; }
    // The id attribute's value, or null.
    String* idAttribute() const;
    String* className() const;
    void setClassName(String*);
    size_t classCount() const { return m_attributes.classCount(); }
    String* classAt(size_t index) const { return m_attributes.classAt(index); }
    // Whether the element carries the class (ASCII case ignored in quirks
    // documents for ASCII names).
    bool hasClass(String* className) const;
    bool hasAnyClass() const { return m_attributes.classCount(); }
    DOMTokenList* classList();
    DOMStringMap* dataset();

    // An on* content attribute's handler: compiled from the text on first
    // use, replacing the type's attribute handler.
    void setInlineEventHandler(String* type, String* source);

    // ---- Style --------------------------------------------------------------------
    // The style-change hook: keeps the before and after pseudo elements in
    // step with the new style and asks for a frame-tree rebuild when the
    // generated content or the first-line and first-letter rules change.
    void computeStyle(ComputedStyle* oldStyle, ComputedStyle* newStyle, void* context) override;
    // A new style of this element's pseudo element of the kind, resolved
    // under parentStyle and completed (resources, fix-up).
    ComputedStyle* computePseudoElementStyle(
        uint32_t kind, ComputedStyle* parentStyle, ComputedStyle* resourceBaseStyle, StyleResolveContext*);
    // The pseudo element of kind 3 (before) or 4 (after), or null.
    PseudoElement* pseudoElement(uint32_t kind) const;

    // A new inline style for a box the frame tree makes inside this element
    // (form-control text, option labels): the element's inherited
    // properties, every other property initial, prepared like a resolved
    // style, display inline.
    ComputedStyle* anonymousInlineStyle();

    // getComputedStyle: a new read-only declaration that computes each
    // property of this element, or of the pseudo-element the name gives
    // ("::before"), when it is read.
    ComputedStyleCSSStyleDeclaration* createComputedStyleDeclaration(String* pseudoElement = nullptr);

    // The declaration of the style attribute, null until it is needed.
    InlineCSSStyleDeclaration* inlineStyle() const;
    // element.style: made on first use from the attribute.
    InlineCSSStyleDeclaration* style();
    // Told by the inline declaration after a script changed it: the style
    // attribute shows the declaration's text from the next read on.
    void inlineStyleChanged();
    // Declarations the element's presentational attributes give; none by
    // default.
    virtual void collectPresentationalStyle(CSSStyleDeclaration&) { }

    ShadowRoot* shadowRoot() const;
    // Attaches a root without the checks of attachShadow (the engine's own
    // roots); an existing root is returned as it is.
    ShadowRoot* attachShadowRoot(bool closed);

    // ---- Element.animate (core/animation/ElementAnimation.cpp) ------------------------
    // Starts a keyframe animation of the keyframes (spaced evenly from 0%
    // to 100%) with the options, after a style update when the element
    // needs one: an entry named "AnimationId" + a process-wide counter is
    // appended to the element's style and only it is applied. True when a
    // task started. Throws a DOMException for a negative or NaN
    // iterationStart, iterations or duration and a TypeError (a script
    // error DOMException) for an easing that does not parse; the element's
    // animations are then unchanged. Keyframes that set no property are
    // dropped before the others are spaced. The caller makes the Animation
    // object.
    bool animate(const std::vector<ElementKeyframe>& keyframes, KeyframeAnimationOptions& options);
    // Validates the options and appends the animation entry (options.id
    // gets its name). False, with the style unchanged, without a computed
    // style; throws as animate does.
    bool addKeyframeAnimation(KeyframeAnimationOptions& options);

    // ---- Markup, shadow roots, selector tests (ElementMarkup.cpp) -----------
    // The markup of the children; the setter replaces them by the parse of
    // markup in this element's context.
    virtual String* innerHTML() const;
    virtual void setInnerHTML(String* markup);
    String* outerHTML() const;
    // Replaces this element in its parent by the parse of markup; nothing
    // without a parent, NoModificationAllowedError (7) under the document.
    void setOuterHTML(String* markup);
    // position is one of beforebegin, afterbegin, beforeend, afterend (any
    // ASCII case), else SyntaxError (12).
    Node* insertAdjacentHTML(String* position, String* markup);
    Element* insertAdjacentElement(String* position, Element*);
    void insertAdjacentText(String* position, String* data);
    // markup parsed as a fragment with this element as context.
    DocumentFragment* parseFragmentInContext(String* markup);
    // NotSupportedError (9) for an element that cannot host a root (also a
    // custom element whose definition disables shadow roots), or that
    // hosts one already (a declarative root of the same mode is emptied and
    // handed back).
    ShadowRoot* attachShadow(const ShadowRootInit&);
    // The root; for script, null when it is closed.
    ShadowRoot* shadowRoot(bool forScript) const;
    bool hasShadowRoot() const { return shadowRoot(); }
    // ---- Custom elements (overridden by HTMLCustomElement) -------------------
    // The definition; null for an element that is not a defined custom one.
    virtual CustomElementDefinition* customElementDefinition() const { return nullptr; }
    // Gives an undefined custom element its definition (the same object
    // becomes the defined element); false for every other element.
    virtual bool attachCustomElementDefinition(CustomElementDefinition*) { return false; }
    // The reactions waiting to run; null for elements that cannot have any.
    virtual GCVector<CustomElementReaction>* customElementReactionQueue() { return nullptr; }

    // The slot of the host's shadow tree this child is assigned to; null
    // when none, or when the shadow tree is closed.
    Element* assignedSlot() const;
    // SyntaxError (12) for an empty or unparsable selector string.
    bool matches(String* selectors);
    // This element or its nearest ancestor element that matches, or null.
    Element* closest(String* selectors);
    // Pointer capture is not supported: each logs a warning.
    void setPointerCapture(int32_t pointerId);
    void releasePointerCapture(int32_t pointerId);
    bool hasPointerCapture(int32_t pointerId);
    // The first non-empty dir (lang) attribute on this element or an
    // ancestor; for lang, the document's content language when none is
    // found; else the empty string.
    String* inheritedDir() const;
    String* inheritedLang() const;

    // Takes the id and name counts of this element out of one document's
    // named-item filter and puts them into its current document's.
    void moveNamedItemCounts(Document* from);
    // Gives the attached Attr nodes another owner document.
    void setAttrNodesDocument(Document*);
    // Takes the number of the element's name in document's table, before
    // the element moves there (Node::setDocument).
    void takeNameNumberIn(Document* document)
    {
        m_subclassValue = nameTableOf(document).numberOf(tagQName());
    }

protected:
    Element(Document* document, const QualifiedName& name)
        : ContainerNode(document)
    {
        m_subclassValue = nameTableOf(document).numberOf(name);
    }

private:
    // After the element's offsets changed: a "scroll" event, dispatched at
    // once in a top-level document and queued inside an inline frame.
    void didScroll();
    // Set while the element carries an id attribute.
    static constexpr uint32_t HasIdAttribute = 1u << 16;
    static_assert(!(HasIdAttribute & IsCharacterDataNode), "flag bits overlap");

    // The value of the id attribute (an atom); the flag says there is one.
    String* storedIdAtom() const;
    long idAttributeIndex() const;
    // The name is taken by value: it may live in the store that the change
    // replaces.
    void notifyAttributeChanged(
        QualifiedName, String* oldValue, String* newValue, bool added, bool removed);
    void appendAttribute(const QualifiedName&, String* value);
    // The attached Attr node of exactly this name, its index in the list.
    long findAttrNode(const QualifiedName&) const;
    void detachAttrNode(const QualifiedName&, String* lastValue);
    void updateClassNames(String* value);
    // Drops the class-name caches of the ancestors and restyles.
    void classNamesChanged();
    void updateNamedItem(String* oldValue, String* newValue, bool added, bool removed);
    // The attribute side of the style attribute: a new value is parsed into
    // the declaration; the provider writes a changed declaration back.
    static void styleAttributeChanged(Element*, String* value, bool added);
    void installStyleAttributeProvider(size_t index);
    static String* styleAttributeValue(void* userData, const ElementAttribute&);

    // The record of the element's name: the number beside the flags is its
    // place in the document's table (ElementNameTable).
    const QualifiedName* nameRecord() const
    {
        return nameTableOf(document()).record(m_subclassValue);
    }
    static ElementNameTable& nameTableOf(Document* document)
    {
        return document ? document->elementNames() : ElementNameTable::documentless();
    }
    ElementAttributeStore m_attributes;
};

// The first element below root, in tree order, whose id is the id (an
// empty id finds nothing).
Element* findElementById(const Node* root, String* id);

// The element of every name outside the HTML and SVG namespaces.
class NamedElement final : public Element {
public:
    NamedElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(Element)
};

} // namespace Quendril
