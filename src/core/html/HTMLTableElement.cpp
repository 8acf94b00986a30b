// The table element: its rows collection, the facts its cells, row groups
// and column groups read from its attributes, and its presentational
// declarations (align, border, bordercolor, frame, rules, width, bgcolor,
// cellspacing).
#include "core/html/HTMLTableElement.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/HTMLCollection.h"
#include "core/html/PresentationalStyle.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    using KeyKind = CSSStyleValuePair::KeyKind;
    using PresentationalStyle::hasText;
    using PresentationalStyle::isAttribute;
    using PresentationalStyle::textAlignKeyword;

} // namespace

HTMLTableElement::HTMLTableElement(Document* document)
    : HTMLElement(document, String::fromASCII("table"))
{
    setFlag(ListensToInsertions);
}

HTMLTableElement::HTMLTableElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
    setFlag(ListensToInsertions);
}

HTMLCollection* HTMLTableElement::rows()
{
    if (!m_rows)
        m_rows = new HTMLCollection(
            this, CollectionKind::TableRows, TableRowsState::create(this), true);
    return m_rows;
}

void HTMLTableElement::childInserted(Node* parent, Node* child)
{
    if (m_rows)
        m_rows->invalidate();
    HTMLElement::childInserted(parent, child);
}

void HTMLTableElement::childRemoved(Node* parent, Node* child)
{
    if (m_rows)
        m_rows->invalidate();
    HTMLElement::childRemoved(parent, child);
}

// ---- Attributes ---------------------------------------------------------------------------

void HTMLTableElement::attributeChanged(const QualifiedName& name, String* oldValue, String* newValue,
    bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (isAttribute(name, "border")) {
        m_hasBorderAttr = hasText(newValue);
    } else if (isAttribute(name, "bordercolor")) {
        m_hasBorderColorAttr = hasText(newValue);
    } else if (isAttribute(name, "rules")) {
        m_rulesAttr = parseRulesAttribute(newValue);
    } else if (isAttribute(name, "cellpadding")) {
        if (attributeAdded)
            m_hasCellPaddingAttr = true;
        else if (attributeRemoved)
            m_hasCellPaddingAttr = false;
    } else if (isAttribute(name, "cellspacing")) {
        if (attributeAdded)
            m_hasCellSpacingAttr = true;
        else if (attributeRemoved)
            m_hasCellSpacingAttr = false;
    } else if (!isAttribute(name, "align") && !isAttribute(name, "frame") && !isAttribute(name, "width") && !isAttribute(name, "bgcolor")) {
        return;
    }
    setNeedsStyleRecalc(0);
}

HTMLTableElement::TableRules HTMLTableElement::parseRulesAttribute(String* value)
{
    if (!value || value->isEmpty())
        return RulesUnset;
    static const char* const kNames[] = { "none", "groups", "rows", "cols", "all" };
    for (uint32_t i = 0; i < 5; ++i) {
        if (value->equalsWithoutCase(kNames[i]))
            return static_cast<TableRules>(i + 1);
    }
    return RulesUnset;
}

bool HTMLTableElement::parseFrameAttribute(String* value, bool& top, bool& right, bool& bottom, bool& left)
{
    top = right = bottom = left = false;
    if (!value)
        return false;
    if (value->equalsWithoutCase("void"))
        return true;
    if (value->equalsWithoutCase("above")) {
        top = true;
    } else if (value->equalsWithoutCase("below")) {
        bottom = true;
    } else if (value->equalsWithoutCase("hsides")) {
        top = bottom = true;
    } else if (value->equalsWithoutCase("vsides")) {
        left = right = true;
    } else if (value->equalsWithoutCase("lhs")) {
        left = true;
    } else if (value->equalsWithoutCase("rhs")) {
        right = true;
    } else if (value->equalsWithoutCase("box") || value->equalsWithoutCase("border")) {
        top = right = bottom = left = true;
    } else {
        return false;
    }
    return true;
}

