/*
 * Gathers the nodes of a collection by walking the descendants of a root in document order and
 * asking a filter about each. The constructor settles the filter once, and the filter casts the
 * untyped userData to the type it expects, so the two must be chosen together. Cached collections
 * keep the result in m_items until it is invalidated or, where tree versions are checked, until a
 * version count moves. Uncached ones walk the tree again for each length() or item() call. With a
 * state, the table-rows filter appends the rows itself instead of answering true.
 */
#include "core/dom/CollectionCore.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLElement.h"
#include "platform/text/String.h"
#include "platform/text/UTF32String.h"

namespace Quendril {

namespace {

bool isStar(const String* name) { return name && name->equals("*"); }

bool isHTMLSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The walk visits deeper descendants too, so this parent test is what limits the result to direct
// children.
bool childNodesFilter(Node* candidate, void* root, CollectionItems&)
{
    return candidate->parentNode() == root;
}

bool childrenFilter(Node* candidate, void* root, CollectionItems&)
{
    return candidate->parentNode() == root && candidate->isElement();
}

// HTML elements are compared with the lower-cased name, others with the name as given. A search
// for "DIV" holds "DIV" and "div": an HTML div matches through the second, while a non-HTML
// element must be named exactly "DIV".
bool tagNameHTMLFilter(Node* candidate, void* data, CollectionItems&)
{
    if (!candidate->isElement())
        return false;
    auto* key = static_cast<CollectionNameKey*>(data);
    if (isStar(key->first))
        return true;
    String* name = static_cast<Element*>(candidate)->tagQName().toString();
    return name->equals(candidate->isHTMLElement() ? key->second : key->first);
}

bool tagNameXMLFilter(Node* candidate, void* data, CollectionItems&)
{
    if (!candidate->isElement())
        return false;
    auto* key = static_cast<CollectionNameKey*>(data);
    return isStar(key->first)
        || static_cast<Element*>(candidate)->tagQName().toString()->equals(key->first);
}

bool tagNameNSFilter(Node* candidate, void* data, CollectionItems&)
{
    if (!candidate->isElement())
        return false;
    auto* key = static_cast<CollectionNameKey*>(data);
    auto* element = static_cast<Element*>(candidate);
    // A null namespace in the key is no wildcard: it matches just the elements without a
    // namespace. "*" accepts every namespace, including none.
    bool namespaceMatches = isStar(key->second)
        || (key->second ? element->namespaceURI() && element->namespaceURI()->equals(key->second)
                        : !element->namespaceURI());
    return namespaceMatches && (isStar(key->third) || element->localName()->equals(key->third));
}

// The data is a whitespace-separated list, and the element must have every class in it. For "a b"
// the loop cuts out "a", then "b", and the first class that is missing ends the test.
bool classNameFilter(Node* candidate, void* data, CollectionItems&)
{
    if (!candidate->isElement())
        return false;
    auto* element = static_cast<Element*>(candidate);
    if (!element->hasAnyClass())
        return false;
    auto* names = static_cast<String*>(data);
    size_t length = names->length();
    size_t i = 0;
    while (i < length) {
        while (i < length && isHTMLSpace(names->charAt(i)))
            ++i;
        if (i == length)
            break;
        UTF32String token;
        while (i < length && !isHTMLSpace(names->charAt(i)))
            token.append(names->charAt(i++));
        StringDataOnStackUTF32 className(token.data(), token.length());
        if (!element->hasClass(&className))
            return false;
    }
    return true;
}

bool hasNameAttribute(const Element* element)
{
    static const char* const named[] = { "a", "area", "button", "embed", "form", "frameset", "img",
        "input", "object", "output", "select", "textarea" };
    if (!element->isHTMLElement())
        return false;
    // On other elements a name attribute is ignored, and nameFilter can match them by id alone.
    for (const char* name : named) {
        if (element->localName()->equals(name))
            return true;
    }
    return false;
}

bool nameFilter(Node* candidate, void* data, CollectionItems&)
{
    if (!candidate->isElement())
        return false;
    auto* element = static_cast<Element*>(candidate);
    String* wanted = static_cast<CollectionNameKey*>(data)->third;
    if (hasNameAttribute(element)) {
        String* name = element->getAttribute("name");
        if (name && name->equals(wanted))
            return true;
    }
    // Also reached when the element has a name attribute that differs, so either attribute is
    // enough for a match.
    String* id = element->idAttribute();
    return id && id->equals(wanted);
}

bool isTableRow(const Node* node) { return node->isHTMLTableRowElement(); }

bool isTableSection(const Node* node) { return node->isHTMLTableSectionElement(); }

Node* lastRowChild(const Node* section)
{
    for (Node* child = section->lastChild(); child; child = child->previousSibling()) {
        if (isTableRow(child))
            return child;
    }
    return nullptr;
}

void emitRowBuckets(TableRowsState* state, CollectionItems& items)
{
    for (CollectionItems* bucket : { &state->head, &state->body, &state->direct, &state->foot }) {
        for (Node* row : *bucket)
            items.append(row);
        // Emptied so that the state does not keep the rows alive after they were handed over.
        bucket->clear();
    }
    state->lastRow = nullptr;
}

// Rows are gathered into head, body, direct and foot buckets and emitted in
// that order when the last row is reached. Rows, sections and the table are
// compared by identity: two rows that merely look alike are different rows.
bool tableRowsFilter(Node* candidate, void* data, CollectionItems& items)
{
    auto* state = static_cast<TableRowsState*>(data);
    // Without a state this is a plain row test: collect() appends the rows in document order,
    // those of nested tables included.
    if (!state)
        return isTableRow(candidate);
    // Runs once per pass. When the root is left out of the walk, the first candidate is the root's
    // first child, so its sibling chain covers all sections and direct rows of the table.
    if (!state->started) {
        state->started = true;
        for (Node* node = candidate; node; node = node->nextSibling()) {
            // A section without rows leaves the last row found before it.
            if (isTableRow(node))
                state->lastRow = node;
            else if (Node* row = isTableSection(node) ? lastRowChild(node) : nullptr)
                state->lastRow = row;
        }
    }
    if (!isTableRow(candidate))
        return false;
    if (candidate == state->lastRow) {
        state->direct.append(candidate);
        emitRowBuckets(state, items);
        // The row has already reached items through its bucket; answering true would make
        // collect() append it again.
        return false;
    }
    Node* parent = candidate->parentNode();
    // The section must belong to this very table. A row in a section of a nested table fails here
    // and at the test below, so it lands in no bucket.
    if (parent && isTableSection(parent) && parent->parentNode() == state->table) {
        auto* section = static_cast<HTMLElement*>(parent);
        if (section->hasLocalName("thead"))
            state->head.append(candidate);
        else if (section->hasLocalName("tbody"))
            state->body.append(candidate);
        else if (section->hasLocalName("tfoot"))
            state->foot.append(candidate);
        return false;
    }
    if (parent == state->table)
        state->direct.append(candidate);
    return false;
}

bool tableBodiesFilter(Node* candidate, void*, CollectionItems&)
{
    return candidate->isTableBody();
}

bool rowCellsFilter(Node* candidate, void*, CollectionItems&)
{
    return candidate->isHTMLTableCellElement();
}

bool formElementsFilter(Node* candidate, void*, CollectionItems&)
{
    return candidate->isHTMLElement() && candidate->isFormRelatedElement()
        && candidate->isListedFormElement();
}

bool optionsFilter(Node* candidate, void*, CollectionItems&)
{
    return candidate->isHTMLOptionElement();
}

bool selectedOptionsFilter(Node* candidate, void*, CollectionItems&) { return candidate->isSelectedOption(); }

bool mapAreasFilter(Node* candidate, void*, CollectionItems&)
{
    return candidate->isHTMLAreaElement();
}

// The label elements whose labelled control is the collection's control.
bool labelsFilter(Node* candidate, void* control, CollectionItems&)
{
    // The null test matters: without it, a null control would match any label whose
    // labelledControl() is null.
    return control && candidate->isHTMLLabelElement() && candidate->labelledControl() == control;
}

} // namespace

// The struct gives these three fields no initial values, so they must be set here; the buckets
// start out empty by themselves.
TableRowsState* TableRowsState::create(Element* table)
{
    auto* state = new TableRowsState;
    state->table = table;
    state->lastRow = nullptr;
    state->started = false;
    return state;
}

CollectionFilter CollectionCore::filterFor(CollectionKind kind)
{
    switch (kind) {
    case CollectionKind::ChildNodes:
        return childNodesFilter;
    case CollectionKind::Children:
        return childrenFilter;
    case CollectionKind::TagNameHTML:
        return tagNameHTMLFilter;
    case CollectionKind::TagNameXML:
        return tagNameXMLFilter;
    case CollectionKind::TagNameNS:
        return tagNameNSFilter;
    case CollectionKind::ClassName:
        return classNameFilter;
    case CollectionKind::Name:
        return nameFilter;
    case CollectionKind::TableRows:
        return tableRowsFilter;
    case CollectionKind::TableBodies:
        return tableBodiesFilter;
    case CollectionKind::RowCells:
        return rowCellsFilter;
    case CollectionKind::FormElements:
        return formElementsFilter;
    case CollectionKind::Options:
        return optionsFilter;
    case CollectionKind::SelectedOptions:
        return selectedOptionsFilter;
    case CollectionKind::MapAreas:
        return mapAreasFilter;
    case CollectionKind::Labels:
        return labelsFilter;
    }
    // Reached just for a value outside the enumeration, since each of its kinds returns above.
    return childNodesFilter;
}

// For ChildNodes and Children the userData argument is ignored and the root stored instead,
// because their filters compare a candidate's parent with it. The items start out invalid, so the
// first cached read collects them.
CollectionCore::CollectionCore(Node* root, CollectionKind kind, void* userData, bool cached)
    : m_cached(cached)
    , m_root(root)
    , m_filter(filterFor(kind))
    , m_userData(
          kind == CollectionKind::ChildNodes || kind == CollectionKind::Children ? root : userData)
{
}

// userData is stored as given, so a filter that compares with the root must be handed the root by
// the caller.
CollectionCore::CollectionCore(Node* root, CollectionFilter filter, void* userData, bool cached)
    : m_cached(cached)
    , m_root(root)
    , m_filter(filter)
    , m_userData(userData)
{
}

// Without a filter nothing can be collected, so the items come from appendItem(). Pass cached as
// true if they are to be read: the uncached paths of length() and item() build a fresh list, which
// stays empty here.
CollectionCore::CollectionCore(Node* root, bool cached)
    : m_cached(cached)
    , m_valid(true)
    , m_root(root)
    , m_filter(nullptr)
    , m_userData(nullptr)
{
}

void CollectionCore::collect(CollectionItems& items) const
{
    if (!m_filter)
        return;
    if (m_userData && m_filter == tableRowsFilter) {
        // Each collection pass starts the bucket walk afresh.
        auto* state = static_cast<TableRowsState*>(m_userData);
        state->started = false;
        state->lastRow = nullptr;
        for (CollectionItems* bucket : { &state->head, &state->body, &state->direct, &state->foot })
            bucket->clear();
    }
    // The root is tested ahead of its descendants, which keeps the result in document order.
    if (m_includeRoot && m_filter(m_root, m_userData, items))
        items.append(m_root);
    Node* node = m_root->firstChild();
    while (node) {
        if (m_filter(node, m_userData, items))
            items.append(node);
        if (node->firstChild()) {
            node = node->firstChild();
            continue;
        }
        // Climbs until an ancestor has a next sibling. With A holding B, and C after A, the step
        // from B goes up to A and then across to C. Stopping at the root keeps the walk from
        // straying into the root's own siblings.
        while (node && node != m_root && !node->nextSibling())
            node = node->parentNode();
        if (!node || node == m_root)
            break;
        node = node->nextSibling();
    }
}

ScriptBindingInstance* CollectionCore::scriptBindingInstance() const
{
    Document* document = m_root->document();
    return document ? static_cast<Node*>(document)->scriptBindingInstance() : nullptr;
}

// Without version checks m_valid decides alone. With them, the disconnected count matters just for
// a root that is disconnected now, so changes in detached trees do not cost a connected root its
// items.
bool CollectionCore::isValid() const
{
    if (!m_valid || !m_checksTreeVersions)
        return m_valid;
    // Connecting or disconnecting the root changes the connected count, so
    // a root disconnected now that was connected when the items were
    // collected is caught by that count too.
    return m_connectedTreeVersion == Node::connectedTreeVersion()
        && (m_root->isConnected() || m_disconnectedTreeVersion == Node::disconnectedTreeVersion());
}

void CollectionCore::ensureItems()
{
    if (isValid())
        return;
    // collect() only appends, so old items must go first or they would appear twice.
    m_items.clear();
    collect(m_items);
    m_valid = true;
    // Both counts are stored whatever the root's state, because isValid() picks the ones to
    // compare by the state at that later time.
    m_connectedTreeVersion = Node::connectedTreeVersion();
    m_disconnectedTreeVersion = Node::disconnectedTreeVersion();
}

unsigned CollectionCore::length()
{
    if (m_cached) {
        ensureItems();
        return static_cast<unsigned>(m_items.size());
    }
    CollectionItems items;
    collect(items);
    unsigned count = static_cast<unsigned>(items.size());
    // The array's destructor frees nothing, so the block is released by hand instead of waiting
    // for the collector.
    items.clear();
    return count;
}

// Uncached, each call walks the whole subtree: reading 100 items by index takes 100 walks.
Node* CollectionCore::item(unsigned index)
{
    if (m_cached) {
        // length() also refreshes m_items, so it has to run before the index is used on them.
        if (index >= length())
            return nullptr;
        return m_items[index];
    }
    CollectionItems items;
    collect(items);
    Node* result = index < items.size() ? items[index] : nullptr;
    items.clear();
    return result;
}

void CollectionCore::invalidate()
{
    // A list without a filter could not be filled again, so its items are kept.
    if (!m_filter)
        return;
    m_valid = false;
    m_items.clear();
}

} // namespace Quendril
