/*
 * Files rules under atomic string keys in hash maps that the caller selects, and looks them up,
 * counts them and drops them again.
 */
#include "core/style/RuleSet.h"

namespace Quendril {

RuleSet::RuleSet()
{
    m_idRules.max_load_factor(0.5f);
    m_classRules.max_load_factor(0.5f);
    m_tagRules.max_load_factor(0.5f);
}

const RuleEntryVector* RuleSet::find(const RuleMap& map, String* key) const
{
    if (!key)
        return nullptr;
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

void RuleSet::addToMap(RuleMap& map, String* key, const RuleEntry& entry)
{
    auto found = map.find(key);
    if (found == map.end()) {
        RuleEntryVector entries;
        entries.reserve(2);
        entries.push_back(entry);
        map.emplace(key, std::move(entries));
        return;
    }
    // robin_map iterators expose the mapped value as const through ->, so changing it in place
    // takes value().
    found.value().push_back(entry);
}

void RuleSet::clear()
{
    // Swapping with a temporary releases the storage, which clear() on the container need not do.
    // It also swaps in the temporary's default load factor, so 0.5 must be set again below.
    RuleMap().swap(m_idRules);
    RuleMap().swap(m_classRules);
    RuleMap().swap(m_tagRules);
    m_idRules.max_load_factor(0.5f);
    m_classRules.max_load_factor(0.5f);
    m_tagRules.max_load_factor(0.5f);
    RuleEntryVector().swap(m_universalRules);
    std::vector<StyleRuleKeyframes*, GCAllocator<StyleRuleKeyframes*>>().swap(m_keyframesRules);
}

size_t RuleSet::ruleCount() const
{
    size_t count = m_universalRules.size();
    for (const RuleMap* map : { &m_idRules, &m_classRules, &m_tagRules }) {
        for (const auto& bucket : *map)
            count += bucket.second.size();
    }
    return count;
}

} // namespace Quendril
