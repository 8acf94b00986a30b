// The computed style of an element, a pseudo element or an anonymous box: a
// small record of bit fields and a few lengths, a copy-on-write block of
// inherited values that many styles share (null means every default), and
// a short vector of rare-data entries, one per property group the style
// actually sets (the kinds of RareDataKinds.json).
//
// A style is written while it is built (cascade, resources, fix-up) and
// read-only once committed. Engine thread only.
#pragma once

#include "core/style/ComputedStyleRecords.h"
#include "core/style/Length.h"
#include "core/style/RareDataKindsGenerated.h"
#include "platform/canvas/Color.h"
#include "platform/memory/GCVector.h"

#include <cstddef>
#include <cstdint>

class SkMatrix;

namespace Quendril {

class AnimationList;
class BackgroundData;
class BackgroundLayerList;
class CounterStyle;
class Element;
class Font;
class Frame;
class GridTemplateAreas;
class ImageResource;
class StyleResolveContext;
class String;
class TransitionList;
struct WillChangeData;

// A fill or stroke paint: 0 a colour (none is transparent; an address
// paint keeps its address), 1 currentcolor.
struct SVGPaint : public Collected {
    enum Kind : uint8_t { ColorPaint = 0, CurrentColor = 1 };
    uint8_t kind { ColorPaint };
    Color color;
    String* url { nullptr };

    bool equals(const SVGPaint& other) const;
};

// The font-family list: a count and the interned family names.
struct FontFamilyList {
    uint64_t count;
    String* families[1];

    static FontFamilyList* create(String* const* families, size_t count);
};

struct ComputedStyleRareDataEntry {
    int32_t kind;
    // An inline value (a Length, a word, a colour) or a record pointer in
    // the value word.
    Length payload;

    void* record() const { return reinterpret_cast<void*>(payload.payloadWord()); }
};

// The values that change rarely between neighbouring elements. Readers
// treat a style without a block as holding these defaults.
struct ComputedStyleSharedData {
    static void* operator new(size_t);
    static void operator delete(void*);

    // The defaults: black fill, transparent stroke, disc list style.
    ComputedStyleSharedData();
    // A copy: paints shared, text shadows copied into a buffer of their own.
    ComputedStyleSharedData(const ComputedStyleSharedData&);
    ComputedStyleSharedData& operator=(const ComputedStyleSharedData&) = delete;

