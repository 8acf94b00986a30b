#include "core/dom/parser/HTMLAtomCache.h"

#include "core/dom/CollectedArray.h"
#include "core/util/AtomicString.h"

#include <cstring>

namespace Quendril {

String* HTMLAtomCache::intern(AtomicStringTable& table, const char* bytes, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    size_t slot = (hash ^ (hash >> 15)) & (slotCount - 1);
    if (!m_atoms)
        m_atoms = allocateCollectedItems<String*>(slotCount);
    Key& key = m_keys[slot];
    if (m_atoms[slot] && key.length == length && !std::memcmp(key.bytes, bytes, length))
        return m_atoms[slot];
    String* atom = AtomicString::createAtomicString(table, bytes, length);
    m_atoms[slot] = atom;
    key.length = static_cast<uint32_t>(length);
    std::memcpy(key.bytes, bytes, length);
    return atom;
}

} // namespace Quendril
