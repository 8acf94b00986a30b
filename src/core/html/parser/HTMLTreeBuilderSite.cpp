// The tree builder's insertion site: the open-element stack and its scopes,
// the active formatting list, element creation and the place where the next
// node goes (foster parenting, template contents, the depth limit, text).
#include "core/html/parser/HTMLTreeBuilder.h"

#include "core/dom/Comment.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/Element.h"
#include "core/dom/Namespaces.h"
#include "core/dom/Text.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/HTMLScriptElement.h"
#include "core/html/HTMLTemplateElement.h"
#include "core/html/parser/HTMLTokenizer.h"
#include "core/html/parser/HTMLTreeBuilderRules.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGScriptElement.h"
#include "core/util/AtomicString.h"
#include "platform/memory/CollectedFreeLists.h"

#include <cstring>
#include <gc.h>

namespace Quendril {

using namespace TreeBuilderRules;

void HTMLTreeBuilder::pop()
{
    if (m_stack.isEmpty())
        return;
    HTMLParserItem* item = m_stack.last();
    removeStackEntry(m_stack.size() - 1);
    // A template's content must be complete when it finishes: it may move
    // into a shadow root then, and text still waiting would land in the
    // emptied content.
    if (item->is(T::Template))
        flushPendingText();
    item->node->finishParsingChildren();
    if (!item->isRoot && !item->kept)
        closeItem(item);
}

void HTMLTreeBuilder::closeItem(HTMLParserItem* item)
{
    if (m_closedItems.size() < maximumSpareItems)
        m_closedItems.append(item);
}

void HTMLTreeBuilder::recycleClosedItems()
{
    for (HTMLParserItem* item : m_closedItems) {
        // Kept after it was popped (the head is named once it is made), or
        // pushed again (the head, while a token is reprocessed in it).
        if (item->kept || item == m_headItem || item == m_contextItem)
            continue;
        // The copy of a formatting element's attributes is the record's own
        // (a recreated element's record gets a copy of its own): it is kept
        // for the next formatting element's copy, or goes back to the
        // collector now, so the next link's copy takes its place instead of
        // a new block per link until the next collection.
        if (item->attributes) {
            if (!m_spareAttributes) {
                m_spareAttributes = item->attributes;
                m_spareAttributeCapacity = item->attributeCount;
            } else {
                GC_free(item->attributes);
            }
            item->attributes = nullptr;
            item->attributeCount = 0;
        }
        if (m_spareItems.size() < maximumSpareItems) {
            *item = HTMLParserItem();
            m_spareItems.append(item);
        }
    }
    m_closedItems.removeAllKeepingStorage();
}

void HTMLTreeBuilder::makeRoomOnStack()
{
    if (openDepth() < maximumTreeDepth || current()->isRoot)
        return;
    // A template closed here gives up its formatting marker and its template
    // insertion mode as its end tag would.
    if (current()->is(T::Template)) {
        clearFormattingToLastMarker();
        if (!m_templateModes.isEmpty())
            m_templateModes.removeAt(m_templateModes.size() - 1);
    }
    pop();
}

void HTMLTreeBuilder::popUntilPopped(HTMLTreeTag tag)
{
    while (!m_stack.isEmpty()) {
        bool found = current()->is(tag);
        pop();
        if (found)
            return;
    }
}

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

void HTMLTreeBuilder::popUntilHeadingPopped()
{
    while (!m_stack.isEmpty()) {
        bool found = current()->inCategory(TagCategoryHeading);
        pop();
        if (found)
            return;
    }
}

void HTMLTreeBuilder::clearStackBackTo(uint32_t which)
{
    while (!m_stack.isEmpty()) {
        HTMLParserItem* item = current();
        if (item->isRoot || item->is(T::Html) || item->is(T::Template))
            return;
        if (which == ToTable && item->is(T::Table))
            return;
        if (which == ToTableBody
            && (item->is(T::Tbody) || item->is(T::Tfoot) || item->is(T::Thead)))
            return;
        if (which == ToTableRow && item->is(T::Tr))
            return;
        pop();
    }
}

static bool isScopeBoundary(const HTMLParserItem* item, uint32_t scope)
{
    if (item->isRoot)
        return true;
    switch (scope) {
    case TableScope:
        return item->is(T::Table) || item->is(T::Template) || item->is(T::Html);
    case SelectScope:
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

long HTMLTreeBuilder::indexOfNode(const Node* node) const
{
    for (size_t i = m_stack.size(); i--;) {
        if (m_stack[i]->node == node)
            return static_cast<long>(i);
    }
    return -1;
}

bool HTMLTreeBuilder::hasTemplateOnStack() const
{
    for (size_t i = m_stack.size(); i--;) {
        if (m_stack[i]->is(T::Template))
            return true;
    }
    return false;
}

void HTMLTreeBuilder::removeFromStack(HTMLParserItem* item)
{
    if (item == current()) {
        pop();
        return;
    }
    long index = indexOf(item);
    if (index >= 0)
        removeStackEntry(static_cast<size_t>(index));
}

long HTMLTreeBuilder::formattingIndexOf(const HTMLParserItem* item) const
{
    for (size_t i = m_formatting.size(); i--;) {
        if (m_formatting[i] == item)
            return static_cast<long>(i);
    }
    return -1;
}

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

static bool sameAttributes(const HTMLParserItem* a, const HTMLParserItem* b)
{
    if (a->attributeCount != b->attributeCount)
        return false;
    for (uint32_t i = 0; i < a->attributeCount; ++i) {
        bool found = false;
        for (uint32_t j = 0; j < b->attributeCount; ++j) {
            if (a->attributes[i].name == b->attributes[j].name) {
                found = a->attributes[i].value->equals(b->attributes[j].value);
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
        if (entry->localName == item->localName && entry->namespaceURI() == item->namespaceURI()
            && sameAttributes(entry, item)) {
            ++matches;
            oldest = entry;
        }
    }
    if (matches >= 3)
        removeFormatting(oldest);
    item->kept = true;
    m_formatting.append(item);
}

void HTMLTreeBuilder::clearFormattingToLastMarker()
{
    while (!m_formatting.isEmpty()) {
        HTMLParserItem* entry = m_formatting.last();
        m_formatting.removeLastKeepingStorage();
        if (!entry)
            return;
    }
}

void HTMLTreeBuilder::removeFormatting(HTMLParserItem* item)
{
    long index = formattingIndexOf(item);
    if (index >= 0)
        removeFormattingAt(static_cast<size_t>(index));
}

void HTMLTreeBuilder::removeFormattingAt(size_t index)
{
    for (size_t i = index + 1; i < m_formatting.size(); ++i)
        m_formatting[i - 1] = m_formatting[i];
    m_formatting.removeLastKeepingStorage();
}

void HTMLTreeBuilder::reconstructFormatting()
{
    if (m_formatting.isEmpty())
        return;
    size_t index = m_formatting.size() - 1;
    HTMLParserItem* entry = m_formatting[index];
    // On a full stack nothing is opened again: the text goes to the current
    // element, and each token costs at most the depth limit.
    if (!entry || indexOf(entry) >= 0 || openDepth() >= maximumTreeDepth)
        return;
    while (index > 0) {
        HTMLParserItem* previous = m_formatting[index - 1];
        if (!previous || indexOf(previous) >= 0)
            break;
        --index;
    }
    for (; index < m_formatting.size() && openDepth() < maximumTreeDepth; ++index) {
        HTMLParserItem* item = recreateFromItem(m_formatting[index]);
        insertAt(appropriatePlace(), item->node);
        push(item);
        m_formatting[index] = item;
    }
}

HTMLElementConstructor HTMLTreeBuilder::constructorFor(HTMLTreeTag tag)
{
    auto index = static_cast<size_t>(tag);
    if (!m_constructorLookedUp[index]) {
        const char* name = htmlTreeTagNames[index];
        m_constructors[index] = htmlElementConstructor(name, std::strlen(name));
        m_constructorLookedUp[index] = true;
    }
    return m_constructors[index];
}

Element* HTMLTreeBuilder::createElement(String* localName, String* namespaceURI,
    const HTMLTreeAttribute* attributes, size_t count, HTMLTreeTag tag, size_t classAtom)
{
    Document* document = m_document;
    Element* element;
    if (namespaceURI == m_htmlNamespace) {
        // A known tag names its class without the factory's name lookup.
        QualifiedName name(nullptr, m_htmlNamespace, localName);
        HTMLElementConstructor construct = tag != T::Other ? constructorFor(tag) : nullptr;
        element = construct ? construct(document, name) : createHTMLElement(document, name);
    } else if (namespaceURI == m_svgNamespace) {
        element = document->createSVGElement(QualifiedName(nullptr, m_svgNamespace, localName));
    } else {
        element = new NamedElement(document, QualifiedName(nullptr, namespaceURI, localName));
    }
    element->setFlag(Node::CreatedByParser);
    // Scripts wait for the parser's hand-over at their end tag. An HTML
    // element is a script only when its tag is (its name is "script"), and
    // an SVG script is in the SVG namespace: other elements skip the class
    // tests.
    if (namespaceURI == m_htmlNamespace) {
        if (tag == T::Script && element->isHTMLScriptElement())
            static_cast<HTMLScriptElement*>(element)->setScriptFlag(ScriptElement::ParserOwned);
    } else if (element->isSVGScriptElement()) {
        static_cast<SVGScriptElement*>(element)->setScriptFlag(ScriptElement::ParserOwned);
    }
    if (count)
        element->reserveAttributes(count);
    for (size_t i = 0; i < count; ++i) {
        // The names are unique (the token's duplicates are dropped): an
        // attribute is looked for, the first one kept, only once a hook of
        // an earlier one has changed the element's list.
        if (element->attributeCount() == i) {
            if (i == classAtom && namespaceURI == m_htmlNamespace)
                element->parserAppendClassAtom(attributes[i].name, attributes[i].value);
            else
                element->parserAppendAttribute(attributes[i].name, attributes[i].value);
        }
        else if (element->findAttributeIndex(attributes[i].name) < 0)
            element->setAttribute(attributes[i].name, attributes[i].value);
    }
    return element;
}

String* HTMLParserItem::namespaceURI() const
{
    String* namespaceURI = isRoot ? nullptr : static_cast<Element*>(node)->namespaceURI();
    return namespaceURI ? namespaceURI : String::emptyString;
}

HTMLParserItem* HTMLTreeBuilder::makeItem(Element* element, String* localName, String* namespaceURI,
    const HTMLTreeAttribute* attributes, size_t count, HTMLTreeTag tag)
{
    HTMLParserItem* item;
    if (!m_spareItems.isEmpty()) {
        item = m_spareItems.last();
        m_spareItems.removeLastKeepingStorage();
    } else {
        item = new HTMLParserItem;
    }
    item->node = element;
    item->localName = localName;
    item->isHTML = namespaceURI == m_htmlNamespace;
    item->tag = !item->isHTML ? T::Other : tag != T::Other ? tag : tagFor(localName);
    // Only formatting elements are ever made again from their item (or
    // compared by attributes): the others keep no copy.
    bool formatting = item->inCategory(TagCategoryFormatting) || item->is(T::A) || item->is(T::Nobr);
    if (count && formatting) {
        if (m_spareAttributes && count <= m_spareAttributeCapacity) {
            // The entries past count are cleared: they would keep the last
            // owner's names and values alive.
            item->attributes = m_spareAttributes;
            for (size_t i = count; i < m_spareAttributeCapacity; ++i)
                item->attributes[i] = HTMLTreeAttribute { QualifiedName(), nullptr };
            m_spareAttributes = nullptr;
            m_spareAttributeCapacity = 0;
        } else {
            item->attributes = static_cast<HTMLTreeAttribute*>(
                CollectedFreeLists::allocate(count * sizeof(HTMLTreeAttribute)));
        }
        for (size_t i = 0; i < count; ++i)
            item->attributes[i] = attributes[i];
        item->attributeCount = static_cast<uint32_t>(count);
    }
    return item;
}

HTMLParserItem* HTMLTreeBuilder::recreateFromItem(HTMLParserItem* old)
{
    Element* element = createElement(
        old->localName, old->namespaceURI(), old->attributes, old->attributeCount, old->tag);
    // The copy takes the old record's place in the formatting list.
    HTMLParserItem* item = makeItem(
        element, old->localName, old->namespaceURI(), old->attributes, old->attributeCount, old->tag);
    item->kept = true;
    return item;
}

HTMLParserItem* HTMLTreeBuilder::insertElement(
    HTMLTreeToken& token, String* namespaceURI, bool pushIt)
{
    if (!namespaceURI)
        namespaceURI = m_htmlNamespace;
    if (pushIt)
        makeRoomOnStack();
    Element* element = createElement(token.name, namespaceURI, token.attributes.data(),
        token.attributes.size(), namespaceURI == m_htmlNamespace ? token.tag : T::Other,
        token.classAtom);
    // An element that is not pushed (void and self-closing ones) needs no
    // stack record.
    HTMLParserItem* item = pushIt ? makeItem(element, token.name, namespaceURI,
                                        token.attributes.data(), token.attributes.size(), token.tag)
                                  : nullptr;
    insertAt(appropriatePlace(), element);
    if (pushIt) {
        element->beginParsingChildren();
        push(item);
    } else {
        element->finishParsingChildren();
    }
    return item;
}

HTMLParserItem* HTMLTreeBuilder::insertFakeElement(HTMLTreeTag tag)
{
    HTMLTreeToken token;
    token.type = HTMLTreeToken::StartTag;
    token.tag = tag;
    token.name = AtomicString::createAtomicString(htmlTreeTagNames[static_cast<int>(tag)]);
    return insertElement(token);
}

HTMLTreeBuilder::Place HTMLTreeBuilder::placeAwayFrom(HTMLParserItem* target) const
{
    if (!target)
        return { m_attachmentRoot, nullptr };
    // The item whose element receives the node, when the node is appended
    // to an open element (a template sends it on to its content).
    HTMLParserItem* parentItem = target;
    Place place { target->node, nullptr };
    if (m_fosterParenting && target->inCategory(TagCategoryFoster)) {
        long lastTemplate = -1, lastTable = -1;
        for (size_t i = m_stack.size(); i--;) {
            if (lastTemplate < 0 && m_stack[i]->is(T::Template))
                lastTemplate = static_cast<long>(i);
            if (lastTable < 0 && m_stack[i]->is(T::Table))
                lastTable = static_cast<long>(i);
        }
        if (lastTemplate >= 0 && (lastTable < 0 || lastTemplate > lastTable)) {
            parentItem = m_stack[static_cast<size_t>(lastTemplate)];
        } else if (lastTable < 0) {
            parentItem = m_stack[0];
        } else {
            Node* table = m_stack[static_cast<size_t>(lastTable)]->node;
            if (table->parentNode()) {
                parentItem = nullptr;
                place = { table->parentNode(), table };
            } else {
                parentItem = m_stack[static_cast<size_t>(lastTable - 1)];
            }
        }
        if (parentItem)
            place = { parentItem->node, nullptr };
    }
    if (parentItem && parentItem->is(T::Template))
        place.parent = static_cast<HTMLTemplateElement*>(place.parent)->content();
    return place;
}

void HTMLTreeBuilder::insertAt(Place place, Node* node)
{
    flushPendingText();
    if (node->parentNode())
        node->parentNode()->parserRemoveChild(node);
    if (place.before && place.before->parentNode() == place.parent)
        place.parent->parserInsertBefore(node, place.before);
    else
        place.parent->parserAppendChild(node);
}

void HTMLTreeBuilder::insertText(HTMLTextView text)
{
    if (text.isEmpty())
        return;
    // The place's two words are compared one by one: read back from memory
    // as one pair, the words just stored stall the load.
    Place place = appropriatePlace();
    Node* parent = place.parent;
    Node* before = place.before;
    if (!m_pendingText.isEmpty() && (parent != m_pendingParent || before != m_pendingBefore))
        flushPendingText();
    m_pendingParent = parent;
    m_pendingBefore = before;
    m_pendingText.append(text);
}

namespace {

    // The eight bytes at offset of a pending text's block as a word, the
    // bytes past length zero. The block is readable there (see
    // HTMLTextBuffer::minimumCapacity).
    inline uint64_t pendingWord(const char* bytes, size_t offset, size_t length)
    {
        uint64_t word;
        std::memcpy(&word, bytes + offset, sizeof(word));
        size_t count = length - offset;
        if (count >= sizeof(word))
            return word;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return word & ~(~uint64_t(0) >> (count * 8));
#else
        return word & ((uint64_t(1) << (count * 8)) - 1);
#endif
    }

    // Whether a word of ASCII bytes holds a digit: the digits become the
    // bytes below 10 (zero bytes become 0x30), which the borrow of the
    // subtraction marks.
    inline bool hasDigit(uint64_t word)
    {
        constexpr uint64_t ones = 0x0101010101010101u;
        uint64_t shifted = word ^ (ones * '0');
        return (shifted - ones * 10) & ~shifted & (ones * 0x80);
    }

    // Short ASCII runs repeat across a page (the white space between tags,
    // the words of table cells and list items): they come from the cache,
    // so the text nodes that hold the same run share one string. Runs with
    // digits past the cache's short numbers are made as plain strings.
    String* textNodeData(HTMLAtomCache& cache, const HTMLTextBuffer& pending)
    {
        if (!pending.isASCII())
            return String::fromUTF32Units(pending.codePoints());
        const char* bytes = pending.bytes();
        size_t length = pending.length();
        if (length <= HTMLAtomCache::maximumLength) {
            static_assert(HTMLAtomCache::maximumLength <= HTMLTextBuffer::minimumCapacity,
                "a short text is read as whole words");
            uint64_t first = pendingWord(bytes, 0, length);
            bool digits = hasDigit(first);
            for (size_t offset = sizeof(first); offset < length && !digits; offset += sizeof(first))
                digits = hasDigit(pendingWord(bytes, offset, length));
            if (digits && length > HTMLAtomCache::maximumLengthWithDigits)
                return String::fromASCII(bytes, length);
            if (length <= sizeof(first))
                return cache.shareShort(first, bytes, length);
            return cache.share(bytes, length);
        }
        return String::fromASCII(bytes, length);
    }

} // namespace

void HTMLTreeBuilder::flushPendingText()
{
    if (m_pendingText.isEmpty())
        return;
    Node* parent = m_pendingParent;
    Node* before = m_pendingBefore;
    if (before && before->parentNode() != parent)
        before = nullptr;
    String* text = textNodeData(*m_atomCache, m_pendingText);
    m_pendingText.clear();
    m_pendingParent = nullptr;
    m_pendingBefore = nullptr;
    // The text joins a text node right before the place (in a template,
    // the content's last child).
    Node* previous = before ? before->previousSibling() : parent->lastChild();
    if (previous && previous->nodeType() == Node::TextNode) {
        auto* node = static_cast<::Quendril::Text*>(previous);
        node->setDataWithoutNotification(node->data()->concat(text));
        return;
    }
    // The parent's document (the parse's own when the parent is it).
    Document* document = parent->document();
    // Text nodes come by the thousand as well: from the thread's free lists.
    auto* node = new (CollectedFreeLists::allocate(sizeof(::Quendril::Text)))
        ::Quendril::Text(document ? document : m_document, text);
    if (before)
        parent->parserInsertBefore(node, before);
    else
        parent->parserAppendChild(node);
}

void HTMLTreeBuilder::insertComment(HTMLTreeToken& token, Node* parent)
{
    auto* comment = new ::Quendril::Comment(m_document, token.data);
    if (parent) {
        flushPendingText();
        parent->parserAppendChild(comment);
        return;
    }
    insertAt(appropriatePlace(), comment);
}

void HTMLTreeBuilder::generateImpliedEndTags(HTMLTreeTag except, bool thorough)
{
    while (!m_stack.isEmpty()) {
        HTMLParserItem* item = current();
        if (except != T::Other && item->is(except))
            return;
        bool implied = item->inCategory(TagCategoryImplied);
        if (thorough && !implied)
            implied = item->is(T::Caption) || item->is(T::Colgroup) || item->is(T::Tbody)
                || item->is(T::Td) || item->is(T::Tfoot) || item->is(T::Th) || item->is(T::Thead)
                || item->is(T::Tr);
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

} // namespace Quendril
