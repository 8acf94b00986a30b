/*
 * Supplies the aborting defaults for images without pixels of their own, and the explicit way to
 * destroy a collected image.
 */
#include "platform/canvas/NativeImageData.h"

#include "platform/logging/Assertions.h"

namespace Quendril {

size_t NativeImageData::bufferSize() const { RELEASE_ASSERT_NOT_REACHED(); }
uint8_t* NativeImageData::data() { RELEASE_ASSERT_NOT_REACHED(); }
cairo_surface_t* NativeImageData::unwrap() { RELEASE_ASSERT_NOT_REACHED(); }
size_t NativeImageData::stride() const { RELEASE_ASSERT_NOT_REACHED(); }

NativeImageData::~NativeImageData()
{
    // Drops any registered finalizer, so that the collector does not finalize an object already
    // destroyed.
    GC_register_finalizer_no_order(this, nullptr, nullptr, nullptr, nullptr);
}

void NativeImageData::release(NativeImageData* image)
{
    if (!image)
        return;
    // The destructor is virtual, so the derived kind cleans up before its memory is freed.
    image->~NativeImageData();
    GC_FREE(image);
}

} // namespace Quendril
