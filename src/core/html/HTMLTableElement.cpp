// The table element: its rows collection, the facts its cells, row groups
// and column groups read from its attributes, and its presentational
// declarations (align, border, bordercolor, frame, rules, width, bgcolor,
// cellspacing).
#include "core/html/HTMLTableElement.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/DOMException.h"
#include "core/dom/HTMLCollection.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/PresentationalStyle.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    using KeyKind = CSSStyleValuePair::KeyKind;
    using PresentationalStyle::hasText;
    using PresentationalStyle::isAttribute;

} // namespace

// The insertion hook only drops the cached collections: a table listens
// to insertions below it once it has one, so a parsed table's rows and
// cells go in without a call on it for each node.
HTMLTableElement::HTMLTableElement(Document* document)
    : HTMLElement(document, String::fromASCII("table"))
{
}

HTMLTableElement::HTMLTableElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

HTMLCollection* HTMLTableElement::rows()
{
    // Made on the first call and kept, so later calls return the same object and only its cached
    // contents are dropped when the tree changes.
    if (!m_rows) {
        m_rows = new HTMLCollection(
            this, CollectionKind::TableRows, TableRowsState::create(this), true);
        // From here on insertions below the table reach childInserted; without the flag the
        // collection would keep serving a stale list after a row is added.
        setFlag(ListensToInsertions);
    }
    return m_rows;
}

HTMLCollection* HTMLTableElement::tBodies()
{
    if (!m_tBodies) {
        m_tBodies = new HTMLCollection(this, CollectionKind::TableBodies, nullptr, true);
        setFlag(ListensToInsertions);
    }
    return m_tBodies;
}

void HTMLTableElement::childInserted(Node* parent, Node* child)
{
    // The parent is not checked, because a row put into a tbody below the table changes rows()
    // just as a direct child does. A collection that was not asked for yet is null and needs
    // nothing.
    if (m_rows)
        m_rows->invalidate();
    if (m_tBodies)
        m_tBodies->invalidate();
    HTMLElement::childInserted(parent, child);
}

void HTMLTableElement::childRemoved(Node* parent, Node* child)
{
    if (m_rows)
        m_rows->invalidate();
    if (m_tBodies)
        m_tBodies->invalidate();
    HTMLElement::childRemoved(parent, child);
}

// ---- Table DOM ----------------------------------------------------------------------------

HTMLElement* HTMLTableElement::firstChildOf(bool (Node::*is)() const) const
{
    // Looks at direct children only, so the caption or head of a nested table is not found. The
    // cast relies on the predicate passed in being true for HTML elements alone.
    for (Node* child = firstChild(); child; child = child->nextSibling()) {
        if ((child->*is)())
            return static_cast<HTMLElement*>(child);
    }
    return nullptr;
}

HTMLElement* HTMLTableElement::caption() const { return firstChildOf(&Node::isHTMLTableCaptionElement); }

HTMLElement* HTMLTableElement::tHead() const { return firstChildOf(&Node::isHTMLTHeadElement); }

HTMLElement* HTMLTableElement::tFoot() const { return firstChildOf(&Node::isHTMLTFootElement); }

// Every child node counts: a text node stops the walk like any element
// that is not skipped.
Node* HTMLTableElement::sectionInsertionPoint(bool afterHead) const
{
    // With the children caption, colgroup, thead, tbody this gives the thead, or the tbody when
    // afterHead is set. When the walk runs off the end the result is null, which makes
    // insertBefore append.
    Node* child = firstChild();
    while (child
        && (child->isHTMLTableCaptionElement() || child->isTableColumnGroup()
            || (afterHead && child->isHTMLTHeadElement())))
        child = child->nextSibling();
    return child;
}

