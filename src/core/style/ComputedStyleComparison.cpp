// ComputedStyle::compare: one pass over every compared property of an old
// and a new style, marking the properties that differ by property id and
// collecting the work the difference causes. Nothing is allocated: missing
// records compare as constant defaults.
#include "core/style/ComputedStyle.h"

#include "core/css/om/CustomPropertyMap.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CalcData.h"
#include "core/style/AnimationList.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/CounterStyle.h"
#include "core/style/FilterFunction.h"
#include "core/style/GridStyleData.h"
#include "core/style/StyleTransformGroup.h"
#include "platform/text/String.h"

#include <algorithm>

namespace Quendril {

// A namespace of its own: the property names below would hide the
// engine's types in a unity build.
namespace StyleComparisonDetail {

// Short names for the work bits. They are or-ed together into the result of compare(), so one
// property can ask for several kinds of work, and a bit set by one property is never taken back by
// another.
constexpr uint32_t Inherited = StyleDifference::InheritedChanged;
constexpr uint32_t Rebuild = StyleDifference::NeedsFrameRebuild;
constexpr uint32_t Layout = StyleDifference::NeedsLayout;
constexpr uint32_t StackingRebuild = StyleDifference::NeedsStackingContextRebuild;
constexpr uint32_t StackingUpdate = StyleDifference::NeedsStackingContextUpdate;
constexpr uint32_t Repaint = StyleDifference::NeedsRepaint;

// Property ids (CSSStyleValuePair::KeyKind) marked here.
enum Mark : uint32_t {
    // The ids index the mark array directly. Several gaps are deliberate ranges reached by adding
    // an index: PaddingTop + 0..3 covers 21 to 24, BorderTopColor + 0..3 covers 62 to 65, and
    // GridRowStart + 0..3 covers 176 to 179. Ids 4 to 12 have no name here; compareRare hands them
    // out for the background layers. Renumbering a name therefore moves its whole range, and the
    // highest id, 242, fixes the smallest mark array at 243 entries.
    Color = 1, Direction = 2, BackgroundColor = 3, BoxDecorationBreak = 13, ColumnGap = 14, RowGap = 15,
    CounterReset = 16, CounterIncrement = 17, LineHeight = 18, WhiteSpace = 19, WordSpacing = 20,
    PaddingTop = 21, PaddingBlockEnd = 25, PaddingBlockStart = 26, PaddingInlineEnd = 27, PaddingInlineStart = 28,
    MarginTop = 29, MarginBlockStart = 33, MarginBlockEnd = 34, MarginInlineEnd = 35, MarginInlineStart = 36,
    Top = 37, Bottom = 38, Left = 39, Right = 40, Width = 41, Height = 42, MaxWidth = 43, MinWidth = 44,
    MaxHeight = 45, MinHeight = 46, WordWrap = 47, PositionMark = 49, TextDecorationLine = 50,
    TextDecorationColor = 51, TextDecorationStyle = 52, TextUnderlinePosition = 53, Display = 54, FloatMark = 55,
    Clear = 56, BorderImageOutset = 57, BorderImageRepeat = 58, BorderImageSlice = 59, BorderImageSource = 60,
    BorderImageWidth = 61, BorderTopColor = 62, BorderBlockStartColor = 66, BorderTopStyle = 70,
    BorderBlockStartStyle = 74, BorderTopWidth = 78, BorderBlockStartWidth = 82, BorderCollapse = 86,
    BorderSpacing = 87, BoxOrient = 88, CaptionSide = 89, EmptyCells = 90, TextAlign = 91, TextIndent = 92,
    TextShadow = 93, TextTransform = 94, Transform = 95, TransformOrigin = 96, Visibility = 97, ObjectFit = 98,
    ObjectPosition = 99, OverflowX = 100, OverflowY = 101, ZIndex = 102, VerticalAlign = 103, Opacity = 104,
    TableLayout = 105, UnicodeBidi = 106, Content = 107, BoxShadow = 108, BoxSizing = 109, Fill = 110,
    StrokeOpacity = 111, FillOpacity = 112, FillRule = 113, Filter = 114, StopColor = 115, StopOpacity = 116,
    Stroke = 117, StrokeWidth = 118, StrokeLineCap = 119, StrokeLineJoin = 120, StrokeMiterLimit = 121, X = 122,
    Y = 123, X1 = 124, Y1 = 125, X2 = 126, Y2 = 127, R = 128, Rx = 129, Ry = 130, Cx = 131, Cy = 132,
    FlexDirection = 136, FlexWrap = 137, Order = 138, JustifyContent = 140, AlignItems = 141, AlignSelf = 142,
    AlignContent = 143, FlexGrow = 144, FlexShrink = 145, FlexBasis = 146, OutlineColor = 147, OutlineStyle = 148,
    OutlineWidth = 149, OutlineOffset = 150, BorderTopLeftRadius = 151, MaskType = 162, FontSize = 163,
    FontWeight = 164, FontStyle = 165, FontKerning = 166, ListStylePosition = 167, ListStyleImage = 168,
    ListStyleType = 169, Clip = 170, ClipPath = 171, LetterSpacing = 172, UserSelect = 173,
    GridTemplateColumns = 174, GridTemplateRows = 175, GridRowStart = 176, GridTemplateAreasMark = 183,
    CaretColor = 185, ImageRendering = 186, TextOverflow = 187, Hyphens = 188, LineBreak = 189, WordBreak = 190,
    Appearance = 191, PointerEvents = 192, Resize = 193, LineClamp = 195, D = 196, FontFamily = 197,
    AnimationName = 203, Animation = 242,
};

// The custom property map is looked up under this kind in compareRare, through the same rare-data
// lookup as the named kinds.
constexpr RareDataKind kCustomProperties = static_cast<RareDataKind>(80);

// The state handed through all the compare functions: a is the old style, b the new one. Both are
// held by reference and the mark array belongs to the caller, so all three must outlive the
// object.
struct Comparison {
    const ComputedStyle& a;
    const ComputedStyle& b;
    // One byte per property id, 1 meaning changed. check() only ever writes 1, so the caller has
    // to clear the array first, or marks from an earlier comparison remain.
    uint8_t* marks;
    uint32_t bits { 0 };

