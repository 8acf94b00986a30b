// An image: shared through the loader's image cache. Decoding the bytes into
// a native image belongs to the graphics layer and joins this class with
// it; until then a finished image carries its status and MIME type only.
#pragma once

#include "core/loader/Resource.h"

namespace Quendril {

class ImageResource final : public Resource {
public:
    using Resource::Resource;

    bool isImageResource() const override { return true; }
    void didCacheHit(Resource* cached) override;
    Type type() const override { return TypeImage; }
};

} // namespace Quendril