    // Bits: 0 fill-rule, 1-2 text-transform, 3 hyphens, 4-5 font-kerning,
    // 6-7 image-rendering, 8-10 word-break, 11-13 text-underline-position,
    // 14-17 pointer-events (1 auto by default).
    static constexpr uint32_t kDefaultFlags = 1u << 14;
    uint32_t m_flags { kDefaultFlags };
    Length m_letterSpacing { 0, Length::Fixed };
    Length m_textIndent { 0, Length::Fixed };
    Length m_wordSpacing { 0, Length::Fixed };
    Length m_borderSpacingHorizontal { 0, Length::Fixed };
    Length m_borderSpacingVertical { 0, Length::Fixed };
    SVGPaint* m_fill;
    float m_fillOpacity { 1 };
    SVGPaint* m_stroke;
    float m_strokeOpacity { 1 };
    Length m_strokeWidth { 1, Length::Fixed };
    int32_t m_strokeLineCap { 0 };
    int32_t m_strokeLineJoin { 2 };
    float m_strokeMiterLimit { 4 };
    GCVector<ShadowData> m_textShadow;
    int32_t m_listStylePosition { 0 };
    CounterStyle* m_listStyleType;
    String* m_listStyleImageURL;
    ImageResource* m_listStyleImage { nullptr };
    Color m_caretColor { 0, 0, 0, 255 };
};

// The text-shadow list of the shared block.
struct TextShadowVector {
    // Replaces the list unless it holds equal shadows (every field
    // compared); makes the block the style's own only for a real change.
    static void assign(ComputedStyle&, const ShadowData* shadows, size_t count);
};

// The bits ComputedStyle::compare returns.
namespace StyleDifference {
enum : uint32_t {
    // An inherited value differs: the descendants recompute their styles.
    InheritedChanged = 0x01,
    NeedsFrameRebuild = 0x02,
    NeedsLayout = 0x04,
    NeedsStackingContextRebuild = 0x08,
    NeedsStackingContextUpdate = 0x10,
    NeedsRepaint = 0x20,
    // Never from compare: animation and transition changes add it.
    NeedsBrowsingContextUpdate = 0x40,
};
} // namespace StyleDifference

constexpr size_t kChangedPropertyCount = 250;

class ComputedStyle {
public:
    enum PseudoStyleKind : uint32_t {
        NoPseudo = 0,
        FirstLine = 1,
        FirstLetter = 2,
        Before = 3,
        After = 4,
        FirstLineInherited = 5,
    };
    enum Display : uint32_t {
        Inline = 0,
        Block = 1,
        ListItem = 2,
        InlineListItem = 3,
        InlineBlock = 4,
        Table = 5,
        InlineTable = 6,
        TableRowGroup = 7,
        TableHeaderGroup = 8,
        TableFooterGroup = 9,
        TableRow = 10,
        TableColumnGroup = 11,
        TableColumn = 12,
        TableCell = 13,
        TableCaption = 14,
        Flex = 15,
        InlineFlex = 16,
        Grid = 17,
        InlineGrid = 18,
        WebkitBox = 19,
        WebkitInlineBox = 20,
        DisplayNone = 21,
    };
    enum Position : uint32_t { Static = 0, Relative = 1, Absolute = 2, Fixed = 3 };
    enum Float : uint32_t { FloatNone = 0, FloatLeft = 1, FloatRight = 2 };
    enum Overflow : uint32_t { OverflowVisible = 0, OverflowHidden = 1, OverflowAuto = 2, OverflowScroll = 3 };

    static void* operator new(size_t);
    static void operator delete(void*);

    // A fresh record: align-items and align-self stretch, align-content
    // stretch, everything else zero.
    ComputedStyle();
    // A style for a pseudo element or an anonymous box: the inherited part
    // of parent (its shared block shared, not owned), fresh non-inherited
    // flags.
    static ComputedStyle* createInheriting(const ComputedStyle& parent);
    // Makes a fresh record (new or recycled) a new style under parent: the
    // inherited part copied, the shared block shared, not owned.
    void initializeInheriting(const ComputedStyle& parent);
    ComputedStyle(const ComputedStyle&) = delete;
    ComputedStyle& operator=(const ComputedStyle&) = delete;

    // ---- Inherited bit fields --------------------------------------------------
    uint32_t fontStyle() const { return inheritedBits(0, 2); }
    void setFontStyle(uint32_t value) { setInheritedBits(0, 2, value); }
    // 0 normal, 1 bold, 4-12 the weights 100-900 (never 400 or 700).
    uint32_t fontWeight() const { return inheritedBits(2, 4); }
    void setFontWeight(uint32_t value) { setInheritedBits(2, 4, value); }
    uint32_t wordWrap() const { return inheritedBits(6, 1); }
    void setWordWrap(uint32_t value) { setInheritedBits(6, 1, value); }
    // 0 start, 1 end, 2 left, 3 right, 4 center, 5 -webkit-center.
    uint32_t textAlign() const { return inheritedBits(7, 3); }
    void setTextAlign(uint32_t value) { setInheritedBits(7, 3, value); }
    // 0 ltr, 1 rtl.
    uint32_t direction() const { return inheritedBits(10, 1); }
    void setDirection(uint32_t value) { setInheritedBits(10, 1, value); }
    uint32_t whiteSpace() const { return inheritedBits(11, 3); }
    void setWhiteSpace(uint32_t value) { setInheritedBits(11, 3, value); }
    uint32_t visibility() const { return inheritedBits(14, 2); }
    void setVisibility(uint32_t value) { setInheritedBits(14, 2, value); }
    uint32_t borderCollapse() const { return inheritedBits(16, 1); }
    void setBorderCollapse(uint32_t value) { setInheritedBits(16, 1, value); }
    uint32_t captionSide() const { return inheritedBits(17, 1); }
    void setCaptionSide(uint32_t value) { setInheritedBits(17, 1, value); }
    uint32_t emptyCells() const { return inheritedBits(18, 1); }
    void setEmptyCells(uint32_t value) { setInheritedBits(18, 1, value); }
    bool ownsSharedData() const { return inheritedBits(19, 1); }