    // Marks the property and adds the bits when the values differ.
    void check(bool differs, uint32_t mark, uint32_t change)
    {
        // An equal value leaves the mark alone instead of writing 0. compareTransforms depends on
        // that: it checks Transform more than once, and a later equal result must not erase an
        // earlier difference.
        if (!differs)
            return;
        marks[mark] = 1;
        bits |= change;
    }
};

bool sameLength(const Length& a, const Length& b) { return a.equals(b); }

// The elaborated "struct Color" is needed because the enumerator Color in Mark hides the class of
// that name inside this namespace.
uint32_t colorWord(const struct Color& color) { return color.rgba(); }

const ComputedStyleRareDataEntry* entryOf(const ComputedStyle& style, RareDataKind kind) { return style.findRareData(kind); }

// Reads an integer kept in the rare data, or the fallback when the style has no entry. A missing
// entry and an entry that stores the fallback therefore compare equal, so the fallback has to be
// the property's default.
int32_t intOf(const ComputedStyle& style, RareDataKind kind, int32_t fallback)
{
    const ComputedStyleRareDataEntry* entry = entryOf(style, kind);
    // Narrowing to 32 unsigned bits first and then reinterpreting as signed keeps negative values:
    // a low word of 0xFFFFFFFF comes back as -1.
    return entry ? static_cast<int32_t>(static_cast<uint32_t>(entry->payload.payloadWord())) : fallback;
}

// The same scheme as intOf for numbers: the number is the value part of the entry's Length
// payload, and a missing entry reads as the fallback.
float floatOf(const ComputedStyle& style, RareDataKind kind, float fallback)
{
    const ComputedStyleRareDataEntry* entry = entryOf(style, kind);
    return entry ? entry->payload.value() : fallback;
}

// Here the payload itself is the Length. A missing entry reads as a default-constructed Length, so
// it equals an entry that holds the same default.
Length lengthOf(const ComputedStyle& style, RareDataKind kind)
{
    const ComputedStyleRareDataEntry* entry = entryOf(style, kind);
    return entry ? entry->payload : Length();
}

template<typename T> const T* recordOf(const ComputedStyle& style, RareDataKind kind)
{
    return style.rareRecord<T>(kind);
}

// Returns the record untyped, or null without an entry. The caller casts it to the type stored
// under that kind, and the compiler cannot check that pairing, so kind and cast must be changed
// together.
void* pointerOf(const ComputedStyle& style, RareDataKind kind)
{
    const ComputedStyleRareDataEntry* entry = entryOf(style, kind);
    return entry ? entry->record() : nullptr;
}

// The same object is equal, exactly one absent differs, otherwise the
// contents decide.
template<typename T, typename Equal> bool pointersDiffer(const T* a, const T* b, Equal equal)
{
    // Two null pointers also end here. That leaves the next test to mean exactly one is null, and
    // lets the last line dereference both; the equal callback never sees a null.
    if (a == b)
        return false;
    if (!a || !b)
        return true;
    return !equal(*a, *b);
}

// A null string and an empty string count as different, because exactly one of the pointers is
// absent.
bool stringsDiffer(const String* a, const String* b)
{
    return pointersDiffer(a, b, [](const String& x, const String& y) { return x.equals(&y); });
}

// Both pointers are dereferenced unchecked, so a caller with an optional paint must pass a default
// in its place, as the StopColor check does with defaultStop.
bool paintsDiffer(const SVGPaint* a, const SVGPaint* b)
{
    return a->kind != b->kind || colorWord(a->color) != colorWord(b->color) || a->url != b->url;
}

// hasColor is compared besides the colour word, so a shadow with a colour of its own differs from
// one without, even if both store the same word.
bool shadowsEqual(const ShadowData& a, const ShadowData& b)
{
    return sameLength(a.offsetX, b.offsetX) && sameLength(a.offsetY, b.offsetY) && sameLength(a.blur, b.blur)
        && sameLength(a.spread, b.spread) && colorWord(a.color) == colorWord(b.color) && a.hasColor == b.hasColor
        && a.inset == b.inset;
}

// Shadows are matched by position, so the same shadows in another order differ. The size test
// comes first because the loop indexes both lists with the bounds of a.
bool shadowListsDiffer(const GCVector<ShadowData>& a, const GCVector<ShadowData>& b)
{
    if (a.size() != b.size())
        return true;
    for (uint64_t i = 0; i < a.size(); ++i) {
        if (!shadowsEqual(a[i], b[i]))
            return true;
    }
    return false;
}

// The counterpart of shadowListsDiffer for text shadows, which are reached through accessors on
// the style and not as one vector. The equal counts make each index valid for both styles before
// textShadowAt is dereferenced.
bool textShadowsDiffer(const ComputedStyle& a, const ComputedStyle& b)
{
    size_t count = a.textShadowCount();
    if (count != b.textShadowCount())
        return true;
    for (size_t i = 0; i < count; ++i) {
        if (!shadowsEqual(*a.textShadowAt(i), *b.textShadowAt(i)))
            return true;
    }
    return false;
}

// A style without shared data gets a default flag word with only bit 14 set. Read through
// sharedBits, the field at shift 14 gives 1 and each of the lower fields gives 0, so those are the
// defaults a real flag word is compared with.
uint32_t sharedFlags(const ComputedStyle& style)
{
    return style.sharedData() ? style.sharedData()->m_flags : 1u << 14;
}

// Extracts a field of the given width. With flags 0x500, shift 8 and width 3, the shift gives 5
// and the mask 7 keeps 5. The width must stay below 32, or the shift that builds the mask is
// undefined.
uint32_t sharedBits(uint32_t flags, unsigned shift, unsigned width) { return (flags >> shift) & ((1u << width) - 1); }

// Margins, paddings and insets: each side marked 0 or 1.
using SideReader = Length (*)(const ComputedStyle&, int side);

// Plain functions, so that compareSides can take any of the three readers through one function
// pointer type.
Length marginAt(const ComputedStyle& style, int side) { return style.marginSide(side); }
Length paddingAt(const ComputedStyle& style, int side) { return style.paddingSide(side); }
// Insets have an accessor per side and no indexed one, so the side number is translated here. Any
// number other than top, right or bottom reads the left inset.
Length insetAt(const ComputedStyle& style, int side)
{
    switch (side) {
    case BoxLengths::Top:
        return style.insetTop();
    case BoxLengths::Right:
        return style.insetRight();
    case BoxLengths::Bottom:
        return style.insetBottom();
    default:
        return style.insetLeft();
    }
}

// Compares four sides and writes their marks through order, which maps a side index to its offset
// from firstMark. For insets, side 1 is the right one and order[1] is 3, so a changed right inset
// marks 37 + 3 = 40, the id of Right.
void compareSides(Comparison& c, RareDataKind kind, SideReader side, uint32_t firstMark, const uint32_t order[4])
{
    // With no entry in either style there is nothing to compare, and the four marks keep whatever
    // the caller put there. With an entry in just one style the loop still runs, so the readers
    // have to supply a default for the other.
    if (!entryOf(c.a, kind) && !entryOf(c.b, kind))
        return;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        bool differs = !sameLength(side(c.a, i), side(c.b, i));
        // Unlike check(), equal sides are written as 0 too, so nothing that should survive may be
        // marked in these four entries beforehand.
        c.marks[firstMark + order[i]] = differs ? 1 : 0;
        any |= differs;
    }
    if (any)
        c.bits |= Layout;
}

// A missing record and a record with isSet false both mean unset and compare equal. The values are
// read only after both are known to be set, which also keeps the null pointers from being
// dereferenced.
void compareLogicalLength(Comparison& c, RareDataKind kind, uint32_t mark)
{
    auto* a = recordOf<LogicalLengthData>(c.a, kind);
    auto* b = recordOf<LogicalLengthData>(c.b, kind);
    bool setA = a && a->isSet;
    bool setB = b && b->isSet;
    c.check(setA != setB || (setA && !sameLength(a->value, b->value)), mark, Layout);
}

// Repacks a stored side into the form compareBorderSides takes, so that physical and logical
// borders share one comparison.
BorderSideData sideData(const BorderSide& side)
{
    BorderSideData data;
    data.styleBits = side.flags;
    data.width = side.width;
    data.color = side.color;
    return data;
}

// Both arguments point at arrays of four entries, one per side, and the first differing side ends
// the loop.
bool borderImageLengthsDiffer(const BorderImageLength* a, const BorderImageLength* b)
{
    for (int i = 0; i < 4; ++i) {
        if (a[i].isNumber != b[i].isNumber || !sameLength(a[i].length, b[i].length) || a[i].number != b[i].number)
            return true;
    }
    return false;
}

// Compares the four physical sides and the border image, which hangs off the same record. With no
// border record in either style there can be no image either, hence the early return.
void compareBorders(Comparison& c)
{
    auto* a = recordOf<BorderData>(c.a, RareDataKind::Border);
    auto* b = recordOf<BorderData>(c.b, RareDataKind::Border);
    if (!a && !b)
        return;
    // Stands in for each side of a style without a border record. The width is set to a fixed 0
    // explicitly; style and colour keep the defaults of BorderSideData.
    BorderSideData missing;
    missing.width = Length(0, Length::Fixed);
    for (int i = 0; i < 4; ++i) {
        BorderSideData sideA = a ? sideData(a->sides[i]) : missing;
        BorderSideData sideB = b ? sideData(b->sides[i]) : missing;
        // One call reports colour, width and style separately, so each can be marked under its own
        // id. The side index i is added to the first id of each range: a changed colour on side 2
        // marks 62 + 2 = 64.
        BorderSideChanges changes = compareBorderSides(&sideA, &sideB);
        c.check(changes.colorChanged, BorderTopColor + i, Repaint);
        c.check(changes.widthChanged, BorderTopWidth + i, Repaint | Layout);
        c.check(changes.styleChanged, BorderTopStyle + i, Layout);
    }
    // Used when the border record is missing and when it has no image, so both cases compare equal
    // to an image record that holds only defaults.
    static const BorderImageData defaultImage;
    const BorderImageData& imageA = a && a->image ? *a->image : defaultImage;
    const BorderImageData& imageB = b && b->image ? *b->image : defaultImage;
    c.check(imageA.repeatX != imageB.repeatX || imageA.repeatY != imageB.repeatY, BorderImageRepeat, Repaint);
    c.check(imageA.source != imageB.source, BorderImageSource, Repaint);
    // fill has no mark of its own and is reported as part of the slice, where CSS puts that
    // keyword.
    c.check(imageA.fill != imageB.fill || borderImageLengthsDiffer(imageA.slice, imageB.slice), BorderImageSlice, Repaint);
    c.check(borderImageLengthsDiffer(imageA.widths, imageB.widths), BorderImageWidth, Repaint);
    c.check(borderImageLengthsDiffer(imageA.outset, imageB.outset), BorderImageOutset, Repaint);
}

void compareLogicalBorders(Comparison& c)
{
    // The order must follow the id ranges: block start, block end, inline start, inline end.
    // Inline start has index 2, so its colour is marked as 66 + 2 = 68.
    const RareDataKind kinds[4] = { RareDataKind::BorderBlockStart, RareDataKind::BorderBlockEnd,
        RareDataKind::BorderInlineStart, RareDataKind::BorderInlineEnd };
    for (int i = 0; i < 4; ++i) {
        // Each logical side has its own entry and is skipped on its own. When just one style has
        // the entry, logicalBorderSide still has to return a side for the other one.
        if (!entryOf(c.a, kinds[i]) && !entryOf(c.b, kinds[i]))
            continue;
        BorderSideData sideA = sideData(c.a.logicalBorderSide(kinds[i]).side);
        BorderSideData sideB = sideData(c.b.logicalBorderSide(kinds[i]).side);
        BorderSideChanges changes = compareBorderSides(&sideA, &sideB);
        c.check(changes.colorChanged, BorderBlockStartColor + i, Repaint);
        c.check(changes.widthChanged, BorderBlockStartWidth + i, Layout);
        c.check(changes.styleChanged, BorderBlockStartStyle + i, Repaint);
    }
}

// A missing list counts as an empty one, so the two compare equal, which pointersDiffer would not
// allow. Keywords are matched by position, so the same lines in another order are reported as a
// change.
bool decorationLinesDiffer(const CSSStyleValueList* a, const CSSStyleValueList* b)
{
    uint64_t countA = a ? a->size() : 0;
    uint64_t countB = b ? b->size() : 0;
    if (countA != countB)
        return true;
    for (uint64_t i = 0; i < countA; ++i) {
        if (a->at(i).keywordValue() != b->at(i).keywordValue())
            return true;
    }
    return false;
}

void compareOverflow(Comparison& c)
{
    uint32_t oldX = c.a.overflowX();
    uint32_t oldY = c.a.overflowY();
    uint32_t newX = c.b.overflowX();
    uint32_t newY = c.b.overflowY();
    bool xDiffers = oldX != newX;
    bool yDiffers = oldY != newY;
    // Two changed axes are settled first because the exemption below takes the old value of the
    // other axis to hold for both styles, which is true only while that axis is unchanged.
    if (xDiffers && yDiffers) {
        c.check(true, OverflowX, Layout);
        c.check(true, OverflowY, Layout);
        return;
    }
    // auto becoming visible while the other axis is not visible computes
    // to the same overflow.
    auto unchanged = [](uint32_t oldValue, uint32_t newValue, uint32_t oldOther) {
        // The exemption works in one direction. From auto to visible with hidden on the other axis
        // nothing is marked; from visible to auto the axis is marked and Layout is added.
        return oldValue == ComputedStyle::OverflowAuto && newValue == ComputedStyle::OverflowVisible
            && oldOther != ComputedStyle::OverflowVisible;
    };
    if (xDiffers && !unchanged(oldX, newX, oldY))
        c.check(true, OverflowX, Layout);
    if (yDiffers && !unchanged(oldY, newY, oldX))
        c.check(true, OverflowY, Layout);
}

// The flag that decides the transform's painting path.
uint8_t effectiveFlag(const StyleTransformDataGroup* group)
{
    if (!group)
        return 0;
    // has3DFunction counts only while hasRotateOrSkew is zero. A missing group reads 0, the same
    // as a group with neither flag.
    return group->hasRotateOrSkew ? group->hasRotateOrSkew : group->has3DFunction;
}

bool transformFunctionsDiffer(const StyleTransformData& a, const StyleTransformData& b)
{
    // Once the types match, a.type describes the layout behind both data pointers, and the casts
    // below rely on that. The type has to be compared before any data is read.
    if (a.type != b.type)
        return true;
    switch (a.type) {
    case TransformMatrixType: {
        auto* x = static_cast<const TransformMatrixData*>(a.data);
        auto* y = static_cast<const TransformMatrixData*>(b.data);
        return x->a != y->a || x->b != y->b || x->c != y->c || x->d != y->d || x->e != y->e || x->f != y->f;
    }
    case TransformTranslateType: {
        auto* x = static_cast<const TransformTranslateData*>(a.data);
        auto* y = static_cast<const TransformTranslateData*>(b.data);
        // The offsets are Lengths, so they go through sameLength, which compares the whole value
        // and not just a number.
        return !sameLength(x->x, y->x) || !sameLength(x->y, y->y);
    }
    case TransformScaleType: {
        auto* x = static_cast<const TransformScaleData*>(a.data);
        auto* y = static_cast<const TransformScaleData*>(b.data);
        return x->x != y->x || x->y != y->y;
    }
    case TransformRotateType: {
        // The centre counts: the same angle about another point moves
        // the box.
        auto* x = static_cast<const TransformRotateData*>(a.data);
        auto* y = static_cast<const TransformRotateData*>(b.data);
        return x->angle != y->angle || !sameLength(x->originX, y->originX) || !sameLength(x->originY, y->originY);
    }
    case TransformSkewType: {
        auto* x = static_cast<const TransformSkewData*>(a.data);
        auto* y = static_cast<const TransformSkewData*>(b.data);
        return x->x != y->x || x->y != y->y;
    }
    default:
        return false;
    }
}

// Compares the transform list and its origin. The amount of work depends on whether a list
// appears, disappears or merely changes: the first two rebuild the stacking context, the last
// updates it.
void compareTransforms(Comparison& c)
{
    auto* a = recordOf<StyleTransformDataGroup>(c.a, RareDataKind::Transform);
    auto* b = recordOf<StyleTransformDataGroup>(c.b, RareDataKind::Transform);
    // Checked apart from the functions, so its bit adds to theirs. If a rotation is added to a
    // style without a transform, the flag asks for StackingUpdate and the list check below adds
    // StackingRebuild.
    c.check(effectiveFlag(a) != effectiveFlag(b), Transform, StackingUpdate);
    uint64_t countA = a ? a->functions.size() : 0;
    uint64_t countB = b ? b->functions.size() : 0;
    // True when exactly one style has functions. A group with an empty list counts the same as no
    // group, since both give a count of 0.
    if (!countA != !countB) {
        c.check(true, Transform, StackingRebuild);
    } else if (countA) {
        // Seeding the loop with the count difference means it runs only for lists of equal length,
        // so the index stays valid for b. Both groups are non-null here because both counts are
        // nonzero.
        bool differs = countA != countB;
        for (uint64_t i = 0; !differs && i < countA; ++i)
            differs = transformFunctionsDiffer(a->functions[i], b->functions[i]);
        c.check(differs, Transform, StackingUpdate);
    }
    // The origin sits behind two pointers: the cell may be missing, or its data may be null, and
    // both read as no origin. No origin against an explicit one counts as a difference, whatever
    // the explicit values are.
    auto originOf = [](const ComputedStyle& style) -> const TransformOriginData* {
        auto* cell = recordOf<TransformOriginCell>(style, RareDataKind::TransformOrigin);
        return cell ? cell->data : nullptr;
    };
    c.check(pointersDiffer(originOf(c.a), originOf(c.b),
                [](const TransformOriginData& x, const TransformOriginData& y) {
                    return sameLength(x.x, y.x) && sameLength(x.y, y.y) && sameLength(x.z, y.z);
                }),
        TransformOrigin, StackingUpdate);
}

// A missing opacity reads as 1. The work depends on both values: 0.5 to 0.8 gives only
// StackingUpdate, 1 to 0.5 gives StackingRebuild, 0 to 0.5 gives Repaint and StackingUpdate, and 0
// to 1 gives Repaint and StackingRebuild.
void compareOpacity(Comparison& c)
{
    float a = floatOf(c.a, RareDataKind::Opacity, 1);
    float b = floatOf(c.b, RareDataKind::Opacity, 1);
    if (a == b)
        return;
    uint32_t change = (a == 0 || b == 0) ? Repaint : 0;
    // An opacity below 1 creates a stacking context. If both values are below 1 the context exists
    // before and after and only needs an update; otherwise it comes into being or goes away.
    change |= (a < 1 && b < 1) ? StackingUpdate : StackingRebuild;
    c.check(true, Opacity, change);
}

void compareFilters(Comparison& c)
{
    auto* a = static_cast<const FilterFunctionList*>(pointerOf(c.a, RareDataKind::Filter));
    auto* b = static_cast<const FilterFunctionList*>(pointerOf(c.b, RareDataKind::Filter));
    // The callback answers whether the lists are equal, so false means a difference. Functions are
    // matched by position, because the order in which filters are applied changes the picture.
    bool differs = pointersDiffer(a, b, [](const FilterFunctionList& x, const FilterFunctionList& y) {
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (!x[i]->equals(y[i]))
                return false;
        }
        return true;
    });
    // The two words share the bits 0x30. The extra bit 0x08 is added only when the filter takes
    // effect in just one of the two styles.
    if (differs)
        c.check(true, Filter, c.a.hasEffectiveFilter() != c.b.hasEffectiveFilter() ? 0x38 : 0x30);
}

