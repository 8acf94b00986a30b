#include "core/style/CSSVariableSubstitution.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/util/AtomicStringTable.h"
#include "platform/text/String.h"

#include <cstring>
#include <limits>

namespace Quendril {

bool findVariableReference(const char* text, size_t length, int32_t from, int32_t& start, int32_t& end)
{
    start = end = -1;
    if (from < 0 || length > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    for (size_t i = static_cast<size_t>(from); i + 4 <= length; ++i) {
        if (!std::memcmp(text + i, "var(", 4)) {
            start = static_cast<int32_t>(i);
            break;
        }
    }
    if (start < 0)
        return false;
    const void* close = std::memchr(text + start, ')', length - static_cast<size_t>(start));
    if (!close) {
        start = -1;
        return false;
    }
    end = static_cast<int32_t>(static_cast<const char*>(close) - text);
    return end > 0;
}

void splitValueTokens(CSSValueTokenList& out, const char* text, size_t length)
{
    std::string token;
    int depth = 0;
    bool inQuote = false;
    bool inFunction = false;
    bool skipSpace = false;
    auto emit = [&]() {
        bool blank = true;
        for (char c : token) {
            if (!isCSSValueWhiteSpace(static_cast<unsigned char>(c))) {
                blank = false;
                break;
            }
        }
        if (!blank)
            out.append(std::move(token));
        token.clear();
    };
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        bool space = isCSSValueWhiteSpace(static_cast<unsigned char>(c));
        if (!inQuote && c == '(') {
            ++depth;
            inFunction = true;
        } else if (!inQuote && c == ')') {
            if (depth > 0)
                --depth;
        } else if (c == '"' || c == '\'') {
            inQuote = !inQuote;
        } else if (space && skipSpace) {
            continue;
        }
        if (inFunction || inQuote) {
            skipSpace = true;
            if (space) {
                token += ' ';
            } else {
                token += c;
                if (c == ')' && !depth && !inQuote) {
                    emit();
                    inFunction = false;
                } else {
                    skipSpace = false;
                }
            }
            continue;
        }
        if (space || c == ',') {
            emit();
            skipSpace = true;
            if (c == ',') {
                out.append(std::string(1, ','));
                depth = 0;
                inFunction = false;
                inQuote = false;
            }
            continue;
        }
        token += c;
        skipSpace = false;
    }
    // The pending token, unless a parenthesis is still open or the text
    // ended in dropped white space.
    if (!depth && !skipSpace)
        emit();
}

namespace {

// Substitutes one reference text and appends the tokens of the result
// separated by single spaces (and followed by one when trailingSpace). False
// when the text is no valid reference.
bool appendSubstituted(const CustomPropertyScope& scope, const char* text, size_t length, std::string& out,
    bool trailingSpace, bool& undefinedName)
{
    CSSVariableSyntaxTreeBuilder builder(&AtomicStringTable::current());
    builder.build(text, length);
    if (!builder.isValid())
        return false;
    ResolvedText resolved = builder.resolve(scope.own, scope.ancestors, scope.ancestorCount);
    if (resolved.namesAnUndefinedProperty())
        undefinedName = true;
    CSSValueTokenList tokens;
    splitValueTokens(tokens, resolved.data(), resolved.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i)
            out += ' ';
        out += tokens[i];
    }
    if (trailingSpace && tokens.size())
        out += ' ';
    return true;
}

} // namespace

std::string resolveVariableReferences(
    const CustomPropertyScope& scope, const char* text, size_t length, bool* undefinedName)
{
    CSSValueTokenList tokens;
    splitValueTokens(tokens, text, length);
    std::string out;
    bool undefined = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (appendSubstituted(scope, token.data(), token.size(), out, true, undefined))
            continue;
        // References inside the token (calc(var(--a) + 1px)): each piece
        // from "var(" to the first ")" after it, up to the first invalid one.
        std::string rebuilt;
        bool valid = false;
        int32_t from = 0;
        int32_t start;
        int32_t end;
        while (findVariableReference(token.data(), token.size(), from, start, end)) {
            rebuilt.append(token, static_cast<size_t>(from), static_cast<size_t>(start - from));
            std::string substituted;
            // Inside a token the value joins the text around it without a
            // space of its own: calc(var(--a) + 1px) gives calc(2px + 1px).
            valid = appendSubstituted(
                scope, token.data() + start, static_cast<size_t>(end - start + 1), substituted, false, undefined);
            if (!valid)
                break;
            rebuilt += substituted;
            from = end + 1;
        }
        if (valid) {
            rebuilt.append(token, static_cast<size_t>(from), std::string::npos);
            out += rebuilt;
        } else {
            out += token;
        }
        out += ' ';
    }
    if (undefinedName)
        *undefinedName = undefined;
    return stripWhitespace(out);
}

std::string resolveVariablePairText(
    const CustomPropertyScope& scope, const CSSStyleValuePair& pair, bool* undefinedName)
{
    String* stored = pair.valueKind == CSSStyleValuePair::kVariableReference
        ? reinterpret_cast<String*>(static_cast<uintptr_t>(pair.value))
        : nullptr;
    std::string text = stored ? stored->toUTF8String() : std::string();
    bool calc = pair.secondaryValueKind == CSSStyleValuePair::kCalc && text.size() >= 6;
    if (calc)
        text = text.substr(5, text.size() - 6);
    std::string resolved = resolveVariableReferences(scope, text.data(), text.size(), undefinedName);
    return calc ? "calc(" + resolved + ")" : resolved;
}

} // namespace Quendril