    // ---- Non-inherited bit fields ----------------------------------------------
    bool hasPseudoStyleRules(uint32_t kind) const;
    void setHasPseudoStyleRules(uint32_t kind, bool);
    // A declared font size was in viewport units; nothing clears it again.
    bool fontSizeUsesViewportUnits() const { return bits(0, 1); }
    void setFontSizeUsesViewportUnits() { setBits(0, 1, 1); }
    // The colour was taken from the parent by inherit or unset.
    bool colorInheritedExplicitly() const { return bits(5, 1); }
    void setColorInheritedExplicitly(bool value) { setBits(5, 1, value); }
    bool childHasExplicitInheritance() const { return bits(6, 1); }
    void setChildHasExplicitInheritance(bool value) { setBits(6, 1, value); }
    uint32_t floating() const { return bits(7, 2); }
    void setFloating(uint32_t value) { setBits(7, 2, value); }
    uint32_t clear() const { return bits(9, 2); }
    void setClear(uint32_t value) { setBits(9, 2, value); }
    uint32_t display() const { return bits(11, 5); }
    void setDisplay(uint32_t value) { setBits(11, 5, value); }
    // The cascaded display, kept before the adjustment.
    uint32_t originalDisplay() const { return bits(16, 5); }
    void setOriginalDisplay(uint32_t value) { setBits(16, 5, value); }
    uint32_t position() const { return bits(21, 2); }
    void setPosition(uint32_t value) { setBits(21, 2, value); }
    // 8: a length, in rare kind 31.
    uint32_t verticalAlign() const { return bits(23, 4); }
    void setVerticalAlign(uint32_t value) { setBits(23, 4, value); }
    uint32_t overflowX() const { return bits(27, 2); }
    void setOverflowX(uint32_t value) { setBits(27, 2, value); }
    uint32_t overflowY() const { return bits(29, 2); }
    void setOverflowY(uint32_t value) { setBits(29, 2, value); }
    uint32_t unicodeBidi() const { return bits(32, 2); }
    void setUnicodeBidi(uint32_t value) { setBits(32, 2, value); }
    uint32_t boxSizing() const { return bits(34, 1); }
    void setBoxSizing(uint32_t value) { setBits(34, 1, value); }
    uint32_t boxOrient() const { return bits(35, 1); }
    void setBoxOrient(uint32_t value) { setBits(35, 1, value); }
    uint32_t tableLayout() const { return bits(36, 1); }
    void setTableLayout(uint32_t value) { setBits(36, 1, value); }
    uint32_t flexDirection() const { return bits(37, 2); }
    void setFlexDirection(uint32_t value) { setBits(37, 2, value); }
    uint32_t flexWrap() const { return bits(39, 2); }
    void setFlexWrap(uint32_t value) { setBits(39, 2, value); }
    uint32_t justifyContent() const { return bits(41, 4); }
    void setJustifyContent(uint32_t value) { setBits(41, 4, value); }
    // 0 flex-start, 1 flex-end, 2 start, 3 center, 4 end, 5 baseline,
    // 6 stretch.
    uint32_t alignItems() const { return bits(45, 3); }
    void setAlignItems(uint32_t value) { setBits(45, 3, value); }
    // Clear: align-self auto, which the fix-up turns into the parent's
    // align-items.
    bool alignSelfSet() const { return bits(48, 1); }
    uint32_t alignSelf() const { return bits(49, 3); }
    void setAlignSelf(uint32_t value)
    {
        setBits(48, 1, 1);
        setBits(49, 3, value);
    }
    void setAlignSelfAuto() { setBits(48, 1, 0); }
    uint32_t alignContent() const { return bits(52, 3); }
    void setAlignContent(uint32_t value) { setBits(52, 3, value); }
    uint32_t pseudoKind() const { return bits(55, 3); }
    void setPseudoKind(uint32_t value) { setBits(55, 3, value); }
    uint32_t selectorDependencies() const { return bits(58, 6); }
    void setSelectorDependencies(uint32_t value) { setBits(58, 6, value); }
    uint64_t nonInheritedFlags() const { return m_nonInheritedFlags; }
    uint32_t inheritedFlags() const { return m_inheritedFlags; }

