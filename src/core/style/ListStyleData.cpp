/*
 * Keeps the counter style in use for a list and wraps a plain string value in a newly built
 * counter style.
 */
#include "core/style/ListStyleData.h"

#include "platform/text/String.h"

#include <string>

namespace Quendril {

ListStyleData::ListStyleData()
    : m_counterStyle(CounterStyle::disc())
{
}

void ListStyleData::setStringCounterStyle(String* text)
{
    CounterStyle* style = new CounterStyle();
    // The quotes become part of the name, so listStyleTypeText() returns the string in quoted
    // form, while the symbol below stays unquoted.
    std::u32string quoted(1, U'"');
    for (size_t i = 0; i < text->length(); ++i)
        quoted.push_back(text->charAt(i));
    quoted.push_back(U'"');
    style->name = String::fromUTF32Units(quoted);
    style->system = CounterStyle::Cyclic;
    style->suffix = String::spaceString;
    style->symbols.push_back(text);
    m_counterStyle = style;
}

String* ListStyleData::listStyleTypeText() const
{
    if (m_counterStyle->system == CounterStyle::SystemNone)
        return String::fromASCII("none");
    return m_counterStyle->name;
}

} // namespace Quendril
