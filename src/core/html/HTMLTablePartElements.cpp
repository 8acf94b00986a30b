// The table parts: the shared base (align, valign, the enclosing table, the
// per-side border builders), cells (spans, the padding and borders they
// take over from their table), rows, row groups, columns and column groups,
// and captions, each with its presentational declarations.
#include "core/html/HTMLTableElement.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/StyleLengthParsers.h"
#include "core/html/PresentationalStyle.h"
#include "platform/text/String.h"

#include <algorithm>

namespace Quendril {

namespace {

    using KeyKind = CSSStyleValuePair::KeyKind;
    using namespace PresentationalStyle;

    // Returns the keyword from the list, not the attribute's own text, so "TOP" is declared as
    // "top". An unknown value gives null, and the caller then declares nothing.
    const char* valignKeyword(String* valign)
    {
        if (!hasText(valign))
            return nullptr;
        for (const char* keyword : { "baseline", "top", "middle", "bottom" }) {
            if (valign->equalsWithoutCase(keyword))
                return keyword;
        }
        return nullptr;
    }

    // A span attribute: a leading integer above 0, at most limit; 1
    // otherwise.
    uint32_t spanValue(String* text, uint32_t limit)
    {
        if (!text)
            return 1;
        // The limit is applied in 64 bits, before the cast, so a large number is cut to the limit
        // instead of wrapping. With a limit of 1000, "5" gives 5, "2000" gives 1000 and "-3" gives
        // 1.
        int64_t value = text->toInt64();
        if (value <= 0)
            return 1;
        return static_cast<uint32_t>(std::min<int64_t>(value, limit));
    }

    void addBorderSide(CSSStyleDeclaration& declaration, KeyKind width, KeyKind style, KeyKind color,
        const char* widthText, const char* styleText)
    {
        declare(declaration, width, widthText);
        declare(declaration, style, styleText);
        // Inherit takes the parent element's colour for this side; without it the border would be
        // drawn in the element's own text colour, the CSS default.
        declareInherit(declaration, color);
    }

    void declareLengthAttribute(CSSStyleDeclaration& declaration, KeyKind key, String* value)
    {
        if (hasText(value))
            declare(declaration, key, withPixelUnit(text(value), true));
    }

    // Used by both padding passes of a cell. All four sides get the same value, so the order has
    // no effect.
    const KeyKind kPaddings[] = { KeyKind::PaddingTop, KeyKind::PaddingRight, KeyKind::PaddingBottom,
        KeyKind::PaddingLeft };

} // namespace

// ---- The table-part base -----------------------------------------------------------------------

HTMLTablePartElement::HTMLTablePartElement(Document* document, String* localName)
    : HTMLElement(document, localName)
{
}

void HTMLTablePartElement::attributeChanged(const QualifiedName& name, String* oldValue, String* newValue,
    bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // Covers just the two attributes this class declares. Subclasses call this first and then test
    // their own, so an attribute that a subclass newly reads must be added to its override as
    // well.
    if (isAttribute(name, "align") || isAttribute(name, "valign"))
        setNeedsStyleRecalc(0);
}

void HTMLTablePartElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    HTMLElement::collectPresentationalStyle(declaration);
    if (const char* keyword = valignKeyword(getAttribute("valign")))
        declare(declaration, KeyKind::VerticalAlign, keyword);
    if (const char* keyword = textAlignKeyword(getAttribute("align")))
        declare(declaration, KeyKind::TextAlign, keyword);
}

void HTMLTablePartElement::collectGroupStyle(CSSStyleDeclaration& declaration, bool horizontalSides)
{
    // Goes past HTMLTablePartElement's version, so align and valign on a group produce no
    // declarations here.
    HTMLElement::collectPresentationalStyle(declaration);
    HTMLTableElement* table = findParentTable();
    if (!table || !table->hasGroupRules())
        return;
    // Row groups lie above one another and are divided by top and bottom lines; column groups lie
    // side by side and are divided by left and right ones.
    if (horizontalSides) {
        addBorderTop(declaration, "thin", "solid");
        addBorderBottom(declaration, "thin", "solid");
    } else {
        addBorderRight(declaration, "thin", "solid");
        addBorderLeft(declaration, "thin", "solid");
    }
}

HTMLTableElement* HTMLTablePartElement::findParentTable() const
{
    // Passes over ancestors of any kind, unlike HTMLTableCellElement::enclosingTable, and stops at
    // the innermost table, so a part of a nested table does not see the outer one.
    for (Node* up = parentNode(); up; up = up->parentNode()) {
        if (up->isHTMLTableElement())
            return static_cast<HTMLTableElement*>(up);
    }
    return nullptr;
}