    // Set when a viewport unit was converted: the style depends on the
    // viewport size.
    bool usesViewportUnits() const { return m_moreNonInheritedFlags & kUsesViewportUnits; }
    void setUsesViewportUnits() { m_moreNonInheritedFlags |= kUsesViewportUnits; }
    uint16_t stateDependencies() const { return m_moreNonInheritedFlags; }
    // The dynamic states (1 active, 2 focus, 4 hover, 8 target, 16 link)
    // the selectors tried for the element tested on the element itself and
    // on other elements.
    uint32_t ownStateDependencies() const { return m_moreNonInheritedFlags & 0x1f; }
    uint32_t otherStateDependencies() const { return (m_moreNonInheritedFlags >> 5) & 0x1f; }
    void setStateDependencies(uint32_t own, uint32_t other)
    {
        m_moreNonInheritedFlags = static_cast<uint16_t>(
            (m_moreNonInheritedFlags & ~0x3ffu) | (own & 0x1f) | ((other & 0x1f) << 5));
    }
    // The structure the element's selectors read (StructureFacts), for
    // style sharing.
    uint32_t structureFacts() const { return m_structureFacts; }
    void setStructureFacts(uint32_t value) { m_structureFacts = static_cast<uint16_t>(value); }
    // Set once the record was handed to a second element (or text of a
    // second parent): it is never recycled, and a write in place after the
    // pass goes to a record of the element's own (StyleSharing::unshare).
    bool isShared() const { return m_moreNonInheritedFlags & kSharedRecord; }
    void setShared() { m_moreNonInheritedFlags |= kSharedRecord; }
    // Set for an integer z-index, clear for auto (the number then reads 0).
    bool hasZIndex() const { return m_moreNonInheritedFlags & kHasZIndex; }
    void setHasZIndex(bool value)
    {
        m_moreNonInheritedFlags = static_cast<uint16_t>(
            value ? m_moreNonInheritedFlags | kHasZIndex : m_moreNonInheritedFlags & ~kHasZIndex);
    }
    // The z-index number of rare kind 1; 0 without an entry.
    int32_t zIndex() const;
    void setZIndex(int32_t);
    // 0 auto, 1 none (form controls then draw nothing of their own); the
    // number of rare kind 74, 0 without an entry.
    uint32_t appearance() const;
    void setAppearance(uint32_t);
    // user-select, rare kind 66; auto without an entry.
    enum UserSelect : uint32_t {
        UserSelectNone = 0,
        UserSelectText = 1,
        UserSelectContain = 2,
        UserSelectAll = 3,
        UserSelectAuto = 4,
    };
    uint32_t userSelect() const;
    void setUserSelect(uint32_t);
    // resize, rare kind 40: 0 none, 1 both, 2 horizontal, 3 vertical,
    // 4 block, 5 inline; 0 without an entry.
    uint32_t resize() const;
    void setResize(uint32_t);
    // will-change, rare kind 88: null for auto. A record is shared, never
    // written once stored; null removes the entry.
    const WillChangeData* willChange() const;
    void setWillChange(const WillChangeData*);
    // will-change names transform or opacity: the box is a candidate for a
    // compositing layer of its own.
    bool willChangeRequestsLayer() const;

