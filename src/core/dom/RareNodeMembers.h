// Members few nodes need, created on first use: the child collections and
// the per-key caches of the collection getters. Cached collections are
// invalidated, not rebuilt, when the node's children change.
#pragma once

#include "core/dom/CollectedArray.h"
#include "platform/geometry/LayoutUnit.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class DragScrollState;

struct AttributeValueProvider;
class Attr;
class DOMStringMap;
class DOMTokenList;
class EventListenerMap;
class HTMLCollection;
class InlineCSSStyleDeclaration;
class IntersectionObserverRegistration;
class MutationObserverRegistration;
class NamedNodeMap;
class NodeList;
class PseudoElement;
class ResizeObserverRegistration;
class ShadowRoot;
class String;

class RareNodeMembers : public Collected {
public:
    struct NameEntry {
        String* name;
        HTMLCollection* collection;
    };
    struct NamespacedEntry {
        String* namespaceURI;
        String* localName;
        HTMLCollection* collection;
    };
    struct ListEntry {
        String* name;
        NodeList* list;
    };

    virtual ~RareNodeMembers() = default;
    virtual bool isElementMembers() const { return false; }

    // Drops the items of every cached collection.
    void invalidateCollections();
    // The same for the class-name cache alone (class attribute changes).
    void invalidateClassNameCollections();
    // The same for the name lists (getElementsByName), which an id or name
    // attribute change anywhere in the document also invalidates.
    void invalidateNameLists();

    HTMLCollection* children { nullptr };
    NodeList* childNodes { nullptr };
    DOMTokenList* classList { nullptr };
    CollectedArray<NamespacedEntry> namespacedTagNameCache;
    CollectedArray<NameEntry> classNameCache;
    CollectedArray<ListEntry> nameListCache;
    // The mutation observers' registrations on the node, in order.
    GCVector<MutationObserverRegistration*> mutationObservers;
    EventListenerMap* listenerMap { nullptr };
};

// An element's rare members: the node's, plus the element's own.
class RareElementMembers final : public RareNodeMembers {
public:
    bool isElementMembers() const override { return true; }

    NamedNodeMap* attributeMap { nullptr };
    // The Attr nodes attached to the element.
    CollectedArray<Attr*> attrNodes;
    DOMStringMap* dataset { nullptr };
    // The rel attribute's tokens of a hyperlink (a, area).
    DOMTokenList* relList { nullptr };
    // Slot kind - 1 for the pseudo kinds 1-4 (only before and after are
    // kept); a block of four, made when the style hook first needs it.
    PseudoElement** pseudoElements { nullptr };
    InlineCSSStyleDeclaration* inlineStyle { nullptr };
    // The provider of the attribute at providedIndex's value (the style
    // attribute's), or null.
    AttributeValueProvider* valueProvider { nullptr };
    uint32_t providedIndex { 0 };
    ShadowRoot* shadowRoot { nullptr };
    // The last tabindex value that parsed as an integer.
    int32_t tabIndex { 0 };
    // The scroll offsets of the element's box, vertical then horizontal.
    LayoutUnit scrollTop;
    LayoutUnit scrollLeft;
    // The drag-scroll and scroll-bar state of the element's box, made on
    // first use.
    DragScrollState* dragScrollState { nullptr };
    // The registrations of the observers that watch the element, in
    // registration order.
    GCVector<IntersectionObserverRegistration*> intersectionObserverRegistrations;
    GCVector<ResizeObserverRegistration*> resizeObserverRegistrations;
    // The text caret of a form control: its offset in the shown text,
    // whether it shows now, and where its layout put it (1/64 px, border
    // box of the control's frame).
    uint32_t caretOffset { 0 };
    bool caretVisible { false };
    int32_t caretX { 0 };
    int32_t caretY { 0 };
    // The repeating timer that blinks the caret while the control has
    // focus; 0 when none.
    uint32_t caretBlinkTimer { 0 };
};

} // namespace Quendril
