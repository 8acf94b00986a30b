// The part NodeList and HTMLCollection share: a root, a filter chosen from a
// fixed table of kinds (or given directly), and for cached collections the
// matching nodes, kept until the tree code invalidates them. Invalidation
// drops the items only; the next read collects them again.
#pragma once

#include "core/dom/CollectedArray.h"
#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class Element;
class Node;
class ScriptBindingInstance;
class String;

enum class CollectionKind : uint8_t {
    ChildNodes = 1,
    Children = 2,
    TagNameHTML = 3,
    TagNameXML = 4,
    TagNameNS = 5,
    ClassName = 6,
    Name = 7,
    TableRows = 8,
    TableBodies = 9,
    RowCells = 10,
    FormElements = 11,
    Options = 12,
    SelectedOptions = 13,
    MapAreas = 14,
    Labels = 15,
};

using CollectionItems = CollectedArray<Node*>;
// Decides whether candidate belongs to the collection; may append to items
// itself (the table-rows filter emits its buckets that way).
using CollectionFilter = bool (*)(Node* candidate, void* userData, CollectionItems& items);

// userData of the name filters: {prefix or given name, namespace or
// lower-cased name, local name}.
struct CollectionNameKey : public Collected {
    String* first;
    String* second;
    String* third;
};

// userData of the table-rows filter: the table, the last row once found and
// the row buckets that are emitted in head, body, direct, foot order.
struct TableRowsState : public Collected {
    static TableRowsState* create(Element* table);
    Element* table;
    Node* lastRow;
    bool started;
    CollectionItems head;
    CollectionItems body;
    CollectionItems direct;
    CollectionItems foot;
};

class CollectionCore {
public:
    CollectionCore(Node* root, CollectionKind, void* userData, bool cached);
    CollectionCore(Node* root, CollectionFilter, void* userData, bool cached);
    // A static list: valid from the start, filled by its creator.
    CollectionCore(Node* root, bool cached);

    static CollectionFilter filterFor(CollectionKind);

    Node* root() const { return m_root; }
    // The binding instance of the root's document.
    ScriptBindingInstance* scriptBindingInstance() const;
    void* userData() const { return m_userData; }
    bool isCached() const { return m_cached; }
    bool isValid() const;
    void setIncludeRoot(bool include) { m_includeRoot = include; }
    // A cached collection that no node invalidates: its items hold while
    // no child list has changed since they were collected
    // (Node::connectedTreeVersion).
    void setChecksTreeVersions() { m_checksTreeVersions = true; }

    unsigned length();
    Node* item(unsigned index);
    void appendItem(Node* node) { m_items.append(node); }
    void invalidate();

private:
    void collect(CollectionItems&) const;
    // Collects the items again when they are not valid.
    void ensureItems();

    bool m_cached;
    bool m_includeRoot { false };
    bool m_valid { false };
    bool m_checksTreeVersions { false };
    uint64_t m_connectedTreeVersion { 0 };
    uint64_t m_disconnectedTreeVersion { 0 };
    Node* m_root;
    CollectionFilter m_filter;
    void* m_userData;
    CollectionItems m_items;
};

} // namespace Quendril