    // ---- Inherited values --------------------------------------------------------
    const Color& color() const { return m_color; }
    void setColor(const Color& color) { m_color = color; }
    FontFamilyList* fontFamily() const { return m_fontFamily; }
    void setFontFamily(FontFamilyList* families) { m_fontFamily = families; }
    const Length& fontSize() const { return m_fontSize; }
    void setFontSize(const Length& size) { m_fontSize = size; }
    // normal is {-100, percent}.
    const Length& lineHeight() const { return m_lineHeight; }
    void setLineHeight(const Length& height) { m_lineHeight = height; }
    Font* font() const { return m_font; }
    void setFont(Font* font) { m_font = font; }

    // ---- The shared block ----------------------------------------------------------
    const ComputedStyleSharedData* sharedData() const { return m_sharedData; }
    // The block this style may write: its own, made (from the current block
    // or the defaults) at most once.
    ComputedStyleSharedData* ensureUniqueSharedData();

    Length letterSpacing() const;
    Length textIndent() const;
    Length wordSpacing() const;
    Length borderSpacingHorizontal() const;
    Length borderSpacingVertical() const;
    Length strokeWidth() const;
    float strokeMiterLimit() const;
    float fillOpacity() const;
    float strokeOpacity() const;
    int32_t strokeLineCap() const;
    int32_t strokeLineJoin() const;
    // 0 nonzero, 1 evenodd.
    uint32_t fillRule() const;
    // 0 none, 1 auto, 2 visiblePainted, 3 visibleFill, 4 visibleStroke,
    // 5 visible, 6 painted, 7 fill, 8 stroke, 9 all.
    uint32_t pointerEvents() const;
    // 0 auto, 1 crisp-edges, 2 pixelated.
    enum ImageRendering : uint32_t { ImageRenderingAuto = 0, ImageRenderingCrispEdges = 1, ImageRenderingPixelated = 2 };
    uint32_t imageRendering() const;
    uint32_t textTransform() const;
    const SVGPaint* fill() const;
    // The paint of an undeclared fill and stop colour (never collected).
    static const SVGPaint* opaqueBlackPaint();
    const SVGPaint* stroke() const;
    CounterStyle* listStyleType() const;
    String* listStyleImageURL() const;
    ImageResource* listStyleImage() const;
    int32_t listStylePosition() const;
    Color caretColor() const;
    // Empty without a block.
    size_t textShadowCount() const;
    const ShadowData* textShadowAt(size_t index) const;

    // A write that equals the current value (a style without a block
    // holding the defaults) changes nothing and copies no block.
    void setLetterSpacing(const Length&);
    void setTextIndent(const Length&);
    void setWordSpacing(const Length&);
    void setBorderSpacingHorizontal(const Length&);
    void setBorderSpacingVertical(const Length&);
    void setStrokeWidth(const Length&);
    void setFillPaint(SVGPaint*);
    void setStrokePaint(SVGPaint*);
    void setFillOpacity(float);
    void setStrokeOpacity(float);
    void setFillRule(uint32_t);
    void setStrokeLineCap(int32_t);
    void setStrokeLineJoin(int32_t);
    void setStrokeMiterLimit(float);
    void setPointerEvents(uint32_t);
    void setImageRendering(uint32_t);
    void setListStyleImageURL(String*);

    // ---- SVG values of rare data (ComputedStyleSVG.cpp) --------------------------------
    // x, y, x1, y1, x2, y2, cx, cy, r, rx, ry (rare kinds 49-62) as declared,
    // with font-relative units resolved by the fix-up; SVG frames resolve
    // them against the viewport. Auto when not declared.
    Length svgGeometry(RareDataKind kind) const { return rareLength(kind); }
    void setSVGGeometry(RareDataKind, const Length&);
    // d, rare kind 63: the path data text; the empty string when not declared.
    String* pathData() const;
    void setPathData(String*);
    // stop-color, rare kind 76: a colour paint; opaque black when not
    // declared. currentcolor is turned into the colour by the fix-up.
    const SVGPaint* stopColor() const;
    void setStopColor(SVGPaint*);
    // stop-opacity, rare kind 77, in [0, 1]; 1 when not declared.
    float stopOpacity() const;
    void setStopOpacity(float);

