// Tokenizes the input as CSS, parses it as a declaration list (a style
// attribute) and parses the declarations' serialised text again: no input may
// crash the tokenizer, the value parsers or the serialiser.
#include "FuzzSupport.h"
#include "core/style/CSSParser.h"
#include "core/style/CSSStyleDeclaration.h"
#include "core/util/String.h"

#include <cstddef>
#include <cstdint>

using namespace Quendril;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VexaFuzz::startCollectorOnce();
    String* text = String::fromUTF8(reinterpret_cast<const char*>(data), size);
    {
        CSSParser parser(nullptr);
        CSSTokenRef token(parser.startTokenizer(text));
        while (token->type() != CSSToken::EndOfInputToken)
            token = CSSTokenRef(parser.nextToken(false, false, false));
    }
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    {
        CSSParser parser(nullptr);
        parser.parseDeclarationList(text, declaration);
    }
    // Every shorthand reads its text back from the longhands just set.
    for (uint32_t key = CSSStyleValuePair::firstShorthand; key <= CSSStyleValuePair::lastShorthand; ++key)
        declaration->getPropertyValueInternal(static_cast<CSSStyleValuePair::KeyKind>(key));
    String* cssText = declaration->cssText();
    CSSStyleDeclaration* again = CSSStyleDeclaration::create(nullptr);
    {
        CSSParser parser(nullptr);
        parser.parseDeclarationList(cssText, again);
    }
    again->cssText();
    return 0;
}
