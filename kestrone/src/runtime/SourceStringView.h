// A string over code units owned elsewhere: the script source, a static
// string's buffer or an escaped identifier's decoded buffer. It owns nothing
// and lives by value inside the lexer or on the stack while a name is looked
// up (for instance while an AtomicString is made of an identifier), so reading
// a token's text never allocates.
#pragma once

#include "runtime/String.h"

namespace Kestrone {

class SourceStringView : public String {
public:
    SourceStringView()
        : String(makeLengthAndFlags(0, true, false), "")
    {
    }
    SourceStringView(bool is8Bit, const void* units, size_t length)
        : String(makeLengthAndFlags(length, is8Bit, false), units)
    {
    }
    SourceStringView(const SourceStringView& other)
        : String(other.m_lengthAndFlags, other.m_buffer)
    {
    }
    SourceStringView& operator=(const SourceStringView& other)
    {
        m_tag = 1;
        m_lengthAndFlags = other.m_lengthAndFlags;
        m_buffer = other.m_buffer;
        return *this;
    }

    // A range [start, end) of this view, by value.
    SourceStringView subView(size_t start, size_t end) const
    {
        if (has8BitContent())
            return SourceStringView(true, static_cast<const LChar*>(m_buffer) + start, end - start);
        return SourceStringView(false, static_cast<const char16_t*>(m_buffer) + start, end - start);
    }

    const void* units() const { return m_buffer; }
    char16_t charAt(size_t index) override
    {
        return has8BitContent() ? static_cast<const LChar*>(m_buffer)[index] : static_cast<const char16_t*>(m_buffer)[index];
    }
    const LChar* latin1Data() override { return static_cast<const LChar*>(m_buffer); }
    const char16_t* utf16Data() override { return static_cast<const char16_t*>(m_buffer); }
    // Not a StringView record: StringView::create must never take it for one.
    bool isStringView() const override { return false; }
};

} // namespace Kestrone