    // ---- Rare data -------------------------------------------------------------------
    size_t rareDataCount() const { return m_rareData.size(); }
    size_t rareDataCapacity() const { return m_rareData.capacity(); }
    const ComputedStyleRareDataEntry& rareDataAt(size_t index) const { return m_rareData[index]; }
    // The first entry of the kind, or null.
    const ComputedStyleRareDataEntry* findRareData(RareDataKind) const;
    // The record of a record kind, or null when absent.
    template<typename T> T* rareRecord(RareDataKind kind) const
    {
        const ComputedStyleRareDataEntry* entry = findRareData(kind);
        return entry ? static_cast<T*>(entry->record()) : nullptr;
    }
    // The record of a record kind, or the payload's address of an inline
    // kind, appending a new entry with the kind's defaults when absent.
    void* ensureRareData(RareDataKind);
    template<typename T> T* ensureRecord(RareDataKind kind) { return static_cast<T*>(ensureRareData(kind)); }
    Length* ensureLength(RareDataKind kind) { return static_cast<Length*>(ensureRareData(kind)); }
    // The inline Length of the kind; auto when absent.
    Length rareLength(RareDataKind) const;
    void removeRareData(RareDataKind);
    // Removes the entry, then appends {kind, record} when record is not null.
    void replaceRareData(RareDataKind, void* record);

    void setClip(const Length* sides);
    void setGridTemplateAreas(const GridTemplateAreas&);
    void setBoxShadow(const ShadowData* shadows, size_t count);
    void setBorderImageWidths(const BorderImageLength widths[4]);
    void setBorderImageOutsets(const BorderImageLength outsets[4]);
    void addContentText(String*);
    void addContentCounter(String* name, CounterStyle*);
    // A copy of the logical border side of kind 6-9, a new record's values
    // when absent.
    LogicalBorderSide logicalBorderSide(RareDataKind) const;
    // 0xff000000 when absent.
    Color textDecorationColor() const;
    Length insetTop() const { return insetSide(BoxLengths::Top); }
    Length insetRight() const { return insetSide(BoxLengths::Right); }
    Length insetBottom() const { return insetSide(BoxLengths::Bottom); }
    Length insetLeft() const { return insetSide(BoxLengths::Left); }
    Length paddingSide(int side) const;
    Length marginSide(int side) const;

    // Physical sides: write the physical record and set the side's marker
    // in both records of its logical pair, so that a later physical value
    // stays when the logical ones are mapped.
    void setBorderTopColor(const Color&);
    void setBorderBottomColor(const Color&);
    void setBorderLeftColor(const Color&);
    void setBorderRightColor(const Color&);
    void setBorderTopStyle(uint8_t);
    void setBorderBottomStyle(uint8_t);
    void setBorderLeftStyle(uint8_t);
    void setBorderRightStyle(uint8_t);
    void setBorderTopWidth(const Length&);
    void setBorderBottomWidth(const Length&);
    void setBorderLeftWidth(const Length&);
    void setBorderRightWidth(const Length&);
    void setMarginTop(const Length&);
    void setMarginBottom(const Length&);
    void setMarginLeft(const Length&);
    void setMarginRight(const Length&);
    void setPaddingTop(const Length&);
    void setPaddingBottom(const Length&);
    void setPaddingLeft(const Length&);
    void setPaddingRight(const Length&);

    // Logical sides: write the logical record and clear its markers of the
    // component, so that the logical value wins at the fix-up.
    void setBorderBlockStartColor(const Color&);
    void setBorderBlockEndColor(const Color&);
    void setBorderInlineStartColor(const Color&);
    void setBorderInlineEndColor(const Color&);
    // currentcolor: the style's colour at the fix-up.
    void setLogicalBorderCurrentColor(RareDataKind);
    void setLogicalBorderStyle(RareDataKind, uint8_t);
    void setBorderBlockStartWidth(const Length&);
    void setBorderBlockEndWidth(const Length&);
    void setBorderInlineStartWidth(const Length&);
    void setBorderInlineEndWidth(const Length&);
    // A logical margin or padding (kinds 15-18, 20-23).
    void setLogicalLength(RareDataKind, const Length&);

