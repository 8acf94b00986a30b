// Generated content, counters, list markers, the table properties and
// box-orient. content, the counter lists, table-layout and box-orient are
// not inherited; the list and the other table properties are.
#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/dom/Element.h"
#include "core/dom/XMLNames.h"
#include "core/style/ComputedStyle.h"
#include "core/style/CounterStyle.h"
#include "core/style/ListStyleData.h"
#include "core/style/StyleResolver.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

#include <algorithm>

namespace Quendril {

namespace {

using Key = CSSStyleValuePair::KeyKind;
using Pair = CSSStyleValuePair;

// Bit 2 of the selector dependencies: a content value read an attribute.
constexpr uint32_t kContentUsesAttr = 1u << 2;

// The payload is a pointer kept as an integer, and the cast cannot check it. The caller has to
// test for kValueList first.
const CSSStyleValueList& contentValueList(const Pair& pair)
{
    return *reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
}

// The same rule holds for strings: the value kind must be one whose payload is a String pointer,
// such as a quoted string, an identifier, a URL or an attribute name.
String* contentString(const Pair& pair) { return reinterpret_cast<String*>(static_cast<uintptr_t>(pair.value)); }

// ---- content ------------------------------------------------------------------------------

void appendItem(ComputedStyle* style, ContentItem::Kind kind, void* payload)
{
    // The first item creates the record and later ones join it in call order, which is the order
    // of the content list. What payload holds depends on kind: a string cell for Image, a
    // ContentCounter for Counter, and the bare keyword number for Quote.
    style->ensureRecord<ContentData>(RareDataKind::Content)->items.append({ kind, payload });
}

// The cell is allocated with GC_MALLOC because the collector scans such memory for pointers. The
// string it points to thus stays alive for as long as the cell is reachable.
void* stringCell(String* text)
{
    auto** cell = static_cast<String**>(GC_MALLOC(sizeof(String*)));
    // GC_MALLOC returns null when memory runs out, and the next line writes through the pointer.
    RELEASE_ASSERT(cell);
    *cell = text;
    return cell;
}

// An attribute a content value reads restyles the element when it changes:
// its name joins the resolver's attribute names, once.
void noteAttributeName(StyleResolver& resolver, String* localName)
{
    resolver.addSelectorAttributeName(localName);
}

void applyAttr(PropertyApplication& application, String* name)
{
    ComputedStyle* style = application.style;
    // The bit is set before the element is looked at, so a style resolved without an element still
    // records that its content depends on an attribute.
    style->setSelectorDependencies(style->selectorDependencies() | kContentUsesAttr);
    if (!application.element)
        return;
    // In an HTML document the name is lower-cased; either way it is
    // interned, as the attribute names of the element are.
    QualifiedNameQuery query = application.element->queryForName(name);
    // A missing attribute adds no text, yet its name is still noted below. Without that, adding
    // the attribute later would not restyle the element.
    if (String* value = application.element->getAttribute(query))
        style->addContentText(value);
    // The name comes from the query and not from the declaration, so it has the form used for the
    // lookup: attr(DATA-X) in an HTML document is noted as data-x.
    noteAttributeName(application.resolver, query.name().localName());
}

void applyContent(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle* style = application.style;
    // The items below are appended, so the old record has to go first. Otherwise content: "a"
    // followed by content: "b" would give both strings instead of the second one.
    style->removeRareData(RareDataKind::Content);
    if (pair.valueKind == Pair::kInherit) {
        markExplicitInheritance(application);
        return;
    }
    // initial, unset and any other kind that is not a list stop here, with the content already
    // removed.
    if (pair.valueKind != Pair::kValueList)
        return;
    const CSSStyleValueList& items = contentValueList(pair);
    for (uint64_t i = 0; i < items.size(); ++i) {
        const Pair& item = items.at(i);
        switch (item.valueKind) {
        // normal or none ends the walk at once. In first place it leaves the style without
        // content; items before it would be kept.
        case Pair::kNormal:
        case Pair::kNone:
            return;
        case Pair::kUrl:
            appendItem(style, ContentItem::Image, stringCell(resolveStyleURL(application, contentString(item))));
            break;
        case Pair::kQuotedString:
            style->addContentText(contentString(item));
            break;
        case Pair::kAttr:
            applyAttr(application, contentString(item));
            break;
        case Pair::kCounter: {
            const auto* value = reinterpret_cast<const CSSCounterValue*>(static_cast<uintptr_t>(item.value));
            // A counter with no style, or with a style name that CounterStyle::named does not
            // find, counts in decimal. The item therefore always has a style to format with.
            CounterStyle* counterStyle = value->style ? CounterStyle::named(value->style) : nullptr;
            auto* counter = new ContentCounter;
            counter->name = value->name;
            counter->separator = value->separator;
            counter->style = counterStyle ? counterStyle : CounterStyle::decimal();
            appendItem(style, ContentItem::Counter, counter);
            break;
        }
        case Pair::kQuote:
            // The keyword number itself is stored in the pointer field. A reader of a Quote item
            // must cast it back to a number and never dereference it.
            appendItem(style, ContentItem::Quote, reinterpret_cast<void*>(static_cast<uintptr_t>(item.keywordValue())));
            break;
        default:
            break;
        }
    }
}

// ---- Counters -----------------------------------------------------------------------------

void applyCounters(PropertyApplication& application, const Pair& pair, RareDataKind kind)
{
    // counter-reset and counter-increment run through the same steps, and kind alone keeps their
    // lists apart. Setting one never touches the other.
    ComputedStyle* style = application.style;
    auto* parentList = application.parentStyle ? application.parentStyle->rareRecord<CounterDirectives>(kind) : nullptr;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kNone:
        style->removeRareData(kind);
        return;
    case Pair::kInherit:
    case Pair::kUnset:
        // Both take the parent's list object itself, so both depend on
        // the parent.
        markExplicitInheritance(application);
        style->replaceRareData(kind, parentList);
        return;
    case Pair::kValueList:
        break;
    // Other value kinds leave the list of an earlier declaration in place, whereas initial and
    // none remove it.
    default:
        return;
    }
    // The last declaration applied wins, as for any other property: its
    // pairs go to a new list, so neither an earlier declaration's pairs nor
    // a list taken from the parent are kept or written.
    auto* own = new CounterDirectives;
    style->replaceRareData(kind, own);
    const CSSStyleValueList& items = contentValueList(pair);
    // Items come in twos, a name and then its integer. Testing i + 1 drops a trailing name: with 5
    // items the pairs (0,1) and (2,3) are read, then 4 + 1 < 5 fails. With an empty list it also
    // avoids the unsigned wrap that size() - 1 would cause.
    for (uint64_t i = 0; i + 1 < items.size(); i += 2)
        own->directives.append({ contentString(items.at(i)), items.at(i + 1).intValue() });
}

// ---- Lists --------------------------------------------------------------------------------

void applyListStyle(PropertyApplication& application, const Pair& pair, Key key)
{
    ComputedStyle* style = application.style;
    const ComputedStyle* parent = application.parentStyle;
    // The three list properties are inherited, so unset means the same as inherit and the parent
    // is not marked. Without a parent style each one falls back to its initial value.
    bool fromParent = pair.valueKind == Pair::kInherit || pair.valueKind == Pair::kUnset;
    switch (key) {
    case Key::ListStylePosition: {
        int32_t position;
        if (pair.valueKind == Pair::kInitial)
            position = 0;
        else if (fromParent)
            position = parent ? parent->listStylePosition() : 0;
        else
            position = static_cast<int32_t>(pair.keywordValue());
        // The position lives in data that styles may share. ensureUniqueSharedData is called only
        // for a real change, so a style that repeats the value it already has can go on sharing.
        if (position != style->listStylePosition())
            style->ensureUniqueSharedData()->m_listStylePosition = position;
        return;
    }
    case Key::ListStyleType: {
        CounterStyle* type;
        if (pair.valueKind == Pair::kInitial) {
            type = CounterStyle::disc();
        } else if (fromParent) {
            type = parent ? parent->listStyleType() : CounterStyle::disc();
        } else if (pair.valueKind == Pair::kNone) {
            type = CounterStyle::none();
        } else if (pair.valueKind == Pair::kIdentifier) {
            // A name with no registered counter style falls back to decimal, not to the initial
            // disc, so the item still gets a number.
            type = CounterStyle::named(contentString(pair));
            if (!type)
                type = CounterStyle::decimal();
        } else {
            // A string: a style whose marker is that string.
            ListStyleData data;
            // data is only a tool for building the counter style. It ends with this block, and the
            // counterStyle pointer is all that is taken from it.
            data.setStringCounterStyle(contentString(pair));
            type = data.counterStyle();
        }
        // Styles are compared by pointer. Two separate objects for the same marker count as a
        // change, which costs a write but gives the same result.
        if (type != style->listStyleType())
            style->ensureUniqueSharedData()->m_listStyleType = type;
        return;
    }
    case Key::ListStyleImage: {
        String* url;
        if (pair.valueKind == Pair::kInitial || pair.valueKind == Pair::kNone)
            url = String::emptyString;
        else if (fromParent)
            url = parent ? parent->listStyleImageURL() : String::emptyString;
        else if (pair.valueKind == Pair::kUrl)
            url = resolveStyleURL(application, contentString(pair));
        else
            return;
        // This too compares pointers and not characters, so an equal URL held in another String
        // object is simply stored again.
        if (url != style->listStyleImageURL())
            style->setListStyleImageURL(url);
        return;
    }
    default:
        return;
    }
}

// ---- Tables and box-orient ------------------------------------------------------------------

Length spacingLength(const Pair& pair)
{
    // A component that cannot be converted becomes zero pixels, so one bad half does not discard
    // the other.
    Length length;
    return Pair::valueToLength(pair, length) ? length : Length(0, Length::Fixed);
}

void applyBorderSpacing(PropertyApplication& application, const Pair& pair)
{
    // Both lengths are settled before either is written. The early return for a malformed list
    // thus leaves the earlier pair whole instead of half replaced.
    ComputedStyle* style = application.style;
    Length horizontal;
    Length vertical;
    switch (pair.valueKind) {
    case Pair::kInitial:
        horizontal = vertical = Length(0, Length::Fixed);
        break;
    case Pair::kInherit:
    case Pair::kUnset:
        if (application.parentStyle) {
            horizontal = application.parentStyle->borderSpacingHorizontal();
            vertical = application.parentStyle->borderSpacingVertical();
        } else {
            horizontal = vertical = Length(0, Length::Fixed);
        }
        break;
    case Pair::kValueList: {
        const CSSStyleValueList& items = contentValueList(pair);
        // A list must hold exactly two lengths, horizontal first: border-spacing: 2px 5px gives
        // 2px between columns and 5px between rows.
        if (items.size() != 2)
            return;
        horizontal = spacingLength(items.at(0));
        vertical = spacingLength(items.at(1));
        break;
    }
    default:
        // A single length serves both directions: border-spacing: 2px is the same as 2px 2px.
        horizontal = vertical = spacingLength(pair);
        break;
    }
    style->setBorderSpacingHorizontal(horizontal);
    style->setBorderSpacingVertical(vertical);
}

// border-collapse, caption-side and empty-cells (inherited), table-layout
// and box-orient (not inherited): one bit each.
void applyTableBit(PropertyApplication& application, const Pair& pair, Key key)
{
    // The work has two halves: the switch picks the accessors for the key and says whether the
    // property is inherited, and the rest computes the bit without caring which property it is.
    ComputedStyle* style = application.style;
    const ComputedStyle* parent = application.parentStyle;
    using Getter = uint32_t (ComputedStyle::*)() const;
    using Setter = void (ComputedStyle::*)(uint32_t);
    Getter get;
    Setter set;
    bool inherited = true;
    switch (key) {
    case Key::BorderCollapse:
        get = &ComputedStyle::borderCollapse;
        set = &ComputedStyle::setBorderCollapse;
        break;
    case Key::CaptionSide:
        get = &ComputedStyle::captionSide;
        set = &ComputedStyle::setCaptionSide;
        break;
    case Key::EmptyCells:
        get = &ComputedStyle::emptyCells;
        set = &ComputedStyle::setEmptyCells;
        break;
    case Key::TableLayout:
        get = &ComputedStyle::tableLayout;
        set = &ComputedStyle::setTableLayout;
        inherited = false;
        break;
    case Key::BoxOrient:
        get = &ComputedStyle::boxOrient;
        set = &ComputedStyle::setBoxOrient;
        inherited = false;
        break;
    default:
        // get and set have no value on this path, so the function must leave before the code below
        // uses them.
        return;
    }
    uint32_t value;
    // unset depends on the property. For border-collapse it takes the parent's bit; for
    // table-layout, where inherited is false, it stays out of this test and gives the initial 0
    // below.
    bool fromParent = pair.valueKind == Pair::kInherit || (inherited && pair.valueKind == Pair::kUnset);
    if (pair.valueKind == Pair::kInitial || pair.valueKind == Pair::kUnset) {
        value = 0;
    } else {
        // For inherit the bit read here carries no meaning. It is replaced by the parent's bit in
        // the fromParent block, which therefore has to come after this one.
        value = pair.keywordValue() & 1;
    }
    if (fromParent) {
        // A style without a parent gets 0, the same as initial. Only the properties that are not
        // inherited mark the parent afterwards.
        value = parent ? (parent->*get)() : 0;
        if (!inherited)
            markExplicitInheritance(application);
    }
    (style->*set)(value);
}

} // namespace

// Control passes by key to one helper per group. The list and table helpers receive the key again
// because each handles several properties, while the counter helper is told its property by the
// record kind.
void applyContentProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    Key key = pair.key();
    switch (key) {
    case Key::Content:
        return applyContent(application, pair);
    case Key::CounterReset:
        return applyCounters(application, pair, RareDataKind::CounterReset);
    case Key::CounterIncrement:
        return applyCounters(application, pair, RareDataKind::CounterIncrement);
    case Key::ListStylePosition:
    case Key::ListStyleType:
    case Key::ListStyleImage:
        return applyListStyle(application, pair, key);
    case Key::BorderSpacing:
        return applyBorderSpacing(application, pair);
    case Key::BorderCollapse:
    case Key::CaptionSide:
    case Key::EmptyCells:
    case Key::TableLayout:
    case Key::BoxOrient:
        return applyTableBit(application, pair, key);
    default:
        return;
    }
}

} // namespace Quendril
