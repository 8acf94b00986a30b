// The layers of the background-* and mask-* properties of a computed style,
// and the image values they show (a URL or a gradient).
#pragma once

#include "core/style/Length.h"
#include "platform/canvas/Color.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class GradientData;
class ImageResource;
class NativeImageData;
class String;

class StyleImageValue : public Collected {
public:
    enum Kind : int32_t {
        None = 0,
        Url = 2,
        Gradient = 3,
    };

    StyleImageValue() = default;
    // A URL already resolved against the style sheet's base.
    static StyleImageValue* createURL(String* url);
    static StyleImageValue* createGradient(GradientData*);

    Kind kind() const { return static_cast<Kind>(m_kind); }
    String* url() const { return m_kind == Url ? static_cast<String*>(m_payload) : nullptr; }
    GradientData* gradient() const { return m_kind == Gradient ? static_cast<GradientData*>(m_payload) : nullptr; }

    // The decoded image of a loaded image resource; null while there is
    // none.
    static NativeImageData* imageData(const ImageResource*);

    // Same kind and equal URL text or gradient; none equals none.
    static bool equals(const StyleImageValue* a, const StyleImageValue* b);

private:
    void* m_payload { nullptr };
    int32_t m_kind { None };
};

struct BackgroundLayer {
    enum SizeKeyword : int32_t {
        Cover = 1,
        Contain = 2,
    };

    StyleImageValue* image { nullptr };
    ImageResource* imageResource { nullptr };
    // 0 repeat, 1 no-repeat.
    int32_t repeatX { 0 };
    int32_t repeatY { 0 };
    bool sizeIsLengths { true };
    // With sizeIsLengths: null means auto auto.
    LengthSize* size { nullptr };
    int32_t sizeKeyword { 0 };
    Length positionX;
    Length positionY;
    // Background layers only: 0 scroll, 1 fixed, 2 local; the boxes 0
    // border-box, 1 padding-box, 2 content-box.
    uint32_t attachment { 0 };
    uint32_t clip { 0 };
    uint32_t origin { 1 };

    // Font- and viewport-relative lengths as fixed pixels: an image's size
    // and positions; a gradient converts its own lengths and leaves the
    // layer's positions. A layer without image is left as it is.
    void resolveRelativeLengths(const FontRelativeConversion&);
};

class BackgroundLayerList : public Collected {
public:
    BackgroundLayerList() = default;

    // The property ids that compareMaskLayers marks.
    enum MaskProperty : uint32_t {
        MaskImage = 156,
        MaskSize = 157,
        MaskPositionX = 158,
        MaskPositionY = 159,
        MaskRepeatX = 160,
        MaskRepeatY = 161,
    };

    size_t layerCount() const { return m_layers.size(); }
    uint32_t sizeCount() const { return m_sizeCount; }
    uint32_t imageCount() const { return m_imageCount; }
    uint32_t positionXCount() const { return m_positionXCount; }
    uint32_t positionYCount() const { return m_positionYCount; }
    uint32_t repeatXCount() const { return m_repeatXCount; }
    uint32_t repeatYCount() const { return m_repeatYCount; }
    size_t layerCapacity() const { return m_layers.capacity(); }

    // Getters answer the defaults of a new layer beyond the layer count.
    StyleImageValue* image(size_t index) const;
    ImageResource* imageResource(size_t index) const;
    Length positionX(size_t index) const;
    Length positionY(size_t index) const;
    int32_t repeatX(size_t index) const;
    int32_t repeatY(size_t index) const;
    bool hasSizeLengths(size_t index) const;
    // Auto auto without a size record.
    LengthSize sizeLengths(size_t index) const;
    // 2 (contain) beyond the layer count.
    int32_t sizeKeyword(size_t index) const;
    uint32_t maskType() const { return m_maskType; }
    uint32_t attachment(size_t index) const;
    uint32_t clip(size_t index) const;
    uint32_t origin(size_t index) const;
    uint32_t attachmentCount() const { return m_attachmentCount; }
    uint32_t clipCount() const { return m_clipCount; }
    uint32_t originCount() const { return m_originCount; }
    BackgroundLayer& layerAt(size_t index) { return m_layers[index]; }
    const BackgroundLayer& layerAt(size_t index) const { return m_layers[index]; }