void HTMLTableElement::setCaption(HTMLElement* caption)
{
    // The kind is checked before anything is removed, so a call that throws leaves the table as it
    // was.
    if (caption && !caption->isHTMLTableCaptionElement())
        throw new DOMException(executionContext(), DOMException::HierarchyRequestError,
            "Failed to set the 'caption' property on 'HTMLTableElement': The provided value is not of type "
            "'HTMLTableCaptionElement'.");
    // The old caption goes first, and only then is firstChild() read; read earlier, it could be
    // the very caption that is being removed. A null argument ends with the removal.
    deleteCaption();
    if (caption)
        insertBefore(caption, firstChild());
}

void HTMLTableElement::setTHead(HTMLElement* head)
{
    if (head && !head->isHTMLTHeadElement())
        throw new DOMException(executionContext(), DOMException::HierarchyRequestError,
            "Failed to set the 'tHead' property on 'HTMLTableElement': The provided value is not of type "
            "'HTMLTHeadElement'.");
    deleteTHead();
    // The insertion point has to be looked up after deleteTHead: before it, the walk could stop at
    // the old head, which is no longer a child when insertBefore runs.
    if (head)
        insertBefore(head, sectionInsertionPoint(false));
}

void HTMLTableElement::setTFoot(HTMLElement* foot)
{
    if (foot && !foot->isHTMLTFootElement())
        throw new DOMException(executionContext(), DOMException::HierarchyRequestError,
            "Failed to set the 'tFoot' property on 'HTMLTableElement': The provided value is not of type "
            "'HTMLTFootElement'.");
    deleteTFoot();
    // The foot goes right after the head, in front of the bodies: caption, thead, tbody becomes
    // caption, thead, tfoot, tbody. Its rows still come last in rows(), which orders by kind of
    // section.
    if (foot)
        insertBefore(foot, sectionInsertionPoint(true));
}

HTMLElement* HTMLTableElement::createCaption()
{
    if (HTMLElement* existing = caption())
        return existing;
    HTMLElement* created = createHTMLElement(document(), "caption");
    insertBefore(created, firstChild());
    return created;
}

HTMLElement* HTMLTableElement::createTHead()
{
    // An existing head is returned where it stands, even if it is not at the place a new one would
    // get.
    if (HTMLElement* existing = tHead())
        return existing;
    HTMLElement* created = createHTMLElement(document(), "thead");
    insertBefore(created, sectionInsertionPoint(false));
    return created;
}

HTMLElement* HTMLTableElement::createTFoot()
{
    if (HTMLElement* existing = tFoot())
        return existing;
    HTMLElement* created = createHTMLElement(document(), "tfoot");
    insertBefore(created, sectionInsertionPoint(true));
    return created;
}

void HTMLTableElement::deleteCaption()
{
    if (HTMLElement* existing = caption())
        removeChild(existing);
}

void HTMLTableElement::deleteTHead()
{
    if (HTMLElement* existing = tHead())
        removeChild(existing);
}

void HTMLTableElement::deleteTFoot()
{
    if (HTMLElement* existing = tFoot())
        removeChild(existing);
}

HTMLElement* HTMLTableElement::createTBody()
{
    HTMLElement* created = createHTMLElement(document(), "tbody");
    Node* lastBody = lastChild();
    // Searches backwards for the last tbody child. With thead, tbody, tfoot the new body lands
    // between tbody and tfoot; with no tbody at all lastBody ends as null and the new one is
    // appended.
    while (lastBody && !lastBody->isTableBody())
        lastBody = lastBody->previousSibling();
    insertBefore(created, lastBody ? lastBody->nextSibling() : nullptr);
    return created;
}