    // ---- Queries of layout and painting ------------------------------------------
    bool hasFilter() const;
    // A filter other than zero blurs.
    bool hasEffectiveFilter() const;
    bool hasAllSolidBorders() const;

    // ---- Transforms (TransformMatrix.cpp) ----------------------------------------
    // The transform group, or null without one.
    StyleTransformDataGroup* transformsFor(const Frame*) const;
    bool hasTransforms(const Frame* frame) const { return transformsFor(frame); }
    bool transformHas3DFunction(const Frame*) const;
    // The group as a matrix for a box of the size; the identity without a
    // group or when applyTransforms is false.
    SkMatrix transformMatrix(LayoutUnit width, LayoutUnit height, const Frame*, bool applyTransforms) const;

    // ---- Layered lists ---------------------------------------------------------------
    BackgroundData* backgroundData() const;
    BackgroundData* ensureBackgroundData();
    BackgroundLayerList* maskLayers() const;
    BackgroundLayerList* ensureMaskLayers();
    // The clip-path reference as written in its url(), null when clip-path
    // is none.
    String* clipPathURL() const;
    TransitionList* transitions() const;
    TransitionList* ensureTransitions();
    AnimationList* animations() const;
    AnimationList* ensureAnimations();

    // ---- Display adjustment ------------------------------------------------------------
    void adjustDisplay(Element*, bool forceBlock);
    // Nothing when the cascaded display is none.
    void adjustDisplayIfNeeded(Element*, bool forceBlock);

    // ---- Pseudo-element styles -----------------------------------------------------------
    ComputedStyle* cachedPseudoStyle(uint32_t kind) const;
    void addPseudoStyle(ComputedStyle*);
    // The first-line style made from this style and the ::first-line rules
    // of the block whose style is lineBlockStyle, or null. Kept with this
    // style, so a recycled style never answers with another's.
    ComputedStyle* cachedFirstLineStyleUnder(const ComputedStyle* lineBlockStyle) const;
    void addFirstLineStyleUnder(ComputedStyle* lineBlockStyle, ComputedStyle*);
    // Drops the style from the cache (when it is there).
    void removePseudoStyle(ComputedStyle*);
    // The style of the element's pseudo element of the kind (1-5): null
    // without matching rules; resolved once, then cached.
    ComputedStyle* pseudoStyle(Element*, uint32_t kind, ComputedStyle* parentStyle,
        ComputedStyle* resourceBaseStyle, StyleResolveContext*);

    // ---- Completion ------------------------------------------------------------------------
    // The fix-up after the cascade and loadResources: display, overflow,
    // current colours, align-self, logical sides, relative lengths.
    void arrangeStyleValues(ComputedStyle* parentStyle, Element*);
    void resolveBlockLogicalProperties();
    void resolveInlineLogicalProperties();
    void resolveRelativeLengths(const Length& fontSize, const Length& rootFontSize, Font*, Element*);
    // Starts the image loads of the style (reusing those of previousStyle
    // for unchanged addresses), then loadFont.
    void loadResources(Element*, ComputedStyle* previousStyle);
    // Resolves the font size to px and picks the Font (the parent's when
    // the description is equal). widenLetterSpacing passes a letter spacing
    // that is not px yet.
    void loadFont(Element*, bool widenLetterSpacing);
    // The font selector's weight class (1-9) of a fontWeight code.
    static uint8_t fontWeightClass(uint32_t fontWeight);

    // The change between this (old) style and the new one: the
    // StyleDifference bits, and 1 in changedProperties (250 entries by
    // property id, zeroed by the caller) for every property that differs.
    // One pass without allocation (ComputedStyleComparison.cpp).
    uint32_t compare(const ComputedStyle* newStyle, uint8_t* changedProperties) const;

private:
    static constexpr uint16_t kHasZIndex = 1u << 10;
    static constexpr uint16_t kUsesViewportUnits = 1u << 11;
    static constexpr uint16_t kSharedRecord = 1u << 12;