    // Setters grow the list to index + 1 layers and raise the property's
    // count to index + 1.
    void setImage(StyleImageValue*, size_t index);
    void setImageResource(ImageResource*, size_t index);
    void setSizeKeyword(int32_t keyword, size_t index);
    void setSizeLengths(const LengthSize&, size_t index);
    void setPositionX(const Length&, size_t index);
    void setPositionY(const Length&, size_t index);
    void setRepeatX(int32_t, size_t index);
    void setRepeatY(int32_t, size_t index);
    void setMaskType(uint32_t type) { m_maskType = type; }
    void setAttachment(uint32_t, size_t index);
    void setClip(uint32_t, size_t index);
    void setOrigin(uint32_t, size_t index);
    // Grows the list so that layer index exists (new layers get the
    // defaults, their positions the list's new-layer position) without
    // raising any count.
    BackgroundLayer& ensureLayer(size_t index);

    // Reset the property on the first count layers (the later ones keep
    // their values) and store count as the property's count. Positions
    // reset to 0%, unlike the auto of new layers.
    void clearImages(uint32_t count);
    void clearSizes(uint32_t count);
    void clearPositionX(uint32_t count);
    void clearPositionY(uint32_t count);
    void clearRepeatX(uint32_t count);
    void clearRepeatY(uint32_t count);
    void clearAttachments(uint32_t count);
    void clearClips(uint32_t count);
    // Origins reset to padding-box (1).
    void clearOrigins(uint32_t count);

protected:
    // Background layers start at 0%, mask layers at auto.
    explicit BackgroundLayerList(const Length& newLayerPosition)
        : m_newLayerPosition(newLayerPosition)
    {
    }

private:
    BackgroundLayer& layerForWrite(size_t index, uint32_t& count);
    const BackgroundLayer* layer(size_t index) const { return index < m_layers.size() ? &m_layers[index] : nullptr; }

    uint32_t m_sizeCount { 0 };
    uint32_t m_imageCount { 0 };
    uint32_t m_positionXCount { 0 };
    uint32_t m_positionYCount { 0 };
    uint32_t m_repeatXCount { 0 };
    uint32_t m_repeatYCount { 0 };
    uint32_t m_maskType { 0 };
    uint32_t m_attachmentCount { 0 };
    uint32_t m_clipCount { 0 };
    uint32_t m_originCount { 0 };
    Length m_newLayerPosition;
    std::vector<BackgroundLayer, GCAllocator<BackgroundLayer>> m_layers;
};

// Rare kind 47: the background colour and the background layers, which
// start at position 0% where mask layers start at auto.
class BackgroundData : public BackgroundLayerList {
public:
    BackgroundData()
        : BackgroundLayerList(Length(0, Length::Percent))
    {
    }

    Color color;
    bool colorIsCurrentColor { false };
};

// Marks the mask properties whose layers differ in changed[property id];
// true when any does. A null list counts as empty; two nulls are equal.
bool compareMaskLayers(const BackgroundLayerList* a, const BackgroundLayerList* b, bool* changed);

// The background layers of two styles: clears the nine marks, then sets
// each whose property differs on some layer (layers counted by the larger
// image list; a property with n values reads value i modulo n on layer i,
// its default without values). True when any is set; null counts as empty.
bool compareBackgroundLayers(const BackgroundData* a, const BackgroundData* b, uint8_t* attachment, uint8_t* clip,
    uint8_t* image, uint8_t* origin, uint8_t* size, uint8_t* repeatX, uint8_t* repeatY, uint8_t* positionX,
    uint8_t* positionY);

} // namespace Quendril
