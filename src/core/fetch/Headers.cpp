/*
 * Checks and normalizes what scripts pass in, then works on the raw HeaderTable, which does no
 * checks itself. Changes to single headers test the name, then the value, then the guard, and
 * touch the table only after all have passed, so a refused call changes nothing. Lookups share the
 * same name conversion but ignore the guard.
 */
#include "core/fetch/Headers.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "core/fetch/FetchUtils.h"
#include "core/fetch/HeaderTable.h"
#include "platform/text/String.h"
#include "platform/text/StringUtilities.h"

#include <map>

namespace Quendril {

Headers::Headers(ExecutionContext* context, HeaderTable* table)
    : ScriptWrappable()
    , m_context(context)
    , m_table(table ? table : HeaderTable::create())
{
}

ScriptBindingInstance* Headers::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

void Headers::checkName(String* name) const
{
    if (!name || !FetchUtils::isHTTPToken(name))
        throw new DOMException(m_context, DOMException::ScriptTypeErrorAlternate, "");
}

// Only GuardImmutable blocks writing; the other guard values pass.
void Headers::checkWritable() const
{
    if (m_table->guard() == HeaderTable::GuardImmutable)
        throw new DOMException(m_context, DOMException::ScriptTypeErrorAlternate, "");
}

std::string Headers::storedValue(String* value) const
{
    if (!value)
        return std::string();
    // Runs before the trim, so a value ending in a line feed is refused, not quietly shortened.
    // U+00E9 passes and is stored as two UTF-8 bytes.
    for (size_t i = 0; i < value->length(); ++i) {
        char32_t c = value->charAt(i);
        if (c > 0xFF || c == '\r' || c == '\n' || c == 0)
            throw new DOMException(m_context, DOMException::ScriptTypeErrorAlternate, "");
    }
    return value->trim()->toUTF8String();
}

// Used for writes and lookups alike, so "Accept" and "accept" reach the same entry.
static std::string headerStoredName(String* name)
{
    return toLowerCaseStdString(name->toUTF8String());
}

void Headers::fill(const Headers& other)
{
    // Goes straight to the table, past the name, value and guard checks, so it also works when
    // this table is immutable.
    for (const auto& entry : other.m_table->map())
        m_table->addHeader(entry.first, entry.second);
}

void Headers::fill(const std::vector<std::vector<String*>>& pairs)
{
    for (const std::vector<String*>& pair : pairs) {
        // Uses set, not append: the pairs (a, 1) and (a, 2) leave "2", not "1, 2".
        if (pair.size() != 2)
            throw new DOMException(m_context, DOMException::ScriptTypeErrorAlternate, "");
        set(pair[0], pair[1]);
    }
}

void Headers::fill(const std::vector<std::pair<String*, String*>>& record)
{
    for (const auto& entry : record)
        set(entry.first, entry.second);
}

void Headers::append(String* name, String* value)
{
    checkName(name);
    std::string stored = storedValue(value);
    checkWritable();
    m_table->addHeader(headerStoredName(name), stored);
}

void Headers::set(String* name, String* value)
{
    checkName(name);
    std::string stored = storedValue(value);
    checkWritable();
    m_table->set(headerStoredName(name), stored);
}

void Headers::remove(String* name)
{
    // A bad name or an immutable table throws even when there is no such header to remove.
    checkName(name);
    checkWritable();
    m_table->erase(headerStoredName(name));
}

String* Headers::get(String* name) const
{
    checkName(name);
    const std::string* value = m_table->find(headerStoredName(name));
    return value ? String::fromUTF8(*value) : nullptr;
}

bool Headers::has(String* name) const
{
    checkName(name);
    return m_table->find(headerStoredName(name));
}

std::vector<std::pair<std::string, std::string>> Headers::entries() const
{
    // The table's map has no order of its own; copying through std::map sorts the names.
    std::map<std::string, std::string> sorted(m_table->map().begin(), m_table->map().end());
    return std::vector<std::pair<std::string, std::string>>(sorted.begin(), sorted.end());
}

} // namespace Quendril