    uint32_t inheritedBits(unsigned shift, unsigned width) const { return (m_inheritedFlags >> shift) & ((1u << width) - 1); }
    void setInheritedBits(unsigned shift, unsigned width, uint32_t value)
    {
        uint32_t mask = ((1u << width) - 1) << shift;
        m_inheritedFlags = (m_inheritedFlags & ~mask) | ((value << shift) & mask);
    }
    uint32_t bits(unsigned shift, unsigned width) const
    {
        return static_cast<uint32_t>((m_nonInheritedFlags >> shift) & ((uint64_t(1) << width) - 1));
    }
    void setBits(unsigned shift, unsigned width, uint64_t value)
    {
        uint64_t mask = ((uint64_t(1) << width) - 1) << shift;
        m_nonInheritedFlags = (m_nonInheritedFlags & ~mask) | ((value << shift) & mask);
    }
    Length insetSide(int side) const;
    ComputedStyleRareDataEntry* findEntry(RareDataKind);
    BorderData* ensureBorder();
    void writeBorderColor(int side, const Color&);
    LogicalBorderSide* ensureLogicalSide(RareDataKind);
    // Sets a marker in both records of a logical pair.
    void markLogicalPair(RareDataKind first, RareDataKind second, int marker);
    void markLogicalLengthPair(RareDataKind first, RareDataKind second, int marker);
    void setSharedLength(Length ComputedStyleSharedData::*field, const Length& value, const Length& defaultValue);
    // Writes bits of the shared block's flag word unless they already hold
    // the value (a style without a block reading the defaults).
    void setSharedFlagBits(unsigned shift, unsigned width, uint32_t value);
    template<typename T> void setSharedValue(T ComputedStyleSharedData::*field, T value, T defaultValue);
    void resolvePaint(SVGPaint* ComputedStyleSharedData::*field);
    // A currentcolor stop colour becomes the style's colour.
    void resolveStopColor();
    void mapLogicalLengths(RareDataKind physical, int firstSide, int secondSide, RareDataKind startKind,
        RareDataKind endKind, bool startFeedsFirst);
    void mapLogicalBorders(int firstSide, int secondSide, RareDataKind startKind, RareDataKind endKind,
        bool startFeedsFirst, bool inlinePair);

    uint32_t m_inheritedFlags { 0 };
    FontFamilyList* m_fontFamily { nullptr };
    Color m_color { 0, 0, 0, 255 };
    Length m_fontSize;
    Length m_lineHeight { -100, Length::Percent };
    ComputedStyleSharedData* m_sharedData { nullptr };
    uint64_t m_nonInheritedFlags;
    uint16_t m_moreNonInheritedFlags { 0 };
    // What the selectors read of the element's place (StructureFacts); it
    // sits in what would be padding.
    uint16_t m_structureFacts { 0 };
    // Bit (kind % 32) is set for each rare kind present: a clear bit proves
    // a kind absent, so most lookups end without walking the entries. It
    // sits in what would be padding.
    uint32_t m_rareKindBits { 0 };
    Font* m_font { nullptr };
    GCVector<ComputedStyleRareDataEntry> m_rareData;

    static uint32_t rareKindBit(int32_t kind) { return 1u << (static_cast<uint32_t>(kind) & 31); }
    void appendRareData(const ComputedStyleRareDataEntry&);

    friend struct TextShadowVector;
};

// The seam through which the style resolver fills a pseudo-element style:
// it applies the matching rules of the element for the kind to style.
// Without one, a pseudo-element style is its parent's inherited part.
using PseudoElementStyleResolver = void (*)(
    Element*, ComputedStyle* style, ComputedStyle* parentStyle, uint32_t kind, StyleResolveContext*);
void setPseudoElementStyleResolver(PseudoElementStyleResolver);
PseudoElementStyleResolver pseudoElementStyleResolver();

} // namespace Quendril
