// Style sheets, scripts and other text: the body decoded to a String with
// the charset asked for, or the response's when none was asked for.
#pragma once

#include "core/loader/Resource.h"

namespace Quendril {

class TextConverter;

class TextResource final : public Resource {
public:
    // The empty charset lets the response decide.
    TextResource(ResourceLoader*, ResourceURL*, String* charset);

    void setRequestHeaders() override;
    bool isTextResource() const override { return true; }
    void didDataReceived(const char* bytes, size_t length) override;
    void didLoadFinished() override;
    uint64_t byteSize() const override;
    Type type() const override { return TypeText; }

    String* text() const { return m_text; }
    String* charset() const { return m_charset; }
    TextConverter* converter() const { return m_converter; }

private:
    TextConverter* m_converter { nullptr };
    String* m_charset;
    String* m_text;
};

} // namespace Quendril
