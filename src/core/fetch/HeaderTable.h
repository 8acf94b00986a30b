// The header store of every request and response: a map of byte strings on
// the process heap, owned by a small collected record whose finalizer frees
// the map. The engine's own paths use these raw operations without checks.
#pragma once

#include "platform/text/String.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Quendril {

// Header names and values as byte strings, names in the case they were set.
// The network back end converts to and from its own lists.
using HeaderMap = std::unordered_map<std::string, std::string>;

class HeaderTable {
public:
    enum Guard : int32_t {
        GuardNone = 0,
        GuardImmutable = 1,
        GuardResponse = 4,
    };

    // A new collected table; the collector frees its map with it.
    static HeaderTable* create(Guard guard = GuardNone);

    HeaderMap& map() { return m_map; }
    const HeaderMap& map() const { return m_map; }
    Guard guard() const { return m_guard; }
    void setGuard(Guard guard) { m_guard = guard; }

    // A present name gets ", " and the new value appended.
    void addHeader(const std::string& name, const std::string& value);
    void set(const std::string& name, const std::string& value) { m_map[name] = value; }
    void erase(const std::string& name) { m_map.erase(name); }
    // The value stored under exactly that name, or null.
    const std::string* find(const std::string& name) const;
    // The "content-type" value lower-cased, or the empty string.
    String* contentType() const;

private:
    explicit HeaderTable(Guard guard)
        : m_guard(guard)
    {
    }
    ~HeaderTable() = default;
    static void finalize(void* object, void*);

    HeaderMap m_map;
    Guard m_guard;
};

} // namespace Quendril
