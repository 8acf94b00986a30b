/*
 * Turns attribute texts into style declarations. The declaring functions share one pattern: parse
 * into a local pair, give up if the parser refuses, then set the key and add or replace the pair.
 * A refused text therefore leaves the declarations as they were. The remaining helpers prepare or
 * test the attribute text beforehand.
 */
#include "core/html/PresentationalStyle.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSColorParser.h"
#include "core/css/values/StyleValueParsers.h"
#include "core/dom/QualifiedName.h"
#include "platform/text/String.h"

namespace Quendril {

namespace PresentationalStyle {

    bool declare(CSSStyleDeclaration& declaration, KeyKind key, const std::string& text)
    {
        InlineStringVector tokens;
        tokens.push_back(text);
        CSSStyleValuePair pair;
        // The parser gets the whole text as a single token, so a text with several words is not
        // split here.
        if (!updateValueForAttributeBasic(pair, declaration.ownerDocument(), key, tokens))
            return false;
        pair.setKey(key);
        addOrReplacePair(&declaration, pair);
        return true;
    }

    bool declareColor(CSSStyleDeclaration& declaration, KeyKind key, const std::string& text)
    {
        CSSStyleValuePair pair;
        if (!updateValueColor(pair, text))
            return false;
        // The colour parser is not told the property, so the key is set here; addOrReplacePair
        // needs it to find an earlier declaration of the same property.
        pair.setKey(key);
        addOrReplacePair(&declaration, pair);
        return true;
    }

    void declareInherit(CSSStyleDeclaration& declaration, KeyKind key)
    {
        InlineStringVector tokens;
        tokens.push_back("inherit");
        CSSStyleValuePair pair;
        if (!parseGlobalKeyword(pair, tokens))
            return;
        pair.setKey(key);
        addOrReplacePair(&declaration, pair);
    }

    std::string text(String* value) { return value ? value->toUTF8String() : std::string(); }

    bool isAttribute(const QualifiedName& name, const char* localName)
    {
        return name.localName() && name.localName()->equals(localName);
    }

    bool hasText(String* value) { return value && !value->isEmpty(); }

    // Null means the attribute maps to no keyword, which covers a missing, empty or unknown text
    // alike.
    const char* textAlignKeyword(String* align)
    {
        if (!hasText(align))
            return nullptr;
        if (align->equalsWithoutCase("left"))
            return "left";
        if (align->equalsWithoutCase("right"))
            return "right";
        if (align->equalsWithoutCase("middle") || align->equalsWithoutCase("center"))
            return "center";
        if (align->equalsWithoutCase("-webkit-center"))
            return "-webkit-center";
        return nullptr;
    }

    // The unit is looked for anywhere in the text, not just at its end. "10" becomes "10px",
    // "10px" comes back unchanged, and so does "50%" when percentCounts is true.
    std::string withPixelUnit(const std::string& value, bool percentCounts)
    {
        if (value.find("px") != std::string::npos || (percentCounts && value.find('%') != std::string::npos))
            return value;
        return value + "px";
    }

} // namespace PresentationalStyle

} // namespace Quendril
