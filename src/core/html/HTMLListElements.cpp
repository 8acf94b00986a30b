/*
 * Reads the list attributes and tells the document when the numbering or the marker style may have
 * changed. Nothing is numbered or cached here: a change requests a style recalculation and marks
 * the document's counters dirty, and the getters read the attributes anew on each call. The type
 * attributes take a second path, where collectPresentationalStyle maps their text to a keyword and
 * declareListStyleType puts it into the declaration it was given. Unknown type text is treated
 * differently by element: an ol or ul falls back to a default keyword, while an li declares
 * nothing.
 */
#include "core/html/HTMLListElements.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/StyleLonghandParsers.h"
#include "core/dom/Document.h"
#include "platform/text/String.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Quendril {

namespace {

    bool isListAttribute(const QualifiedName& name, const char* localName)
    {
        return name.localName() && name.localName()->equals(localName);
    }

    // Accepts null and is case-sensitive, as "a" and "A" must give different styles.
    bool listTypeIs(String* text, const char* expected) { return text && text->equals(expected); }

    // A list-style-type declaration of the keyword, as the value parser makes it.
    void declareListStyleType(
        CSSStyleDeclaration& declaration, Document* document, const char* keyword)
    {
        CSSStyleValuePair pair;
        pair.valueKind = CSSStyleValuePair::kIdentifier;
        pair.value
            = reinterpret_cast<uintptr_t>(internStyleName(document, keyword, std::strlen(keyword)));
        declaration.setValuePair(CSSStyleValuePair::KeyKind::ListStyleType, pair);
    }

    // The ol type keywords: a, A, i, I; anything else is decimal.
    const char* orderedListStyle(String* type, bool allowDecimalOnly)
    {
        if (listTypeIs(type, "a"))
            return "lower-alpha";
        if (listTypeIs(type, "A"))
            return "upper-alpha";
        if (listTypeIs(type, "i"))
            return "lower-roman";
        if (listTypeIs(type, "I"))
            return "upper-roman";
        // Unknown text such as "x" gives "decimal" for an ol (false) but null for an li (true);
        // "1" gives "decimal" for both.
        if (listTypeIs(type, "1") || !allowDecimalOnly)
            return "decimal";
        return nullptr;
    }

} // namespace

