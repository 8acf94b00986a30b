/*
 * Supplies the defaults and the copying for border images, transform origins and transform groups.
 * Image and origin records are created on first use in the slot they belong to, so a null slot
 * means nothing was set yet.
 */
#include "core/style/ComputedStyleRecords.h"

#include "core/loader/ImageResource.h"
#include "core/style/BackgroundLayerList.h"
#include "platform/text/String.h"

namespace Quendril {

void BorderImageLength::fillSides(BorderImageLength sides[4], const Length& length)
{
    for (int i = 0; i < 4; ++i)
        sides[i] = { 0, length, 0 };
}

BorderImageData::BorderImageData()
    : source(String::emptyString)
{
    // Percentages are stored as fractions, so 1 is a slice of 100%.
    for (BorderImageLength& slice : slice)
        slice = { 0, Length(1, Length::Percent), 0 };
    // A number, not a length: one border width.
    for (BorderImageLength& width : widths)
        width = { 1, Length(), 1.0 };
    for (BorderImageLength& outset : outset)
        outset = { 0, Length(0, Length::Fixed), 0 };
}

// The slot is taken by reference so that the new record is stored in the caller's own pointer.
BorderImageData* BorderData::ensureImage(BorderImageData*& slot)
{
    if (!slot)
        slot = new BorderImageData;
    return slot;
}

void BorderData::setImageSlices(BorderImageData*& slot, const BorderImageLength slices[4])
{
    BorderImageData* image = ensureImage(slot);
    for (int i = 0; i < 4; ++i)
        image->slice[i] = slices[i];
}

void TransformOriginCell::setLengths(const Length& x, const Length& y, const Length& z)
{
    if (!data)
        data = new TransformOriginData;
    data->x = x;
    data->y = y;
    data->z = z;
}

// The list is emptied before copying, so other must be a different group. Each copied function
// still points to the same data record.
void StyleTransformDataGroup::assign(const StyleTransformDataGroup* other)
{
    functions.clear();
    if (!other) {
        hasRotateOrSkew = 0;
        has3DFunction = 0;
        return;
    }
    hasRotateOrSkew = other->hasRotateOrSkew;
    has3DFunction = other->has3DFunction;
    for (uint64_t i = 0; i < other->functions.size(); ++i)
        functions.append(other->functions[i]);
}

// Gives null until the resource has finished loading.
NativeImageData* StyleImageValue::imageData(const ImageResource* resource)
{
    if (!resource || resource->state() != Resource::Finished)
        return nullptr;
    return resource->nativeImage();
}

} // namespace Quendril