HTMLElement* HTMLTableElement::insertRow(int32_t index)
{
    HTMLCollection* rows = this->rows();
    // Held as a signed 64-bit value so that the comparisons with index work for -1 too; against an
    // unsigned count, -1 would turn into a huge number.
    int64_t count = rows->length();
    if (index < -1 || index > count)
        throw new DOMException(executionContext(), DOMException::IndexSizeError);
    // The row is created only after the range check, so a bad index changes nothing.
    HTMLElement* row = createHTMLElement(document(), "tr");
    // Without rows the range check has let only -1 and 0 through, and both mean the same place.
    if (!count) {
        HTMLCollection* bodies = tBodies();
        if (unsigned bodyCount = bodies->length()) {
            bodies->item(bodyCount - 1)->appendChild(row);
        } else {
            HTMLElement* body = createHTMLElement(document(), "tbody");
            // The row goes into the new body first, so the table receives both in a single
            // insertion.
            body->appendChild(row);
            appendChild(body);
        }
    } else if (index == -1 || index == count) {
        // Appends to the parent of the last row in collection order, not in tree order. With one
        // head row and one foot row the count is 2, and insertRow(-1) or insertRow(2) adds to the
        // tfoot.
        rows->item(static_cast<unsigned>(count - 1))->parentNode()->appendChild(row);
    } else {
        // The new row joins the section of the row it pushes down, or the table itself if that row
        // is a direct child. Index 1 with one head row and one body row therefore inserts at the
        // start of the body.
        Element* before = rows->item(static_cast<unsigned>(index));
        before->parentNode()->insertBefore(row, before);
    }
    return row;
}

void HTMLTableElement::deleteRow(int32_t index)
{
    HTMLCollection* rows = this->rows();
    int64_t count = rows->length();
    // Only -1 is accepted quietly on a table without rows. Index 0 falls through to the range
    // check and throws, since 0 >= 0.
    if (index == -1) {
        if (!count)
            return;
        index = static_cast<int32_t>(count - 1);
    }
    if (index < 0 || index >= count)
        throw new DOMException(executionContext(), DOMException::IndexSizeError);
    Element* row = rows->item(static_cast<unsigned>(index));
    row->parentNode()->removeChild(row);
}

// ---- Attributes ---------------------------------------------------------------------------

void HTMLTableElement::attributeChanged(const QualifiedName& name, String* oldValue, String* newValue,
    bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (isAttribute(name, "border")) {
        // The flag is kept so that collecting styles and working out cell borders need not test
        // the attribute again. It follows the text, so an attribute without text counts as not
        // set.
        m_hasBorderAttr = hasText(newValue);
    } else if (isAttribute(name, "bordercolor")) {
        m_hasBorderColorAttr = hasText(newValue);
    } else if (isAttribute(name, "rules")) {
        m_rulesAttr = parseRulesAttribute(newValue);
    } else if (isAttribute(name, "cellpadding")) {
        // Presence counts here, not text: cellpadding="" sets the flag, and changing one value
        // into another leaves it as it is.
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
        // Attributes that give the table no declarations leave before the style recalculation. The
        // four named in the condition above keep no member; collectPresentationalStyle reads them
        // when it runs.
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
        // The names must stay in the order of TableRules, whose value 0 is RulesUnset: "groups" is
        // at index 1 and gives 2, RulesGroups. A new name also needs the loop bound raised.
        if (value->equalsWithoutCase(kNames[i]))
            return static_cast<TableRules>(i + 1);
    }
    return RulesUnset;
}

bool HTMLTableElement::parseFrameAttribute(String* value, bool& top, bool& right, bool& bottom, bool& left)
{
    // Cleared first, so the branches below set only the sides that are drawn, and an unknown value
    // leaves all four false.
    top = right = bottom = left = false;
    if (!value)
        return false;
    // A known value that draws no side. Returning true matters, as the caller then hides all four
    // sides instead of falling back to the border attribute.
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
    // A recognised rules value outranks border and bordercolor, which count only when rules is
    // unset. RulesNone and RulesGroups reach the default: the cells draw nothing, and for groups
    // the lines come from the row groups and column groups through collectGroupStyle.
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
    // A border of zero ("0", " 00", "0px") draws no table border, and no
    // cell borders either; a value that is not a number still counts.
    bool zero = false;
    if (m_hasBorderAttr) {
        std::string value = PresentationalStyle::text(getAttribute("border"));
        size_t at = value.find_first_not_of(" \t\n\f\r");
        if (at != std::string::npos && value[at] == '+')
            ++at;
        // Finds the first character after the leading zeros. For " 00" at is 1 and digits is npos,
        // so the value is zero; for "0px" digits is 1 and points at 'p', zero again; for "05" it
        // points at '5', not zero. For "abc" digits equals at, meaning no zero was read, so the
        // border still counts.
        size_t digits = at == std::string::npos ? std::string::npos : value.find_first_not_of('0', at);
        zero = at != std::string::npos && digits != at
            && (digits == std::string::npos || !(value[digits] >= '1' && value[digits] <= '9'));
    }
    // The zero test affects the cells only. m_hasBorderAttr itself stays true, and the table goes
    // on declaring its own border widths and styles.
    return cellBordersFromRules(m_rulesAttr, m_hasBorderAttr && !zero, m_hasBorderColorAttr);
}

