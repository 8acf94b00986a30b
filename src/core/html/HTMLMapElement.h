// The map element: the areas of a client-side image map. An image names it
// in its usemap attribute; a hit on the image asks the map which area lies
// under the point.
#pragma once

#include "core/html/HTMLElement.h"

namespace Quendril {

class HTMLAreaElement;
class HTMLCollection;
class HTMLImageElement;

class HTMLMapElement final : public HTMLElement {
public:
    HTMLMapElement(Document* document, const QualifiedName& name)
        : HTMLElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLMapElement)

    String* name() const;
    void setName(String*);
    // The area elements below the map; the same live list on every read.
    HTMLCollection* areas();
    // The first area below the map (tree order) whose region holds (x, y),
    // relative to an image box of that size; the first default area when
    // none does; null without either.
    HTMLAreaElement* hitTest(float boxWidth, float boxHeight, float x, float y);
    // The first img of the document whose usemap, without its first
    // character, is this map's name.
    HTMLImageElement* usedImage() const;

private:
    HTMLCollection* m_areas { nullptr };
};

} // namespace Quendril
