/*
 * Turns a source text into a flat list of tokens and formats each as a line of text. Without a
 * parser to give context, dumpTokens decides from the previous token whether a slash starts a
 * regular expression, and from a stack of brace counts whether a closing brace resumes a template.
 * Each token is copied into a DumpedToken with its position, source text and decoded value, which
 * formatDumpedToken then prints.
 */
#include "parser/syntax/TokenDump.h"

#include "runtime/String.h"
#include "runtime/StringConversions.h"

#include <cmath>
#include <vector>

namespace Kestrone {

namespace {

std::string utf8(const char16_t* units, size_t length)
{
    return encodeUTF8(StringBufferAccess { false, length, units, nullptr }, false);
}

// Whether a '/' after `previous` starts a regular expression: after no token,
// after an operator or opening punctuator, and after a keyword other than
// `this` and `super`.
bool regExpMayFollow(const KestroneLexer::Token* previous)
{
    if (!previous)
        return true;
    switch (previous->type) {
    case KestroneLexer::Punctuator:
        // A closing bracket is taken as the end of an operand, so the slash in `a[0] / 2` divides,
        // while the one after `=` in `x = /a/` opens a regular expression.
        return !previous->isPunctuator(KestroneLexer::RightParenthesis)
            && !previous->isPunctuator(KestroneLexer::RightSquareBracket)
            && !previous->isPunctuator(KestroneLexer::RightBrace);
    case KestroneLexer::Keyword:
        return !previous->isKeyword(KestroneLexer::ThisKeyword) && !previous->isKeyword(KestroneLexer::SuperKeyword);
    // Names, literals and templates end an operand, so a slash after them is a division.
    default:
        return false;
    }
}

} // namespace

const char* tokenTypeName(KestroneLexer::TokenType type)
{
    // Indexed by the numeric value of the token type, so the order must match the enum, with
    // InvalidToken last; a larger value gives "?".
    static const char* const names[] = { "EndOfSource", "Identifier", "BooleanLiteral", "Keyword", "NullLiteral",
        "NumericLiteral", "Punctuator", "StringLiteral", "RegularExpressionLiteral", "Template", "InvalidToken" };
    return type <= KestroneLexer::InvalidToken ? names[type] : "?";
}

std::vector<DumpedToken> dumpTokens(Context* context, String* source, bool isModule)
{
    KestroneLexer lexer(context, nullptr, source, isModule);
    std::vector<DumpedToken> tokens;
    // Open template substitutions, each with its count of open braces.
    std::vector<unsigned> substitutions;
    KestroneLexer::Token token;
    KestroneLexer::Token previous;
    bool hasPrevious = false;

    for (;;) {
        // Space goes first so that the position taken next is that of the token itself. It must be
        // taken before reading, since a token such as a template may span lines.
        lexer.skipSpaceAndComments();
        size_t line = lexer.lineNumber;
        // A token at index 12 on a line that starts at index 10 is in column 3.
        size_t column = lexer.index - lexer.lineStart + 1;
        // Comments are already skipped, so a slash here is either a division or a regular
        // expression. The length check keeps unitAt within the source.
        if (lexer.index < lexer.length() && lexer.unitAt(lexer.index) == '/'
            && regExpMayFollow(hasPrevious ? &previous : nullptr)) {
            lexer.readRegularExpression(token);
        } else {
            lexer.readToken(token);
            // Braces matter only inside a substitution. In `${ {a: 1} }` the inner pair takes the
            // count from 0 to 1 and back, so the last brace finds 0 and closes the substitution.
            if (token.isPunctuator(KestroneLexer::LeftBrace) && !substitutions.empty()) {
                substitutions.back()++;
            } else if (token.isPunctuator(KestroneLexer::RightBrace) && !substitutions.empty()) {
                if (substitutions.back()) {
                    substitutions.back()--;
                } else {
                    // The finished substitution is dropped before the template goes on. If the
                    // part read next is not the tail, another substitution opens and the check
                    // below pushes a fresh count. The recorded line and column remain those of the
                    // closing brace.
                    substitutions.pop_back();
                    lexer.readTemplatePart(token, false);
                }
            }
            if (token.type == KestroneLexer::Template && !token.templatePart->tail)
                substitutions.push_back(0);
        }

        DumpedToken dumped;
        dumped.type = static_cast<KestroneLexer::TokenType>(token.type);
        dumped.kind = token.type == KestroneLexer::Punctuator || token.type == KestroneLexer::Keyword
            ? token.kind
            : token.secondaryKeywordKind;
        dumped.flags = token.flags;
        dumped.line = line;
        dumped.column = column;
        dumped.start = token.start;
        dumped.end = token.end;
        SourceStringView text = token.sourceText(lexer);
        dumped.text = text.toUTF8StdString();
        switch (token.type) {
        case KestroneLexer::Identifier:
        case KestroneLexer::BooleanLiteral:
        case KestroneLexer::NullLiteral:
        case KestroneLexer::Keyword:
            dumped.value = token.nameView(lexer).toUTF8StdString();
            break;
        case KestroneLexer::NumericLiteral: {
            KestroneLexer::NumberValueResult number = token.numberValue(lexer);
            // A BigInt is not read as a double; its digits are taken as text below, and the 0 is
            // not used.
            double value = number.isBigInt ? 0 : number.value.asNumber();
            if (number.isBigInt)
                dumped.value = token.bigIntText(lexer) + "n";
            else if (std::isnan(value))
                dumped.value = "NaN";
            else if (std::isinf(value))
                dumped.value = "Infinity";
            else
                dumped.value = doubleToECMAScriptString(value);
            dumped.flags = token.flags;
            break;
        }
        case KestroneLexer::StringLiteral:
            dumped.value = token.stringValue(lexer)->toUTF8StdString();
            break;
        case KestroneLexer::Template:
            // A tagged template may hold an invalid escape, in which case there is no cooked text
            // to convert.
            dumped.value = token.templatePart->cookedValid
                ? utf8(token.templatePart->cooked, token.templatePart->cookedLength)
                : "<invalid>";
            break;
        case KestroneLexer::RegularExpressionLiteral:
            dumped.value = "/" + token.string->toUTF8StdString() + "/" + token.regExpFlags->toUTF8StdString();
            break;
        default:
            break;
        }
        // Stored before the end check, so the list always finishes with the EndOfSource token,
        // even for an empty source.
        tokens.push_back(dumped);

        if (token.type == KestroneLexer::EndOfSource)
            return tokens;
        // The parser skips the rest of a hashbang line.
        if (token.isPunctuator(KestroneLexer::HashBang))
            lexer.skipLineComment();
        // Kept as a copy because token is reused in the next round. After a hashbang the previous
        // token is a punctuator, so a slash opening the next line starts a regular expression.
        previous = token;
        hasPrevious = true;
    }
}

// The value is printed only where it adds something: `0x10` gives "1:1 NumericLiteral 0x10 = 16",
// while a plain `16` ends after its text.
std::string formatDumpedToken(const DumpedToken& token)
{
    std::string line = std::to_string(token.line) + ":" + std::to_string(token.column) + " " + tokenTypeName(token.type);
    if (!token.text.empty())
        line += " " + token.text;
    if (!token.value.empty() && token.value != token.text)
        line += " = " + token.value;
    static const char* const flagNames[] = { "leading-zero", "legacy-octal", "escaped", "unconverted", "separators" };
    std::string flags;
    // The bit number picks the name, so flags of 5, bits 0 and 2, print as {leading-zero,escaped}.
    // Bit 3 is left out for all tokens, and bit 4 is shown for numbers only.
    for (unsigned bit = 0; bit < 5; bit++) {
        if (bit == 3 || (bit == 4 && token.type != KestroneLexer::NumericLiteral))
            continue;
        if (token.flags & (1u << bit))
            flags += std::string(flags.empty() ? "" : ",") + flagNames[bit];
    }
    if (!flags.empty())
        line += " {" + flags + "}";
    return line;
}

} // namespace Kestrone