// Compares whether a list exists and what its first name is. Both add Inherited alone, so no
// layout or repaint is requested from here.
void compareAnimations(Comparison& c)
{
    auto* a = recordOf<AnimationList>(c.a, RareDataKind::Animations);
    auto* b = recordOf<AnimationList>(c.b, RareDataKind::Animations);
    c.check(!a != !b, Animation, Inherited);
    auto firstName = [](const AnimationList* list) -> const String* {
        // A missing list, a list without names and a first item without a name all fall back to
        // one shared string. The result is never null for these cases, so equals can be called on
        // it directly.
        if (!list || !list->nameCount || list->items.isEmpty() || !list->items[0].name)
            return String::emptyString;
        return list->items[0].name;
    };
    c.check(!firstName(a)->equals(firstName(b)), AnimationName, Inherited);
}

// Entries are compared index by index, names before values, so two maps are equal only if they
// hold the same properties in the same order. Values are compared by content, so a separate but
// equal value object is no difference.
bool customPropertiesDiffer(const CustomPropertyMap* a, const CustomPropertyMap* b)
{
    return pointersDiffer(a, b, [](const CustomPropertyMap& x, const CustomPropertyMap& y) {
        if (x.size() != y.size())
            return false;
        for (uint64_t i = 0; i < x.size(); ++i) {
            if (x.at(i).name != y.at(i).name || !x.at(i).value->equals(y.at(i).value))
                return false;
        }
        return true;
    });
}

