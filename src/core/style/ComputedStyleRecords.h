// The records that hang off a computed style's rare data: borders and their
// logical sides, the box side groups, flex-basis, transform origin, outline,
// radii, object-fit, clip, content, counters and the small cells. Each
// record's constructor holds the defaults a new entry gets; every record is
// collected and scanned word by word, so a calc expression in any of its
// Length fields stays reachable.
#pragma once

#include "core/style/Length.h"
#include "core/style/ShadowData.h"
#include "platform/canvas/Color.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class ComputedStyle;
class CounterStyle;
class ImageResource;
class NativeImageData;
class String;

// Border styles: 0 none, 1 hidden, 2 solid, 3 dashed, 4 dotted, 5 double,
// 6 inset, 7 outset, 8 groove, 9 ridge.
struct BorderSide {
    static constexpr uint8_t kStyleMask = 0x0f;
    static constexpr uint8_t kHasColor = 0x10;

    // Bits 0-3 the style, bit 4 the colour was given.
    uint8_t flags { 0 };
    Length width { 3, Length::Fixed };
    Color color { 0, 0, 0, 255 };

    uint8_t style() const { return flags & kStyleMask; }
    void setStyle(uint8_t style) { flags = static_cast<uint8_t>((flags & ~kStyleMask) | (style & kStyleMask)); }
    bool hasColor() const { return flags & kHasColor; }
    void setHasColor() { flags |= kHasColor; }
    // A side of style none (0) or hidden (1) takes no room: its used width
    // is 0 whatever width was given.
    bool takesRoom() const { return style() > 1; }
    // The colour the side paints in: its own when one was given, else the
    // element's current colour.
    const Color& usedColor(const Color& currentColor) const { return hasColor() ? color : currentColor; }
};

// A border-image length: a number of border widths or a Length.
struct BorderImageLength {
    int32_t isNumber { 0 };
    Length length;
    double number { 0 };

    // Each of the four becomes {a Length, not a number}.
    static void fillSides(BorderImageLength sides[4], const Length&);
};

// Sides in the order left, right, top, bottom.
struct BorderImageData : public Collected {
    BorderImageData();

    int32_t repeatX { 0 };
    int32_t repeatY { 0 };
    // The address; the empty string means none.
    String* source;
    ImageResource* imageResource { nullptr };
    uint8_t fill { 0 };
    BorderImageLength slice[4];
    BorderImageLength widths[4];
    BorderImageLength outset[4];
};

// Rare kind 5: the four physical sides, top, right, bottom, left.
struct BorderData : public Collected {
    enum Side { Top = 0, Right = 1, Bottom = 2, Left = 3 };

    BorderSide sides[4];
    BorderImageData* image { nullptr };

    // The image data of the slot, created with its defaults when null.
    static BorderImageData* ensureImage(BorderImageData*& slot);
    static void setImageSlices(BorderImageData*& slot, const BorderImageLength slices[4]);
    // The decoded border image of the slot's resource; null while there is
    // no slot, no resource or nothing decoded yet (images decode with
    // painting).
    static NativeImageData* decodedImage(const BorderImageData* slot);
};

// Rare kinds 6-9. The first markers stand for the top (block pair) or left
// (inline pair) side, the second for bottom or right. A set marker means a
// physical declaration of that side came after the logical one.
struct LogicalBorderSide : public Collected {
    enum Marker { FirstColor = 0, FirstWidth, FirstStyle, SecondColor, SecondWidth, SecondStyle };

    LogicalBorderSide() { side.width = Length(); }

    BorderSide side;
    uint8_t styleSpecified { 0 };
    uint8_t widthSpecified { 0 };
    uint8_t colorIsValue { 0 };
    uint8_t colorSpecified { 0 };
    uint8_t markers[6] {};
};

// Kinds 14 and 19 (0px sides) and 24 (auto sides): top, right, bottom, left.
struct BoxLengths : public Collected {
    enum Side { Top = 0, Right = 1, Bottom = 2, Left = 3 };
    Length sides[4];
};
struct PaddingBox : BoxLengths {
    PaddingBox()
    {
        for (Length& side : sides)
            side = Length(0, Length::Fixed);
    }
};
struct MarginBox : PaddingBox { };
struct InsetBox : BoxLengths { };

