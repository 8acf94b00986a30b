/*
 * Resolves a reference within the document and shows its target as a deep copy in a shadow root.
 * An attribute change only stores the text and raises marks; the costly part waits for
 * updateShadowTree, which resolves the reference, drops unsuitable targets, clones and then swaps
 * the copy in. Between the two, m_referenceChanged and the style flags of this element and its
 * target tell needsShadowTreeUpdate whether a new copy is due.
 */
#include "core/svg/SVGUseElement.h"

#include "core/dom/Document.h"
#include "core/dom/ShadowRoot.h"
#include "core/svg/SVGNames.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

// A deep copy of node in which no use element is copied: a use element is
// left out together with everything below it.
Node* cloneWithoutUses(const Node* node)
{
    // This also applies to the starting node: a reference straight to a use element yields no
    // copy, and updateShadowTree then treats it as having no target.
    if (node->isSVGElement() && static_cast<const Element*>(node)->isSVGUseElement())
        return nullptr;
    Node* copy = node->cloneNodeShallow();
    for (Node* child = node->firstChild(); child; child = child->nextSibling()) {
        if (Node* childCopy = cloneWithoutUses(child))
            copy->parserAppendChild(childCopy);
    }
    return copy;
}

bool hasStyleWork(const Node* node)
{
    return node->hasFlag(Node::NeedsStyleRecalc) || node->hasFlag(Node::ChildNeedsStyleRecalc);
}

} // namespace

SVGUseElement::SVGUseElement(Document* document, const QualifiedName& name)
    : SVGElement(document, name)
    , m_href(String::emptyString)
{
}

bool SVGUseElement::isHrefAttribute(const QualifiedName& name)
{
    if (isPlainAttribute(name, "href"))
        return true;
    String* namespaceURI = name.namespaceURI();
    if (!namespaceURI || !namespaceURI->equals("http://www.w3.org/1999/xlink") || !name.localName()->equals("href"))
        return false;
    // The namespace alone is not enough: a name such as xl:href bound to the XLink namespace is
    // refused.
    String* prefix = name.prefix();
    return !prefix || prefix->isEmpty() || prefix->equals("xlink");
}

void SVGUseElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    if (!isHrefAttribute(name))
        return;
    // A removal stores the empty string, for which resolveReference returns null, so the next
    // update empties the shadow root.
    m_href = !removed && newValue ? newValue : String::emptyString;
    m_referenceChanged = true;
    setNeedsStyleRecalc(0);
    setNeedsFrameTreeRebuild();
}

Element* SVGUseElement::resolveReference() const
{
    Document* document = ownerDocument();
    if (!document || !m_href || m_href->isEmpty())
        return nullptr;
    String* id = nullptr;
    if (m_href->charAt(0) == '#') {
        // For "#star" this takes the 4 characters from index 1, "star"; a lone "#" gives an empty
        // id and so no target.
        id = m_href->substring(1, m_href->length() - 1);
    } else {
        // Only references into this document are followed: the part before
        // the fragment must name the document itself.
        auto* url = new ResourceURL(m_href, document->baseURI() ? document->baseURI() : String::emptyString);
        ResourceURL* own = document->url();
        if (!url->isValid() || !own || !url->serialize(true)->equals(own->serialize(true)))
            return nullptr;
        id = url->fragmentIdentifier();
    }
    if (!id || id->isEmpty())
        return nullptr;
    return document->getElementById(id);
}

bool SVGUseElement::needsShadowTreeUpdate() const
{
    // While m_target is null this stays true, so a reference that found nothing is tried again and
    // can pick up an element added later. That test also guards the last one against a null
    // target.
    return m_referenceChanged || hasStyleWork(this) || !m_target || hasStyleWork(m_target);
}

Element* SVGUseElement::updateShadowTree()
{
    ShadowRoot* root = attachShadowRoot(true);
    Element* target = resolveReference();
    if (target && (!target->isSVGElement() || target == this))
        target = nullptr;
    // A target among the ancestors would copy the use element itself.
    for (Node* up = parentOrShadowHost(); target && up; up = up->parentOrShadowHost()) {
        if (up == target)
            target = nullptr;
    }
    Node* copy = target ? cloneWithoutUses(target) : nullptr;
    if (!copy || !copy->isSVGElement()) {
        target = nullptr;
        copy = nullptr;
    }
    // Leaving before m_referenceChanged is cleared keeps a pending change pending; the fresh copy
    // is simply dropped.
    if (!isInRenderedDocument())
        return m_target;
    m_target = target;
    m_referenceChanged = false;
    // The old copy goes first, since instanceRoot takes the root's first element child as the
    // current one.
    while (Node* child = root->firstChild())
        root->removeChild(child);
    if (copy)
        root->appendChild(copy);
    setNeedsFrameTreeRebuild();
    return m_target;
}

Element* SVGUseElement::instanceRoot() const
{
    ShadowRoot* root = shadowRoot();
    return root ? root->firstElementChild() : nullptr;
}

} // namespace Quendril