int32_t parseListInteger(String* text)
{
    if (!text)
        return 0;
    std::string bytes = text->toUTF8String();
    errno = 0;
    // Parsing in 64 bits leaves room to clamp: "3000000000" is read whole and becomes 2147483647.
    // Still longer digits make strtoll return its own limit, which the same tests clamp. "12px"
    // gives 12, and "abc" gives 0.
    long long number = std::strtoll(bytes.c_str(), nullptr, 10);
    if (number > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (number < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

// ---- Containers ------------------------------------------------------------------------------

void HTMLListContainer::requestListUpdate()
{
    setNeedsStyleRecalc(0);
    if (Document* document = ownerDocument())
        document->markCountersDirty();
}

void HTMLListContainer::childInserted(Node* parent, Node* child)
{
    HTMLElement::childInserted(parent, child);
    // Any child counts, not just an li, because a wrapper element may bring items with it and
    // itemCount looks below the direct children.
    requestListUpdate();
}

void HTMLListContainer::childRemoved(Node* parent, Node* child)
{
    HTMLElement::childRemoved(parent, child);
    requestListUpdate();
}

void HTMLOListElement::attributeChanged(const QualifiedName& name, String* oldValue,
    String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLListContainer::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (isListAttribute(name, "start") || isListAttribute(name, "reversed")
        || isListAttribute(name, "type"))
        requestListUpdate();
}

void HTMLOListElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    HTMLListContainer::collectPresentationalStyle(declaration);
    String* type = getAttribute("type");
    // Passing false guarantees a keyword, which matters because declareListStyleType calls strlen
    // on it.
    if (type && !type->isEmpty())
        declareListStyleType(declaration, ownerDocument(), orderedListStyle(type, false));
}

int32_t HTMLOListElement::startValue() const
{
    // A reversed list with three items starts at 3, but with start="10" at 10; an empty reversed
    // list starts at 0.
    if (getAttribute("start"))
        return start();
    return reversed() ? itemCount() : 1;
}

int32_t HTMLOListElement::start() const
{
    String* text = getAttribute("start");
    return text ? parseListInteger(text) : 1;
}

void HTMLOListElement::setStart(int32_t value) { setAttribute("start", String::fromInt(value)); }

// Presence alone counts: reversed="false" still reverses the list.
bool HTMLOListElement::reversed() const { return getAttribute("reversed"); }

void HTMLOListElement::setReversed(bool value)
{
    if (value)
        setAttribute("reversed", String::emptyString);
    else if (getAttribute("reversed"))
        removeAttribute(String::fromASCII("reversed"));
}

String* HTMLOListElement::type() const
{
    String* text = getAttribute("type");
    return text ? text : String::emptyString;
}

void HTMLOListElement::setType(String* value) { setAttribute("type", value); }

// Walks the descendants in tree order without recursion. For an ol holding an li with a nested ul
// of two items, and then a second li, the ul is visited but not entered, so the result is 2. The
// count stops at the 32-bit maximum instead of overflowing.
int32_t HTMLOListElement::itemCount() const
{
    int32_t count = 0;
    for (Node* node = firstChild(); node;) {
        bool nestedList = node->isListElement();
        if (node->isHTMLLIElement() && count < std::numeric_limits<int32_t>::max())
            ++count;
        Node* next = nestedList ? nullptr : node->firstChild();
        if (!next) {
            // With no child to enter, the walk climbs from the node itself until it finds a next
            // sibling. Stopping at this keeps it from running on into what follows the list.
            for (Node* up = node; up && up != this && !next; up = up->parentNode())
                next = up->nextSibling();
        }
        node = next;
    }
    return count;
}

void HTMLUListElement::attributeChanged(const QualifiedName& name, String* oldValue,
    String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLListContainer::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (isListAttribute(name, "type"))
        requestListUpdate();
}

void HTMLUListElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    HTMLListContainer::collectPresentationalStyle(declaration);
    String* type = getAttribute("type");
    if (!type || type->isEmpty())
        return;
    declareListStyleType(declaration, ownerDocument(),
        listTypeIs(type, "square")       ? "square"
            : listTypeIs(type, "circle") ? "circle"
                                         : "disc");
}

// ---- Items -------------------------------------------------------------------------------------

void HTMLLIElement::attributeChanged(const QualifiedName& name, String* oldValue, String* newValue,
    bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (isListAttribute(name, "value") || isListAttribute(name, "type")) {
        setNeedsStyleRecalc(0);
        if (Document* document = ownerDocument())
            document->markCountersDirty();
    }
}

void HTMLLIElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    HTMLElement::collectPresentationalStyle(declaration);
    String* type = getAttribute("type");
    if (!type || type->isEmpty())
        return;
    // The nearest list ancestor decides how type is read, so an li wrapped in a div still finds
    // its ol. Outside a list the attribute declares nothing.
    Node* list = parentNode();
    while (list && !list->isListElement())
        list = list->parentNode();
    if (!list)
        return;
    if (list->isHTMLOListElement()) {
        if (const char* keyword = orderedListStyle(type, true))
            declareListStyleType(declaration, ownerDocument(), keyword);
        return;
    }
    // The temporary string lives until the whole call ends, so the pointer stays valid while
    // declareListStyleType runs.
    if (listTypeIs(type, "disc") || listTypeIs(type, "square") || listTypeIs(type, "circle"))
        declareListStyleType(declaration, ownerDocument(), type->toUTF8String().c_str());
}

void HTMLLIElement::didConnect()
{
    HTMLElement::didConnect();
    if (Document* document = ownerDocument(); document && document->isRenderedInView())
        document->markCountersDirty();
}

void HTMLLIElement::willBeRemovedFromDocument()
{
    HTMLElement::willBeRemovedFromDocument();
    if (Document* document = ownerDocument(); document && document->isRenderedInView())
        document->markCountersDirty();
}

// Lets a caller tell value="0" from a missing attribute, since value() gives 0 for both.
bool HTMLLIElement::hasValue() const { return getAttribute("value"); }

int32_t HTMLLIElement::value() const { return parseListInteger(getAttribute("value")); }

void HTMLLIElement::setValue(int32_t number) { setAttribute("value", String::fromInt(number)); }

String* HTMLLIElement::type() const
{
    String* text = getAttribute("type");
    return text ? text : String::emptyString;
}

void HTMLLIElement::setType(String* value) { setAttribute("type", value); }

} // namespace Quendril
