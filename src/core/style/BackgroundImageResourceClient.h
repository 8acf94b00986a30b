// Watches an image that a style shows (a background, border, list-style or
// mask image) and asks for a new frame of the element when it arrives.
#pragma once

#include "core/loader/Resource.h"

namespace Quendril {

class Element;

class BackgroundImageResourceClient final : public ResourceClient {
public:
    BackgroundImageResourceClient(Resource* resource, Element* element)
        : m_resource(resource)
        , m_element(element)
    {
    }

    Resource* resource() const { return m_resource; }
    Element* element() const { return m_element; }

    // A frame update of the element; for the html and body elements also
    // of the html element (the document without one); and of the
    // element's pseudo elements.
    void didLoadFinished(Resource*) override;

private:
    Resource* m_resource;
    Element* m_element;
};

} // namespace Quendril
