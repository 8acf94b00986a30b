// Helpers shared by the tree builder's source files: the tag alias, the
// scope kinds and small text tests.
#pragma once

#include "core/html/parser/HTMLTreeBuilder.h"
#include "platform/text/String.h"

#include <cstring>
#include <string>

namespace Quendril {
namespace TreeBuilderRules {

    using T = HTMLTreeTag;

    enum Scope : uint32_t { DefaultScope, ListItemScope, ButtonScope, TableScope, SelectScope };
    enum ClearBack : uint32_t { ToTable, ToTableBody, ToTableRow };

    inline bool isWhitespace(char32_t c)
    {
        return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
    }

    inline size_t leadingWhitespace(HTMLTextView text) { return text.countLeading(isWhitespace); }

    inline bool allWhitespace(HTMLTextView text) { return leadingWhitespace(text) == text.length(); }

    inline bool allWhitespaceOrReplacement(HTMLTextView text)
    {
        return text.countLeading([](char32_t c) { return isWhitespace(c) || c == 0xFFFD; }) == text.length();
    }

    // Whether string begins with the ASCII text, ASCII letters in either case.
    inline bool startsWithIgnoringASCIICase(String* string, const char* ascii)
    {
        size_t length = std::strlen(ascii);
        if (string->length() < length)
            return false;
        for (size_t i = 0; i < length; ++i) {
            char32_t c = string->charAt(i);
            if (c >= 'A' && c <= 'Z')
                c += 0x20;
            char32_t a = static_cast<unsigned char>(ascii[i]);
            if (a >= 'A' && a <= 'Z')
                a += 0x20;
            if (c != a)
                return false;
        }
        return true;
    }

    inline bool equalsIgnoringASCIICase(String* string, const char* ascii)
    {
        return string->length() == std::strlen(ascii) && startsWithIgnoringASCIICase(string, ascii);
    }

    // An input start tag whose type attribute is "hidden" in any case.
    inline bool isHiddenInput(const HTMLTreeToken& token)
    {
        bool hidden = false;
        for (auto& attribute : token.attributes) {
            if (equalsIgnoringASCIICase(attribute.name.localName(), "type")
                && !attribute.name.namespaceURI())
                hidden = equalsIgnoringASCIICase(attribute.value, "hidden");
        }
        return hidden;
    }

} // namespace TreeBuilderRules
} // namespace Quendril
