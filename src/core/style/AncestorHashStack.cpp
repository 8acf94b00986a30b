/*
 * Maintains the counters that let style matching reject a rule early. Pushing a node hashes its
 * names, stores the hashes in the entry and raises two counters for each; popping lowers the same
 * counters from the stored hashes, so pushes and pops must pair up in stack order. Rule and
 * element hashes agree because both come from StyleRule.
 */
#include "core/style/AncestorHashStack.h"

#include "core/css/om/StyleRule.h"
#include "core/dom/Element.h"

namespace Quendril {

AncestorHashStack::AncestorHashStack()
{
    m_entries.reserve(32);
}

void AncestorHashStack::push(Node* node)
{
    m_entries.emplace_back();
    Entry& entry = m_entries.back();
    entry.node = node;
    entry.count = 0;
    // Other nodes still get an entry, with no hashes, so every push has its pop.
    if (node && node->isElement())
        collectElementHashes(static_cast<Element*>(node), entry);
}

void AncestorHashStack::pop()
{
    if (m_entries.empty())
        return;
    const Entry& entry = m_entries.back();
    const uint32_t* hashes = entry.hashes();
    for (size_t i = 0; i < entry.count; ++i) {
        decrement(hashes[i] & 0xfff);
        decrement((hashes[i] >> 16) & 0xfff);
    }
    m_entries.pop_back();
}

void AncestorHashStack::addHash(Entry& entry, uint32_t hash)
{
    if (entry.count < inlineHashCount) {
        entry.inlineHashes[entry.count] = hash;
    } else {
        // On the 17th hash the 16 inline ones are copied first, since hashes() then reads only the
        // overflow vector.
        if (entry.count == inlineHashCount)
            entry.overflow.assign(entry.inlineHashes, entry.inlineHashes + inlineHashCount);
        entry.overflow.push_back(hash);
    }
    ++entry.count;
    // Bits 0-11 and 16-27 each pick a counter: 0x00120345 raises 0x345 and 0x012.
    increment(hash & 0xfff);
    increment((hash >> 16) & 0xfff);
}

void AncestorHashStack::collectElementHashes(Element* element, Entry& entry)
{
    if (String* name = element->localName())
        addHash(entry, StyleRule::identifierHash(CSSSimpleSelector::kTag, name));
    String* id = element->idAtom();
    if (id && id->length())
        addHash(entry, StyleRule::identifierHash(CSSSimpleSelector::kId, id));
    for (size_t i = 0; i < element->classCount(); ++i)
        addHash(entry, StyleRule::identifierHash(CSSSimpleSelector::kClass, element->classAt(i)));
}

bool AncestorHashStack::mayMatch(const StyleRule& rule) const
{
    const uint32_t* hashes = rule.identifierHashes();
    // A zero hash ends the rule's list early.
    for (size_t i = 0; i < StyleRule::identifierHashCount && hashes[i]; ++i) {
        if (!mayContain(hashes[i]))
            return false;
    }
    return true;
}

} // namespace Quendril
