// The completion of a computed style after the cascade: the display
// adjustment, the coupling of the overflow axes, current colours,
// align-self auto, the mapping of logical sides onto physical ones and the
// conversion of font- and viewport-relative lengths into px.
#include "core/style/ComputedStyle.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/FilterFunction.h"
#include "core/style/GridStyleData.h"
#include "core/style/LengthResolution.h"
#include "platform/canvas/font/Font.h"

namespace Quendril {

// ---- Display ---------------------------------------------------------------------------------

namespace {

// Picks the block-level counterpart of an inline-level display, so InlineFlex becomes Flex and
// InlineBlock becomes Block. A value with no counterpart comes back unchanged, so adjustDisplay
// can call this on a style that is already block-level.
uint32_t blockified(uint32_t display)
{
    switch (display) {
    case ComputedStyle::Inline:
    case ComputedStyle::InlineListItem:
    case ComputedStyle::InlineBlock:
        return ComputedStyle::Block;
    case ComputedStyle::InlineTable:
        return ComputedStyle::Table;
    case ComputedStyle::InlineFlex:
        return ComputedStyle::Flex;
    case ComputedStyle::InlineGrid:
        return ComputedStyle::Grid;
    case ComputedStyle::WebkitInlineBox:
        return ComputedStyle::WebkitBox;
    default:
        // The comparison relies on the table-part enumerators lying together from TableRowGroup to
        // TableCaption; a display numbered between them would turn into Block too.
        if (display >= ComputedStyle::TableRowGroup && display <= ComputedStyle::TableCaption)
            return ComputedStyle::Block;
        return display;
    }
}

} // namespace

// Blockifies first and treats form controls last, so the second step sees the result of the first.
// A floated inline input becomes Block and stays so, while one in normal flow goes from Inline to
// InlineBlock. Without an element, the position, the float or forceBlock can still blockify the
// style.
void ComputedStyle::adjustDisplay(Element* element, bool forceBlock)
{
    if (position() == Absolute || position() == Fixed) {
        // An absolutely or fixed positioned box does not float, so a declared float is dropped
        // rather than left to contradict the position.
        setFloating(FloatNone);
        setDisplay(blockified(display()));
    } else if (forceBlock || floating() != FloatNone || (element && element->isHTMLHtmlElement())) {
        setDisplay(blockified(display()));
    } else if (!element) {
        return;
    }
    if (element && (element->isHTMLInputElement() || element->isHTMLButtonElement())) {
        uint32_t current = display();
        if (current == Inline || current == InlineListItem || current == InlineTable
            || (current >= TableRowGroup && current <= TableCaption))
            setDisplay(InlineBlock);
    }
}

// Tests the display that arrangeStyleValues recorded before any adjustment, so that call has to
// come first. An element declared with DisplayNone is left alone even when forceBlock is set.
void ComputedStyle::adjustDisplayIfNeeded(Element* element, bool forceBlock)
{
    if (originalDisplay() != DisplayNone)
        adjustDisplay(element, forceBlock);
}

// ---- The fix-up ----------------------------------------------------------------------------------

void ComputedStyle::resolvePaint(SVGPaint* ComputedStyleSharedData::*field)
{
    // A currentcolor paint becomes the colour where it is computed, so that
    // descendants inherit the colour. A paint that is already a colour is
    // left alone, and so is the (possibly shared) block.
    const SVGPaint* current = m_sharedData ? m_sharedData->*field : nullptr;
    if (!current || current->kind != SVGPaint::CurrentColor)
        return;
    // A new record replaces the pointer instead of editing the current paint, because other styles
    // may reach that paint through the same shared block.
    auto* resolved = new SVGPaint;
    resolved->kind = SVGPaint::ColorPaint;
    resolved->color = m_color;
    resolved->url = current->url;
    ensureUniqueSharedData()->*field = resolved;
}

// The order of steps matters. The declared display is recorded before it is adjusted, and logical
// sides are mapped before relative lengths are converted, because the conversion handles the
// physical margin, padding and border records but has no case for the logical ones. A
// margin-inline-start in em thus reaches px only by way of the physical margin.
void ComputedStyle::arrangeStyleValues(ComputedStyle* parentStyle, Element* element)
{
    setOriginalDisplay(display());
    if (display() != DisplayNone)
        adjustDisplay(element, false);

    // One axis cannot stay visible while the other is not: hidden with visible becomes hidden with
    // auto. Two visible axes, or two that are both something else, are left as they are.
    if (overflowX() != OverflowVisible && overflowY() == OverflowVisible)
        setOverflowY(OverflowAuto);
    else if (overflowY() != OverflowVisible && overflowX() == OverflowVisible)
        setOverflowX(OverflowAuto);

    resolvePaint(&ComputedStyleSharedData::m_fill);
    resolvePaint(&ComputedStyleSharedData::m_stroke);
    resolveStopColor();

    // Clearing the flag together with storing the colour turns the background into a plain colour
    // value, so a second run would not replace it with a later m_color.
    if (BackgroundData* background = backgroundData()) {
        if (background->colorIsCurrentColor) {
            background->color = m_color;
            background->colorIsCurrentColor = false;
        }
    }

    // An align-self that was not set takes the parent's align-items; without a parent style the
    // bits keep what they held.
    if (!alignSelfSet() && parentStyle)
        setBits(49, 3, parentStyle->alignItems());

    Length rootFontSize = documentRootFontSize(element ? element->document() : nullptr);

    resolveBlockLogicalProperties();
    resolveInlineLogicalProperties();
    resolveRelativeLengths(m_fontSize, rootFontSize, m_font, element);

    // The range is tested on the adjusted display, so a floated row group, by now Block, keeps its
    // alignment.
    if (textAlign() == 5 && display() >= TableRowGroup && display() <= TableCell)
        setTextAlign(0);
}

// ---- Logical sides -------------------------------------------------------------------------------

void ComputedStyle::mapLogicalLengths(RareDataKind physical, int firstSide, int secondSide, RareDataKind startKind,
    RareDataKind endKind, bool startFeedsFirst)
{
    // One logical entry, the other entry of its pair, the physical side it feeds and the index of
    // that side's marker.
    struct Role {
        RareDataKind kind;
        RareDataKind partner;
        int side;
        int marker;
    };
    // The marker index follows the physical side, not start or end: 0 is the first side and 1 the
    // second. For inline padding in right-to-left text startFeedsFirst is false, so the start
    // entry feeds Right with marker 1 and the end entry feeds Left with marker 0.
    const Role roles[2] = {
        { startKind, endKind, startFeedsFirst ? firstSide : secondSide, startFeedsFirst ? 0 : 1 },
        { endKind, startKind, startFeedsFirst ? secondSide : firstSide, startFeedsFirst ? 1 : 0 },
    };
    for (const Role& role : roles) {
        // A set marker means that the physical side was declared later and wins, or that an
        // earlier pass has already mapped this side.
        auto* logical = rareRecord<LogicalLengthData>(role.kind);
        if (!logical || !logical->isSet || logical->markers[role.marker])
            continue;
        // A box record made here starts with 0px on its four sides, so the sides not fed by a
        // logical value keep the default.
        BoxLengths* box = physical == RareDataKind::Margin ? static_cast<BoxLengths*>(ensureRecord<MarginBox>(physical))
                                                           : static_cast<BoxLengths*>(ensureRecord<PaddingBox>(physical));
        box->sides[role.side] = logical->value;
        // Both entries of the pair are marked, so neither can write this side again, even if the
        // direction were different on another pass. The partner's own turn in this loop is not
        // blocked, because it tests the other marker index. A partner created only to carry the
        // marker has isSet 0 and is skipped.
        logical->markers[role.marker] = 1;
        ensureRecord<LogicalLengthData>(role.partner)->markers[role.marker] = 1;
    }
}

void ComputedStyle::mapLogicalBorders(int firstSide, int secondSide, RareDataKind startKind, RareDataKind endKind,
    bool startFeedsFirst, bool inlinePair)
{
    // As in mapLogicalLengths, except that first selects a group of three markers, one each for
    // colour, width and style.
    struct Role {
        RareDataKind kind;
        RareDataKind partner;
        int side;
        bool first;
    };
    const Role roles[2] = {
        { startKind, endKind, startFeedsFirst ? firstSide : secondSide, startFeedsFirst },
        { endKind, startKind, startFeedsFirst ? secondSide : firstSide, !startFeedsFirst },
    };
    for (const Role& role : roles) {
        auto* logical = rareRecord<LogicalBorderSide>(role.kind);
        if (!logical)
            continue;
        int colorMarker = role.first ? LogicalBorderSide::FirstColor : LogicalBorderSide::SecondColor;
        int styleMarker = role.first ? LogicalBorderSide::FirstStyle : LogicalBorderSide::SecondStyle;
        int widthMarker = role.first ? LogicalBorderSide::FirstWidth : LogicalBorderSide::SecondWidth;
        // Closes one property of the physical side for both entries of the pair, creating the
        // partner if needed. Colour, style and width are marked separately, since a physical
        // declaration may override just one of them.
        auto markBoth = [&](int marker) {
            logical->markers[marker] = 1;
            ensureLogicalSide(role.partner)->markers[marker] = 1;
        };

        // Only a colour that was given (a value or currentcolor) is mapped:
        // a side without one keeps painting in the current colour.
        if (!logical->markers[colorMarker] && (logical->colorIsValue || logical->colorSpecified)) {
            // A colour given as currentcolor is resolved to this style's own colour at the time of
            // mapping.
            Color color = logical->colorIsValue ? logical->side.color : m_color;
            // The inline pair passes only Left and Right as sides, so anything but Left is Right
            // here.
            if (inlinePair && !logical->colorIsValue) {
                if (role.side == BorderData::Left)
                    setBorderLeftColor(color);
                else
                    setBorderRightColor(color);
            } else {
                writeBorderColor(role.side, color);
            }
            markBoth(colorMarker);
        }
        // The style has to be written before the width, because the width step below looks at the
        // physical side's style. For a 5px solid block start, the top side first gets style 2 and
        // then accepts the width 5.
        if (logical->styleSpecified && !logical->markers[styleMarker]) {
            ensureBorder()->sides[role.side].setStyle(logical->side.style());
            markBoth(styleMarker);
        }
        // Uses rareRecord, not ensureBorder, so a width alone creates no border record. On a side
        // of style 0 the width is neither copied nor marked, which leaves it open to a later pass
        // once the side has a style.
        if (logical->widthSpecified && !logical->markers[widthMarker]) {
            BorderData* border = rareRecord<BorderData>(RareDataKind::Border);
            if (border && border->sides[role.side].style()) {
                border->sides[role.side].width = logical->side.width;
                markBoth(widthMarker);
            }
        }
    }
}

// The flag must go with the colour: without it BorderSide::usedColor ignores the stored value and
// returns the current colour.
void ComputedStyle::writeBorderColor(int side, const Color& color)
{
    BorderSide& target = ensureBorder()->sides[side];
    target.color = color;
    target.setHasColor();
}

// Block start feeds the top and block end the bottom, whatever the direction.
void ComputedStyle::resolveBlockLogicalProperties()
{
    mapLogicalBorders(BorderData::Top, BorderData::Bottom, RareDataKind::BorderBlockStart, RareDataKind::BorderBlockEnd,
        true, false);
    mapLogicalLengths(RareDataKind::Padding, BoxLengths::Top, BoxLengths::Bottom, RareDataKind::PaddingBlockStart,
        RareDataKind::PaddingBlockEnd, true);
    mapLogicalLengths(RareDataKind::Margin, BoxLengths::Top, BoxLengths::Bottom, RareDataKind::MarginBlockStart,
        RareDataKind::MarginBlockEnd, true);
}

// Direction 0 counts as left-to-right, where start feeds the left side; any other value swaps the
// two sides.
void ComputedStyle::resolveInlineLogicalProperties()
{
    bool ltr = !direction();
    mapLogicalBorders(BorderData::Left, BorderData::Right, RareDataKind::BorderInlineStart,
        RareDataKind::BorderInlineEnd, ltr, true);
    mapLogicalLengths(RareDataKind::Padding, BoxLengths::Left, BoxLengths::Right, RareDataKind::PaddingInlineStart,
        RareDataKind::PaddingInlineEnd, ltr);
    mapLogicalLengths(RareDataKind::Margin, BoxLengths::Left, BoxLengths::Right, RareDataKind::MarginInlineStart,
        RareDataKind::MarginInlineEnd, ltr);
}

// ---- Relative lengths ---------------------------------------------------------------------------

namespace {

// Lists the types that stay as they are; viewport units are among them and keep their unit. Every
// other type goes to the conversion, including one added later without a case here.
bool needsConversion(const Length& length)
{
    switch (length.type()) {
    case Length::Auto:
    case Length::Percent:
    case Length::Fixed:
    case Length::Vw:
    case Length::Vh:
    case Length::Vmin:
    case Length::Vmax:
        return false;
    default:
        return true;
    }
}

// Converts in place; writes only when the result differs.
void convert(Length& length, const FontRelativeConversion& conversion)
{
    if (!needsConversion(length))
        return;
    Length converted = length;
    converted.convertFontRelativeToFixed(conversion);
    if (converted.type() != length.type() || converted.payloadWord() != length.payloadWord())
        length = converted;
}

// Edits the shadows in place, so the caller must own the vector; for text shadows that means
// making the shared block unique first.
void convertShadows(GCVector<ShadowData>& shadows, const FontRelativeConversion& conversion)
{
    for (ShadowData& shadow : shadows) {
        convert(shadow.offsetX, conversion);
        convert(shadow.offsetY, conversion);
        convert(shadow.blur, conversion);
        convert(shadow.spread, conversion);
    }
}

} // namespace

// Converts the style's font-relative lengths in place. The conversion is built once, from the font
// passed in, and is not rebuilt when loadFont runs for the letter spacing. Values in the shared
// block are compared first and the block is made unique only for a real change, while rare records
// are edited directly.
void ComputedStyle::resolveRelativeLengths(const Length& fontSize, const Length& rootFontSize, Font* font, Element* element)
{
    // The conversion holds a pointer to this local, so it must not outlive the call. One flag
    // gathers the result of all the conversions and is read at the very end.
    bool viewportUsed = false;
    FontRelativeConversion conversion = fontRelativeConversionFor(fontSize, rootFontSize, font,
        element ? element->document() : nullptr);
    conversion.usesViewportUnits = &viewportUsed;

    // Letter spacing first: the font is chosen again with the converted
    // spacing.
    if (m_sharedData && !m_sharedData->m_letterSpacing.isFixed()) {
        // Tested with isFixed rather than needsConversion, so percentages and viewport lengths are
        // handed to the conversion here as well. The result is stored before loadFont runs,
        // because the spacing is not passed to it as an argument.
        Length spacing = m_sharedData->m_letterSpacing;
        spacing.convertFontRelativeToFixed(conversion);
        ensureUniqueSharedData()->m_letterSpacing = spacing;
        loadFont(element, true);
    }

    // A font-relative line height becomes fixed here and so skips the percentage step below.
    // There, a percentage value of 1.5 with a font size of 20px gives 30px.
    convert(m_lineHeight, conversion);
    // A percentage line height computes to a length of the element's own
    // font size, which descendants inherit as it is (normal is the
    // percentage -100 and stays).
    if (m_lineHeight.isPercent() && m_lineHeight.value() != -100.0f && fontSize.isFixed())
        m_lineHeight = Length(m_lineHeight.value() * fontSize.value(), Length::Fixed);

    if (m_sharedData) {
        Length ComputedStyleSharedData::*const fields[] = { &ComputedStyleSharedData::m_textIndent,
            &ComputedStyleSharedData::m_borderSpacingHorizontal, &ComputedStyleSharedData::m_borderSpacingVertical,
            &ComputedStyleSharedData::m_strokeWidth };
        // Each value is converted as a copy, since the block may belong to other styles too. The
        // member is read through m_sharedData afresh on each turn, because making the block unique
        // can replace the pointer.
        for (auto field : fields) {
            Length value = m_sharedData->*field;
            convert(value, conversion);
            if (value.type() != (m_sharedData->*field).type() || value.payloadWord() != (m_sharedData->*field).payloadWord())
                ensureUniqueSharedData()->*field = value;
        }
        // The shadows are only scanned at first, so a style whose shadows are all in px goes on
        // sharing its block.
        bool shadowsNeedConversion = false;
        for (const ShadowData& shadow : m_sharedData->m_textShadow) {
            shadowsNeedConversion |= needsConversion(shadow.offsetX) || needsConversion(shadow.offsetY)
                || needsConversion(shadow.blur) || needsConversion(shadow.spread);
        }
        if (shadowsNeedConversion)
            convertShadows(ensureUniqueSharedData()->m_textShadow, conversion);
    }

    // The kind decides which record type the cast assumes, so the two must agree. Nothing in this
    // loop may add a rare entry, as that could invalidate the iteration over m_rareData.
    for (ComputedStyleRareDataEntry& entry : m_rareData) {
        switch (static_cast<RareDataKind>(entry.kind)) {
        case RareDataKind::Border:
            for (BorderSide& side : static_cast<BorderData*>(entry.record())->sides)
                convert(side.width, conversion);
            break;
        case RareDataKind::BoxShadow:
            convertShadows(static_cast<ShadowVector*>(entry.record())->shadows, conversion);
            break;
        // These kinds keep their single length in the entry itself instead of in a record.
        case RareDataKind::Width:
        case RareDataKind::Height:
        case RareDataKind::MinWidth:
        case RareDataKind::MaxWidth:
        case RareDataKind::MinHeight:
        case RareDataKind::MaxHeight:
        case RareDataKind::VerticalAlignLength:
        case RareDataKind::X:
        case RareDataKind::Y:
        case RareDataKind::X1:
        case RareDataKind::Y1:
        case RareDataKind::X2:
        case RareDataKind::Y2:
        case RareDataKind::R:
        case RareDataKind::Cx:
        case RareDataKind::Cy:
        case RareDataKind::Rx:
        case RareDataKind::Ry:
        case RareDataKind::RowGap:
        case RareDataKind::ColumnGap:
            convert(entry.payload, conversion);
            break;
        // The three box types share the BoxLengths base, so one cast serves them all.
        case RareDataKind::Padding:
        case RareDataKind::Margin:
        case RareDataKind::Inset:
            for (Length& side : static_cast<BoxLengths*>(entry.record())->sides)
                convert(side, conversion);
            break;
        case RareDataKind::Filter:
            if (auto* list = static_cast<FilterFunctionList*>(entry.record())) {
                for (FilterFunction* function : *list)
                    function->convertFontRelativeToFixed(conversion);
            }
            break;
        // The cell exists before its origin does: data stays null until setLengths creates it.
        case RareDataKind::TransformOrigin:
            if (TransformOriginData* origin = static_cast<TransformOriginCell*>(entry.record())->data) {
                convert(origin->x, conversion);
                convert(origin->y, conversion);
                convert(origin->z, conversion);
            }
            break;
        case RareDataKind::Outline: {
            auto* outline = static_cast<OutlineData*>(entry.record());
            convert(outline->width, conversion);
            convert(outline->offset, conversion);
            break;
        }
        case RareDataKind::BorderRadii:
            for (Length& radius : static_cast<BorderRadii*>(entry.record())->radii)
                convert(radius, conversion);
            break;
        // Each layer converts its own lengths; the background colour has none and was settled
        // earlier in arrangeStyleValues.
        case RareDataKind::Background: {
            auto* background = static_cast<BackgroundData*>(entry.record());
            for (size_t i = 0; i < background->layerCount(); ++i)
                background->layerAt(i).resolveRelativeLengths(conversion);
            break;
        }
        case RareDataKind::Clip:
            for (Length& side : static_cast<ClipRect*>(entry.record())->sides)
                convert(side, conversion);
            break;
        case RareDataKind::GridTemplateColumns:
        case RareDataKind::GridTemplateRows:
            static_cast<GridTrackList*>(entry.record())->convertFontRelativeToFixed(conversion);
            break;
        // Logical margin, padding and border entries end up here and keep their original units,
        // since their mapped copies are the ones converted.
        default:
            break;
        }
    }
    if (viewportUsed)
        setUsesViewportUnits();
}

} // namespace Quendril
