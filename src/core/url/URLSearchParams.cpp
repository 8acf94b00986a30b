/*
 * Reads form-encoded query text into a list of name/value pairs, edits the list and writes it back
 * as text. Parsing splits the text first and decodes each name and value afterwards; toString
 * encodes them again. When the list belongs to a URL, each edit ends in updateURL, which puts the
 * whole serialised list into that URL's search, while parse changes the list alone.
 */
#include "core/url/URLSearchParams.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "core/url/URL.h"
#include "core/url/URLParser.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <algorithm>
#include <string>

namespace Quendril {

URLSearchParams::URLSearchParams(ExecutionContext* context, String* text)
    : ScriptWrappable()
    , m_context(context)
{
    parse(text);
}

URLSearchParams::URLSearchParams(ExecutionContext* context, const std::vector<std::vector<String*>>& pairs)
    : ScriptWrappable()
    , m_context(context)
{
    for (const std::vector<String*>& pair : pairs) {
        if (pair.size() != 2)
            throw new DOMException(context, DOMException::ScriptTypeErrorAlternate,
                "Pair does not contain exactly two items");
        m_list.append(Pair { pair[0], pair[1] });
    }
}

URLSearchParams::URLSearchParams(ExecutionContext* context, URL* url)
    : ScriptWrappable()
    , m_context(context)
    , m_url(url)
{
    parse(url->search());
}

ScriptBindingInstance* URLSearchParams::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

void URLSearchParams::parse(String* text)
{
    // Clearing comes before the empty check, so null or empty text leaves an empty list and not
    // the earlier pairs.
    m_list.clear();
    if (!text || text->isEmpty())
        return;
    std::string bytes = text->toUTF8String();
    size_t position = bytes[0] == '?' ? 1 : 0;
    // With "?a=1=2&&b" the walk starts at 1, reads a with value "1=2", skips the empty piece
    // between the two "&", then reads b with an empty value.
    while (position < bytes.size()) {
        size_t end = bytes.find('&', position);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > position) {
            // The name ends at the first "=": everything after it, further
            // "=" included, is the value.
            size_t equals = bytes.find('=', position);
            // The search for "=" is not bounded by end: a hit in a later pair, or npos, is not
            // below end and means this pair has no "=".
            size_t nameEnd = equals < end ? equals : end;
            size_t valueStart = equals < end ? equals + 1 : end;
            String* name = String::fromUTF8(bytes.data() + position, nameEnd - position);
            String* value = String::fromUTF8(bytes.data() + valueStart, end - valueStart);
            // Decoding after the split keeps an encoded "%26" or "%3D" inside its name or value;
            // decoded earlier it would act as a separator.
            m_list.append(Pair { URLParser::decodeFormComponent(name), URLParser::decodeFormComponent(value) });
        }
        position = end + 1;
    }
}

void URLSearchParams::updateURL()
{
    if (m_url)
        m_url->setSearch(toString(), false);
}

void URLSearchParams::append(String* name, String* value)
{
    m_list.append(Pair { name, value });
    updateURL();
}

void URLSearchParams::remove(String* name)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_list.size(); ++i) {
        // kept never passes i, so pairs move down only over slots already read.
        if (!m_list[i].name->equals(name))
            m_list[kept++] = m_list[i];
    }
    m_list.truncate(kept);
    updateURL();
}

String* URLSearchParams::get(String* name) const
{
    for (const Pair& pair : m_list) {
        if (pair.name->equals(name))
            return pair.value;
    }
    return nullptr;
}

std::vector<String*> URLSearchParams::getAll(String* name) const
{
    std::vector<String*> values;
    for (const Pair& pair : m_list) {
        if (pair.name->equals(name))
            values.push_back(pair.value);
    }
    return values;
}

// Tests the pointer and not the text, so a pair with an empty value still counts.
bool URLSearchParams::has(String* name) const { return get(name); }

// The first match takes the new value in place and later ones are dropped: a=1, b=2, a=3 with a
// set to 9 becomes a=9, b=2.
void URLSearchParams::set(String* name, String* value)
{
    size_t kept = 0;
    bool found = false;
    for (size_t i = 0; i < m_list.size(); ++i) {
        Pair pair = m_list[i];
        if (pair.name->equals(name)) {
            if (found)
                continue;
            found = true;
            pair.value = value;
        }
        m_list[kept++] = pair;
    }
    if (!found) {
        // append updates the URL itself, so returning here avoids a second write.
        append(name, value);
        return;
    }
    m_list.truncate(kept);
    updateURL();
}

void URLSearchParams::sort()
{
    // Comparing allocates nothing, so the collector cannot run while the
    // sort's buffer holds the only copy of a pair.
    std::stable_sort(m_list.begin(), m_list.end(),
        [](const Pair& a, const Pair& b) { return a.name->compare(b.name) < 0; });
    updateURL();
}

String* URLSearchParams::toString() const
{
    std::string text;
    for (size_t i = 0; i < m_list.size(); ++i) {
        if (i)
            text += '&';
        text += createPercentEncodingString(m_list[i].name, true)->toUTF8String();
        // Written for an empty value too, so a parsed "b" comes back as "b=".
        text += '=';
        text += createPercentEncodingString(m_list[i].value, true)->toUTF8String();
    }
    return String::fromUTF8(text);
}

} // namespace Quendril