// Kinds 15-18 and 20-23: a logical margin or padding with the markers of
// the two physical sides it may feed (top and bottom, or left and right).
struct LogicalLengthData : public Collected {
    uint8_t isSet { 0 };
    Length value;
    uint8_t markers[2] {};
};

// flex-basis: unset (initial, or auto given as the flex shorthand's auto),
// a set length (the keyword auto is a set auto length) or content.
struct FlexBasisData : public Collected {
    enum Form : int32_t { Unset = 0, Content = 1, SetLength = 2 };
    int32_t form { Unset };
    Length length;
};

struct TransformOriginData : public Collected {
    Length x { 0.5f, Length::Percent };
    Length y { 0.5f, Length::Percent };
    Length z;
};

// Kind 33: a cell that holds the origin record.
struct TransformOriginCell : public Collected {
    TransformOriginData* data { nullptr };

    // Stores the three lengths, creating the record on first use.
    void setLengths(const Length& x, const Length& y, const Length& z);
};

// One converted transform function: its type (0 matrix, 1 translate,
// 2 scale, 3 rotate, 4 skew) and its data record.
struct StyleTransformData {
    uint32_t type { 0 };
    void* data { nullptr };
};

// Kind 32.
struct StyleTransformDataGroup : public Collected {
    uint8_t hasRotateOrSkew { 0 };
    uint8_t has3DFunction { 0 };
    GCVector<StyleTransformData> functions;

    // Both flags and a copy of the functions (in a new buffer); null
    // clears the flags and empties the list.
    void assign(const StyleTransformDataGroup* other);
};

struct OutlineData : public Collected {
    uint8_t style { 0 };
    uint8_t hasColor { 0 };
    Length width { 3, Length::Fixed };
    Color color { 0, 0, 0, 255 };
    Length offset { 0, Length::Fixed };
};

// Four corners (top-left, top-right, bottom-right, bottom-left), each a
// horizontal and a vertical radius.
struct BorderRadii : public Collected {
    BorderRadii()
    {
        for (Length& radius : radii)
            radius = Length(0, Length::Fixed);
    }
    Length radii[8];
};

struct ObjectFitData : public Collected {
    int32_t objectFit { 0 };
    Length objectPositionX { 0.5f, Length::Percent };
    Length objectPositionY { 0.5f, Length::Percent };
};

// Kind 64: top, right, bottom, left, all zero when new.
struct ClipRect : public Collected {
    Length sides[4];
};

// Kind 71: the text-overflow keyword, 1 (clip) when new.
struct TextOverflowData : public Collected {
    uint64_t value { 1 };
};

// Kinds 11 (box-shadow).
struct ShadowVector : public Collected {
    GCVector<ShadowData> shadows;
};

// Kinds 72 and 73.
struct CounterDirective {
    String* name { nullptr };
    int32_t value { 0 };
};
struct CounterDirectives : public Collected {
    GCVector<CounterDirective> directives;
};

// An item of the content list: 1 text and 2 image (the payload is a
// one-word cell holding the string, or the resolved address), 3 counter (a
// ContentCounter), 4 quote (the payload is the keyword number: 0
// open-quote, 1 close-quote, 2 no-open-quote, 3 no-close-quote).
struct ContentItem {
    enum Kind : int32_t { Text = 1, Image = 2, Counter = 3, Quote = 4 };
    int32_t kind { 0 };
    void* payload { nullptr };
};

struct ContentCounter : public Collected {
    String* name { nullptr };
    String* separator { nullptr };
    CounterStyle* style { nullptr };
};

// Kind 41.
struct ContentData : public Collected {
    GCVector<ContentItem> items;
};

// Kind 46: the cached pseudo-element styles of a style.
struct PseudoStyleList : public Collected {
    GCVector<ComputedStyle*> styles;
    // This style's first-line styles on the first line of other blocks,
    // each beside the style of the block whose ::first-line rules made it.
    GCVector<ComputedStyle*> lineBlockStyles;
    GCVector<ComputedStyle*> lineStyles;
};

} // namespace Quendril