String* HTMLTableElement::cellPaddingForCells() const
{
    String* padding = getAttribute("cellpadding");
    if (!padding || padding->isEmpty())
        return padding;
    std::string text = padding->toUTF8String();
    std::string withUnit = PresentationalStyle::withPixelUnit(text, true);
    // Text that needed no unit, such as "10%", comes back as the attribute's own string; "5" makes
    // a new string, "5px".
    return withUnit == text ? padding : String::fromUTF8(withUnit.data(), withUnit.size());
}

// ---- Presentational declarations -------------------------------------------------------

void HTMLTableElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    using namespace PresentationalStyle;
    HTMLElement::collectPresentationalStyle(declaration);
    // A table's align places the table itself, as in every browser: left and
    // right float it, center gives it auto side margins. Its cells' text is
    // left alone.
    String* align = getAttribute("align");
    if (hasText(align)) {
        if (align->equalsWithoutCase("left") || align->equalsWithoutCase("right")) {
            declare(declaration, KeyKind::Float, align->equalsWithoutCase("left") ? "left" : "right");
        } else if (align->equalsWithoutCase("center") || align->equalsWithoutCase("middle")) {
            declare(declaration, KeyKind::MarginLeft, "auto");
            declare(declaration, KeyKind::MarginRight, "auto");
        }
    }
    // Comes before the frame part, which declares the same four widths again as thin when frame
    // holds a known value.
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
    // sides has no initial values and is filled only by parseFrameAttribute, so it may be read
    // only when framed is true.
    bool framed = hasText(frame) && parseFrameAttribute(frame, sides[0], sides[1], sides[2], sides[3]);
    if (framed) {
        const KeyKind styles[] = { KeyKind::BorderTopStyle, KeyKind::BorderRightStyle, KeyKind::BorderBottomStyle,
            KeyKind::BorderLeftStyle };
        const KeyKind widths[] = { KeyKind::BorderTopWidth, KeyKind::BorderRightWidth, KeyKind::BorderBottomWidth,
            KeyKind::BorderLeftWidth };
        for (int side = 0; side < 4; ++side) {
            // Sides that are not drawn get "hidden" rather than "none": where borders collapse,
            // hidden suppresses every other border on that edge, while none gives way to a cell's
            // border. frame="above" gives a solid top and three hidden sides.
            declare(declaration, styles[side], sides[side] ? "solid" : "hidden");
            declare(declaration, widths[side], "thin");
        }
    }
    // Any recognised value collapses the borders, "none" included, so lines drawn by neighbouring
    // cells and groups share one edge.
    if (m_rulesAttr != RulesUnset)
        declare(declaration, KeyKind::BorderCollapse, "collapse");
    if (!framed) {
        // Reached without frame and also with an unknown frame value. The first match wins:
        // border="1" with rules="all" gives outset, and adding bordercolor makes it solid. With
        // none of the three no style is declared.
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
    // Tested by presence, so an empty cellspacing is declared too, as empty text without the unit
    // step.
    if (m_hasCellSpacingAttr) {
        std::string spacing = text(getAttribute("cellspacing"));
        if (!spacing.empty())
            spacing = withPixelUnit(spacing, false);
        declare(declaration, KeyKind::BorderSpacing, spacing);
    }
}

} // namespace Quendril
