// The style rules of one tree scope, bucketed by the key compound's id,
// class or tag name (in that order of preference), so that an element only
// meets the rules that can match it; rules without any of the three go to
// the universal list.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <tsl/robin_map.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Quendril {

class ResourceURL;
class String;
class StyleRule;
class StyleRuleKeyframes;

// A rule with the base URL of the sheet that holds it (url() values
// resolve against it).
struct RuleEntry {
    StyleRule* rule;
    ResourceURL* baseURL;
};

using RuleEntryVector = std::vector<RuleEntry, GCAllocator<RuleEntry>>;

class RuleSet : public Collected {
public:
    // Keys are atomic strings: compared by identity, hashed by address.
    struct AtomHash {
        size_t operator()(const String* atom) const { return reinterpret_cast<uintptr_t>(atom) >> 4; }
    };
    using RuleMap = tsl::robin_map<String*, RuleEntryVector, AtomHash, std::equal_to<String*>,
        GCAllocator<std::pair<String*, RuleEntryVector>>>;

    RuleSet();

    RuleMap& idRules() { return m_idRules; }
    RuleMap& classRules() { return m_classRules; }
    RuleMap& tagRules() { return m_tagRules; }
    RuleEntryVector& universalRules() { return m_universalRules; }
    std::vector<StyleRuleKeyframes*, GCAllocator<StyleRuleKeyframes*>>& keyframesRules() { return m_keyframesRules; }

    // The entries under key, or null.
    const RuleEntryVector* find(const RuleMap&, String* key) const;
    // Appends the entry under key (a new key starts with room for two).
    static void addToMap(RuleMap&, String* key, const RuleEntry&);
    // Empties every map and list.
    void clear();
    // Rules stored in all maps and lists.
    size_t ruleCount() const;

private:
    RuleMap m_idRules;
    RuleMap m_classRules;
    RuleMap m_tagRules;
    RuleEntryVector m_universalRules;
    std::vector<StyleRuleKeyframes*, GCAllocator<StyleRuleKeyframes*>> m_keyframesRules;
};

} // namespace Quendril
