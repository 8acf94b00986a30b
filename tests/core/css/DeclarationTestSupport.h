// Helpers of the declaration tests: strings both ways, a declaration parsed
// from a declaration list, what it reads back and what it stores.
#pragma once

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/parser/CSSParser.h"
#include "platform/text/String.h"

#include <string>

namespace DeclarationTest {

using namespace Quendril;

inline String* str(const std::string& text)
{
    return String::fromUTF8(text);
}

inline std::string utf8(String* string)
{
    return string ? string->toUTF8String() : std::string("<null>");
}

inline std::string get(CSSStyleDeclaration* declaration, const std::string& name)
{
    return utf8(declaration->getPropertyValue(str(name)));
}

// "name: text" of every stored pair, in order.
inline std::string pairs(CSSStyleDeclaration* declaration)
{
    std::string out;
    for (uint32_t i = 0; i < declaration->length(); ++i) {
        const CSSStyleValuePair& pair = declaration->pairAt(i);
        out += (i ? "; " : "") + utf8(CSSStyleValuePair::keyName(pair)) + ": "
            + utf8(CSSStyleValuePair::toString(pair));
    }
    return out;
}

// A rule's declaration, or a style attribute's.
inline CSSStyleDeclaration* parsed(const std::string& text, bool isInline = false)
{
    CSSStyleDeclaration* declaration = isInline ? InlineCSSStyleDeclaration::create(nullptr)
                                                : CSSStyleDeclaration::create(nullptr);
    CSSParser parser(nullptr);
    parser.parseDeclarationList(str(text), declaration);
    return declaration;
}

} // namespace DeclarationTest
