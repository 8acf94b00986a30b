// The option and resolution records of the Intl operations: a map from an
// ASCII key to a value. Inserting never replaces an entry. The buckets live
// in the collected heap, so the values stay reachable while the record lives
// (records live on the native stack of one operation).
#pragma once

#include "kestrone/GCAllocator.h"
#include "kestrone/Value.h"

#include <tsl/robin_map.h>

#include <string>
#include <utility>

namespace Kestrone {

class IntlRecord {
public:
    IntlRecord() { m_map.max_load_factor(0.5f); }

    // False when the key was there already (its value stays).
    bool insert(const std::string& key, const Value& value) { return m_map.emplace(key, value).second; }
    bool contains(const std::string& key) const { return m_map.find(key) != m_map.end(); }
    // The value, or the empty value when the key is absent.
    Value find(const std::string& key) const
    {
        auto found = m_map.find(key);
        return found == m_map.end() ? Value(Value::EmptyValue) : found->second;
    }
    bool isEmpty() const { return m_map.empty(); }
    void clear() { m_map.clear(); }

    template <typename Visitor>
    void forEach(Visitor visitor) const
    {
        for (const auto& entry : m_map)
            visitor(entry.first, entry.second);
    }

private:
    tsl::robin_map<std::string, Value, std::hash<std::string>, std::equal_to<std::string>,
        GCAllocator<std::pair<std::string, Value>>>
        m_map;
};

} // namespace Kestrone