HTMLTableElement::CellBorders HTMLTableElement::cellBordersFromRules(
    TableRules rules, bool hasBorder, bool hasBorderColor)
{
    switch (rules) {
    case RulesUnset:
        if (!hasBorder)
            return NoBorders;
        return hasBorderColor ? SolidBorders : InsetBorders;
    case RulesRows:
        return RowBorders;
    case RulesCols:
        return ColumnBorders;
    case RulesAll:
        return SolidBorders;
    default:
        return NoBorders;
    }
}

HTMLTableElement::CellBorders HTMLTableElement::cellBorders() const
{
    return cellBordersFromRules(m_rulesAttr, m_hasBorderAttr, m_hasBorderColorAttr);
}

String* HTMLTableElement::cellPaddingForCells() const
{
    String* padding = getAttribute("cellpadding");
    if (!padding || padding->isEmpty())
        return padding;
    std::string text = padding->toUTF8String();
    std::string withUnit = PresentationalStyle::withPixelUnit(text, true);
    return withUnit == text ? padding : String::fromUTF8(withUnit.data(), withUnit.size());
}

// ---- Presentational declarations -------------------------------------------------------

void HTMLTableElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    using namespace PresentationalStyle;
    HTMLElement::collectPresentationalStyle(declaration);
    if (const char* keyword = textAlignKeyword(getAttribute("align")))
        declare(declaration, KeyKind::TextAlign, keyword);
    if (m_hasBorderAttr) {
        std::string width = withPixelUnit(text(getAttribute("border")), false);
        for (KeyKind key : { KeyKind::BorderTopWidth, KeyKind::BorderRightWidth, KeyKind::BorderBottomWidth,
                 KeyKind::BorderLeftWidth })
            declare(declaration, key, width);
    }
    if (m_hasBorderColorAttr) {
        std::string color = text(getAttribute("bordercolor"));
        for (KeyKind key : { KeyKind::BorderTopColor, KeyKind::BorderRightColor, KeyKind::BorderBottomColor,
                 KeyKind::BorderLeftColor })
            declare(declaration, key, color);
    }
    String* frame = getAttribute("frame");
    bool sides[4];
    bool framed = hasText(frame) && parseFrameAttribute(frame, sides[0], sides[1], sides[2], sides[3]);
    if (framed) {
        const KeyKind styles[] = { KeyKind::BorderTopStyle, KeyKind::BorderRightStyle, KeyKind::BorderBottomStyle,
            KeyKind::BorderLeftStyle };
        const KeyKind widths[] = { KeyKind::BorderTopWidth, KeyKind::BorderRightWidth, KeyKind::BorderBottomWidth,
            KeyKind::BorderLeftWidth };
        for (int side = 0; side < 4; ++side) {
            declare(declaration, styles[side], sides[side] ? "solid" : "hidden");
            declare(declaration, widths[side], "thin");
        }
    }
    if (m_rulesAttr != RulesUnset)
        declare(declaration, KeyKind::BorderCollapse, "collapse");
    if (!framed) {
        const char* style = m_hasBorderColorAttr ? "solid"
            : m_hasBorderAttr                    ? "outset"
            : m_rulesAttr != RulesUnset          ? "hidden"
                                                 : nullptr;
        if (style) {
            for (KeyKind key : { KeyKind::BorderTopStyle, KeyKind::BorderRightStyle, KeyKind::BorderBottomStyle,
                     KeyKind::BorderLeftStyle })
                declare(declaration, key, style);
        }
    }
    String* width = getAttribute("width");
    if (hasText(width))
        declare(declaration, KeyKind::Width, withPixelUnit(text(width), true));
    String* background = getAttribute("bgcolor");
    if (hasText(background))
        declareColor(declaration, KeyKind::BackgroundColor, text(background));
    if (m_hasCellSpacingAttr) {
        std::string spacing = text(getAttribute("cellspacing"));
        if (!spacing.empty())
            spacing = withPixelUnit(spacing, false);
        declare(declaration, KeyKind::BorderSpacing, spacing);
    }
}

} // namespace Quendril