// Used for both counter-reset and counter-increment. Name and value must agree at each position; a
// missing record differs from a present one, even if that one has no directives.
bool countersDiffer(const CounterDirectives* a, const CounterDirectives* b)
{
    return pointersDiffer(a, b, [](const CounterDirectives& x, const CounterDirectives& y) {
        if (x.directives.size() != y.directives.size())
            return false;
        for (uint64_t i = 0; i < x.directives.size(); ++i) {
            if (x.directives[i].name != y.directives[i].name || x.directives[i].value != y.directives[i].value)
                return false;
        }
        return true;
    });
}

// Walks both item lists in step. Every kind of item has its own payload type, so the kinds have to
// match before a payload is cast.
bool contentDiffers(const ContentData* a, const ContentData* b)
{
    return pointersDiffer(a, b, [](const ContentData& x, const ContentData& y) {
        if (x.items.size() != y.items.size())
            return false;
        for (uint64_t i = 0; i < x.items.size(); ++i) {
            const ContentItem& first = x.items[i];
            const ContentItem& second = y.items[i];
            if (first.kind != second.kind)
                return false;
            // The same payload object needs no look at its contents, and this also skips the case
            // where both payloads are null.
            if (first.payload == second.payload)
                continue;
            if (first.kind == ContentItem::Text) {
                // A text payload points at a cell that holds the String pointer, hence the cast to
                // a pointer to a pointer and the extra dereference. The string itself may be null,
                // which stringsDiffer handles.
                auto* textA = *static_cast<String* const*>(first.payload);
                auto* textB = *static_cast<String* const*>(second.payload);
                if (stringsDiffer(textA, textB))
                    return false;
            } else if (first.kind == ContentItem::Counter) {
                auto* counterA = static_cast<const ContentCounter*>(first.payload);
                auto* counterB = static_cast<const ContentCounter*>(second.payload);
                // A counter is equal only if name, separator and counter style all are; the
                // separator is optional and goes through the null-aware string comparison.
                if (counterA->name != counterB->name || stringsDiffer(counterA->separator, counterB->separator)
                    || !CounterStyle::equals(counterA->style, counterB->style))
                    return false;
            } else {
                // The remaining kinds have no comparison by content. Different payload objects
                // count as a change even if they describe the same thing, which costs a frame
                // rebuild but never misses a change.
                return false;
            }
        }
        return true;
    });
}

// The value is a tagged word: an odd word is a keyword, an even one is a pointer to a String. A
// missing record reads as the keyword word 1.
bool textOverflowDiffers(const TextOverflowData* a, const TextOverflowData* b)
{
    uint64_t wordA = a ? a->value : 1;
    uint64_t wordB = b ? b->value : 1;
    bool keywordA = wordA & 1;
    bool keywordB = wordB & 1;
    // Keywords are told apart only by being 1 or not. Words 1 and 3 differ, while 3 and 5 count as
    // equal.
    if (keywordA && keywordB)
        return (wordA == 1) != (wordB == 1);
    if (keywordA != keywordB)
        return true;
    // Both tag bits are clear here, so the words can be used as pointers unchanged. A word of 0
    // becomes a null pointer, which stringsDiffer accepts.
    return stringsDiffer(reinterpret_cast<const String*>(wordA), reinterpret_cast<const String*>(wordB));
}

bool clipsDiffer(const ClipRect* a, const ClipRect* b)
{
    return pointersDiffer(a, b, [](const ClipRect& x, const ClipRect& y) {
        for (int i = 0; i < 4; ++i) {
            if (!sameLength(x.sides[i], y.sides[i]))
                return false;
        }
        return true;
    });
}

