/*
 * Reads the nodes assigned to a slot from its containing shadow root on each request and copies
 * them into new lists, keeping no copy in the slot. Both public list methods rest on
 * appendAssigned, which does the flattening. A change of the name attribute sends the shadow root
 * back to update its slots.
 */
#include "core/html/HTMLSlotElement.h"

#include "core/dom/ShadowRoot.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    // Slots nest only through shadow trees of hosts inside shadow trees;
    // a bound keeps a malformed chain from recursing without end.
    constexpr unsigned maxFlattenDepth = 64;

} // namespace

HTMLSlotElement::HTMLSlotElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

String* HTMLSlotElement::name() const
{
    String* value = getAttribute("name");
    return value ? value : String::emptyString;
}

void HTMLSlotElement::appendAssigned(GCVector<Node*>& out, bool flatten, unsigned depth) const
{
    ShadowRoot* root = ShadowRoot::containingShadowRoot(this);
    // A slot outside any shadow tree has no root and so adds nothing.
    const GCVector<Node*>* assigned = root ? root->assignedNodesOf(this) : nullptr;
    if (!assigned)
        return;
    for (Node* node : *assigned) {
        if (flatten && node->isHTMLSlotElement()) {
            // A nested slot never appears in a flattened list itself. The outermost call has depth
            // 0 and the deepest allowed 64; slots found there are dropped with their contents.
            if (depth < maxFlattenDepth)
                static_cast<HTMLSlotElement*>(node)->appendAssigned(out, true, depth + 1);
            continue;
        }
        out.append(node);
    }
}

GCVector<Node*> HTMLSlotElement::assignedNodes(const AssignedNodesOptions& options) const
{
    GCVector<Node*> nodes;
    appendAssigned(nodes, options.flatten, 0);
    return nodes;
}

GCVector<Node*> HTMLSlotElement::assignedElements(const AssignedNodesOptions& options) const
{
    GCVector<Node*> elements;
    // Filtering follows flattening, so elements reached through nested slots are kept.
    for (Node* node : assignedNodes(options)) {
        if (node->isElement())
            elements.append(node);
    }
    return elements;
}

void HTMLSlotElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (name.prefix() || name.namespaceURI() || !name.localName()->equals("name"))
        return;
    if (ShadowRoot* root = ShadowRoot::containingShadowRoot(this))
        root->updateSlotElements(true);
}

} // namespace Quendril
