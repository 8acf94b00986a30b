// A range of another string, without a copy. Only the source word is traced;
// word 4 holds the start offset.
#pragma once

#include "runtime/String.h"

namespace Kestrone {

class StringView : public String {
public:
    // The caller guarantees start <= end <= source length.
    static StringView* create(String* source, size_t start, size_t end);

    bool isStringView() const override { return true; }
    bool tracesTagWord() const override { return true; }
    char16_t charAt(size_t index) override;
    const LChar* latin1Data() override;
    const char16_t* utf16Data() override;
    StringBufferAccess specialBufferAccess() override;
    const void* specialUnitsInPlace() override;

    String* source() const { return static_cast<String*>(m_buffer); }
    size_t start() const { return m_start; }

private:
    StringView(String* source, size_t start, size_t length)
        : String(makeLengthAndFlags(length, source->has8BitContent(), true), source)
        , m_start(start)
    {
    }
    size_t m_start;
};

} // namespace Kestrone