// Compares the inherited properties read straight from the style. Each check adds Inherited on top
// of the work for the element itself, since descendants may take the changed value.
void compareInherited(Comparison& c)
{
    const ComputedStyle& a = c.a;
    const ComputedStyle& b = c.b;
    c.check(colorWord(a.color()) != colorWord(b.color()), Color, Inherited | Repaint);
    c.check(a.direction() != b.direction(), Direction, Inherited | Rebuild);
    c.check(a.whiteSpace() != b.whiteSpace(), WhiteSpace, Inherited | Layout);
    c.check(!sameLength(a.fontSize(), b.fontSize()), FontSize, Inherited | Layout);
    c.check(a.fontStyle() != b.fontStyle(), FontStyle, Inherited | Layout);
    c.check(a.fontWeight() != b.fontWeight(), FontWeight, Inherited | Layout);
    const FontFamilyList* familiesA = a.fontFamily();
    const FontFamilyList* familiesB = b.fontFamily();
    // The same list object is equal at once. The null and count tests must stay ahead of
    // std::equal, because its three-argument form reads as many families from the second list as
    // the first one has and does not check where the second ends.
    bool familiesDiffer = familiesA != familiesB
        && (!familiesA || !familiesB || familiesA->count != familiesB->count
            || !std::equal(familiesA->families, familiesA->families + familiesA->count, familiesB->families));
    c.check(familiesDiffer, FontFamily, Inherited | Layout);
    c.check(a.wordWrap() != b.wordWrap(), WordWrap, Inherited | Layout);
    c.check(!sameLength(a.lineHeight(), b.lineHeight()), LineHeight, Inherited | Layout);
    c.check(a.textAlign() != b.textAlign(), TextAlign, Inherited | Layout);
    // The value 1 on either side also adds Layout, since collapsing can change the space taken. A
    // change between two other values only needs a repaint besides the inherited bit.
    if (a.visibility() != b.visibility()) {
        bool collapse = a.visibility() == 1 || b.visibility() == 1;
        c.check(true, Visibility, collapse ? Inherited | Repaint | Layout : Inherited | Repaint);
    }
    c.check(a.borderCollapse() != b.borderCollapse(), BorderCollapse, Inherited | Layout);
    c.check(a.captionSide() != b.captionSide(), CaptionSide, Inherited | Layout);
    c.check(a.emptyCells() != b.emptyCells(), EmptyCells, Inherited | Repaint);
}

// Compares the inherited properties that live in the shared record or its packed flag word. Either
// style may lack the record, so the values come from accessors or from sharedFlags and not from
// the record itself.
void compareShared(Comparison& c)
{
    const ComputedStyle& a = c.a;
    const ComputedStyle& b = c.b;
    uint32_t flagsA = sharedFlags(a);
    uint32_t flagsB = sharedFlags(b);
    // The shift and width pairs used below must match the layout of m_flags. They take bits 0 to
    // 17 without overlap: 0, 1 to 2, 3, 4 to 5, 6 to 7, 8 to 10, 11 to 13 and 14 to 17.
    auto flagDiffers = [&](unsigned shift, unsigned width) {
        return sharedBits(flagsA, shift, width) != sharedBits(flagsB, shift, width);
    };
    c.check(flagDiffers(4, 2), FontKerning, Inherited | Layout);
    c.check(!sameLength(a.letterSpacing(), b.letterSpacing()), LetterSpacing, Inherited | Layout);
    c.check(!sameLength(a.wordSpacing(), b.wordSpacing()), WordSpacing, Inherited | Layout);
    c.check(flagDiffers(6, 2), ImageRendering, Inherited | Repaint);
    c.check(!sameLength(a.textIndent(), b.textIndent()), TextIndent, Inherited | Layout);
    c.check(flagDiffers(1, 2), TextTransform, Inherited | Layout);
    c.check(!sameLength(a.borderSpacingHorizontal(), b.borderSpacingHorizontal())
            || !sameLength(a.borderSpacingVertical(), b.borderSpacingVertical()),
        BorderSpacing, Inherited | Layout);
    // paintsDiffer does not test for null, so fill() and stroke() have to return a paint even for
    // a style without shared data.
    c.check(paintsDiffer(a.fill(), b.fill()), Fill, Inherited | Repaint);
    c.check(flagDiffers(0, 1), FillRule, Inherited | Repaint);
    c.check(a.fillOpacity() != b.fillOpacity(), FillOpacity, Inherited | Repaint);
    c.check(paintsDiffer(a.stroke(), b.stroke()), Stroke, Inherited | Repaint);
    c.check(a.strokeOpacity() != b.strokeOpacity(), StrokeOpacity, Inherited | Repaint);
    // Width, caps, joins and miter limit change the outline of the stroke and with it the bounds,
    // so they ask for layout too. The paint and opacity of the stroke only ask for a repaint.
    c.check(!sameLength(a.strokeWidth(), b.strokeWidth()), StrokeWidth, Inherited | Layout | Repaint);
    c.check(a.strokeLineCap() != b.strokeLineCap(), StrokeLineCap, Inherited | Layout | Repaint);
    c.check(a.strokeLineJoin() != b.strokeLineJoin(), StrokeLineJoin, Inherited | Layout | Repaint);
    c.check(a.strokeMiterLimit() != b.strokeMiterLimit(), StrokeMiterLimit, Inherited | Layout | Repaint);
    c.check(flagDiffers(11, 3), TextUnderlinePosition, Inherited | Repaint);
    c.check(textShadowsDiffer(a, b), TextShadow, Inherited | Repaint);
    // The three list-style properties are compared as a group: if the position alone changes, the
    // image and the type are marked as well.
    bool listDiffers = stringsDiffer(a.listStyleImageURL(), b.listStyleImageURL())
        || a.listStylePosition() != b.listStylePosition() || !CounterStyle::equals(a.listStyleType(), b.listStyleType());
    if (listDiffers) {
        c.check(true, ListStylePosition, Inherited | Rebuild);
        c.check(true, ListStyleImage, Inherited | Rebuild);
        c.check(true, ListStyleType, Inherited | Rebuild);
    }
    // Without shared data the caret takes the text colour. If neither style has the record, a
    // changed text colour therefore marks CaretColor along with Color.
    auto caretOf = [](const ComputedStyle& style) {
        return style.sharedData() ? style.sharedData()->m_caretColor : style.color();
    };
    c.check(colorWord(caretOf(a)) != colorWord(caretOf(b)), CaretColor, Inherited | Repaint);
    c.check(flagDiffers(3, 1), Hyphens, Inherited | Layout);
    c.check(flagDiffers(8, 3), WordBreak, Inherited | Layout);
    // Only the inherited bit is set: the value affects hit testing, not the element's geometry or
    // painting.
    c.check(flagDiffers(14, 4), PointerEvents, Inherited);
}

// Compares the non-inherited properties that have accessors on the style; none of them adds
// Inherited. Display, position and float decide which kind of frame is built and where it goes, so
// they ask for a rebuild where the others settle for layout.
void compareNonInherited(Comparison& c)
{
    const ComputedStyle& a = c.a;
    const ComputedStyle& b = c.b;
    c.check(a.originalDisplay() != b.originalDisplay(), Display, Rebuild);
    c.check(a.position() != b.position(), PositionMark, Rebuild);
    c.check(a.floating() != b.floating(), FloatMark, Rebuild);
    c.check(a.clear() != b.clear(), Clear, Layout);
    c.check(a.unicodeBidi() != b.unicodeBidi(), UnicodeBidi, Layout);
    // The property has two parts, a keyword on the style and a length in the rare data. A change
    // from one length to another may leave the keyword as it was, so both parts are compared.
    c.check(a.verticalAlign() != b.verticalAlign()
            || !sameLength(lengthOf(a, RareDataKind::VerticalAlignLength), lengthOf(b, RareDataKind::VerticalAlignLength)),
        VerticalAlign, Layout);
    compareOverflow(c);
    c.check(a.tableLayout() != b.tableLayout(), TableLayout, Layout);
    c.check(a.boxSizing() != b.boxSizing(), BoxSizing, Layout);
    c.check(a.boxOrient() != b.boxOrient(), BoxOrient, Layout);
    c.check(a.flexDirection() != b.flexDirection(), FlexDirection, Layout);
    c.check(a.flexWrap() != b.flexWrap(), FlexWrap, Layout);
    c.check(a.justifyContent() != b.justifyContent(), JustifyContent, Layout);
    c.check(a.alignItems() != b.alignItems(), AlignItems, Layout);
    c.check(a.alignSelf() != b.alignSelf(), AlignSelf, Layout);
    c.check(a.alignContent() != b.alignContent(), AlignContent, Layout);
}

