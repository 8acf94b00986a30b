/*
 * Answers the script-side CSS helpers by handing text to the CSS parser or the identifier writer.
 * The two-argument supports only builds a condition and passes it to the one-argument form.
 */
#include "core/css/CSSNamespace.h"

#include "core/css/parser/CSSParser.h"
#include "core/css/values/StyleTextHelpers.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"

namespace Quendril {

bool CSSNamespace::supports(Document* document, String* conditionText)
{
    if (!conditionText)
        return false;
    CSSParser parser(document);
    return parser.evaluateSupportsCondition(conditionText);
}

bool CSSNamespace::supports(Document* document, String* property, String* value)
{
    // A null part is left out, so the colon and parentheses are still written and the parser
    // judges the result.
    StringBuilder builder;
    builder.appendChar('(');
    if (property)
        builder.appendString(property);
    builder.appendChar(':');
    if (value)
        builder.appendString(value);
    builder.appendChar(')');
    return supports(document, builder.finalize());
}

String* CSSNamespace::escape(String* ident)
{
    std::string out;
    // A null ident gives the empty string.
    if (ident)
        appendCSSIdentifier(out, ident->toUTF8String(), false);
    return String::fromUTF8(out);
}

} // namespace Quendril
