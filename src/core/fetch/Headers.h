// The script-visible header list of fetch over one HeaderTable: names are
// stored lower-cased, values trimmed, both as UTF-8 bytes. Every refusal is
// a TypeError (a DOMException of code 105 with an empty message).
#pragma once

#include "binding/ScriptWrappable.h"

#include <string>
#include <utility>
#include <vector>

namespace Quendril {

class ExecutionContext;
class HeaderTable;
class String;

class Headers final : public ScriptWrappable {
public:
    explicit Headers(ExecutionContext*, HeaderTable* table = nullptr);

    QUENDRIL_WRAPPER_OF(Headers)
    ScriptBindingInstance* scriptBindingInstance() override;

    HeaderTable* table() const { return m_table; }

    // Fills from another Headers: its entries are appended (repeated names
    // join).
    void fill(const Headers&);
    // Fills from pairs: each must have exactly two items; the first of
    // another length stops the fill with a TypeError (the pairs before it
    // stay set).
    void fill(const std::vector<std::vector<String*>>& pairs);
    // Fills from a record's (key, value) properties in order.
    void fill(const std::vector<std::pair<String*, String*>>& record);

    void append(String* name, String* value);
    void set(String* name, String* value);
    void remove(String* name);
    String* get(String* name) const;
    bool has(String* name) const;
    // The entries (UTF-8 names and values) in ascending byte order of the
    // names: a copy, so changes during an iteration do not show in it.
    std::vector<std::pair<std::string, std::string>> entries() const;

private:
    void checkName(String* name) const;
    void checkWritable() const;
    // The value as it is stored: trimmed UTF-8; a TypeError when a
    // character lies above U+00FF or is CR, LF or NUL (which would end
    // or split the header line).
    std::string storedValue(String* value) const;

    ExecutionContext* m_context;
    HeaderTable* m_table;
};

} // namespace Quendril
