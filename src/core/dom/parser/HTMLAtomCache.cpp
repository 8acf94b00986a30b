/*
 * Keeps one text per slot, chosen by hash, and overwrites it when another text lands there. A slot
 * holds either an atom or a plain shared string; interning upgrades a plain one, while sharing
 * takes whichever is there.
 */
#include "core/dom/parser/HTMLAtomCache.h"

#include "core/dom/CollectedArray.h"
#include "core/dom/parser/HTMLNameHash.h"
#include "core/dom/parser/HTMLTreeBuilder.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

#include <cstring>

namespace Quendril {

size_t HTMLAtomCache::slotFor(AtomicStringTable* table, const char* bytes, size_t length)
{
    uint32_t hash = hashHTMLNameBytes(bytes, length);
    // Folds higher hash bits into the low nine, since the mask 512 - 1 keeps only those.
    size_t slot = (hash ^ (hash >> 15)) & (slotCount - 1);
    if (!m_atoms)
        m_atoms = allocateCollectedItems<String*>(slotCount);
    Key& key = m_keys[slot];
    bool hit = m_atoms[slot] && key.length == length && !std::memcmp(key.bytes, bytes, length);
    if (hit && (key.atom || !table))
        return slot;
    if (table) {
        m_atoms[slot] = AtomicString::createAtomicString(*table, bytes, length);
        key.atom = true;
    } else {
        m_atoms[slot] = String::fromASCII(bytes, length);
        key.atom = false;
    }
    // An upgrade from plain string to atom is a hit, so the key and its known tag stay.
    if (!hit) {
        key.length = static_cast<uint32_t>(length);
        key.tag = unknownTag;
        std::memcpy(key.bytes, bytes, length);
    }
    return slot;
}

String* HTMLAtomCache::intern(AtomicStringTable& table, const char* bytes, size_t length)
{
    size_t slot = slotFor(&table, bytes, length);
    return m_atoms[slot];
}

String* HTMLAtomCache::share(const char* bytes, size_t length)
{
    // The slot first: it makes the atom block on first use.
    size_t slot = slotFor(nullptr, bytes, length);
    return m_atoms[slot];
}

String* HTMLAtomCache::internTagName(
    AtomicStringTable& table, const char* bytes, size_t length, HTMLTreeTag& tag)
{
    size_t slot = slotFor(&table, bytes, length);
    Key& key = m_keys[slot];
    // The tag is looked up once per occupant; a new text resets it to unknownTag.
    if (key.tag == unknownTag)
        key.tag = static_cast<uint8_t>(HTMLTreeBuilder::tagForASCII(bytes, length));
    tag = static_cast<HTMLTreeTag>(key.tag);
    return m_atoms[slot];
}

} // namespace Quendril
