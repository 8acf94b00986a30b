/*
 * Builds a DOM tree from tokens, following the insertion modes of the HTML standard. processToken
 * routes a token to the foreign-content handler or to the handler for its type, which switches on
 * m_mode and often runs again with the same token after moving the mode on. The stack of open
 * elements decides where nodes go and what is in scope, while the active formatting list, with
 * null entries as markers, decides which formatting is reopened. Text collects in a buffer that is
 * flushed before another node is inserted. The builder also steers the tokenizer's state, and
 * stopParsing ends the work.
 */
#include "core/dom/parser/HTMLTreeBuilder.h"

#include "core/dom/Comment.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentType.h"
#include "core/dom/Element.h"
#include "core/dom/HTMLElementFactory.h"
#include "core/dom/HTMLTemplateElement.h"
#include "core/dom/Namespaces.h"
#include "core/dom/Text.h"
#include "core/dom/parser/HTMLToken.h"
#include "core/dom/parser/HTMLTokenizer.h"
#include "core/dom/svg/SVGElement.h"
#include "core/util/AtomicString.h"

#include <cstring>

namespace Quendril {

namespace {

using T = HTMLTreeTag;

// Selects which elements stop a walk down the stack in isScopeBoundary. The list item and button
// kinds add stops to the default set, the table kind uses a short set of its own, and the select
// kind is inverted.
enum Scope : uint32_t { DefaultScope, ListItemScope, ButtonScope, TableScope, SelectScope };
// Selects the element kind at which clearStackBackTo stops popping; that element itself stays
// open.
enum ClearBack : uint32_t { ToTable, ToTableBody, ToTableRow };

// Covers the five ASCII whitespace characters only. A no-break space is therefore content: it
// opens the body and clears m_framesetOk like a letter would.
bool isWhitespace(char32_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Empty text counts as whitespace, so flushing an empty table buffer takes the plain insertText
// path, which does nothing for a zero length.
bool allWhitespace(const std::u32string& text)
{
    for (char32_t c : text) {
        if (!isWhitespace(c))
            return false;
    }
    return true;
}

// U+FFFD is let through as well, so text made only of whitespace and replacement characters does
// not stop a later frameset from replacing the body.
bool allWhitespaceOrReplacement(const std::u32string& text)
{
    for (char32_t c : text) {
        if (!isWhitespace(c) && c != 0xFFFD)
            return false;
    }
    return true;
}

// Returns how many characters to skip or split off: 2 for two spaces and a letter, and the full
// size when the text is all whitespace, which callers detect by the text being empty after the
// erase.
size_t leadingWhitespace(const std::u32string& text)
{
    size_t i = 0;
    while (i < text.size() && isWhitespace(text[i]))
        ++i;
    return i;
}

// Attribute names that get their mixed case back on SVG elements.
const char* const svgAttributeNames[] = { "viewBox", "preserveAspectRatio", "gradientUnits", "spreadMethod",
    "gradientTransform", "markerUnits", "clipPathUnits" };

// Local parts that are recognized after an "xlink:" prefix; adjustAttributes moves such attributes
// into the XLink namespace.
const char* const xlinkAttributeNames[]
    = { "type", "href", "role", "arcrole", "title", "show", "actuate", "label", "from", "to" };

// Folds only A to Z, on both sides, by adding 0x20; other characters must match exactly. The
// length test comes first, so charAt stays within the string.
bool equalsIgnoringASCIICase(String* string, const char* ascii)
{
    size_t length = std::strlen(ascii);
    if (string->length() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char32_t c = string->charAt(i);
        if (c >= 'A' && c <= 'Z')
            c += 0x20;
        char32_t a = static_cast<unsigned char>(ascii[i]);
        if (a >= 'A' && a <= 'Z')
            a += 0x20;
        if (c != a)
            return false;
    }
    return true;
}

// Same folding as equalsIgnoringASCIICase, but the string may be longer than the prefix. An empty
// prefix matches any string.
bool startsWithIgnoringASCIICase(String* string, const char* ascii)
{
    size_t length = std::strlen(ascii);
    if (string->length() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char32_t c = string->charAt(i);
        if (c >= 'A' && c <= 'Z')
            c += 0x20;
        char32_t a = static_cast<unsigned char>(ascii[i]);
        if (a >= 'A' && a <= 'Z')
            a += 0x20;
        if (c != a)
            return false;
    }
    return true;
}

#include "core/dom/parser/HTMLQuirksIdentifiers.h"

// Chooses the document mode from the doctype. The tests run from the strictest result to the
// mildest and the first match wins, so an identifier found in a quirks list is not looked up in
// the limited-quirks list.
uint32_t compatibilityModeForDoctype(String* name, String* publicId, String* systemId)
{
    if (!name->equals("html"))
        return Document::QuirksMode;
    for (const char* prefix : quirksPublicPrefixes) {
        if (startsWithIgnoringASCIICase(publicId, prefix))
            return Document::QuirksMode;
    }
    for (const char* whole : quirksPublicIdentifiers) {
        if (equalsIgnoringASCIICase(publicId, whole))
            return Document::QuirksMode;
    }
    for (const char* whole : quirksSystemIdentifiers) {
        if (equalsIgnoringASCIICase(systemId, whole))
            return Document::QuirksMode;
    }
    // For these public identifiers the system identifier decides: with an empty one the page gets
    // full quirks, with a non-empty one only limited quirks.
    for (const char* prefix : systemDependentPublicPrefixes) {
        if (startsWithIgnoringASCIICase(publicId, prefix))
            return systemId->isEmpty() ? Document::QuirksMode : Document::LimitedQuirksMode;
    }
    for (const char* prefix : limitedQuirksPublicPrefixes) {
        if (startsWithIgnoringASCIICase(publicId, prefix))
            return Document::LimitedQuirksMode;
    }
    return Document::NoQuirksMode;
}

} // namespace

namespace {

// Must stay larger than the number of tags. Both the filling loop and the lookup in tagFor stop at
// an empty slot, so a full table would make them run forever for a name that is not there.
constexpr size_t tagSlotCount = 512;

// The 32-bit FNV-1a hash: xor in a byte, then multiply by the prime. The arithmetic is unsigned,
// so overflow wraps in a defined way. The table and the lookup must use the same function.
uint32_t hashTagName(const char* name, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
    return hash;
}

// An open-addressed table from name hashes to tags (plain data, made once).
const uint8_t* tagSlots()
{
    // A function-local static is initialized once, on first use, even when threads race for it.
    // The table is not freed and lives as long as the process.
    static const auto* slots = [] {
        // The trailing parentheses zero the array. Zero marks an empty slot, which is why the loop
        // below starts at tag 1, and why a tag value has to fit in a byte.
        auto* table = new uint8_t[tagSlotCount]();
        for (uint32_t tag = 1; tag <= htmlTreeTagCount; ++tag) {
            const char* name = htmlTreeTagNames[tag];
            size_t slot = hashTagName(name, std::strlen(name)) % tagSlotCount;
            // Linear probing: on a collision the next slot is tried, and after slot 511 the search
            // goes on at slot 0.
            while (table[slot])
                slot = (slot + 1) % tagSlotCount;
            table[slot] = static_cast<uint8_t>(tag);
        }
        return table;
    }();
    return slots;
}

} // namespace

// Maps a name to its tag, or to Other when the table does not hold it. The match is exact, so the
// name must already be in the same case as the table's names.
HTMLTreeTag HTMLTreeBuilder::tagFor(String* name)
{
    size_t length = name->length();
    // Rejecting long names early keeps the copy inside the 16-byte buffer: at most 12 characters
    // plus the terminator. A table name longer than 12 characters would not be found, so the limit
    // and the buffer have to grow together with the table.
    if (!length || length > 12)
        return T::Other;
    char buffer[16];
    for (size_t i = 0; i < length; ++i) {
        char32_t c = name->charAt(i);
        // Beyond ASCII the cast to char below would lose bits and could turn a foreign character
        // into a matching letter.
        if (c >= 0x80)
            return T::Other;
        buffer[i] = static_cast<char>(c);
    }
    buffer[length] = 0;
    const uint8_t* slots = tagSlots();
    // Follows the same probe sequence that filled the table, so the first empty slot proves that
    // the name is absent.
    for (size_t slot = hashTagName(buffer, length) % tagSlotCount; slots[slot]; slot = (slot + 1) % tagSlotCount) {
        if (!std::strcmp(buffer, htmlTreeTagNames[slots[slot]]))
            return static_cast<T>(slots[slot]);
    }
    return T::Other;
}

// Whole-document parsing starts with an empty stack, and the first nodes go straight to the
// document as the attachment root. The namespace strings are kept because later code compares
// namespaces by pointer and not by content.
HTMLTreeBuilder::HTMLTreeBuilder(Document* document, HTMLTokenizer* tokenizer)
    : m_document(document)
    , m_attachmentRoot(document)
    , m_tokenizer(tokenizer)
{
    m_htmlNamespace = htmlNamespaceURI();
    m_svgNamespace = svgNamespaceURI();
    m_mathNamespace = AtomicString::createAtomicString("http://www.w3.org/1998/Math/MathML");
}

// Fragment parsing puts an item for the fragment itself at the bottom of the stack, where a
// document has its html element. The context element is not pushed; it only stands in for that
// root item when adjustedCurrent or resetInsertionMode asks.
HTMLTreeBuilder::HTMLTreeBuilder(DocumentFragment* fragment, Element* context, HTMLTokenizer* tokenizer)
    : HTMLTreeBuilder(fragment->ownerDocument(), tokenizer)
{
    m_attachmentRoot = fragment;
    m_fragment = fragment;
    auto* root = new HTMLParserItem;
    root->node = fragment;
    root->localName = String::emptyString;
    root->namespaceURI = String::emptyString;
    // The root mark makes this item a boundary for scope walks and for clearStackBackTo, and keeps
    // inForeignContent false for it although it is not in the HTML namespace.
    root->isRoot = true;
    push(root);
    // Without a context there is nothing to derive a mode from, so content is parsed as in a body
    // and the tokenizer state is left alone.
    if (!context) {
        m_mode = InBody;
        return;
    }
    String* ns = context->namespaceURI() ? context->namespaceURI() : String::emptyString;
    // The name is lowercased so that tagFor can find it. No attributes are stored, as the context
    // item is never recreated.
    m_contextItem = makeItem(context, AtomicString::createLowerCaseAtomicString(context->localName()), ns, nullptr, 0);
    // This has to come before resetInsertionMode, which reads the last template mode when it meets
    // a template.
    if (m_contextItem->is(T::Template))
        m_templateModes.append(InTemplate);
    resetInsertionMode();
    // The nearest form at or above the context becomes the current form, so that a form start tag
    // in the markup is dropped just as it would be when nested in a document.
    for (Node* node = context; node && node->isElement(); node = node->parentNode()) {
        auto* element = static_cast<Element*>(node);
        if (element->namespaceURI() == m_htmlNamespace && tagFor(element->localName()) == T::Form) {
            m_form = element;
            break;
        }
    }
    // The context decides how the first characters are read: inside a textarea, markup for an
    // element has to come out as text. Only HTML contexts count, so an SVG title does not switch
    // the tokenizer.
    if (m_contextItem->isHTML) {
        switch (m_contextItem->tag) {
        case T::Title:
        case T::Textarea:
            m_tokenizer->state = HTMLTokenizer::RCDATAState;
            break;
        case T::Style:
        case T::Xmp:
        case T::Iframe:
        case T::Noembed:
        case T::Noframes:
        case T::Noscript:
            m_tokenizer->state = HTMLTokenizer::RAWTEXTState;
            break;
        case T::Script:
            m_tokenizer->state = HTMLTokenizer::ScriptDataState;
            break;
        case T::Plaintext:
            m_tokenizer->state = HTMLTokenizer::PLAINTEXTState;
            break;
        default:
            break;
        }
    }
}

// ---- The open-element stack -------------------------------------------------

HTMLParserItem* HTMLTreeBuilder::adjustedCurrent() const
{
    // With only the root item left, the context element answers for it. Parsing a fragment in an
    // svg context is therefore foreign content from the first token.
    if (m_contextItem && m_stack.size() == 1)
        return m_contextItem;
    return current();
}

bool HTMLTreeBuilder::inForeignContent() const
{
    // An empty stack has no current item to inspect and counts as HTML content, as before the html
    // element exists.
    if (m_stack.isEmpty())
        return false;
    HTMLParserItem* item = adjustedCurrent();
    return !item->isHTML && !item->isRoot;
}

// The item leaves the stack before its node is told that its children are complete, so the stack
// no longer lists the element during that call. An empty stack is left as it is.
void HTMLTreeBuilder::pop()
{
    if (m_stack.isEmpty())
        return;
    HTMLParserItem* item = m_stack.last();
    m_stack.removeAt(m_stack.size() - 1);
    item->node->finishParsingChildren();
}

// Pops up to and including the nearest item with this tag. If none is open the whole stack is
// popped, so a caller must know beforehand that one is there, usually through inScope.
void HTMLTreeBuilder::popUntilPopped(HTMLTreeTag tag)
{
    while (!m_stack.isEmpty()) {
        bool found = current()->is(tag);
        pop();
        if (found)
            return;
    }
}

// Unlike the tag version, this does nothing when the item is not on the stack, so it can follow
// steps that may already have popped it.
void HTMLTreeBuilder::popUntilPopped(HTMLParserItem* item)
{
    if (indexOf(item) < 0)
        return;
    while (!m_stack.isEmpty()) {
        bool found = current() == item;
        pop();
        if (found)
            return;
    }
}

// Any heading level ends the loop, which lets an h2 end tag close an open h1. Callers check
// headingInScope first, because without a heading the stack would be emptied.
void HTMLTreeBuilder::popUntilHeadingPopped()
{
    while (!m_stack.isEmpty()) {
        bool found = current()->inCategory(TagCategoryHeading);
        pop();
        if (found)
            return;
    }
}

// Pops until the current item is of the wanted kind and leaves that item open. With html, body,
// table, tbody, tr, b on the stack, ToTableRow pops only b. The root, html and template stop it in
// all cases, so a missing table part cannot empty the stack.
void HTMLTreeBuilder::clearStackBackTo(uint32_t which)
{
    while (!m_stack.isEmpty()) {
        HTMLParserItem* item = current();
        if (item->isRoot || item->is(T::Html) || item->is(T::Template))
            return;
        if (which == ToTable && item->is(T::Table))
            return;
        if (which == ToTableBody && (item->is(T::Tbody) || item->is(T::Tfoot) || item->is(T::Thead)))
            return;
        if (which == ToTableRow && item->is(T::Tr))
            return;
        pop();
    }
}

// Tells whether a scope walk has to end at this item. The root item ends every kind of walk, which
// keeps a fragment from looking past its own content.
static bool isScopeBoundary(const HTMLParserItem* item, uint32_t scope)
{
    if (item->isRoot)
        return true;
    switch (scope) {
    case TableScope:
        return item->is(T::Table) || item->is(T::Template) || item->is(T::Html);
    case SelectScope:
        // Inverted compared with the others: everything is a boundary except optgroup and option,
        // so a select is in scope only when nothing else lies above it.
        return !item->is(T::Optgroup) && !item->is(T::Option);
    case ListItemScope:
        if (item->is(T::Ol) || item->is(T::Ul))
            return true;
        break;
    case ButtonScope:
        if (item->is(T::Button))
            return true;
        break;
    default:
        break;
    }
    return item->inCategory(TagCategoryScope);
}

// Walks from the current item down. The tag is compared before the boundary test, so an element
// that is itself a boundary can still be found: a table is in table scope although tables end that
// scope.
bool HTMLTreeBuilder::inScope(HTMLTreeTag tag, uint32_t scope) const
{
    for (size_t i = m_stack.size(); i--;) {
        HTMLParserItem* item = m_stack[i];
        if (item->is(tag))
            return true;
        if (isScopeBoundary(item, scope))
            return false;
    }
    return false;
}

// Looks for one particular item and not for a tag, since another open element with the same tag
// must not count when a form or formatting element is being closed.
bool HTMLTreeBuilder::inScope(HTMLParserItem* target) const
{
    for (size_t i = m_stack.size(); i--;) {
        HTMLParserItem* item = m_stack[i];
        if (item == target)
            return true;
        if (isScopeBoundary(item, DefaultScope))
            return false;
    }
    return false;
}

// Accepts any heading level, to match popUntilHeadingPopped.
bool HTMLTreeBuilder::headingInScope() const
{
    for (size_t i = m_stack.size(); i--;) {
        HTMLParserItem* item = m_stack[i];
        if (item->inCategory(TagCategoryHeading))
            return true;
        if (isScopeBoundary(item, DefaultScope))
            return false;
    }
    return false;
}

long HTMLTreeBuilder::indexOf(const HTMLParserItem* item) const
{
    for (size_t i = m_stack.size(); i--;) {
        if (m_stack[i] == item)
            return static_cast<long>(i);
    }
    return -1;
}

// Searches by DOM node, because m_form remembers the element and not its stack item.
long HTMLTreeBuilder::indexOfNode(const Node* node) const
{
    for (size_t i = m_stack.size(); i--;) {
        if (m_stack[i]->node == node)
            return static_cast<long>(i);
    }
    return -1;
}

// Ignores scope boundaries: a template anywhere on the stack changes how html, body and form tags
// are treated.
bool HTMLTreeBuilder::hasTemplateOnStack() const
{
    for (size_t i = m_stack.size(); i--;) {
        if (m_stack[i]->is(T::Template))
            return true;
    }
    return false;
}

// The current item goes through pop and so has its children finished. An item further down is
// taken out in place and those above it stay open, as when a form ends while a div inside it is
// still open.
void HTMLTreeBuilder::removeFromStack(HTMLParserItem* item)
{
    if (item == current()) {
        pop();
        return;
    }
    long index = indexOf(item);
    if (index >= 0)
        m_stack.removeAt(static_cast<size_t>(index));
}

// ---- The active formatting list ---------------------------------------------

long HTMLTreeBuilder::formattingIndexOf(const HTMLParserItem* item) const
{
    for (size_t i = m_formatting.size(); i--;) {
        if (m_formatting[i] == item)
            return static_cast<long>(i);
    }
    return -1;
}

// A null entry is a marker set by a cell, caption, template or object-like element. Stopping there
// hides formatting opened outside it, so an "a" tag in a table cell does not close a link opened
// before the table.
HTMLParserItem* HTMLTreeBuilder::formattingAfterLastMarker(HTMLTreeTag tag) const
{
    for (size_t i = m_formatting.size(); i--;) {
        HTMLParserItem* item = m_formatting[i];
        if (!item)
            return nullptr;
        if (item->is(tag))
            return item;
    }
    return nullptr;
}

// Compares attributes regardless of their order. With equal counts and distinct names, finding
// each attribute of one in the other is enough for equality.
static bool sameAttributes(const HTMLParserItem* a, const HTMLParserItem* b)
{
    if (a->attributeCount != b->attributeCount)
        return false;
    for (uint32_t i = 0; i < a->attributeCount; ++i) {
        bool found = false;
        for (uint32_t j = 0; j < b->attributeCount; ++j) {
            if (a->attributes[i].name == b->attributes[j].name) {
                found = a->attributes[i].value->equals(b->attributes[j].value);
                // A name is expected once per element, so the first hit settles this attribute
                // whether its value matched or not.
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

void HTMLTreeBuilder::appendFormatting(HTMLParserItem* item)
{
    // At most three entries of one name and attributes after the last
    // marker: the oldest of them goes.
    size_t matches = 0;
    HTMLParserItem* oldest = nullptr;
    for (size_t i = m_formatting.size(); i--;) {
        HTMLParserItem* entry = m_formatting[i];
        if (!entry)
            break;
        // Names and namespaces are compared by pointer, which works only while both come from the
        // atomic string table.
        if (entry->localName == item->localName && entry->namespaceURI == item->namespaceURI
            && sameAttributes(entry, item)) {
            ++matches;
            oldest = entry;
        }
    }
    // The walk ran from the newest entry to the oldest, so the last match seen is the earliest
    // one. With three equal b entries present, a fourth removes the first and the list again holds
    // three.
    if (matches >= 3)
        removeFormatting(oldest);
    m_formatting.append(item);
}

// Removes the marker too, undoing what the matching start tag appended. Without a marker the whole
// list is emptied.
void HTMLTreeBuilder::clearFormattingToLastMarker()
{
    while (!m_formatting.isEmpty()) {
        HTMLParserItem* entry = m_formatting.last();
        m_formatting.removeAt(m_formatting.size() - 1);
        if (!entry)
            return;
    }
}

void HTMLTreeBuilder::removeFormatting(HTMLParserItem* item)
{
    long index = formattingIndexOf(item);
    if (index >= 0)
        m_formatting.removeAt(static_cast<size_t>(index));
}

// Reopens formatting elements that were closed only because a surrounding element ended. For
// "<p><b><i>one</p>two" the list still holds b and i after the paragraph, and both are recreated
// in the body before "two" is inserted.
void HTMLTreeBuilder::reconstructFormatting()
{
    if (m_formatting.isEmpty())
        return;
    size_t index = m_formatting.size() - 1;
    HTMLParserItem* entry = m_formatting[index];
    // If the newest entry is a marker or is still open there is nothing to reopen; entries before
    // it are not examined.
    if (!entry || indexOf(entry) >= 0)
        return;
    // Steps back to the earliest entry of the run that is no longer open. Reaching index 0 means
    // the run covers the whole list.
    while (index > 0) {
        HTMLParserItem* previous = m_formatting[index - 1];
        if (!previous || indexOf(previous) >= 0)
            break;
        --index;
    }
    for (; index < m_formatting.size(); ++index) {
        HTMLParserItem* item = recreateFromItem(m_formatting[index]);
        // The place is worked out anew for each entry, and the push below makes the new element
        // current, so the next one nests inside it in the original order.
        insertAt(appropriatePlace(), item->node);
        push(item);
        // The list must point at the new item. Otherwise the end tag would look up the old
        // element, which is no longer on the stack, and the new one would stay open.
        m_formatting[index] = item;
    }
}

// ---- Nodes ------------------------------------------------------------------

Element* HTMLTreeBuilder::createElement(
    String* localName, String* namespaceURI, const HTMLTreeAttribute* attributes, size_t count)
{
    Document* document = m_document;
    Element* element;
    // The namespace pointer selects the element class, so callers must pass one of the builder's
    // own namespace strings to get an HTML or SVG element. Anything else, MathML included, becomes
    // a plain named element.
    if (namespaceURI == m_htmlNamespace)
        element = createHTMLElement(document, QualifiedName(nullptr, m_htmlNamespace, localName));
    else if (namespaceURI == m_svgNamespace)
        element = new SVGElement(document, localName);
    else
        element = new NamedElement(document, QualifiedName(nullptr, namespaceURI, localName));
    element->setFlag(Node::CreatedByParser);
    for (size_t i = 0; i < count; ++i) {
        // The first of several attributes with one name wins: for "<p id=a id=b>" the id is "a".
        if (element->findAttributeIndex(attributes[i].name) < 0)
            element->setAttribute(attributes[i].name, attributes[i].value);
    }
    return element;
}

HTMLParserItem* HTMLTreeBuilder::makeItem(Element* element, String* localName, String* namespaceURI,
    const HTMLTreeAttribute* attributes, size_t count, HTMLTreeTag tag)
{
    // Builds the record that the stack and the formatting list hold for an element. The record
    // keeps the tag's name and attributes as parsed, so that the element can be compared with
    // others and recreated later.
    auto* item = new HTMLParserItem;
    item->node = element;
    item->localName = localName;
    item->namespaceURI = namespaceURI;
    item->isHTML = namespaceURI == m_htmlNamespace;
    // A foreign element gets the tag Other whatever its name is, so an SVG title is not taken for
    // an HTML title. For HTML names the caller's tag is used when it is known, and the table is
    // searched only otherwise.
    item->tag = !item->isHTML ? T::Other : tag != T::Other ? tag : tagFor(localName);
    if (count) {
        // The attributes are copied because the item can outlive the token they came from.
        item->attributes = allocateCollectedItems<HTMLTreeAttribute>(count);
        for (size_t i = 0; i < count; ++i)
            item->attributes[i] = attributes[i];
        item->attributeCount = static_cast<uint32_t>(count);
    }
    return item;
}

// Makes a fresh, childless element from the stored attributes of the start tag. Changes made to
// the old element since then are not carried over.
HTMLParserItem* HTMLTreeBuilder::recreateFromItem(HTMLParserItem* old)
{
    Element* element = createElement(old->localName, old->namespaceURI, old->attributes, old->attributeCount);
    return makeItem(element, old->localName, old->namespaceURI, old->attributes, old->attributeCount, old->tag);
}

// Creates the element, puts it in the tree and, if wanted, opens it. A null namespace means HTML.
HTMLParserItem* HTMLTreeBuilder::insertElement(HTMLTreeToken& token, String* namespaceURI, bool pushIt)
{
    if (!namespaceURI)
        namespaceURI = m_htmlNamespace;
    Element* element = createElement(token.name, namespaceURI, token.attributes.data(), token.attributes.size());
    HTMLParserItem* item
        = makeItem(element, token.name, namespaceURI, token.attributes.data(), token.attributes.size(), token.tag);
    // Inserted before it is pushed: once the item is on the stack, appropriatePlace would name the
    // element itself as its parent.
    insertAt(appropriatePlace(), element);
    if (pushIt) {
        element->beginParsingChildren();
        push(item);
    } else {
        // An element that is not pushed will not pass through pop, so its children are declared
        // complete here.
        element->finishParsingChildren();
    }
    return item;
}

// Supplies an element that the markup left out, such as html, head, tbody or tr. It has no
// attributes and goes through insertElement, so it is placed and pushed like a real one.
HTMLParserItem* HTMLTreeBuilder::insertFakeElement(HTMLTreeTag tag)
{
    HTMLTreeToken token;
    token.type = HTMLTreeToken::StartTag;
    token.tag = tag;
    token.name = AtomicString::createAtomicString(htmlTreeTagNames[static_cast<int>(tag)]);
    return insertElement(token);
}

// Works out the parent for the next node and, for foster parenting, the sibling it goes in front
// of. A null sibling means append. The result is only a position; nothing is changed here.
HTMLTreeBuilder::Place HTMLTreeBuilder::appropriatePlace(HTMLParserItem* target) const
{
    if (!target)
        target = current();
    // The stack is empty before the html element is created, so that element goes directly under
    // the attachment root.
    if (!target)
        return { m_attachmentRoot, nullptr };
    // The item whose element receives the node, when the node is appended
    // to an open element (a template sends it on to its content).
    HTMLParserItem* parentItem = target;
    Place place { target->node, nullptr };
    // Foster parenting moves content that may not sit directly in a table out of it. It needs both
    // the flag and a target in the foster category; a target outside the category receives the
    // node directly even while the flag is set.
    if (m_fosterParenting && target->inCategory(TagCategoryFoster)) {
        long lastTemplate = -1, lastTable = -1;
        for (size_t i = m_stack.size(); i--;) {
            if (lastTemplate < 0 && m_stack[i]->is(T::Template))
                lastTemplate = static_cast<long>(i);
            if (lastTable < 0 && m_stack[i]->is(T::Table))
                lastTable = static_cast<long>(i);
        }
        // A template opened after the last table is closer, so the node belongs in the template.
        // The stack grows upward, hence the larger index is the inner element.
        if (lastTemplate >= 0 && (lastTable < 0 || lastTemplate > lastTable)) {
            parentItem = m_stack[static_cast<size_t>(lastTemplate)];
        } else if (lastTable < 0) {
            // With neither a table nor a template open, the bottom item takes the node: the html
            // element, or the fragment root.
            parentItem = m_stack[0];
        } else {
            Node* table = m_stack[static_cast<size_t>(lastTable)]->node;
            if (table->parentNode()) {
                // The usual foster position is right before the table, in the table's parent. For
                // "<table>x" the text ends up in front of the table. Clearing parentItem keeps the
                // steps below from overwriting this place.
                parentItem = nullptr;
                place = { table->parentNode(), table };
            } else {
                // The table has been taken out of the tree, so there is no sibling position and
                // the element below it on the stack is used. Index 0 holds html or the fragment
                // root, so a table has an item below it.
                parentItem = m_stack[static_cast<size_t>(lastTable - 1)];
            }
        }
        if (parentItem)
            place = { parentItem->node, nullptr };
    }
    // Children of a template live in its separate content fragment and not under the template
    // element. This also covers a template that was picked as the foster parent.
    if (parentItem && parentItem->is(T::Template))
        place.parent = static_cast<HTMLTemplateElement*>(place.parent)->content();
    return place;
}

// Puts a node at a computed place, taking it out of an old parent if it has one. Place carries a
// parent and a sibling but no index, so it survives the text flush that comes first.
void HTMLTreeBuilder::insertAt(Place place, Node* node)
{
    // Buffered text came earlier in the source. Written later, it would land after this node.
    flushPendingText();
    // Limits tree depth: when too many elements are open, the node goes beside its intended parent
    // and not into it. The stack itself still grows, so end tags keep matching. Fostered places,
    // and parents that have no parent, are left as they are.
    if (m_stack.size() > maximumTreeDepth && !place.before && place.parent->parentNode()) {
        place.parent = place.parent->parentNode();
    }
    if (node->parentNode())
        node->parentNode()->parserRemoveChild(node);
    // The sibling is used only if it is still a child of the parent; if it has moved meanwhile,
    // the node is appended.
    if (place.before && place.before->parentNode() == place.parent)
        place.parent->parserInsertBefore(node, place.before);
    else
        place.parent->parserAppendChild(node);
}

// Only buffers the characters together with their place. Neighbouring character tokens for the
// same place thus become one text node.
void HTMLTreeBuilder::insertText(const char32_t* characters, size_t length)
{
    if (!length)
        return;
    Place place = appropriatePlace();
    // Text for a different place must not be joined to the buffered run, so that run is written
    // first.
    if (!m_pendingText.empty() && (place.parent != m_pendingParent || place.before != m_pendingBefore))
        flushPendingText();
    m_pendingParent = place.parent;
    m_pendingBefore = place.before;
    m_pendingText.append(characters, length);
}

// Writes the buffered text into the tree and resets the buffer. It can be called at any time,
// since an empty buffer makes it return at once.
void HTMLTreeBuilder::flushPendingText()
{
    if (m_pendingText.empty())
        return;
    Node* parent = m_pendingParent;
    Node* before = m_pendingBefore;
    // The sibling may have been moved since the text was buffered; the text is then appended to
    // the parent.
    if (before && before->parentNode() != parent)
        before = nullptr;
    String* text = String::fromUTF32Units(m_pendingText);
    // The buffer is emptied before the tree is touched, so a flush reached from within the calls
    // below would find nothing to write twice.
    m_pendingText.clear();
    m_pendingParent = nullptr;
    m_pendingBefore = nullptr;
    // The text joins a text node right before the place (in a template,
    // the content's last child).
    Node* previous = before ? before->previousSibling() : parent->lastChild();
    if (previous && previous->nodeType() == Node::TextNode) {
        // The full qualification is needed because Text alone names the insertion mode inside this
        // class.
        auto* node = static_cast<::Quendril::Text*>(previous);
        node->setDataWithoutNotification(node->data()->concat(text));
        return;
    }
    // A parent that is itself the document has no owner document, so m_document is used for it.
    // Otherwise the new node takes the parent's document, which for template content may differ
    // from m_document.
    auto* node = new ::Quendril::Text(parent->ownerDocument() ? parent->ownerDocument() : m_document, text);
    if (before)
        parent->parserInsertBefore(node, before);
    else
        parent->parserAppendChild(node);
}

// With a parent given the comment is appended there whatever is open; without one it goes to the
// current place.
void HTMLTreeBuilder::insertComment(HTMLTreeToken& token, Node* parent)
{
    auto* comment = new ::Quendril::Comment(m_document, token.data);
    if (parent) {
        // This path bypasses insertAt, so it has to flush the text itself to keep the source
        // order.
        flushPendingText();
        parent->parserAppendChild(comment);
        return;
    }
    insertAt(appropriatePlace(), comment);
}

// Pops elements whose end tags may be omitted, stopping at the first that may not. An exception
// keeps the element being closed: for "<li><p>x</li>" the p is popped and the li is left for
// popUntilPopped. Other as the exception means none.
void HTMLTreeBuilder::generateImpliedEndTags(HTMLTreeTag except, bool thorough)
{
    while (!m_stack.isEmpty()) {
        HTMLParserItem* item = current();
        if (except != T::Other && item->is(except))
            return;
        bool implied = item->inCategory(TagCategoryImplied);
        // The thorough form, used when a template ends, also closes open table parts inside it.
        if (thorough && !implied)
            implied = item->is(T::Caption) || item->is(T::Colgroup) || item->is(T::Tbody) || item->is(T::Td)
                || item->is(T::Tfoot) || item->is(T::Th) || item->is(T::Thead) || item->is(T::Tr);
        if (!implied || item->isRoot)
            return;
        pop();
    }
}

void HTMLTreeBuilder::mergeAttributes(Element* element, HTMLTreeToken& token)
{
    // Only attributes the element lacks are added: a later tag never
    // overwrites what the first one set.
    if (!element)
        return;
    for (auto& attribute : token.attributes) {
        if (element->findAttributeIndex(attribute.name) < 0)
            element->setAttribute(attribute.name, attribute.value);
    }
}

// Repairs attribute names on foreign elements: the mixed-case SVG names are restored for svg only,
// the xlink names for both SVG and MathML. Values are not changed.
void HTMLTreeBuilder::adjustAttributes(HTMLTreeToken& token, bool svg)
{
    for (auto& attribute : token.attributes) {
        String* name = attribute.name.localName();
        if (svg) {
            for (const char* mixed : svgAttributeNames) {
                if (equalsIgnoringASCIICase(name, mixed)) {
                    attribute.name = QualifiedName(nullptr, nullptr, AtomicString::createAtomicString(mixed));
                    break;
                }
            }
        }
        // Needs at least one character after the six of "xlink:", so the substring below is not
        // empty.
        if (name->length() > 6 && startsWithIgnoringASCIICase(name, "xlink:")) {
            for (const char* local : xlinkAttributeNames) {
                // The length test turns the prefix comparison into an exact one: "xlink:href" has
                // 10 characters, 6 for the prefix and 4 for "href". Without it, "xlink:to" would
                // also match any longer name starting with "to".
                if (name->length() == 6 + std::strlen(local) && startsWithIgnoringASCIICase(name->substring(6, name->length() - 6), local)) {
                    attribute.name = QualifiedName(AtomicString::createAtomicString("xlink"),
                        AtomicString::createAtomicString("http://www.w3.org/1999/xlink"),
                        AtomicString::createAtomicString(local));
                    break;
                }
            }
        }
    }
}

// A fragment belongs to an existing document, whose mode must not change because of parsed markup.
void HTMLTreeBuilder::setQuirksMode(uint32_t mode)
{
    if (m_fragment)
        return;
    m_document->setCompatibilityMode(static_cast<Document::CompatibilityMode>(mode));
}

// Opens an element whose content is raw text. The tokenizer must be switched before it reads on,
// and the present mode is saved before it is overwritten, since the end tag in Text mode returns
// to it.
void HTMLTreeBuilder::enterText(HTMLTreeToken& token, uint32_t tokenizerState)
{
    insertHTMLElement(token);
    m_tokenizer->state = tokenizerState;
    m_originalMode = m_mode;
    m_mode = Text;
}

// ---- Token entry -------------------------------------------------------------

void HTMLTreeBuilder::processToken(HTMLTreeToken& token)
{
    // After stopParsing the stack is empty, and handlers that read the current item have nothing
    // to work on, so further tokens are dropped.
    if (m_stopped)
        return;
    // The end of the file is kept away from the foreign handler, which ignores it; parsing would
    // otherwise not be closed when an svg is still open.
    if (inForeignContent() && token.type != HTMLTreeToken::EndOfFile) {
        processForeign(token);
    } else {
        // The newline to be skipped must follow the start tag directly, so another kind of token
        // cancels it. processCharacters clears the flag on its own after looking at the first
        // character.
        if (token.type != HTMLTreeToken::Character)
            m_skipLeadingNewline = false;
        switch (token.type) {
        case HTMLTreeToken::Character:
            processCharacters(token);
            break;
        case HTMLTreeToken::DOCTYPE:
            processDoctype(token);
            break;
        case HTMLTreeToken::StartTag:
            processStartTag(token);
            break;
        case HTMLTreeToken::EndTag:
            processEndTag(token);
            break;
        case HTMLTreeToken::Comment:
            processComment(token);
            break;
        case HTMLTreeToken::EndOfFile:
            processEndOfFile(token);
            break;
        default:
            break;
        }
    }
    // Worked out again after the token, since it may have opened or closed foreign elements. The
    // tokenizer needs the answer before its next token: CDATA sections are recognized only in
    // foreign content.
    bool foreign = inForeignContent();
    m_tokenizer->allowCDATA = foreign;
    m_tokenizer->forceNullCharacterReplacement = foreign || m_mode == Text;
}

void HTMLTreeBuilder::processDoctype(HTMLTreeToken& token)
{
    // The buffered table text ends here, and the flush also restores the mode that the next test
    // looks at.
    if (m_mode == InTableText)
        flushPendingTableCharacters();
    // A doctype counts only as the first thing in a document; later ones are dropped.
    if (m_mode != Initial)
        return;
    DOCTYPETokenData* data = token.doctype;
    String* publicId = data && data->hasPublicIdentifier ? data->publicIdentifier() : String::emptyString;
    String* systemId = data && data->hasSystemIdentifier ? data->systemIdentifier() : String::emptyString;
    auto* doctype = new DocumentType(m_document, token.name, publicId, systemId);
    flushPendingText();
    m_attachmentRoot->parserAppendChild(doctype);
    m_mode = BeforeHTML;
    if (m_fragment)
        return;
    // Missing details or a forced flag mean quirks at once, without comparing identifiers.
    if (!data || data->forceQuirks) {
        setQuirksMode(Document::QuirksMode);
        return;
    }
    setQuirksMode(compatibilityModeForDoctype(token.name, publicId, systemId));
}

// Places a comment by mode: outside the html element it goes to the attachment root, after the
// body end tag into the html element, and otherwise at the current place.
void HTMLTreeBuilder::processComment(HTMLTreeToken& token)
{
    switch (m_mode) {
    case Initial:
    case BeforeHTML:
    case AfterAfterBody:
    case AfterAfterFrameset:
        insertComment(token, m_attachmentRoot);
        return;
    case AfterBody:
        // The bottom item is the html element, or the fragment root. The body is still on the
        // stack here, so the normal place would be inside it.
        insertComment(token, m_stack[0]->node);
        return;
    case InTableText:
        // The flush puts the saved table mode back, so the repeated call takes another branch and
        // cannot loop.
        flushPendingTableCharacters();
        processComment(token);
        return;
    default:
        insertComment(token);
        return;
    }
}

void HTMLTreeBuilder::processFakeStartTag(HTMLTreeTag tag)
{
    HTMLTreeToken token;
    token.type = HTMLTreeToken::StartTag;
    token.tag = tag;
    token.name = AtomicString::createAtomicString(htmlTreeTagNames[static_cast<int>(tag)]);
    processStartTag(token);
}

// Runs the rules for an end tag that the source did not contain. It goes through processEndTag, so
// the current mode decides what happens, not a plain pop.
void HTMLTreeBuilder::processFakeEndTag(HTMLTreeTag tag)
{
    processFakeEndTag(AtomicString::createAtomicString(htmlTreeTagNames[static_cast<int>(tag)]), tag);
}

void HTMLTreeBuilder::processFakeEndTag(String* name, HTMLTreeTag tag)
{
    HTMLTreeToken token;
    token.type = HTMLTreeToken::EndTag;
    token.tag = tag;
    token.name = name;
    processEndTag(token);
}

// Handles the tags allowed in a head, also for other modes that share these rules. The result
// false means the tag does not belong there, and in head modes the caller then closes the head and
// tries again.
bool HTMLTreeBuilder::processStartTagInHead(HTMLTreeToken& token)
{
    switch (token.tag) {
    case T::Html:
        processStartTagInBody(token);
        return true;
    case T::Base:
    case T::Basefont:
    case T::Bgsound:
    case T::Command:
    case T::Link:
    case T::Meta:
        insertVoid(token);
        return true;
    case T::Title:
        enterText(token, HTMLTokenizer::RCDATAState);
        return true;
    // The content of noscript is read as raw text, so it becomes text and not elements.
    case T::Noscript:
    case T::Noframes:
    case T::Style:
        enterText(token, HTMLTokenizer::RAWTEXTState);
        return true;
    case T::Script:
        enterText(token, HTMLTokenizer::ScriptDataState);
        return true;
    case T::Template:
        startTemplate(token);
        return true;
    // A second head tag is dropped, but reported as handled so that the open head is not closed.
    case T::Head:
        return true;
    default:
        return false;
    }
}

// Sets up three things that processTemplateEndTag takes down again: the open element, a marker in
// the formatting list and an entry in the template mode list. They have to stay paired, or later
// resets pick the wrong mode.
void HTMLTreeBuilder::startTemplate(HTMLTreeToken& token)
{
    insertHTMLElement(token);
    m_formatting.append(nullptr);
    m_framesetOk = false;
    m_mode = InTemplate;
    m_templateModes.append(InTemplate);
}

// Closes the innermost template with everything inside it. The result tells whether there was one,
// which processEndOfFile uses to go on closing outer templates.
bool HTMLTreeBuilder::processTemplateEndTag()
{
    if (!hasTemplateOnStack())
        return false;
    generateImpliedEndTags(T::Other, true);
    popUntilPopped(T::Template);
    clearFormattingToLastMarker();
    if (!m_templateModes.isEmpty())
        m_templateModes.removeAt(m_templateModes.size() - 1);
    // Comes last, as it reads the stack and the template mode list, which must no longer contain
    // the closed template.
    resetInsertionMode();
    return true;
}

// Dispatches on the mode. When a tag does not fit, the branch creates or closes what is missing,
// changes m_mode and calls this method again. Such a call needs the mode or the stack to have
// changed first, or the recursion would not end.
void HTMLTreeBuilder::processStartTag(HTMLTreeToken& token)
{
    uint32_t categories = htmlTreeTagCategories[static_cast<int>(token.tag)];
    switch (m_mode) {
    case Initial:
        // A tag before any doctype means the page has none, which selects quirks mode.
        setQuirksMode(Document::QuirksMode);
        m_mode = BeforeHTML;
        [[fallthrough]];
    case BeforeHTML: {
        HTMLParserItem* item;
        if (token.tag == T::Html) {
            item = insertHTMLElement(token);
        } else {
            item = insertFakeElement(T::Html);
        }
        m_html = static_cast<Element*>(item->node);
        m_mode = BeforeHead;
        // An html tag is used up by creating the element; any other tag still has to be processed
        // inside the implied one.
        if (token.tag == T::Html)
            return;
        processStartTag(token);
        return;
    }
    case BeforeHead:
        if (token.tag == T::Html) {
            processStartTagInBody(token);
            return;
        }
        if (token.tag == T::Head) {
            m_headItem = insertHTMLElement(token);
            m_mode = InHead;
            return;
        }
        m_headItem = insertFakeElement(T::Head);
        m_mode = InHead;
        processStartTag(token);
        return;
    case InHead:
    case InHeadNoscript:
        if (processStartTagInHead(token))
            return;
        // The tag does not belong in a head, so the head is closed as if its end tag had been
        // seen.
        pop();
        m_mode = AfterHead;
        processStartTag(token);
        return;
    case AfterHead:
        switch (token.tag) {
        case T::Html:
            processStartTagInBody(token);
            return;
        case T::Body:
            // An explicit body tag rules out a later frameset. The implied body further down
            // leaves the flag alone, so a frameset can still replace it.
            m_framesetOk = false;
            m_body = static_cast<Element*>(insertHTMLElement(token)->node);
            m_mode = InBody;
            return;
        case T::Frameset:
            insertHTMLElement(token);
            m_mode = InFrameset;
            return;
        case T::Base:
        case T::Basefont:
        case T::Bgsound:
        case T::Link:
        case T::Meta:
        case T::Noframes:
        case T::Script:
        case T::Style:
        case T::Template:
        case T::Title: {
            HTMLParserItem* head = m_headItem;
            if (!head)
                break;
            // Elements such as style that appear after the head still go into it. The head is put
            // back on the stack for one tag and then removed by identity, because an element just
            // opened may lie above it.
            push(head);
            processStartTagInHead(token);
            removeFromStack(head);
            return;
        }
        case T::Head:
            return;
        default:
            break;
        }
        m_body = static_cast<Element*>(insertFakeElement(T::Body)->node);
        m_mode = InBody;
        processStartTag(token);
        return;
    case InTemplate:
        switch (token.tag) {
        case T::Link:
        case T::Meta:
        case T::Script:
        case T::Style:
        case T::Template:
            processStartTagInHead(token);
            return;
        default:
            break;
        }
        {
            // The first tag inside a template reveals what the template holds. A td selects InRow,
            // so the cell is accepted without a table around it; the choice also replaces the
            // stored mode, so resetInsertionMode returns to it.
            Mode next = InBody;
            switch (token.tag) {
            case T::Caption:
            case T::Colgroup:
            case T::Tbody:
            case T::Tfoot:
            case T::Thead:
                next = InTable;
                break;
            case T::Col:
                next = InColumnGroup;
                break;
            case T::Tr:
                next = InTableBody;
                break;
            case T::Td:
            case T::Th:
                next = InRow;
                break;
            case T::Frame:
                next = InFrameset;
                break;
            default:
                break;
            }
            if (!m_templateModes.isEmpty())
                m_templateModes.last() = next;
            m_mode = next;
            processStartTag(token);
        }
        return;
    case InBody:
        processStartTagInBody(token);
        return;
    case Text:
        return;
    case InTable:
        processStartTagInTable(token);
        return;
    case InTableText:
        // Another kind of token ends the run of table text, which is placed now; the tag is then
        // handled in the restored mode.
        flushPendingTableCharacters();
        processStartTag(token);
        return;
    case InCaption:
        if (!(categories & TagCategoryTablepart)) {
            processStartTagInBody(token);
            return;
        }
        // In a fragment whose context is a caption no caption is on the stack, so there is nothing
        // to close and the tag is dropped.
        if (!inScope(T::Caption, TableScope))
            return;
        generateImpliedEndTags();
        popUntilPopped(T::Caption);
        clearFormattingToLastMarker();
        m_mode = InTable;
        processStartTag(token);
        return;
    case InColumnGroup:
        switch (token.tag) {
        case T::Html:
            processStartTagInBody(token);
            return;
        case T::Col:
            insertVoid(token);
            return;
        case T::Template:
            processStartTagInHead(token);
            return;
        default:
            // Only an open colgroup can be closed here; for a fragment parsed in a colgroup, or
            // inside a template, the tag is dropped.
            if (!current()->is(T::Colgroup))
                return;
            pop();
            m_mode = InTable;
            processStartTag(token);
            return;
        }
    case InTableBody:
        switch (token.tag) {
        case T::Tr:
            clearStackBackTo(ToTableBody);
            insertHTMLElement(token);
            m_mode = InRow;
            return;
        case T::Th:
        case T::Td:
            clearStackBackTo(ToTableBody);
            // A cell directly in a table section gets an implied row, and the cell is then handled
            // in InRow.
            insertFakeElement(T::Tr);
            m_mode = InRow;
            processStartTag(token);
            return;
        case T::Caption:
        case T::Col:
        case T::Colgroup:
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
            if (!inScope(T::Tbody, TableScope) && !inScope(T::Thead, TableScope) && !inScope(T::Tfoot, TableScope))
                return;
            // After clearing, the section itself is current, and the pop closes it. The new
            // section or caption is then handled at table level.
            clearStackBackTo(ToTableBody);
            pop();
            m_mode = InTable;
            processStartTag(token);
            return;
        default:
            processStartTagInTable(token);
            return;
        }
    case InRow:
        switch (token.tag) {
        case T::Th:
        case T::Td:
            clearStackBackTo(ToTableRow);
            insertHTMLElement(token);
            m_mode = InCell;
            // The marker keeps formatting opened in this cell from being reopened in the next one.
            // closeCell and the cell's end tag clear back to it.
            m_formatting.append(nullptr);
            return;
        case T::Caption:
        case T::Col:
        case T::Colgroup:
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
        case T::Tr:
            if (!inScope(T::Tr, TableScope))
                return;
            clearStackBackTo(ToTableRow);
            pop();
            m_mode = InTableBody;
            processStartTag(token);
            return;
        default:
            processStartTagInTable(token);
            return;
        }
    case InCell:
        if (!(categories & TagCategoryTablepart)) {
            processStartTagInBody(token);
            return;
        }
        if (!inScope(T::Td, TableScope) && !inScope(T::Th, TableScope))
            return;
        // Sets the mode to InRow, so the same tag is then seen at row level: in "<td>a<td>b" the
        // second tag closes the first cell and opens its sibling.
        closeCell();
        processStartTag(token);
        return;
    case InSelect:
        processStartTagInSelect(token);
        return;
    case InSelectInTable:
        switch (token.tag) {
        case T::Caption:
        case T::Table:
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
        case T::Tr:
        case T::Td:
        case T::Th:
            // A table tag cannot be inside a select, so the select is closed and the tag goes to
            // whatever mode the remaining stack calls for.
            popUntilPopped(T::Select);
            resetInsertionMode();
            processStartTag(token);
            return;
        default:
            processStartTagInSelect(token);
            return;
        }
    case AfterBody:
    case AfterAfterBody:
        if (token.tag == T::Html) {
            processStartTagInBody(token);
            return;
        }
        // Content after the body goes back into it. The body and html elements were left on the
        // stack by their end tags, so changing the mode is enough.
        m_mode = InBody;
        processStartTag(token);
        return;
    case InFrameset:
        switch (token.tag) {
        case T::Html:
            processStartTagInBody(token);
            return;
        case T::Frameset:
            insertHTMLElement(token);
            return;
        case T::Frame:
            insertVoid(token);
            return;
        case T::Noframes:
            processStartTagInHead(token);
            return;
        case T::Template:
            startTemplate(token);
            return;
        default:
            return;
        }
    case AfterFrameset:
    case AfterAfterFrameset:
        if (token.tag == T::Html)
            processStartTagInBody(token);
        else if (token.tag == T::Noframes)
            processStartTagInHead(token);
        return;
    }
}

// Closes an open paragraph before a block starts. Button scope means that a paragraph around a
// button is not closed from inside that button.
void HTMLTreeBuilder::closePElement()
{
    if (inScope(T::P, ButtonScope))
        processFakeEndTag(T::P);
}

// Closes an earlier item of the same list before opening the new one. A dd closes an open dt and
// the other way round. Address, div and p do not stop the search, so "<li><div><li>" closes the
// first li together with the div; other special elements do stop it.
void HTMLTreeBuilder::processListItem(HTMLTreeToken& token)
{
    m_framesetOk = false;
    for (size_t i = m_stack.size(); i--;) {
        HTMLParserItem* item = m_stack[i];
        bool matches = token.tag == T::Li ? item->is(T::Li) : (item->is(T::Dd) || item->is(T::Dt));
        if (matches) {
            processFakeEndTag(item->localName, item->tag);
            // The end tag changes the stack being walked, so the loop must not go on with its old
            // index.
            break;
        }
        if (item->inCategory(TagCategorySpecial) && !item->is(T::Address) && !item->is(T::Div) && !item->is(T::P))
            break;
    }
    closePElement();
    insertHTMLElement(token);
}

// Tags with rules of their own come first; the rest are sorted by category after the switch, in
// the order table part, block, formatting, and whatever remains is an ordinary element. Modes that
// have no rule for a tag call in here as well.
void HTMLTreeBuilder::processStartTagInBody(HTMLTreeToken& token)
{
    uint32_t categories = htmlTreeTagCategories[static_cast<int>(token.tag)];
    switch (token.tag) {
    case T::Html:
        if (!hasTemplateOnStack() && !m_fragment)
            mergeAttributes(m_html, token);
        return;
    case T::Base:
    case T::Basefont:
    case T::Bgsound:
    case T::Command:
    case T::Link:
    case T::Meta:
    case T::Noframes:
    case T::Script:
    case T::Style:
    case T::Title:
    case T::Template:
        processStartTagInHead(token);
        return;
    case T::Body:
        // In a document the body is the second item on the stack. The check fails when there is
        // only the fragment root, or when a frameset took the body's place. A repeated body tag
        // then adds nothing but its missing attributes.
        if (m_stack.size() > 1 && m_stack[1]->is(T::Body) && !hasTemplateOnStack()) {
            m_framesetOk = false;
            mergeAttributes(static_cast<Element*>(m_stack[1]->node), token);
        }
        return;
    case T::Frameset:
        // A frameset may replace the body only while nothing of substance has been seen. The body
        // is taken out of the document and everything above html is popped, so the frameset
        // becomes a child of html.
        if (m_stack.size() > 1 && m_stack[1]->is(T::Body) && m_framesetOk) {
            Node* body = m_stack[1]->node;
            if (body->parentNode())
                body->parentNode()->parserRemoveChild(body);
            while (m_stack.size() > 1)
                pop();
            insertHTMLElement(token);
            m_mode = InFrameset;
        }
        return;
    case T::H1:
    case T::H2:
    case T::H3:
    case T::H4:
    case T::H5:
    case T::H6:
        closePElement();
        // A heading directly inside another one closes it, whatever the two levels are.
        if (current()->inCategory(TagCategoryHeading))
            pop();
        insertHTMLElement(token);
        return;
    case T::Pre:
    case T::Listing:
        closePElement();
        insertHTMLElement(token);
        m_framesetOk = false;
        // A newline right after the tag is only layout in the source and is dropped with the next
        // character token.
        m_skipLeadingNewline = true;
        return;
    case T::Form:
        // Forms do not nest: a form tag is ignored while another form is current. Inside a
        // template forms are independent, so they are inserted but not remembered in m_form.
        if (m_form && !hasTemplateOnStack())
            return;
        closePElement();
        {
            bool inTemplate = hasTemplateOnStack();
            HTMLParserItem* item = insertHTMLElement(token);
            if (!inTemplate)
                m_form = static_cast<Element*>(item->node);
        }
        return;
    case T::Li:
    case T::Dd:
    case T::Dt:
        processListItem(token);
        return;
    case T::Plaintext:
        closePElement();
        insertHTMLElement(token);
        m_tokenizer->state = HTMLTokenizer::PLAINTEXTState;
        return;
    case T::Button:
        // Buttons do not nest either. The open one is closed and the tag is processed again, this
        // time with no button in scope.
        if (inScope(T::Button, DefaultScope)) {
            processFakeEndTag(T::Button);
            processStartTag(token);
            return;
        }
        reconstructFormatting();
        insertHTMLElement(token);
        m_framesetOk = false;
        return;
    case T::A:
        // A link inside a link closes the first one: "<a>1<a>2" gives two siblings. The end tag
        // handling can give up early, for instance when the old link is out of scope, so the old
        // item is then removed from both lists by hand.
        if (HTMLParserItem* open = formattingAfterLastMarker(T::A)) {
            processFakeEndTag(T::A);
            removeFormatting(open);
            long index = indexOf(open);
            if (index >= 0)
                m_stack.removeAt(static_cast<size_t>(index));
        }
        reconstructFormatting();
        appendFormatting(insertHTMLElement(token));
        return;
    case T::Nobr:
        reconstructFormatting();
        if (inScope(T::Nobr, DefaultScope)) {
            processFakeEndTag(T::Nobr);
            // Closing the nobr can also close formatting elements opened inside it, so these are
            // reopened a second time before the new one goes in.
            reconstructFormatting();
        }
        appendFormatting(insertHTMLElement(token));
        return;
    case T::Applet:
    case T::Marquee:
    case T::Object:
        reconstructFormatting();
        insertHTMLElement(token);
        m_formatting.append(nullptr);
        m_framesetOk = false;
        return;
    case T::Table:
        // In quirks mode a table is allowed inside a paragraph; in the other modes it ends the
        // paragraph.
        if (m_document->compatibilityMode() != Document::QuirksMode)
            closePElement();
        insertHTMLElement(token);
        m_framesetOk = false;
        m_mode = InTable;
        return;
    case T::Image:
        // An image tag is treated as img. Name and tag are both changed, since the element is
        // created from the name and the item from the tag.
        token.name = AtomicString::createAtomicString("img");
        token.tag = T::Img;
        [[fallthrough]];
    case T::Area:
    case T::Br:
    case T::Embed:
    case T::Img:
    case T::Keygen:
    case T::Wbr:
        reconstructFormatting();
        insertVoid(token);
        m_framesetOk = false;
        return;
    case T::Input: {
        reconstructFormatting();
        insertVoid(token);
        // A hidden input shows nothing, so it does not prevent a later frameset from replacing the
        // body.
        bool hidden = false;
        for (auto& attribute : token.attributes) {
            if (equalsIgnoringASCIICase(attribute.name.localName(), "type") && !attribute.name.namespaceURI())
                hidden = equalsIgnoringASCIICase(attribute.value, "hidden");
        }
        if (!hidden)
            m_framesetOk = false;
        return;
    }
    case T::Param:
    case T::Source:
    case T::Track:
        insertVoid(token);
        return;
    case T::Hr:
        closePElement();
        insertVoid(token);
        m_framesetOk = false;
        return;
    case T::Textarea:
        // Set while this tag is processed and kept until the next token: processToken clears the
        // flag before it dispatches, not afterwards.
        m_skipLeadingNewline = true;
        m_framesetOk = false;
        enterText(token, HTMLTokenizer::RCDATAState);
        return;
    case T::Xmp:
        closePElement();
        reconstructFormatting();
        m_framesetOk = false;
        enterText(token, HTMLTokenizer::RAWTEXTState);
        return;
    case T::Iframe:
        m_framesetOk = false;
        enterText(token, HTMLTokenizer::RAWTEXTState);
        return;
    case T::Noembed:
    case T::Noscript:
        enterText(token, HTMLTokenizer::RAWTEXTState);
        return;
    case T::Select:
        reconstructFormatting();
        insertHTMLElement(token);
        m_framesetOk = false;
        // The mode still tells where the select started. The table variant is needed so that a
        // cell or row tag can close the select and not get lost in it.
        if (m_mode == InTable || m_mode == InCaption || m_mode == InTableBody || m_mode == InRow || m_mode == InCell)
            m_mode = InSelectInTable;
        else
            m_mode = InSelect;
        return;
    case T::Optgroup:
    case T::Option:
        if (current()->is(T::Option))
            processFakeEndTag(T::Option);
        reconstructFormatting();
        insertHTMLElement(token);
        return;
    case T::Rp:
    case T::Rt:
        // Lets one ruby annotation end the previous one without an end tag, but only inside a ruby
        // element.
        if (inScope(T::Ruby, DefaultScope))
            generateImpliedEndTags();
        insertHTMLElement(token);
        return;
    case T::Math:
        reconstructFormatting();
        adjustAttributes(token, false);
        // A self-closing math tag is inserted but not opened, so what follows stays HTML content.
        // The svg case works the same way.
        insertElement(token, m_mathNamespace, !token.selfClosing);
        return;
    case T::Svg:
        reconstructFormatting();
        adjustAttributes(token, true);
        insertElement(token, m_svgNamespace, !token.selfClosing);
        return;
    case T::Frame:
    case T::Head:
        return;
    default:
        break;
    }
    // Table parts outside a table are dropped, but their content is not: "<div><td>x" leaves the
    // text in the div.
    if (categories & TagCategoryTablepart)
        return;
    if (categories & TagCategoryBlock) {
        closePElement();
        insertHTMLElement(token);
        return;
    }
    if (categories & TagCategoryFormatting) {
        reconstructFormatting();
        appendFormatting(insertHTMLElement(token));
        return;
    }
    // Ordinary and unknown elements do not enter the formatting list, so they are not reopened
    // once closed.
    reconstructFormatting();
    insertHTMLElement(token);
}

// Rules for tags directly inside a table. Missing levels are supplied one at a time by repeating
// the tag: for "<table><td>" a tbody is added here, InTableBody then adds the tr, and InRow opens
// the cell.
void HTMLTreeBuilder::processStartTagInTable(HTMLTreeToken& token)
{
    switch (token.tag) {
    case T::Caption:
        clearStackBackTo(ToTable);
        // The marker isolates formatting inside the caption, and is cleared when the caption
        // closes.
        m_formatting.append(nullptr);
        insertHTMLElement(token);
        m_mode = InCaption;
        return;
    case T::Colgroup:
        clearStackBackTo(ToTable);
        insertHTMLElement(token);
        m_mode = InColumnGroup;
        return;
    case T::Col:
        clearStackBackTo(ToTable);
        insertFakeElement(T::Colgroup);
        m_mode = InColumnGroup;
        processStartTag(token);
        return;
    case T::Tbody:
    case T::Tfoot:
    case T::Thead:
        clearStackBackTo(ToTable);
        insertHTMLElement(token);
        m_mode = InTableBody;
        return;
    case T::Td:
    case T::Th:
    case T::Tr:
        clearStackBackTo(ToTable);
        insertFakeElement(T::Tbody);
        m_mode = InTableBody;
        processStartTag(token);
        return;
    case T::Table:
        if (!inScope(T::Table, TableScope))
            return;
        // A table directly inside a table closes the outer one, and the new tag is handled in the
        // mode that then applies.
        popUntilPopped(T::Table);
        resetInsertionMode();
        processStartTag(token);
        return;
    case T::Style:
    case T::Script:
    case T::Template:
        processStartTagInHead(token);
        return;
    case T::Input: {
        bool hidden = false;
        for (auto& attribute : token.attributes) {
            if (equalsIgnoringASCIICase(attribute.name.localName(), "type") && !attribute.name.namespaceURI())
                hidden = equalsIgnoringASCIICase(attribute.value, "hidden");
        }
        // A hidden input may stay where it is in the table; a visible one is moved out by the
        // fostering below.
        if (hidden) {
            insertVoid(token);
            return;
        }
        break;
    }
    case T::Form:
        if (hasTemplateOnStack() || m_form)
            return;
        // The form is remembered as the current one but closed at once, so it stays empty in the
        // table and rows do not become its children.
        m_form = static_cast<Element*>(insertHTMLElement(token)->node);
        pop();
        return;
    default:
        break;
    }
    // Anything else is handled as body content, with the flag making appropriatePlace put it in
    // front of the table. The old value is restored and not simply set to false, because calls can
    // be nested.
    bool wasFostering = m_fosterParenting;
    m_fosterParenting = true;
    processStartTagInBody(token);
    m_fosterParenting = wasFostering;
}

// A select takes only options, groups, script and template; other tags are dropped or end the
// select.
void HTMLTreeBuilder::processStartTagInSelect(HTMLTreeToken& token)
{
    switch (token.tag) {
    case T::Html:
        processStartTagInBody(token);
        return;
    case T::Option:
        if (current()->is(T::Option))
            pop();
        insertHTMLElement(token);
        return;
    case T::Optgroup:
        if (current()->is(T::Option))
            pop();
        if (current()->is(T::Optgroup))
            pop();
        insertHTMLElement(token);
        return;
    case T::Select:
        // A second select tag acts as an end tag: it closes the open one and does not start
        // another.
        if (!inScope(T::Select, SelectScope))
            return;
        popUntilPopped(T::Select);
        resetInsertionMode();
        return;
    case T::Input:
    case T::Keygen:
    case T::Textarea:
        if (!inScope(T::Select, SelectScope))
            return;
        // A form control ends the select and is then processed again in the mode found by the
        // reset, so it lands next to the select.
        popUntilPopped(T::Select);
        resetInsertionMode();
        processStartTag(token);
        return;
    case T::Script:
    case T::Template:
        processStartTagInHead(token);
        return;
    default:
        return;
    }
}

// Closes the open td or th, whichever it is, for a tag that implies its end. Callers first check
// that a cell is in table scope, since the loop would otherwise empty the stack.
void HTMLTreeBuilder::closeCell()
{
    generateImpliedEndTags();
    while (!m_stack.isEmpty()) {
        bool cell = current()->is(T::Td) || current()->is(T::Th);
        pop();
        if (cell)
            break;
    }
    clearFormattingToLastMarker();
    m_mode = InRow;
}

// The early modes fall through on purpose: an end tag of body, html or br at the very start
// creates html, head and body in one pass and is then handled in the body. Other end tags are
// dropped there and create no elements.
void HTMLTreeBuilder::processEndTag(HTMLTreeToken& token)
{
    switch (m_mode) {
    case Initial:
        setQuirksMode(Document::QuirksMode);
        m_mode = BeforeHTML;
        [[fallthrough]];
    case BeforeHTML:
        if (token.tag != T::Head && token.tag != T::Body && token.tag != T::Html && token.tag != T::Br)
            return;
        m_html = static_cast<Element*>(insertFakeElement(T::Html)->node);
        m_mode = BeforeHead;
        [[fallthrough]];
    case BeforeHead:
        if (token.tag != T::Head && token.tag != T::Body && token.tag != T::Html && token.tag != T::Br)
            return;
        m_headItem = insertFakeElement(T::Head);
        m_mode = InHead;
        [[fallthrough]];
    case InHead:
    case InHeadNoscript:
        if (token.tag == T::Template) {
            processTemplateEndTag();
            return;
        }
        if (token.tag == T::Head) {
            pop();
            m_mode = AfterHead;
            return;
        }
        if (token.tag != T::Body && token.tag != T::Html && token.tag != T::Br)
            return;
        pop();
        m_mode = AfterHead;
        [[fallthrough]];
    case AfterHead:
        if (token.tag == T::Template) {
            processTemplateEndTag();
            return;
        }
        if (token.tag != T::Body && token.tag != T::Html && token.tag != T::Br)
            return;
        m_body = static_cast<Element*>(insertFakeElement(T::Body)->node);
        m_mode = InBody;
        processEndTag(token);
        return;
    case InTemplate:
        if (token.tag == T::Template)
            processTemplateEndTag();
        return;
    case InBody:
        processEndTagInBody(token);
        return;
    // The end tag closes the raw text element, the saved mode comes back, and the tokenizer has to
    // return to normal markup, as enterText had switched it.
    case Text:
        pop();
        m_mode = m_originalMode;
        m_tokenizer->state = HTMLTokenizer::DataState;
        return;
    case InTable:
        processEndTagInTable(token);
        return;
    case InTableText:
        flushPendingTableCharacters();
        processEndTag(token);
        return;
    case InCaption:
        switch (token.tag) {
        case T::Caption:
        case T::Table:
            if (!inScope(T::Caption, TableScope))
                return;
            generateImpliedEndTags();
            popUntilPopped(T::Caption);
            clearFormattingToLastMarker();
            m_mode = InTable;
            // The caption's own end tag is used up by closing it, while a table end tag must still
            // close the table.
            if (token.tag == T::Table)
                processEndTag(token);
            return;
        case T::Body:
        case T::Col:
        case T::Colgroup:
        case T::Html:
        case T::Tbody:
        case T::Td:
        case T::Tfoot:
        case T::Th:
        case T::Thead:
        case T::Tr:
            return;
        default:
            processEndTagInBody(token);
            return;
        }
    case InColumnGroup:
        switch (token.tag) {
        case T::Colgroup:
            if (current()->is(T::Colgroup)) {
                pop();
                m_mode = InTable;
            }
            return;
        case T::Col:
            return;
        case T::Template:
            processTemplateEndTag();
            return;
        default:
            if (!current()->is(T::Colgroup))
                return;
            pop();
            m_mode = InTable;
            processEndTag(token);
            return;
        }
    case InTableBody:
        switch (token.tag) {
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
            if (!inScope(token.tag, TableScope))
                return;
            clearStackBackTo(ToTableBody);
            pop();
            m_mode = InTable;
            return;
        case T::Table:
            if (!inScope(T::Tbody, TableScope) && !inScope(T::Thead, TableScope) && !inScope(T::Tfoot, TableScope))
                return;
            clearStackBackTo(ToTableBody);
            pop();
            // A table end tag climbs one level at a time, from row to section to table, with the
            // same token processed again at each step.
            m_mode = InTable;
            processEndTag(token);
            return;
        case T::Body:
        case T::Caption:
        case T::Col:
        case T::Colgroup:
        case T::Html:
        case T::Td:
        case T::Th:
        case T::Tr:
            return;
        default:
            processEndTagInTable(token);
            return;
        }
    case InRow:
        switch (token.tag) {
        case T::Tr:
            if (!inScope(T::Tr, TableScope))
                return;
            clearStackBackTo(ToTableRow);
            pop();
            m_mode = InTableBody;
            return;
        case T::Table:
            if (!inScope(T::Tr, TableScope))
                return;
            clearStackBackTo(ToTableRow);
            pop();
            m_mode = InTableBody;
            processEndTag(token);
            return;
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
            // The named section must be open, and so must a row; otherwise the tag has nothing to
            // close. The row is closed first, and the section in the repeated call.
            if (!inScope(token.tag, TableScope) || !inScope(T::Tr, TableScope))
                return;
            clearStackBackTo(ToTableRow);
            pop();
            m_mode = InTableBody;
            processEndTag(token);
            return;
        case T::Body:
        case T::Caption:
        case T::Col:
        case T::Colgroup:
        case T::Html:
        case T::Td:
        case T::Th:
            return;
        default:
            processEndTagInTable(token);
            return;
        }
    case InCell:
        switch (token.tag) {
        case T::Td:
        case T::Th:
            if (!inScope(token.tag, TableScope))
                return;
            generateImpliedEndTags();
            popUntilPopped(token.tag);
            clearFormattingToLastMarker();
            m_mode = InRow;
            return;
        case T::Body:
        case T::Caption:
        case T::Col:
        case T::Colgroup:
        case T::Html:
            return;
        case T::Table:
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
        case T::Tr:
            // Checked before closing the cell, so that an end tag for something not open leaves
            // the cell alone.
            if (!inScope(token.tag, TableScope))
                return;
            // The cell ends first and the mode becomes InRow, where the same end tag closes the
            // outer part.
            closeCell();
            processEndTag(token);
            return;
        default:
            processEndTagInBody(token);
            return;
        }
    case InSelect:
        processEndTagInSelect(token);
        return;
    case InSelectInTable:
        switch (token.tag) {
        case T::Caption:
        case T::Table:
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
        case T::Tr:
        case T::Td:
        case T::Th:
            // A table end tag closes the select only if the element it names is open around it.
            // This uses table scope, because select scope would stop at the first table part.
            if (!inScope(token.tag, TableScope))
                return;
            popUntilPopped(T::Select);
            resetInsertionMode();
            processEndTag(token);
            return;
        default:
            processEndTagInSelect(token);
            return;
        }
    case AfterBody:
        if (token.tag == T::Html) {
            // A fragment stays in AfterBody, as it has no document level behind it.
            if (!m_fragment)
                m_mode = AfterAfterBody;
            return;
        }
        m_mode = InBody;
        processEndTag(token);
        return;
    case AfterAfterBody:
        m_mode = InBody;
        processEndTag(token);
        return;
    case InFrameset:
        if (token.tag == T::Frameset) {
            if (current()->isRoot || current()->is(T::Html))
                return;
            pop();
            // Framesets can be nested, so the mode changes only after the outermost one is closed.
            if (!m_fragment && !current()->is(T::Frameset))
                m_mode = AfterFrameset;
        }
        return;
    case AfterFrameset:
        if (token.tag == T::Html)
            m_mode = AfterAfterFrameset;
        return;
    case AfterAfterFrameset:
        return;
    }
}

// The table's own end tag closes it, those of inner table parts are ignored at this level, and
// others follow the body rules with foster parenting switched on.
void HTMLTreeBuilder::processEndTagInTable(HTMLTreeToken& token)
{
    switch (token.tag) {
    case T::Table:
        if (!inScope(T::Table, TableScope))
            return;
        popUntilPopped(T::Table);
        resetInsertionMode();
        return;
    case T::Body:
    case T::Caption:
    case T::Col:
    case T::Colgroup:
    case T::Html:
    case T::Tbody:
    case T::Td:
    case T::Tfoot:
    case T::Th:
    case T::Thead:
    case T::Tr:
        return;
    case T::Template:
        processTemplateEndTag();
        return;
    default:
        bool wasFostering = m_fosterParenting;
        m_fosterParenting = true;
        processEndTagInBody(token);
        m_fosterParenting = wasFostering;
        return;
    }
}

void HTMLTreeBuilder::processEndTagInSelect(HTMLTreeToken& token)
{
    switch (token.tag) {
    case T::Optgroup:
        // An optgroup end tag also closes an option that sits directly inside the group; with an
        // option elsewhere nothing happens.
        if (current()->is(T::Option) && m_stack.size() > 1 && m_stack[m_stack.size() - 2]->is(T::Optgroup))
            pop();
        if (current()->is(T::Optgroup))
            pop();
        return;
    case T::Option:
        if (current()->is(T::Option))
            pop();
        return;
    case T::Select:
        if (!inScope(T::Select, SelectScope))
            return;
        popUntilPopped(T::Select);
        resetInsertionMode();
        return;
    case T::Template:
        processTemplateEndTag();
        return;
    default:
        return;
    }
}

// As with start tags, special cases come first and categories afterwards. Most branches share one
// sequence: check the scope, pop implied end tags, then pop up to the element, so that a stray end
// tag changes nothing.
void HTMLTreeBuilder::processEndTagInBody(HTMLTreeToken& token)
{
    uint32_t categories = htmlTreeTagCategories[static_cast<int>(token.tag)];
    switch (token.tag) {
    case T::Template:
        processTemplateEndTag();
        return;
    case T::Body:
        // Only the mode changes. The body stays open, which lets late content and whitespace still
        // go into it.
        if (inScope(T::Body, DefaultScope))
            m_mode = AfterBody;
        return;
    case T::Html:
        if (inScope(T::Body, DefaultScope)) {
            m_mode = AfterBody;
            // The html end tag first acts as a body end tag and is then handled again in
            // AfterBody.
            processEndTag(token);
        }
        return;
    case T::Form: {
        if (hasTemplateOnStack()) {
            if (!inScope(T::Form, DefaultScope))
                return;
            generateImpliedEndTags();
            popUntilPopped(T::Form);
            return;
        }
        // The form pointer is cleared even if the form turns out not to be open, so that a new
        // form can start. Inside a template the pointer is not used and the form is found by
        // scope.
        Element* form = m_form;
        m_form = nullptr;
        long index = form ? indexOfNode(form) : -1;
        if (index < 0 || !inScope(m_stack[static_cast<size_t>(index)]))
            return;
        generateImpliedEndTags();
        // The form is removed by itself and is not popped down to, so elements that are still open
        // inside it remain open.
        removeFromStack(m_stack[static_cast<size_t>(index)]);
        return;
    }
    case T::P:
        // A paragraph end tag without an open paragraph produces an empty one, which the steps
        // below close again.
        if (!inScope(T::P, ButtonScope)) {
            insertFakeElement(T::P);
        }
        generateImpliedEndTags(T::P);
        popUntilPopped(T::P);
        return;
    case T::Li:
        if (!inScope(T::Li, ListItemScope))
            return;
        generateImpliedEndTags(T::Li);
        popUntilPopped(T::Li);
        return;
    case T::Dd:
    case T::Dt:
        if (!inScope(token.tag, DefaultScope))
            return;
        generateImpliedEndTags(token.tag);
        popUntilPopped(token.tag);
        return;
    case T::H1:
    case T::H2:
    case T::H3:
    case T::H4:
    case T::H5:
    case T::H6:
        if (!headingInScope())
            return;
        generateImpliedEndTags();
        popUntilHeadingPopped();
        return;
    case T::A:
    case T::Nobr:
        runAdoptionAgency(token);
        return;
    case T::Applet:
    case T::Marquee:
    case T::Object:
        if (!inScope(token.tag, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntilPopped(token.tag);
        clearFormattingToLastMarker();
        return;
    case T::Br: {
        // An end tag for br is treated as a start tag. A new token is made, so that attributes of
        // the end tag are not taken over.
        HTMLTreeToken br;
        br.type = HTMLTreeToken::StartTag;
        br.tag = T::Br;
        br.name = token.name;
        processStartTagInBody(br);
        return;
    }
    default:
        break;
    }
    if (categories & TagCategoryBlockend) {
        if (!inScope(token.tag, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntilPopped(token.tag);
        return;
    }
    if (categories & TagCategoryFormatting) {
        runAdoptionAgency(token);
        return;
    }
    processAnyOtherEndTagInBody(token);
}

// Closes the nearest open HTML element with this name, along with everything above it. A special
// element on the way stops the search, so an unmatched span end tag in a div does not reach a span
// outside it. The names are compared by pointer.
void HTMLTreeBuilder::processAnyOtherEndTagInBody(HTMLTreeToken& token)
{
    for (size_t i = m_stack.size(); i--;) {
        HTMLParserItem* item = m_stack[i];
        if (item->isHTML && item->localName == token.name) {
            generateImpliedEndTags(item->tag);
            popUntilPopped(item);
            return;
        }
        if (item->inCategory(TagCategorySpecial))
            return;
    }
}

// Repairs wrongly nested formatting. For "<b>1<p>2</b>3</p>" the p is moved out of b into the
// body, a new b takes over the p's children and is put in the p, and the next round closes that
// new b. The result is "<b>1</b><p><b>2</b>3</p>".
void HTMLTreeBuilder::runAdoptionAgency(HTMLTreeToken& token)
{
    // Names outside the tag table never reach here: a, nobr and the
    // formatting names are all in it.
    if (current() && current()->is(token.tag) && formattingIndexOf(current()) < 0) {
        pop();
        return;
    }
    // One round moves the formatting element past one block, and the limit of eight bounds the
    // work on deeply nested markup.
    for (int outer = 0; outer < 8; ++outer) {
        HTMLParserItem* formatting = formattingAfterLastMarker(token.tag);
        if (!formatting) {
            processAnyOtherEndTagInBody(token);
            return;
        }
        long formattingIndex = indexOf(formatting);
        // Listed but no longer open: the list entry alone is dropped, so that it is not reopened
        // later.
        if (formattingIndex < 0) {
            removeFormatting(formatting);
            return;
        }
        if (!inScope(formatting))
            return;
        // Searches upward from the formatting element and takes the first special element above
        // it, the one nearest to it in the tree.
        HTMLParserItem* furthestBlock = nullptr;
        long furthestIndex = -1;
        for (size_t i = static_cast<size_t>(formattingIndex) + 1; i < m_stack.size(); ++i) {
            if (m_stack[i]->inCategory(TagCategorySpecial)) {
                furthestBlock = m_stack[i];
                furthestIndex = static_cast<long>(i);
                break;
            }
        }
        // With no block inside, the nesting is simple: the element and everything above it are
        // closed.
        if (!furthestBlock) {
            popUntilPopped(formatting);
            removeFormatting(formatting);
            return;
        }
        // The item below the formatting element receives the moved block. Index 0 holds html or
        // the fragment root, so the subtraction stays in range.
        HTMLParserItem* commonAncestor = m_stack[static_cast<size_t>(formattingIndex - 1)];
        // The position in the formatting list where the replacement will go. It is corrected
        // whenever an entry before it is removed.
        long bookmark = formattingIndexOf(formatting);
        HTMLParserItem* node = furthestBlock;
        HTMLParserItem* lastNode = furthestBlock;
        long nodeIndex = furthestIndex;
        // Walks down from the block to the formatting element and rebuilds the elements in between
        // as a chain around the block.
        for (int inner = 1;; ++inner) {
            --nodeIndex;
            node = m_stack[static_cast<size_t>(nodeIndex)];
            if (node == formatting)
                break;
            long listIndex = formattingIndexOf(node);
            // Beyond the third element, entries are taken out of the formatting list, which limits
            // how many copies one end tag can create.
            if (inner > 3 && listIndex >= 0) {
                m_formatting.removeAt(static_cast<size_t>(listIndex));
                if (bookmark > listIndex)
                    --bookmark;
                listIndex = -1;
            }
            // Elements that are not in the list are not copied; they only leave the stack. The
            // removal shifts items above this index, so the next decrement still lands on the
            // right one.
            if (listIndex < 0) {
                m_stack.removeAt(static_cast<size_t>(nodeIndex));
                continue;
            }
            HTMLParserItem* replacement = recreateFromItem(node);
            m_formatting[static_cast<size_t>(listIndex)] = replacement;
            m_stack[static_cast<size_t>(nodeIndex)] = replacement;
            node = replacement;
            // After the first copy the bookmark moves right behind it. For "<b><i><p>x</b>" the
            // list is b, i: the copy of i sits at 1, so the bookmark is 2. Removing b makes it 1,
            // and the new b goes after i.
            if (lastNode == furthestBlock)
                bookmark = listIndex + 1;
            flushPendingText();
            if (lastNode->node->parentNode())
                lastNode->node->parentNode()->parserRemoveChild(lastNode->node);
            node->node->parserAppendChild(lastNode->node);
            lastNode = node;
        }
        flushPendingText();
        // If the block would land directly in a table structure, fostering is switched on for this
        // one insertion, so that it goes in front of the table.
        if (commonAncestor->inCategory(TagCategoryFoster)) {
            bool saved = m_fosterParenting;
            m_fosterParenting = true;
            insertAt(appropriatePlace(commonAncestor), lastNode->node);
            m_fosterParenting = saved;
        } else {
            Node* parent = commonAncestor->node;
            if (parent->isElement() && commonAncestor->is(T::Template))
                parent = static_cast<HTMLTemplateElement*>(parent)->content();
            if (lastNode->node->parentNode())
                lastNode->node->parentNode()->parserRemoveChild(lastNode->node);
            parent->parserAppendChild(lastNode->node);
        }
        HTMLParserItem* replacement = recreateFromItem(formatting);
        // The new formatting element takes the block's children and then becomes its only child,
        // so formatting inside the block is kept.
        replacement->node->parserTakeAllChildrenOf(furthestBlock->node);
        furthestBlock->node->parserAppendChild(replacement->node);
        long oldIndex = formattingIndexOf(formatting);
        m_formatting.removeAt(static_cast<size_t>(oldIndex));
        if (bookmark > oldIndex)
            --bookmark;
        if (bookmark > static_cast<long>(m_formatting.size()))
            bookmark = static_cast<long>(m_formatting.size());
        // Inserts in the middle by growing the list by one and shifting entries up to make room at
        // the bookmark.
        m_formatting.append(nullptr);
        for (long i = static_cast<long>(m_formatting.size()) - 1; i > bookmark; --i)
            m_formatting[static_cast<size_t>(i)] = m_formatting[static_cast<size_t>(i - 1)];
        m_formatting[static_cast<size_t>(bookmark)] = replacement;
        long stackIndex = indexOf(formatting);
        m_stack.removeAt(static_cast<size_t>(stackIndex));
        // Looked up again, as removals have shifted the stack. The replacement goes directly above
        // the block, matching its place as the block's child in the tree.
        long blockIndex = indexOf(furthestBlock);
        m_stack.append(nullptr);
        for (long i = static_cast<long>(m_stack.size()) - 1; i > blockIndex + 1; --i)
            m_stack[static_cast<size_t>(i)] = m_stack[static_cast<size_t>(i - 1)];
        m_stack[static_cast<size_t>(blockIndex + 1)] = replacement;
    }
}

// ---- Characters ----------------------------------------------------------------

void HTMLTreeBuilder::processCharactersInBody(const std::u32string& text)
{
    // Returning first avoids reopening formatting elements for no text, which would leave empty
    // elements behind.
    if (text.empty())
        return;
    reconstructFormatting();
    insertText(text);
    if (m_framesetOk && !allWhitespaceOrReplacement(text))
        m_framesetOk = false;
}

void HTMLTreeBuilder::processCharactersInTable(HTMLTreeToken& token)
{
    HTMLParserItem* item = current();
    // Directly inside table structure the text is held back: only when the whole run is known can
    // it be told whether it is mere layout whitespace. The mode is saved for the flush to restore.
    if (item->is(T::Table) || item->is(T::Tbody) || item->is(T::Tfoot) || item->is(T::Thead) || item->is(T::Tr)) {
        m_pendingTableCharacters.clear();
        m_originalMode = m_mode;
        m_mode = InTableText;
        m_pendingTableCharacters += token.characters;
        return;
    }
    // The current item is some other element, so the text is inserted right away, with fostering
    // on in case reopened formatting needs a place outside the table.
    bool wasFostering = m_fosterParenting;
    m_fosterParenting = true;
    processCharactersInBody(token.characters);
    m_fosterParenting = wasFostering;
}

// Whitespace alone stays inside the table. One other character moves the whole run, its spaces
// included, in front of the table, so " x" is not split.
void HTMLTreeBuilder::flushPendingTableCharacters()
{
    if (!allWhitespace(m_pendingTableCharacters)) {
        bool wasFostering = m_fosterParenting;
        m_fosterParenting = true;
        processCharactersInBody(m_pendingTableCharacters);
        m_fosterParenting = wasFostering;
    } else {
        insertText(m_pendingTableCharacters);
    }
    m_pendingTableCharacters.clear();
    // Callers process their token again after this, so the table mode must be back by then.
    m_mode = m_originalMode;
}

// Works on the token's own text and shortens it. A round either uses up characters or moves the
// mode on. A lone "x" at the start passes through the implied html, head and body before it is
// inserted.
void HTMLTreeBuilder::processCharacters(HTMLTreeToken& token)
{
    std::u32string& text = token.characters;
    if (m_skipLeadingNewline) {
        // Cleared whether or not a newline follows, so that only the first characters after the
        // tag are affected.
        m_skipLeadingNewline = false;
        if (!text.empty() && text[0] == '\n')
            text.erase(0, 1);
    }
    while (!text.empty()) {
        switch (m_mode) {
        case Initial:
        case BeforeHTML:
        case BeforeHead: {
            // Whitespace before the head is dropped. The first other character creates one missing
            // level in this round and the loop continues with the next mode.
            size_t skip = leadingWhitespace(text);
            text.erase(0, skip);
            if (text.empty())
                return;
            if (m_mode == Initial) {
                setQuirksMode(Document::QuirksMode);
                m_mode = BeforeHTML;
            } else if (m_mode == BeforeHTML) {
                m_html = static_cast<Element*>(insertFakeElement(T::Html)->node);
                m_mode = BeforeHead;
            } else {
                m_headItem = insertFakeElement(T::Head);
                m_mode = InHead;
            }
            continue;
        }
        case InHead:
        case InHeadNoscript:
        case AfterHead: {
            // In and after the head, leading whitespace is kept at the current place, and only the
            // rest closes the head or opens the body.
            size_t run = leadingWhitespace(text);
            insertText(text.data(), run);
            text.erase(0, run);
            if (text.empty())
                return;
            if (m_mode == AfterHead) {
                m_body = static_cast<Element*>(insertFakeElement(T::Body)->node);
                m_mode = InBody;
            } else {
                pop();
                m_mode = AfterHead;
            }
            continue;
        }
        case Text:
        case InSelect:
        case InSelectInTable:
            insertText(text);
            return;
        case AfterBody:
        case AfterAfterBody: {
            size_t run = leadingWhitespace(text);
            if (run) {
                // Whitespace after the body still goes into the body.
                std::u32string space = text.substr(0, run);
                processCharactersInBody(space);
                text.erase(0, run);
                continue;
            }
            m_mode = InBody;
            continue;
        }
        case InFrameset:
        case AfterFrameset:
        case AfterAfterFrameset: {
            std::u32string space;
            // Framesets hold no text: whitespace is filtered out of the run and kept, and
            // everything else is lost.
            for (char32_t c : text) {
                if (isWhitespace(c))
                    space.push_back(c);
            }
            if (m_mode == AfterAfterFrameset)
                processCharactersInBody(space);
            else
                insertText(space);
            return;
        }
        case InTable:
        case InTableBody:
        case InRow:
            processCharactersInTable(token);
            return;
        case InTableText:
            m_pendingTableCharacters += text;
            return;
        case InColumnGroup: {
            size_t run = leadingWhitespace(text);
            insertText(text.data(), run);
            text.erase(0, run);
            if (text.empty())
                return;
            if (!current()->is(T::Colgroup))
                return;
            // Text other than whitespace ends the colgroup and is then handled as table text.
            pop();
            m_mode = InTable;
            continue;
        }
        case InTemplate:
        case InBody:
        case InCaption:
        case InCell:
            processCharactersInBody(text);
            return;
        }
    }
}

// ---- Foreign content -----------------------------------------------------------

void HTMLTreeBuilder::processForeign(HTMLTreeToken& token)
{
    // Applies while the adjusted current element is foreign. The insertion mode is bypassed except
    // where a tag breaks out to HTML or an end tag matches no foreign element.
    switch (token.type) {
    case HTMLTreeToken::Character:
        insertText(token.characters);
        if (m_framesetOk && !allWhitespaceOrReplacement(token.characters))
            m_framesetOk = false;
        return;
    case HTMLTreeToken::Comment:
        insertComment(token);
        return;
    case HTMLTreeToken::DOCTYPE:
        return;
    case HTMLTreeToken::StartTag: {
        bool breakout = htmlTreeTagCategories[static_cast<int>(token.tag)] & TagCategoryBreakout;
        // A font tag leaves foreign content only if it has one of the three HTML attributes color,
        // face or size; otherwise it is an SVG or MathML element.
        if (token.tag == T::Font) {
            for (auto& attribute : token.attributes) {
                String* name = attribute.name.localName();
                if (!attribute.name.namespaceURI()
                    && (equalsIgnoringASCIICase(name, "color") || equalsIgnoringASCIICase(name, "face")
                        || equalsIgnoringASCIICase(name, "size")))
                    breakout = true;
            }
        }
        if (breakout) {
            // Closes all open foreign elements. The tag then goes straight to the normal mode
            // rules and not through processToken, which in a fragment with a foreign context would
            // send it back here.
            while (!m_stack.isEmpty() && !current()->isHTML && !current()->isRoot)
                pop();
            processStartTag(token);
            return;
        }
        // New elements take the namespace of the adjusted current element, so children of svg
        // become SVG elements.
        HTMLParserItem* adjusted = adjustedCurrent();
        bool svg = adjusted->namespaceURI == m_svgNamespace;
        adjustAttributes(token, svg);
        insertElement(token, adjusted->namespaceURI, !token.selfClosing);
        return;
    }
    case HTMLTreeToken::EndTag: {
        // Looks for a match among the foreign elements on top of the stack only. At the first HTML
        // element or the root the search ends, and the normal rules decide.
        for (size_t i = m_stack.size(); i-- > 0;) {
            HTMLParserItem* item = m_stack[i];
            if (item->isHTML || item->isRoot)
                break;
            if (item->localName == token.name) {
                popUntilPopped(item);
                return;
            }
        }
        processEndTag(token);
        return;
    }
    default:
        return;
    }
}

// ---- End of file and the mode reset ----------------------------------------------

void HTMLTreeBuilder::processEndOfFile(HTMLTreeToken&)
{
    // Treats the end as if the missing tags had been seen, one mode per round. Even empty input
    // ends up with html, head and body elements.
    for (;;) {
        switch (m_mode) {
        case Initial:
            setQuirksMode(Document::QuirksMode);
            m_mode = BeforeHTML;
            continue;
        case BeforeHTML:
            m_html = static_cast<Element*>(insertFakeElement(T::Html)->node);
            m_mode = BeforeHead;
            continue;
        case BeforeHead:
            m_headItem = insertFakeElement(T::Head);
            m_mode = InHead;
            continue;
        case InHead:
        case InHeadNoscript:
            pop();
            m_mode = AfterHead;
            continue;
        case AfterHead:
            m_body = static_cast<Element*>(insertFakeElement(T::Body)->node);
            m_mode = InBody;
            continue;
        case Text:
            // A script or textarea was not closed before the input ended; it is closed here and
            // the saved mode decides how to go on.
            pop();
            m_mode = m_originalMode;
            continue;
        case InTableText:
            flushPendingTableCharacters();
            continue;
        case InColumnGroup:
            // With a colgroup as fragment context nothing is open but the root, so parsing can
            // stop without looking at templates.
            if (m_stack.size() == 1 && current()->isRoot) {
                stopParsing();
                return;
            }
            break;
        case AfterBody:
        case AfterFrameset:
        case AfterAfterBody:
        case AfterAfterFrameset:
        case InFrameset:
            stopParsing();
            return;
        default:
            break;
        }
        // Open templates are closed one per round, from the inside out. When none is left, the
        // rest of the stack is closed.
        if (!m_templateModes.isEmpty() && processTemplateEndTag())
            continue;
        stopParsing();
        return;
    }

}

// Writes the last text while its parent is still open, then pops all items so that their nodes
// learn that their children are complete. From here on processToken ignores tokens.
void HTMLTreeBuilder::stopParsing()
{
    flushPendingText();
    while (!m_stack.isEmpty())
        pop();
    m_stopped = true;
}

// Closes the tree when no end-of-file token has done so, and has no effect after one has.
void HTMLTreeBuilder::finished()
{
    if (!m_stopped)
        stopParsing();
}

// Derives the mode from the stack after elements such as table, select or template were closed.
// The innermost element that implies a mode wins; the bottom item is replaced by the context
// element in a fragment.
void HTMLTreeBuilder::resetInsertionMode()
{
    for (size_t i = m_stack.size(); i--;) {
        HTMLParserItem* item = m_stack[i];
        bool last = i == 0;
        if (last && m_contextItem)
            item = m_contextItem;
        if (item->isHTML) {
            switch (item->tag) {
            case T::Select:
                // A select inside a table needs the variant that reacts to table tags. A template
                // between the two cuts the connection, so the search stops there.
                if (!last) {
                    for (size_t j = i; j-- > 0;) {
                        HTMLParserItem* ancestor = m_stack[j];
                        if (ancestor->is(T::Template))
                            break;
                        if (ancestor->is(T::Table)) {
                            m_mode = InSelectInTable;
                            return;
                        }
                    }
                }
                m_mode = InSelect;
                return;
            case T::Td:
            case T::Th:
                m_mode = InCell;
                return;
            case T::Tr:
                m_mode = InRow;
                return;
            case T::Tbody:
            case T::Thead:
            case T::Tfoot:
                m_mode = InTableBody;
                return;
            case T::Caption:
                m_mode = InCaption;
                return;
            case T::Colgroup:
                m_mode = InColumnGroup;
                return;
            case T::Table:
                m_mode = InTable;
                return;
            case T::Template:
                // The template's own mode was stored when its first content tag was seen, and the
                // last entry belongs to the innermost template.
                m_mode = m_templateModes.isEmpty() ? InBody : static_cast<Mode>(m_templateModes.last());
                return;
            case T::Head:
                // As a fragment context, a head does not select InHead; its content is parsed by
                // the body rules.
                if (!last) {
                    m_mode = InHead;
                    return;
                }
                break;
            case T::Body:
                m_mode = InBody;
                return;
            case T::Frameset:
                m_mode = InFrameset;
                return;
            case T::Html:
                // Only html is left: whether a head has already been created tells on which side
                // of it parsing continues.
                m_mode = m_headItem ? AfterHead : BeforeHead;
                return;
            default:
                break;
            }
        }
        // Nothing on the stack implied a mode, so the body rules apply.
        if (last) {
            m_mode = InBody;
            return;
        }
    }
}

} // namespace Quendril
