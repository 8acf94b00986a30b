/*
 * Finds the area of a map under a given point, and the image that uses the map. Both searches walk
 * the tree on each call, so their results follow changes to the document without any stored state.
 */
#include "core/html/HTMLMapElement.h"

#include "core/dom/Document.h"
#include "core/dom/HTMLCollection.h"
#include "core/html/HTMLAreaElement.h"
#include "core/html/HTMLImageElement.h"
#include "platform/text/String.h"

namespace Quendril {

String* HTMLMapElement::name() const { return getAttributeOrEmptyString(plainName("name")); }

void HTMLMapElement::setName(String* value)
{
    setAttribute(plainName("name"), value ? value : String::emptyString);
}

HTMLCollection* HTMLMapElement::areas()
{
    if (!m_areas)
        m_areas = new HTMLCollection(this, CollectionKind::MapAreas, nullptr, false);
    return m_areas;
}

HTMLAreaElement* HTMLMapElement::hitTest(float boxWidth, float boxHeight, float x, float y)
{
    HTMLAreaElement* fallback = nullptr;
    for (Node* node = firstChild(); node; node = node->traverseNext(this)) {
        if (!node->isHTMLAreaElement())
            continue;
        auto* area = static_cast<HTMLAreaElement*>(node);
        // The first default area is only remembered, not returned, so a shaped area later in the
        // tree can still win the point.
        if (area->shape() == HTMLAreaElement::Default && !fallback) {
            fallback = area;
            continue;
        }
        if (area->hitTest(boxWidth, boxHeight, x, y))
            return area;
    }
    return fallback;
}

HTMLImageElement* HTMLMapElement::usedImage() const
{
    Document* owner = document();
    String* name = this->name();
    for (Node* node = owner ? owner->firstChild() : nullptr; node; node = node->traverseNext(owner)) {
        if (!node->isHTMLImageElement())
            continue;
        String* useMap = static_cast<Element*>(node)->getAttribute("usemap");
        if (!useMap || useMap->isEmpty())
            continue;
        // A usemap of "#nav" is compared as "nav". The empty check above keeps length() - 1 from
        // going below zero.
        if (useMap->substring(1, useMap->length() - 1)->equals(name))
            return static_cast<HTMLImageElement*>(node);
    }
    return nullptr;
}

} // namespace Quendril