// Compares the properties kept in optional rare-data entries. The recurring pattern is to replace
// a missing entry with the property's default, so that absent and explicitly default compare
// equal; records compared through pointersDiffer are the exception, where absent and present
// differ.
void compareRare(Comparison& c)
{
    const ComputedStyle& a = c.a;
    const ComputedStyle& b = c.b;
    auto lengthsDiffer = [&](RareDataKind kind) { return !sameLength(lengthOf(a, kind), lengthOf(b, kind)); };
    auto intsDiffer = [&](RareDataKind kind, int32_t fallback) { return intOf(a, kind, fallback) != intOf(b, kind, fallback); };

    c.check(lengthsDiffer(RareDataKind::Width), Width, Layout);
    c.check(lengthsDiffer(RareDataKind::Height), Height, Layout);
    c.check(lengthsDiffer(RareDataKind::MinWidth), MinWidth, Layout);
    c.check(lengthsDiffer(RareDataKind::MaxWidth), MaxWidth, Layout);
    c.check(lengthsDiffer(RareDataKind::MinHeight), MinHeight, Layout);
    c.check(lengthsDiffer(RareDataKind::MaxHeight), MaxHeight, Layout);
    c.check(lengthsDiffer(RareDataKind::ColumnGap), ColumnGap, Layout);
    c.check(lengthsDiffer(RareDataKind::RowGap), RowGap, Layout);

    // Margins and paddings are marked in the order of the side index, so this table maps each
    // index to itself.
    static const uint32_t boxOrder[4] = { 0, 1, 2, 3 };
    // Insets are marked top, bottom, left, right.
    static const uint32_t insetOrder[4] = { 0, 3, 1, 2 };
    compareSides(c, RareDataKind::Margin, marginAt, MarginTop, boxOrder);
    compareSides(c, RareDataKind::Padding, paddingAt, PaddingTop, boxOrder);
    compareSides(c, RareDataKind::Inset, insetAt, Top, insetOrder);
    // The logical ids lie outside the four-entry ranges written by compareSides (21 to 24 for
    // padding, 29 to 32 for margin), so its zeros cannot clear these marks.
    compareLogicalLength(c, RareDataKind::PaddingBlockStart, PaddingBlockStart);
    compareLogicalLength(c, RareDataKind::PaddingBlockEnd, PaddingBlockEnd);
    compareLogicalLength(c, RareDataKind::PaddingInlineEnd, PaddingInlineEnd);
    compareLogicalLength(c, RareDataKind::PaddingInlineStart, PaddingInlineStart);
    compareLogicalLength(c, RareDataKind::MarginBlockStart, MarginBlockStart);
    compareLogicalLength(c, RareDataKind::MarginBlockEnd, MarginBlockEnd);
    compareLogicalLength(c, RareDataKind::MarginInlineEnd, MarginInlineEnd);
    compareLogicalLength(c, RareDataKind::MarginInlineStart, MarginInlineStart);

    compareBorders(c);
    compareLogicalBorders(c);

    c.check(a.textDecorationColor().rgba() != b.textDecorationColor().rgba(), TextDecorationColor, Repaint);
    c.check(decorationLinesDiffer(static_cast<const CSSStyleValueList*>(pointerOf(a, RareDataKind::TextDecorationLine)),
                static_cast<const CSSStyleValueList*>(pointerOf(b, RareDataKind::TextDecorationLine))),
        TextDecorationLine, Repaint);
    c.check(intsDiffer(RareDataKind::TextDecorationStyle, 0), TextDecorationStyle, Repaint);
    c.check(intsDiffer(RareDataKind::Resize, 0), Resize, Layout);

    compareOpacity(c);
    // z-index auto (no integer) and an explicit 0 differ: only the latter
    // makes a stacking context.
    c.check(intsDiffer(RareDataKind::ZIndex, 0) || a.hasZIndex() != b.hasZIndex(), ZIndex, StackingRebuild | Repaint);

    auto* backgroundA = a.backgroundData();
    auto* backgroundB = b.backgroundData();
    // Without background data in either style, the marks 3 to 12 are left as they are. A
    // background missing on one side has the colour word 0.
    if (backgroundA || backgroundB) {
        uint32_t colorA = backgroundA ? backgroundA->color.rgba() : 0;
        uint32_t colorB = backgroundB ? backgroundB->color.rgba() : 0;
        c.check(colorA != colorB, BackgroundColor, Repaint);
        uint8_t* m = c.marks;
        // The arguments follow the parameter order and not the id order: attachment is 6, clip 7,
        // image 4, origin 8 and size 5, then 9 to 12 for repeat and position. All nine are plain
        // byte pointers, so a swapped pair would still compile and mark the wrong property. The
        // colour is not part of this call, which is why it is checked separately above.
        if (compareBackgroundLayers(backgroundA, backgroundB, m + 6, m + 7, m + 4, m + 8, m + 5, m + 9, m + 10, m + 11, m + 12))
            c.bits |= Repaint;
    }

    compareTransforms(c);
    compareAnimations(c);

    c.check(intsDiffer(RareDataKind::Order, 0), Order, Layout);
    c.check(floatOf(a, RareDataKind::FlexGrow, 0) != floatOf(b, RareDataKind::FlexGrow, 0), FlexGrow, Layout);
    // The default is 1 here and 0 for FlexGrow, as in CSS. With 0 as the fallback, an explicit
    // flex-shrink of 1 would differ from an unset one.
    c.check(floatOf(a, RareDataKind::FlexShrink, 1) != floatOf(b, RareDataKind::FlexShrink, 1), FlexShrink, Layout);
    static const FlexBasisData defaultBasis;
    auto* basisA = recordOf<FlexBasisData>(a, RareDataKind::FlexBasis);
    auto* basisB = recordOf<FlexBasisData>(b, RareDataKind::FlexBasis);
    const FlexBasisData& flexA = basisA ? *basisA : defaultBasis;
    const FlexBasisData& flexB = basisB ? *basisB : defaultBasis;
    // When both forms are 1 the lengths are ignored, so whatever a record still stores there
    // causes no layout.
    c.check(flexA.form != flexB.form || (flexA.form != 1 && !sameLength(flexA.length, flexB.length)), FlexBasis, Layout);

    c.check(countersDiffer(recordOf<CounterDirectives>(a, RareDataKind::CounterReset),
                recordOf<CounterDirectives>(b, RareDataKind::CounterReset)),
        CounterReset, Rebuild);
    c.check(countersDiffer(recordOf<CounterDirectives>(a, RareDataKind::CounterIncrement),
                recordOf<CounterDirectives>(b, RareDataKind::CounterIncrement)),
        CounterIncrement, Rebuild);

    // A missing outline record reads as a 2px outline in the style's colour.
    auto outlineOf = [](const ComputedStyle& style) {
        // Starts from the defaults and overwrites all four fields when there is a record. As the
        // default colour is the style's own, a changed text colour also marks OutlineColor on
        // styles without an outline record.
        OutlineData outline;
        outline.width = Length(2, Length::Fixed);
        outline.color = style.color();
        if (auto* record = recordOf<OutlineData>(style, RareDataKind::Outline)) {
            outline.style = record->style;
            outline.width = record->width;
            outline.color = record->color;
            outline.offset = record->offset;
        }
        return outline;
    };
    OutlineData outlineA = outlineOf(a);
    OutlineData outlineB = outlineOf(b);
    c.check(outlineA.color.rgba() != outlineB.color.rgba(), OutlineColor, Repaint);
    c.check(outlineA.style != outlineB.style, OutlineStyle, Repaint);
    c.check(!sameLength(outlineA.width, outlineB.width), OutlineWidth, Repaint);
    c.check(!sameLength(outlineA.offset, outlineB.offset), OutlineOffset, Repaint);

    static const BorderRadii defaultRadii;
    auto* radiiA = recordOf<BorderRadii>(a, RareDataKind::BorderRadii);
    auto* radiiB = recordOf<BorderRadii>(b, RareDataKind::BorderRadii);
    const BorderRadii& cornersA = radiiA ? *radiiA : defaultRadii;
    const BorderRadii& cornersB = radiiB ? *radiiB : defaultRadii;
    bool radiiDiffer = false;
    // Eight lengths make up the four corners, two for each. They are folded into one flag, so one
    // changed radius marks all four corner ids, 151 to 154.
    for (int i = 0; i < 8; ++i)
        radiiDiffer |= !sameLength(cornersA.radii[i], cornersB.radii[i]);
    for (uint32_t i = 0; i < 4; ++i)
        c.check(radiiDiffer, BorderTopLeftRadius + i, Repaint);

    auto* shadowsA = recordOf<ShadowVector>(a, RareDataKind::BoxShadow);
    auto* shadowsB = recordOf<ShadowVector>(b, RareDataKind::BoxShadow);
    // A record that appears or goes away also asks for StackingUpdate; if both styles have one, a
    // difference in the shadows needs only a repaint. The shared record case is skipped without
    // looking at the list.
    if (!shadowsA != !shadowsB)
        c.check(true, BoxShadow, Repaint | StackingUpdate);
    else if (shadowsA && shadowsA != shadowsB)
        c.check(shadowListsDiffer(shadowsA->shadows, shadowsB->shadows), BoxShadow, Repaint);

    // The fallback is the named auto value, so a style without an entry equals one that states
    // auto explicitly.
    c.check(intsDiffer(RareDataKind::UserSelect, ComputedStyle::UserSelectAuto), UserSelect, Repaint);
    c.check(pointersDiffer(recordOf<GridTrackList>(a, RareDataKind::GridTemplateColumns),
                recordOf<GridTrackList>(b, RareDataKind::GridTemplateColumns),
                [](const GridTrackList& x, const GridTrackList& y) { return x.equals(y); }),
        GridTemplateColumns, Layout);
    c.check(pointersDiffer(recordOf<GridTrackList>(a, RareDataKind::GridTemplateRows),
                recordOf<GridTrackList>(b, RareDataKind::GridTemplateRows),
                [](const GridTrackList& x, const GridTrackList& y) { return x.equals(y); }),
        GridTemplateRows, Layout);
    c.check(pointersDiffer(recordOf<GridTemplateAreas>(a, RareDataKind::GridTemplateAreas),
                recordOf<GridTemplateAreas>(b, RareDataKind::GridTemplateAreas),
                [](const GridTemplateAreas& x, const GridTemplateAreas& y) { return x.equals(&y); }),
        GridTemplateAreasMark, Layout);
    // A missing entry reads as 1 here, not as 0 like its neighbours.
    c.check(intsDiffer(RareDataKind::LineBreak, 1), LineBreak, Layout);
    c.check(intsDiffer(RareDataKind::BoxDecorationBreak, 0), BoxDecorationBreak, Rebuild);
    c.check(intsDiffer(RareDataKind::Appearance, 0), Appearance, Repaint);

    compareFilters(c);

    // Custom properties have no id in Mark, so only the inherited bit tells that they changed. A
    // caller that looks at the marks alone would miss it; descendants can refer to these
    // properties through var().
    if (customPropertiesDiffer(static_cast<const CustomPropertyMap*>(pointerOf(a, kCustomProperties)),
            static_cast<const CustomPropertyMap*>(pointerOf(b, kCustomProperties))))
        c.bits |= Inherited;

    BackgroundLayerList* masksA = a.maskLayers();
    BackgroundLayerList* masksB = b.maskLayers();
    // The callee gets the start of the whole mark array, not one pointer per property as the
    // background comparison does. It sees the bytes as bool, so the entries may hold nothing but 0
    // and 1 when the call is made.
    if ((masksA || masksB) && compareMaskLayers(masksA, masksB, reinterpret_cast<bool*>(c.marks)))
        c.bits |= StackingRebuild | Repaint;
    // The mask type is compared outside the layer comparison and gets its own mark; a style
    // without mask layers reads as 0.
    c.check((masksA ? masksA->maskType() : 0) != (masksB ? masksB->maskType() : 0), MaskType, Repaint);

    c.check(lengthsDiffer(RareDataKind::Cx), Cx, Layout | Repaint);
    c.check(lengthsDiffer(RareDataKind::Cy), Cy, Layout | Repaint);
    c.check(lengthsDiffer(RareDataKind::Rx), Rx, Layout | Repaint);
    c.check(lengthsDiffer(RareDataKind::Ry), Ry, Layout | Repaint);
    // The order must match the ids from X = 122 on, since the loop marks X + i: index 6 is R and
    // marks 128. Cx, Cy, Rx and Ry are not part of this run and are checked by name above.
    const RareDataKind geometry[] = { RareDataKind::X, RareDataKind::Y, RareDataKind::X1, RareDataKind::Y1,
        RareDataKind::X2, RareDataKind::Y2, RareDataKind::R };
    for (uint32_t i = 0; i < 7; ++i)
        c.check(lengthsDiffer(geometry[i]), X + i, Layout | Repaint);
    c.check(stringsDiffer(static_cast<const String*>(pointerOf(a, RareDataKind::D)),
                static_cast<const String*>(pointerOf(b, RareDataKind::D))),
        D, Layout | Repaint);

    c.check(clipsDiffer(recordOf<ClipRect>(a, RareDataKind::Clip), recordOf<ClipRect>(b, RareDataKind::Clip)), Clip, Repaint);
    c.check(stringsDiffer(static_cast<const String*>(pointerOf(a, RareDataKind::ClipPath)),
                static_cast<const String*>(pointerOf(b, RareDataKind::ClipPath))),
        ClipPath, Repaint);
    c.check(textOverflowDiffers(recordOf<TextOverflowData>(a, RareDataKind::TextOverflow),
                recordOf<TextOverflowData>(b, RareDataKind::TextOverflow)),
        TextOverflow, Repaint);
    // Opaque black, the initial stop-color in SVG, stands in for a missing record. It is built
    // once and kept. The class needs its fully qualified name, because plain Color is a mark here.
    static const SVGPaint defaultStop = [] {
        SVGPaint paint;
        paint.color = ::Quendril::Color(0, 0, 0, 255);
        return paint;
    }();
    auto* stopA = static_cast<const SVGPaint*>(pointerOf(a, RareDataKind::StopColor));
    auto* stopB = static_cast<const SVGPaint*>(pointerOf(b, RareDataKind::StopColor));
    c.check(paintsDiffer(stopA ? stopA : &defaultStop, stopB ? stopB : &defaultStop), StopColor, Inherited | Repaint);
    c.check(floatOf(a, RareDataKind::StopOpacity, 1) != floatOf(b, RareDataKind::StopOpacity, 1), StopOpacity,
        Inherited | Repaint);

    // Fit and position share a record but have separate marks, so both are compared against the
    // same default when one style lacks the record.
    static const ObjectFitData defaultFit;
    auto* fitA = recordOf<ObjectFitData>(a, RareDataKind::ObjectFit);
    auto* fitB = recordOf<ObjectFitData>(b, RareDataKind::ObjectFit);
    const ObjectFitData& objectA = fitA ? *fitA : defaultFit;
    const ObjectFitData& objectB = fitB ? *fitB : defaultFit;
    c.check(objectA.objectFit != objectB.objectFit, ObjectFit, Repaint);
    c.check(!sameLength(objectA.objectPositionX, objectB.objectPositionX)
            || !sameLength(objectA.objectPositionY, objectB.objectPositionY),
        ObjectPosition, Repaint);
    // Changed content means other generated boxes, so it asks for a frame rebuild and not just for
    // layout.
    c.check(contentDiffers(recordOf<ContentData>(a, RareDataKind::Content), recordOf<ContentData>(b, RareDataKind::Content)),
        Content, Rebuild);
    c.check(intsDiffer(RareDataKind::LineClamp, 0), LineClamp, Layout);
    // The order has to follow the ids from GridRowStart = 176: row start, row end, column start,
    // column end. The values are compared as strings, and an unset one differs from any set one.
    const RareDataKind placement[] = { RareDataKind::GridRowStart, RareDataKind::GridRowEnd, RareDataKind::GridColumnStart,
        RareDataKind::GridColumnEnd };
    for (uint32_t i = 0; i < 4; ++i) {
        c.check(stringsDiffer(static_cast<const String*>(pointerOf(a, placement[i])),
                    static_cast<const String*>(pointerOf(b, placement[i]))),
            GridRowStart + i, Layout);
    }
}

