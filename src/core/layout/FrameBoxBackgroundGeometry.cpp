// The geometry of a box's background layers that transitions of background
// positions and sizes start from, and the calc resolution of the size
// transitions: reads of the laid-out box and its style.
#include "core/dom/Document.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/FrameBox.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/Length.h"
#include "platform/canvas/NativeImageData.h"

namespace Quendril {

// Both sizes are zeroed first, so each early return leaves 0 by 0, which computeBackgroundSize
// takes as an image without a size of its own. The layer is not wrapped round here: one at or past
// the image count has no image.
void FrameBox::backgroundImageIntrinsicSize(const ComputedStyle& style, size_t layer, float& width, float& height) const
{
    width = height = 0;
    const BackgroundData* background = style.backgroundData();
    if (!background || background->imageCount() <= layer)
        return;
    StyleImageValue* image = background->image(layer);
    if (!image)
        return;
    if (image->kind() == StyleImageValue::Url) {
        if (NativeImageData* data = StyleImageValue::imageData(background->imageResource(layer))) {
            width = static_cast<float>(data->width());
            height = static_cast<float>(data->height());
        }
    } else if (image->kind() == StyleImageValue::Gradient) {
        FloatRect padding = makeRect(1);
        width = padding.width;
        height = padding.height;
    }
}

FrameBox::BackgroundGeometry FrameBox::computeBackgroundSize(const ComputedStyle& style, size_t layer) const
{
    BackgroundGeometry geometry;
    const BackgroundData* background = style.backgroundData();
    // A list shorter than the layer index repeats: with two origins, layer 3 reads entry 3 % 2 =
    // 1. An empty list gives the fallback, which also keeps the remainder from dividing by 0.
    auto cyclic = [&](uint32_t count, auto get, auto fallback) { return count ? get(layer % count) : fallback; };
    uint32_t origin = background ? cyclic(background->originCount(), [&](size_t k) { return background->origin(k); }, 1u) : 1u;
    uint32_t attachment
        = background ? cyclic(background->attachmentCount(), [&](size_t k) { return background->attachment(k); }, 0u) : 0u;
    // makeRect is fatal for types above 2, so a larger origin falls back to the padding box.
    if (origin > 2)
        origin = 1;
    FloatRect area = makeRect(static_cast<int>(origin));
    // Fixed attachment: the document frame's rectangle replaces the box's own, which stays when
    // the document has no frame.
    if (attachment == 1) {
        Document* document = this->document();
        if (FrameDocument* root = document ? document->frameDocument() : nullptr)
            area = root->makeRect(static_cast<int>(origin));
    } else if (attachment == 2 && isFrameBlockBox()) {
        // Local: the area scrolls with the content, so it spans it.
        auto* block = const_cast<FrameBlockBox*>(static_cast<const FrameBlockBox*>(static_cast<const Frame*>(this)));
        // The update needs a mutable box, hence the const_cast in this const method; it runs
        // before the overflow is measured.
        updateScrollableOverflowIfNeeded(*block);
        LayoutRect content = childrenOverflowRect(*block, false);
        // The content can only enlarge the area: a 200 by 100 box with content of 150 by 400 gets
        // 200 by 400.
        if (content.width.toFloat() > area.width)
            area.width = content.width.toFloat();
        if (content.height.toFloat() > area.height)
            area.height = content.height.toFloat();
    }
    geometry.areaWidth = area.width;
    geometry.areaHeight = area.height;

    float intrinsicWidth, intrinsicHeight;
    backgroundImageIntrinsicSize(style, layer, intrinsicWidth, intrinsicHeight);
    geometry.imageWidth = intrinsicWidth;
    geometry.imageHeight = intrinsicHeight;
    uint32_t sizeCount = background ? background->sizeCount() : 0;
    if (!sizeCount)
        return geometry;
    size_t index = layer % sizeCount;
    bool hasLengths = background->hasSizeLengths(index);
    // The keyword is read only when the entry holds no lengths. The tests below come before the
    // one for lengths, so they rely on 0 being neither Cover nor Contain.
    int32_t keyword = hasLengths ? 0 : background->sizeKeyword(index);
    if (intrinsicWidth && intrinsicHeight) {
        float ratio = intrinsicWidth / intrinsicHeight;
        // Cover fills both axes. A 100 by 50 image (ratio 2) in a 300 by 300 area has 1 < 2, so
        // the height is matched and the image becomes 600 by 300.
        if (keyword == BackgroundLayer::Cover) {
            if (area.width / area.height < ratio)
                geometry.imageWidth = ratio * area.height, geometry.imageHeight = area.height;
            else
                geometry.imageWidth = area.width, geometry.imageHeight = area.width / ratio;
        } else if (keyword == BackgroundLayer::Contain) {
            // Contain matches the axis that runs out first: the same image in the same area
            // becomes 300 by 150.
            if (area.width / area.height <= ratio)
                geometry.imageWidth = area.width, geometry.imageHeight = area.width / ratio;
            else
                geometry.imageWidth = ratio * area.height, geometry.imageHeight = area.height;
        } else if (hasLengths) {
            LengthSize size = background->sizeLengths(index);
            // Percentages count against the area's size on the same axis. An auto side keeps the
            // intrinsic size for now.
            if (!size.width.isAuto())
                geometry.imageWidth = size.width.toPixelValueForFrame(LayoutUnit::fromFloat(area.width), this);
            if (!size.height.isAuto())
                geometry.imageHeight = size.height.toPixelValueForFrame(LayoutUnit::fromFloat(area.height), this);
            // A single auto side follows the ratio: a 100 by 50 image with width 40 gets height 40
            // * 50 / 100 = 20. With both auto the intrinsic size stands.
            if (size.width.isAuto() && !size.height.isAuto())
                geometry.imageWidth = geometry.imageHeight * intrinsicWidth / intrinsicHeight;
            else if (size.height.isAuto() && !size.width.isAuto())
                geometry.imageHeight = geometry.imageWidth * intrinsicHeight / intrinsicWidth;
        }
        return geometry;
    }
    // An image without a size of its own: only absolute lengths apply.
    if (hasLengths) {
        // Cover, contain and ratios need both intrinsic dimensions, so they have no effect here.
        // The base passed is 0 because sides with a percentage are skipped.
        LengthSize size = background->sizeLengths(index);
        if (!size.width.isAuto() && !size.width.hasPercentage())
            geometry.imageWidth = size.width.toPixelValueForFrame(LayoutUnit(), this);
        if (!size.height.isAuto() && !size.height.hasPercentage())
            geometry.imageHeight = size.height.toPixelValueForFrame(LayoutUnit(), this);
    }
    return geometry;
}

Length FrameBox::resolveCalcWidthAgainstContainingBlock(const Length& length) const
{
    // A calc length without its expression has nothing to evaluate and passes through like a plain
    // length.
    if (!length.isCalc() || !length.calc())
        return length;
    FrameBox* container = containingBlock(this);
    // Without a containing block the base is 0, so calc(50% + 10px) gives 10 px; with a content
    // width of 200 it gives 110 px.
    LayoutUnit base = container ? container->contentWidth() : LayoutUnit();
    return Length(length.toPixelValueForFrame(base, this), Length::Fixed);
}

Length FrameBox::resolveCalcHeightAgainstContainingBlock(const Length& length) const
{
    if (!length.isCalc() || !length.calc())
        return length;
    FrameBox* container = containingBlock(this);
    // This is the container's height as it stands now, with no check that it is definite.
    LayoutUnit base = container ? container->contentHeight() : LayoutUnit();
    return Length(length.toPixelValueForFrame(base, this), Length::Fixed);
}

} // namespace Quendril
