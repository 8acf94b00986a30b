// The collection getters of Node: each collection is made once per node and
// key, kept in the rare members and invalidated on child changes; the
// tag-name collections are held apart, weakly (TagNameCollectionCache).
#include "core/dom/Document.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/Node.h"
#include "core/dom/NodeList.h"
#include "core/dom/RareNodeMembers.h"
#include "core/dom/TagNameCollectionCache.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// The slots mean different things by collection kind: the tag-name kinds fill first and second,
// the namespace kind leaves first null and fills the other two, and the name kind puts its atom in
// third.
CollectionNameKey* nameKey(String* first, String* second, String* third)
{
    auto* key = new CollectionNameKey;
    key->first = first;
    key->second = second;
    key->third = third;
    return key;
}

} // namespace

NodeList* Node::childNodes()
{
    RareNodeMembers* rare = ensureRareMembers();
    if (!rare->childNodes)
        rare->childNodes = new NodeList(this, CollectionKind::ChildNodes, nullptr, true);
    return rare->childNodes;
}

HTMLCollection* Node::children()
{
    RareNodeMembers* rare = ensureRareMembers();
    if (!rare->children)
        rare->children = new HTMLCollection(this, CollectionKind::Children, nullptr, true);
    return rare->children;
}

HTMLCollection* Node::getElementsByTagName(String* name)
{
    // The same atom must go to both find and add, or a later call would miss the collection stored
    // below.
    String* atom = AtomicString::createAtomicString(name);
    if (HTMLCollection* cached = TagNameCollectionCache::find(this, atom))
        return cached;
    Document* owner = document();
    // A node without a document counts as not XML and gets the HTML kind.
    bool xml = owner && owner->isXMLDocument();
    // The key carries both spellings: a call with "DIV" stores "DIV" in first and "div" in second.
    String* lowered = AtomicString::createLowerCaseAtomicString(atom);
    auto* collection
        = new HTMLCollection(this, xml ? CollectionKind::TagNameXML : CollectionKind::TagNameHTML,
            nameKey(atom, lowered, nullptr), true);
    // This collection is not entered in the rare members, so it is set to check tree versions
    // instead.
    collection->core().setChecksTreeVersions();
    TagNameCollectionCache::add(this, atom, collection);
    return collection;
}

HTMLCollection* Node::getElementsByTagNameNS(String* namespaceURI, String* localName)
{
    // An empty namespace is folded into null before the lookup, so both spellings of "no
    // namespace" share one entry.
    if (namespaceURI && !namespaceURI->length())
        namespaceURI = nullptr;
    String* namespaceAtom = namespaceURI ? AtomicString::createAtomicString(namespaceURI) : nullptr;
    String* localAtom = AtomicString::createAtomicString(localName);
    RareNodeMembers* rare = ensureRareMembers();
    for (const RareNodeMembers::NamespacedEntry& entry : rare->namespacedTagNameCache) {
        // Comparing pointers is enough because both sides are atoms; the entry appended below must
        // therefore store the atoms and not the caller's strings.
        if (entry.namespaceURI == namespaceAtom && entry.localName == localAtom)
            return entry.collection;
    }
    auto* collection = new HTMLCollection(
        this, CollectionKind::TagNameNS, nameKey(nullptr, namespaceAtom, localAtom), true);
    // A document or fragment root is itself tested (and never matches).
    if (!isElement())
        collection->core().setIncludeRoot(true);
    rare->namespacedTagNameCache.append({ namespaceAtom, localAtom, collection });
    return collection;
}

HTMLCollection* Node::getElementsByClassName(String* names)
{
    RareNodeMembers* rare = ensureRareMembers();
    for (const RareNodeMembers::NameEntry& entry : rare->classNameCache) {
        // The names are not made into an atom, so they are compared with equals. The string is
        // taken whole: "a b" and "b a" get separate collections.
        if (entry.name->equals(names))
            return entry.collection;
    }
    // The key here is the string itself, not a CollectionNameKey as for the tag-name and name
    // kinds, so code reading the key must go by the kind.
    auto* collection = new HTMLCollection(this, CollectionKind::ClassName, names, true);
    rare->classNameCache.append({ names, collection });
    return collection;
}

NodeList* Node::getElementsByName(String* name)
{
    String* atom = AtomicString::createAtomicString(name);
    RareNodeMembers* rare = ensureRareMembers();
    for (const RareNodeMembers::ListEntry& entry : rare->nameListCache) {
        // Entries hold atoms, so a pointer comparison finds an equal name.
        if (entry.name == atom)
            return entry.list;
    }
    // Kept until the children below change or an id or name attribute of
    // the document changes (Document::updateNamedItemFilter).
    auto* list = new NodeList(
        this, CollectionKind::Name, nameKey(nullptr, String::emptyString, atom), true);
    rare->nameListCache.append({ atom, list });
    return list;
}

} // namespace Quendril
