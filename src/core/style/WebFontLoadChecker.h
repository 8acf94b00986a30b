// Told when a web font's download ends: the document restyles everything,
// drops the family from its font caches and relayouts, whether the font
// arrived or failed (a failed one leaves the fallback faces in place).
#pragma once

#include "core/loader/Resource.h"

namespace Quendril {

class Document;
class FontResource;
class String;

class WebFontLoadChecker final : public ResourceClient {
public:
    WebFontLoadChecker(FontResource* resource, String* family)
        : m_resource(resource)
        , m_family(family)
    {
    }

    void didLoadFinished(Resource*) override;
    void didLoadFailed(Resource*) override;

private:
    Document* documentOf(Resource*) const;
    void invalidate(Resource*);

    FontResource* m_resource;
    String* m_family;
};

} // namespace Quendril
