// An ordered list of name/value pairs read from, and written back as, the
// application/x-www-form-urlencoded text of a query. It stands alone or
// belongs to a URL, whose query every change of the list rewrites.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/CollectedArray.h"
#include "core/util/IterationSource.h"

#include <utility>
#include <vector>

namespace Quendril {

class ExecutionContext;
class String;
class URL;
class URLSearchParamsIterationSource;

class URLSearchParams final : public ScriptWrappable {
public:
    struct Pair {
        String* name;
        String* value;
    };

    // The list parsed from text.
    URLSearchParams(ExecutionContext*, String* text);
    // Each inner list must hold exactly two items: otherwise throws a
    // TypeError "Pair does not contain exactly two items".
    URLSearchParams(ExecutionContext*, const std::vector<std::vector<String*>>& pairs);
    // Linked to url, the list parsed from its current search.
    URLSearchParams(ExecutionContext*, URL*);

    QUENDRIL_WRAPPER_OF(URLSearchParams)
    ScriptBindingInstance* scriptBindingInstance() override;

    void append(String* name, String* value);
    void remove(String* name);
    // Null when no pair has the name.
    String* get(String* name) const;
    std::vector<String*> getAll(String* name) const;
    bool has(String* name) const;
    void set(String* name, String* value);
    // Stable, by name (code unit order, a prefix first).
    void sort();
    String* toString() const;
    // A new walk over the live list (the iteration of entries, keys,
    // values and forEach).
    URLSearchParamsIterationSource* createIterationSource();

    // The live list, read by iteration.
    size_t size() const { return m_list.size(); }
    const Pair& at(size_t index) const { return m_list[index]; }

    // Replaces the list by the pairs of text (a leading "?" is dropped),
    // without writing back to the URL.
    void parse(String* text);

private:
    void updateURL();

    ExecutionContext* m_context;
    URL* m_url { nullptr };
    CollectedArray<Pair> m_list;
};

// What entries(), keys(), values() and forEach walk: the live list from
// its first pair, so pairs appended during the walk are visited and a
// removal may skip one.
class URLSearchParamsIterationSource final : public IterationSource<String*, String*> {
public:
    explicit URLSearchParamsIterationSource(URLSearchParams* params)
        : m_params(params)
    {
    }
    // The next pair, or false once the index reaches the list's count.
    bool next(String** name, String** value) override
    {
        if (!m_params || m_index >= m_params->size())
            return false;
        const URLSearchParams::Pair& pair = m_params->at(m_index++);
        *name = pair.name;
        *value = pair.value;
        return true;
    }

private:
    URLSearchParams* m_params;
    size_t m_index { 0 };
};

inline URLSearchParamsIterationSource* URLSearchParams::createIterationSource()
{
    return new URLSearchParamsIterationSource(this);
}

} // namespace Quendril