void HTMLTablePartElement::addBorderTop(CSSStyleDeclaration& declaration, const char* width, const char* style)
{
    addBorderSide(declaration, KeyKind::BorderTopWidth, KeyKind::BorderTopStyle, KeyKind::BorderTopColor, width, style);
}

void HTMLTablePartElement::addBorderRight(CSSStyleDeclaration& declaration, const char* width, const char* style)
{
    addBorderSide(
        declaration, KeyKind::BorderRightWidth, KeyKind::BorderRightStyle, KeyKind::BorderRightColor, width, style);
}

void HTMLTablePartElement::addBorderBottom(CSSStyleDeclaration& declaration, const char* width, const char* style)
{
    addBorderSide(
        declaration, KeyKind::BorderBottomWidth, KeyKind::BorderBottomStyle, KeyKind::BorderBottomColor, width, style);
}

void HTMLTablePartElement::addBorderLeft(CSSStyleDeclaration& declaration, const char* width, const char* style)
{
    addBorderSide(
        declaration, KeyKind::BorderLeftWidth, KeyKind::BorderLeftStyle, KeyKind::BorderLeftColor, width, style);
}

// ---- Row groups --------------------------------------------------------------------------------

// A row group, like a row, listens to insertions once it has a rows
// (cells) collection to drop: see HTMLTableSectionElement::rows.
HTMLTableSectionElement::HTMLTableSectionElement(Document* document, String* localName)
    : HTMLTablePartElement(document, localName)
{
}

HTMLTableSectionElement::HTMLTableSectionElement(Document* document, const QualifiedName& name)
    : HTMLTablePartElement(document, name)
{
}

void HTMLTableSectionElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    collectGroupStyle(declaration, true);
}

// ---- Cells -----------------------------------------------------------------------------------------

void HTMLTableCellElement::attributeChanged(const QualifiedName& name, String* oldValue, String* newValue,
    bool attributeAdded, bool attributeRemoved)
{
    HTMLTablePartElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // colspan and rowspan are absent because they yield no declarations; colSpan() and rowSpan()
    // read them afresh on each call.
    if (isAttribute(name, "nowrap") || isAttribute(name, "height") || isAttribute(name, "width") || isAttribute(name, "bgcolor"))
        setNeedsStyleRecalc(0);
}

uint32_t HTMLTableCellElement::colSpan() const { return spanValue(getAttribute("colspan"), 1000); }

uint32_t HTMLTableCellElement::rowSpan() const { return spanValue(getAttribute("rowspan"), 65534); }

// Stores the number as given; the limits apply on reading. After setColSpan(5000) the attribute is
// "5000" and colSpan() returns 1000, and after setColSpan(0) it returns 1.
void HTMLTableCellElement::setColSpan(uint32_t value) { setAttribute("colspan", String::fromInt64(value)); }

void HTMLTableCellElement::setRowSpan(uint32_t value) { setAttribute("rowspan", String::fromInt64(value)); }

HTMLTableElement* HTMLTableCellElement::enclosingTable() const
{
    for (Node* up = parentNode(); up; up = up->parentNode()) {
        if (up->isHTMLTableElement())
            return static_cast<HTMLTableElement*>(up);
        // Any other element in between ends the search: for a cell inside a div inside a row the
        // result is null, although findParentTable would still find the table.
        if (!up->isHTMLTableRowElement() && !up->isHTMLTableSectionElement())
            return nullptr;
    }
    return nullptr;
}

void HTMLTableCellElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    HTMLTablePartElement::collectPresentationalStyle(declaration);
    // The table's cellpadding read as a length or a percentage.
    HTMLTableElement* enclosing = enclosingTable();
    // This pass needs the strict path through rows and row groups, and it is the only one that
    // takes percentages.
    if (enclosing && enclosing->hasCellPaddingAttr()) {
        std::string padding = text(enclosing->cellPaddingForCells());
        CSSStyleValuePair pair;
        if (!padding.empty() && updateValueLengthOrKeyword(pair, padding, kAllowPercentage)) {
            // The text is parsed once, and the same pair is then stored under each padding key in
            // turn.
            for (KeyKind key : kPaddings) {
                pair.setKey(key);
                addOrReplacePair(&declaration, pair);
            }
        }
    }
    declareLengthAttribute(declaration, KeyKind::Height, getAttribute("height"));
    declareLengthAttribute(declaration, KeyKind::Width, getAttribute("width"));
    String* background = getAttribute("bgcolor");
    if (hasText(background))
        declareColor(declaration, KeyKind::BackgroundColor, text(background));

    // Looked up again with the looser search, so a cell that enclosingTable gave up on still gets
    // borders, and padding given as a length.
    HTMLTableElement* table = findParentTable();
    if (!table)
        return;
    switch (table->cellBorders()) {
    case HTMLTableElement::InsetBorders:
    case HTMLTableElement::SolidBorders: {
        // The two cases differ only in the style. A table with border="1" and no rules or
        // bordercolor gives its cells a 1px inset border on every side; rules="all" or an added
        // bordercolor makes it solid.
        const char* style = table->cellBorders() == HTMLTableElement::InsetBorders ? "inset" : "solid";
        addBorderTop(declaration, "1px", style);
        addBorderRight(declaration, "1px", style);
        addBorderBottom(declaration, "1px", style);
        addBorderLeft(declaration, "1px", style);
        break;
    }
    case HTMLTableElement::RowBorders:
        addBorderTop(declaration, "thin", "solid");
        addBorderBottom(declaration, "thin", "solid");
        break;
    case HTMLTableElement::ColumnBorders:
        addBorderRight(declaration, "thin", "solid");
        addBorderLeft(declaration, "thin", "solid");
        break;
    // Leaves the switch rather than the method, because the padding pass below must also run for a
    // table without cell borders.
    case HTMLTableElement::NoBorders:
        break;
    }
    // The second padding pass: lengths only, so a percentage of the first
    // stays.
    std::string padding = text(table->cellPaddingForCells());
    if (padding.empty())
        return;
    for (KeyKind key : kPaddings) {
        // The length parser takes a list of tokens and a position, so the whole padding text is
        // handed over as a single token at 0.
        InlineStringVector tokens;
        tokens.push_back(padding);
        CSSStyleValuePair pair;
        // For "10%" the parse fails on each side and the percentage stored by the first pass
        // remains. For "5" the text is "5px", and the same length is stored over the first one.
        if (!updateValueSingleLength(pair, tokens, 0))
            continue;
        pair.setKey(key);
        addOrReplacePair(&declaration, pair);
    }
}

// ---- Rows ----------------------------------------------------------------------------------------

HTMLTableRowElement::HTMLTableRowElement(Document* document)
    : HTMLTablePartElement(document, String::fromASCII("tr"))
{
}

void HTMLTableRowElement::attributeChanged(const QualifiedName& name, String* oldValue, String* newValue,
    bool attributeAdded, bool attributeRemoved)
{
    HTMLTablePartElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // The base has already dealt with align and valign, so only the attribute that rows add is
    // tested.
    if (isAttribute(name, "bgcolor"))
        setNeedsStyleRecalc(0);
}

void HTMLTableRowElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    // A row uses the HTMLTablePartElement version, so its align and valign are declared, unlike
    // those of a row group.
    HTMLTablePartElement::collectPresentationalStyle(declaration);
    String* background = getAttribute("bgcolor");
    if (hasText(background))
        declareColor(declaration, KeyKind::BackgroundColor, text(background));
}

// ---- Columns and column groups -----------------------------------------------------------------

HTMLTableColElement::HTMLTableColElement(Document* document, const QualifiedName& name)
    : HTMLTablePartElement(document, name)
{
}

void HTMLTableColElement::attributeChanged(const QualifiedName& name, String* oldValue, String* newValue,
    bool attributeAdded, bool attributeRemoved)
{
    HTMLTablePartElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (isAttribute(name, "width"))
        setNeedsStyleRecalc(0);
}

void HTMLTableColElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    // A colgroup ends here with the group borders; width, align and valign are declared for a col
    // only.
    if (isTableColumnGroup()) {
        collectGroupStyle(declaration, false);
        return;
    }
    HTMLTablePartElement::collectPresentationalStyle(declaration);
    declareLengthAttribute(declaration, KeyKind::Width, getAttribute("width"));
}

uint32_t HTMLTableColElement::span() const { return spanValue(getAttribute("span"), 1000); }

// Written without a limit, as with setColSpan; span() brings the value into range when it is read.
void HTMLTableColElement::setSpan(uint32_t value) { setAttribute("span", String::fromInt64(value)); }

// ---- Captions ----------------------------------------------------------------------------------

HTMLTableCaptionElement::HTMLTableCaptionElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

void HTMLTableCaptionElement::attributeChanged(const QualifiedName& name, String* oldValue, String* newValue,
    bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // A caption derives from HTMLElement directly, not from the table-part base, so it has to
    // watch align itself.
    if (isAttribute(name, "align"))
        setNeedsStyleRecalc(0);
}

void HTMLTableCaptionElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    HTMLElement::collectPresentationalStyle(declaration);
    String* align = getAttribute("align");
    // Here align picks the side of the table and not the text alignment. Values other than top and
    // bottom, such as "left", declare nothing and leave caption-side to the other style rules.
    if (!hasText(align))
        return;
    if (align->equalsWithoutCase("top"))
        declare(declaration, KeyKind::CaptionSide, "top");
    else if (align->equalsWithoutCase("bottom"))
        declare(declaration, KeyKind::CaptionSide, "bottom");
}

} // namespace Quendril