// A layer's size: cover or contain, or two lengths (auto auto by default).
struct LayerSize {
    // Tells which of the two members below counts: size when true, keyword when false. The other
    // one keeps its default.
    bool lengths { true };
    int32_t keyword { 0 };
    LengthSize size;
};

LayerSize layerSize(const BackgroundLayerList& list, int64_t index)
{
    LayerSize result;
    // A negative index is how the caller says that the property has no values, so the default size
    // is returned and the list is not read.
    if (index < 0)
        return result;
    result.lengths = list.hasSizeLengths(static_cast<size_t>(index));
    if (result.lengths)
        result.size = list.sizeLengths(static_cast<size_t>(index));
    else
        result.keyword = list.sizeKeyword(static_cast<size_t>(index));
    return result;
}

bool sizesDiffer(const LayerSize& a, const LayerSize& b)
{
    // A keyword never equals a pair of lengths, even if both would give the same size on screen.
    // After this test both sides have the same form, so looking at a.lengths is enough.
    if (a.lengths != b.lengths)
        return true;
    return a.lengths ? !(a.size == b.size) : a.keyword != b.keyword;
}

} // namespace StyleComparisonDetail

// Writes all nine entries itself and returns whether any of them is set; the caller turns that
// into work bits. A null background is treated as one without layers. The background colour is not
// compared here.
bool compareBackgroundLayers(const BackgroundData* a, const BackgroundData* b, uint8_t* attachment, uint8_t* clip,
    uint8_t* image, uint8_t* origin, uint8_t* size, uint8_t* repeatX, uint8_t* repeatY, uint8_t* positionX,
    uint8_t* positionY)
{
    using namespace StyleComparisonDetail;
    uint8_t* entries[] = { attachment, clip, image, origin, size, repeatX, repeatY, positionX, positionY };
    // Clearing comes before the early return, so the entries are valid even if both backgrounds
    // are missing. The loop needs the zeros as well, because an entry that is already set is taken
    // as decided and skipped.
    for (uint8_t* entry : entries)
        *entry = 0;
    if (!a && !b)
        return false;
    static const BackgroundData empty;
    const BackgroundData& first = a ? *a : empty;
    const BackgroundData& second = b ? *b : empty;
    // Only images create layers, so values beyond the last image have no effect. If neither
    // background has an image, the loop does not run and a changed position or size is not
    // reported.
    uint32_t layers = std::max(first.imageCount(), second.imageCount());
    // Layer i of a property with n values reads value i modulo n; with no
    // values the property's default.
    auto at = [](uint32_t i, uint32_t count) -> int64_t { return count ? static_cast<int64_t>(i % count) : -1; };
    for (uint32_t i = 0; i < layers; ++i) {
        // Images are not repeated as the other properties are: past the end of the list there is
        // no image, so a background with fewer images differs if the other one has an image there.
        if (!*image) {
            StyleImageValue* imageA = i < first.imageCount() ? first.image(i) : nullptr;
            StyleImageValue* imageB = i < second.imageCount() ? second.image(i) : nullptr;
            *image = imageA != imageB && (!imageA || !imageB || !StyleImageValue::equals(imageA, imageB));
        }
        // Compares one keyword property for layer i. As values repeat, lists of different length
        // can be equal: with two layers, a single value and the same value given twice match,
        // since index 1 modulo 1 reads value 0 again.
        auto keyword = [&](uint8_t* entry, uint32_t countA, uint32_t countB, auto read, uint32_t fallback) {
            if (*entry)
                return;
            int64_t ia = at(i, countA);
            int64_t ib = at(i, countB);
            uint32_t valueA = ia < 0 ? fallback : static_cast<uint32_t>((first.*read)(static_cast<size_t>(ia)));
            uint32_t valueB = ib < 0 ? fallback : static_cast<uint32_t>((second.*read)(static_cast<size_t>(ib)));
            *entry = valueA != valueB;
        };
        keyword(attachment, first.attachmentCount(), second.attachmentCount(), &BackgroundLayerList::attachment, 0);
        keyword(clip, first.clipCount(), second.clipCount(), &BackgroundLayerList::clip, 0);
        // The default origin is 1, where the other keyword properties fall back to 0.
        keyword(origin, first.originCount(), second.originCount(), &BackgroundLayerList::origin, 1);
        keyword(repeatX, first.repeatXCount(), second.repeatXCount(), &BackgroundLayerList::repeatX, 0);
        keyword(repeatY, first.repeatYCount(), second.repeatYCount(), &BackgroundLayerList::repeatY, 0);
        // The same comparison for positions, which are Lengths; without values a layer sits at 0
        // percent, the initial background position in CSS.
        auto position = [&](uint8_t* entry, uint32_t countA, uint32_t countB, Length (BackgroundLayerList::*read)(size_t) const) {
            if (*entry)
                return;
            int64_t ia = at(i, countA);
            int64_t ib = at(i, countB);
            Length valueA = ia < 0 ? Length(0, Length::Percent) : (first.*read)(static_cast<size_t>(ia));
            Length valueB = ib < 0 ? Length(0, Length::Percent) : (second.*read)(static_cast<size_t>(ib));
            *entry = !valueA.equals(valueB);
        };
        position(positionX, first.positionXCount(), second.positionXCount(), &BackgroundLayerList::positionX);
        position(positionY, first.positionYCount(), second.positionYCount(), &BackgroundLayerList::positionY);
        // at() returns -1 for a list without sizes, which layerSize turns into the default, so an
        // unset size equals an explicit auto auto.
        if (!*size)
            *size = sizesDiffer(layerSize(first, at(i, first.sizeCount())), layerSize(second, at(i, second.sizeCount())));
    }
    for (uint8_t* entry : entries) {
        if (*entry)
            return true;
    }
    return false;
}

// Compares this style, the old one, with newStyle and returns the work bits. newStyle must not be
// null, and changedProperties needs at least 243 entries, cleared beforehand because most checks
// only ever set a mark. To learn whether anything changed, test the returned bits and not the
// marks, as a custom property change sets a bit without a mark.
uint32_t ComputedStyle::compare(const ComputedStyle* newStyle, uint8_t* changedProperties) const
{
    using namespace StyleComparisonDetail;
    Comparison comparison { *this, *newStyle, changedProperties };
    compareInherited(comparison);
    compareShared(comparison);
    compareNonInherited(comparison);
    compareRare(comparison);
    return comparison.bits;
}

} // namespace Quendril
