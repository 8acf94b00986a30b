// The ImageData constructor: (width, height) makes a transparent image of
// that size; (Uint8ClampedArray, width, optional height) an image over the
// array, its height from the length when none is given. The native checks
// the sizes (in 64 bits, before anything is allocated) and the array.
#include "core/dom/DOMException.h"
#include "core/html/canvas/ImageData.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

ScriptWrappable* imagedataConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* dataOrWidth,
    Kestrone::ValueRef* widthOrHeight, Kestrone::ValueRef* height)
{
    ExecutionContext* context = Bindings::executionContextOf(state);
    if (dataOrWidth->isUint8ClampedArrayObject()) {
        uint32_t rows = height->isUndefined() ? 0 : height->toUint32(state);
        uint32_t columns = widthOrHeight->toUint32(state);
        if (!height->isUndefined() && !rows)
            throw new DOMException(context, DOMException::IndexSizeError, "The source height is zero.");
        return ImageData::create(context, dataOrWidth->asUint8ClampedArrayObject(), columns, rows);
    }
    uint32_t rows = widthOrHeight->toUint32(state);
    uint32_t columns = dataOrWidth->toUint32(state);
    return ImageData::create(context, columns, rows);
}

} // namespace Quendril
