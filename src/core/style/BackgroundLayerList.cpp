/*
 * Stores the layers of a background or mask and compares two mask lists for changes. All
 * properties share one array of layers, but each has its own count of written values, so setting
 * one property may create layers that the others have not written. Setters go through
 * layerForWrite, which grows the array and raises that count; getters never grow it and answer a
 * default for a missing layer. The clear functions reset one property and set its count outright.
 */
#include "core/style/BackgroundLayerList.h"

#include "core/style/GradientData.h"
#include "platform/text/String.h"

#include <algorithm>

namespace Quendril {

// Works in place on the layer's own values. A layer without an image is left as it is, and the
// kind of image decides which lengths are converted.
void BackgroundLayer::resolveRelativeLengths(const FontRelativeConversion& conversion)
{
    if (!image)
        return;
    if (image->kind() == StyleImageValue::Gradient) {
        image->gradient()->convertFontRelativeToFixed(conversion);
        return;
    }
    if (image->kind() != StyleImageValue::Url)
        return;
    // A null size stands for auto auto, which has nothing to convert.
    if (sizeIsLengths && size)
        size->convertFontRelativeToFixed(conversion);
    positionX.convertFontRelativeToFixed(conversion);
    positionY.convertFontRelativeToFixed(conversion);
}

StyleImageValue* StyleImageValue::createURL(String* url)
{
    // The payload is a single pointer for either type, so it must be set together with the kind:
    // equals() relies on the kind to choose between url() and gradient().
    StyleImageValue* value = new StyleImageValue();
    value->m_payload = url;
    value->m_kind = Url;
    return value;
}

StyleImageValue* StyleImageValue::createGradient(GradientData* gradient)
{
    StyleImageValue* value = new StyleImageValue();
    value->m_payload = gradient;
    value->m_kind = Gradient;
    return value;
}

// Both arguments are dereferenced at once, so neither may be null; compareMaskLayers checks this
// before calling.
bool StyleImageValue::equals(const StyleImageValue* a, const StyleImageValue* b)
{
    if (a->m_kind != b->m_kind)
        return false;
    switch (a->m_kind) {
    case None:
        return true;
    case Url:
        return a->url()->equals(b->url());
    case Gradient:
        return a->gradient()->equals(b->gradient());
    default:
        return false;
    }
}

StyleImageValue* BackgroundLayerList::image(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    return found ? found->image : nullptr;
}

ImageResource* BackgroundLayerList::imageResource(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    return found ? found->imageResource : nullptr;
}

Length BackgroundLayerList::positionX(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    // The fallback is the same position ensureLayer gives to new layers, so a missing layer and a
    // freshly created one read alike.
    return found ? found->positionX : m_newLayerPosition;
}

Length BackgroundLayerList::positionY(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    return found ? found->positionY : m_newLayerPosition;
}

int32_t BackgroundLayerList::repeatX(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    return found ? found->repeatX : 0;
}

int32_t BackgroundLayerList::repeatY(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    return found ? found->repeatY : 0;
}

bool BackgroundLayerList::hasSizeLengths(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    // A missing layer counts as sized by lengths, and sizeLengths() then answers the default
    // LengthSize for it.
    return found ? found->sizeIsLengths : true;
}

LengthSize BackgroundLayerList::sizeLengths(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    // The default also covers a layer sized by keyword, whose old length record may still exist,
    // and one whose null record means auto auto.
    return found && found->sizeIsLengths && found->size ? *found->size : LengthSize();
}

int32_t BackgroundLayerList::sizeKeyword(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    return found ? found->sizeKeyword : BackgroundLayer::Contain;
}

uint32_t BackgroundLayerList::attachment(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    return found ? found->attachment : 0;
}

uint32_t BackgroundLayerList::clip(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    return found ? found->clip : 0;
}

uint32_t BackgroundLayerList::origin(size_t index) const
{
    const BackgroundLayer* found = layer(index);
    return found ? found->origin : 1;
}

// Growing may move the array, so a reference returned earlier must not be used after a call with a
// larger index.
BackgroundLayer& BackgroundLayerList::ensureLayer(size_t index)
{
    size_t oldSize = m_layers.size();
    if (index >= oldSize) {
        // The smallest power of two above the layer count.
        size_t capacity = 1;
        // The bound is strict: index 2 makes three layers and a capacity of 4, while index 3 makes
        // four layers and a capacity of 8.
        while (capacity <= index + 1)
            capacity <<= 1;
        if (capacity > m_layers.capacity())
            m_layers.reserve(capacity);
        m_layers.resize(index + 1);
        // Only the layers just added get the list's starting position; existing ones keep theirs.
        for (size_t i = oldSize; i <= index; ++i) {
            m_layers[i].positionX = m_newLayerPosition;
            m_layers[i].positionY = m_newLayerPosition;
        }
    }
    return m_layers[index];
}

BackgroundLayer& BackgroundLayerList::layerForWrite(size_t index, uint32_t& count)
{
    BackgroundLayer& target = ensureLayer(index);
    // The count only rises here: writing index 2 makes it 3, and writing index 0 afterwards leaves
    // it at 3.
    if (count < index + 1)
        count = static_cast<uint32_t>(index + 1);
    return target;
}

void BackgroundLayerList::setAttachment(uint32_t value, size_t index)
{
    layerForWrite(index, m_attachmentCount).attachment = value;
}

void BackgroundLayerList::setClip(uint32_t value, size_t index)
{
    layerForWrite(index, m_clipCount).clip = value;
}

void BackgroundLayerList::setOrigin(uint32_t value, size_t index)
{
    layerForWrite(index, m_originCount).origin = value;
}

void BackgroundLayerList::setImage(StyleImageValue* image, size_t index)
{
    layerForWrite(index, m_imageCount).image = image;
}

void BackgroundLayerList::setImageResource(ImageResource* resource, size_t index)
{
    // Shares the image count, so storing a resource for a layer also counts as writing its image.
    layerForWrite(index, m_imageCount).imageResource = resource;
}

void BackgroundLayerList::setSizeKeyword(int32_t keyword, size_t index)
{
    BackgroundLayer& target = layerForWrite(index, m_sizeCount);
    // The length record, if there is one, stays in place; the flag hides it from sizeLengths(),
    // and setSizeLengths can reuse it.
    target.sizeIsLengths = false;
    target.sizeKeyword = keyword;
}

void BackgroundLayerList::setSizeLengths(const LengthSize& size, size_t index)
{
    BackgroundLayer& target = layerForWrite(index, m_sizeCount);
    target.sizeIsLengths = true;
    // An existing record is overwritten even by auto auto. Taking the shortcut below first would
    // leave the old lengths in force.
    if (target.size) {
        *target.size = size;
        return;
    }
    // Auto auto needs no record.
    if (size.width.isAuto() && size.height.isAuto() && !size.width.value() && !size.height.value())
        return;
    // Constructed in collector memory, so nothing here deletes it.
    target.size = new (GC_MALLOC(sizeof(LengthSize))) LengthSize(size);
}

void BackgroundLayerList::setPositionX(const Length& position, size_t index)
{
    layerForWrite(index, m_positionXCount).positionX = position;
}

void BackgroundLayerList::setPositionY(const Length& position, size_t index)
{
    layerForWrite(index, m_positionYCount).positionY = position;
}

void BackgroundLayerList::setRepeatX(int32_t repeat, size_t index)
{
    layerForWrite(index, m_repeatXCount).repeatX = repeat;
}

void BackgroundLayerList::setRepeatY(int32_t repeat, size_t index)
{
    layerForWrite(index, m_repeatYCount).repeatY = repeat;
}

namespace {

// Resets the first newCount layers that exist and creates none. With three layers and a newCount
// of 1, only layer 0 is reset and the count becomes 1; layers 1 and 2 keep their values. The count
// is set even when fewer layers exist.
template<typename Reset>
void clearProperty(std::vector<BackgroundLayer, GCAllocator<BackgroundLayer>>& layers, uint32_t& count,
    uint32_t newCount, Reset reset)
{
    for (size_t i = 0; i < newCount && i < layers.size(); ++i)
        reset(layers[i]);
    count = newCount;
}

} // namespace

void BackgroundLayerList::clearImages(uint32_t count)
{
    clearProperty(m_layers, m_imageCount, count, [](BackgroundLayer& layer) { layer.image = nullptr; });
}

void BackgroundLayerList::clearSizes(uint32_t count)
{
    // Lengths with no record is how auto auto is stored, so this matches what a missing layer
    // reports.
    clearProperty(m_layers, m_sizeCount, count, [](BackgroundLayer& layer) {
        layer.sizeIsLengths = true;
        layer.size = nullptr;
        layer.sizeKeyword = 0;
    });
}

void BackgroundLayerList::clearPositionX(uint32_t count)
{
    // Resets to a fixed 0%, not to the list's m_newLayerPosition.
    clearProperty(m_layers, m_positionXCount, count,
        [](BackgroundLayer& layer) { layer.positionX = Length(0, Length::Percent); });
}

void BackgroundLayerList::clearPositionY(uint32_t count)
{
    clearProperty(m_layers, m_positionYCount, count,
        [](BackgroundLayer& layer) { layer.positionY = Length(0, Length::Percent); });
}

void BackgroundLayerList::clearRepeatX(uint32_t count)
{
    clearProperty(m_layers, m_repeatXCount, count, [](BackgroundLayer& layer) { layer.repeatX = 0; });
}

void BackgroundLayerList::clearRepeatY(uint32_t count)
{
    clearProperty(m_layers, m_repeatYCount, count, [](BackgroundLayer& layer) { layer.repeatY = 0; });
}

void BackgroundLayerList::clearAttachments(uint32_t count)
{
    clearProperty(m_layers, m_attachmentCount, count, [](BackgroundLayer& layer) { layer.attachment = 0; });
}

void BackgroundLayerList::clearClips(uint32_t count)
{
    clearProperty(m_layers, m_clipCount, count, [](BackgroundLayer& layer) { layer.clip = 0; });
}

// Origin resets to 1 rather than 0, matching what origin() answers for a missing layer.
void BackgroundLayerList::clearOrigins(uint32_t count)
{
    clearProperty(m_layers, m_originCount, count, [](BackgroundLayer& layer) { layer.origin = 1; });
}

// Marks each differing mask property in changed and returns whether it marked any. Entries are
// only ever set to true, so the caller must initialise the array and make it large enough for the
// Mask property indices.
bool compareMaskLayers(const BackgroundLayerList* a, const BackgroundLayerList* b, bool* changed)
{
    if (!a && !b)
        return false;
    // A null list is compared as an empty one, letting the getters' defaults stand in for its
    // values.
    static const BackgroundLayerList empty;
    const BackgroundLayerList& first = a ? *a : empty;
    const BackgroundLayerList& second = b ? *b : empty;
    bool any = false;
    auto mark = [&](uint32_t property) {
        changed[property] = true;
        any = true;
    };
    // The longer image list sets the range; the shorter one answers defaults past its end. With no
    // images on either side, nothing is compared.
    uint32_t count = std::max(first.imageCount(), second.imageCount());
    for (uint32_t i = 0; i < count; ++i) {
        StyleImageValue* imageA = first.image(i);
        StyleImageValue* imageB = second.image(i);
        // The same pointer, or null on both sides, is equal without a closer look. One null
        // against an image is a difference, and equals() runs only when both exist.
        bool imageDiffers = imageA != imageB && !(imageA && imageB && StyleImageValue::equals(imageA, imageB));
        if (imageDiffers)
            mark(BackgroundLayerList::MaskImage);
        // Sizes of different forms always differ; otherwise only the form in use is compared, so a
        // leftover keyword or length record does not count.
        bool lengths = first.hasSizeLengths(i);
        if (lengths != second.hasSizeLengths(i)
            || (lengths ? !(first.sizeLengths(i) == second.sizeLengths(i)) : first.sizeKeyword(i) != second.sizeKeyword(i)))
            mark(BackgroundLayerList::MaskSize);
        if (!first.positionX(i).equals(second.positionX(i)))
            mark(BackgroundLayerList::MaskPositionX);
        if (!first.positionY(i).equals(second.positionY(i)))
            mark(BackgroundLayerList::MaskPositionY);
        if (first.repeatX(i) != second.repeatX(i))
            mark(BackgroundLayerList::MaskRepeatX);
        if (first.repeatY(i) != second.repeatY(i))
            mark(BackgroundLayerList::MaskRepeatY);
        // Leaving only here lets the other properties of this layer be marked first; later layers
        // are not looked at.
        if (imageDiffers)
            break;
    }
    return any;
}

} // namespace Quendril
