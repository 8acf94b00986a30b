// The style sheet grammar: an optional leading @charset, then a list of
// rules. Style rules and @import, @namespace, @media, @font-face, @supports
// and @keyframes become rule objects; anything else is skipped. Bad
// statements are dropped and reading goes on.
#include "core/css/media/MediaQuery.h"
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/css/om/CustomPropertyMap.h"
#include "core/css/om/StyleRule.h"
#include "core/css/parser/CSSParser.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

namespace {

// The declaration a rule's block is read into. It has no owner node; the
// parser's document stands in, so value parsers see its compatibility mode.
CSSStyleDeclaration* newRuleDeclaration(Document* document)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    declaration->setOwnerDocument(document);
    return declaration;
}

// The rule-list states: 0 and 1 still accept @import, 2 and 3 do not, 4 is
// the inside of @keyframes.
constexpr int kKeyframesState = 4;

int stateAfterRule(const StyleRuleBase* rule)
{
    // Rule type 2 (charset) is never made; only imports keep imports open.
    if (rule->type() == StyleRuleBase::kImportRule)
        return 1;
    if (rule->type() == StyleRuleBase::kNamespaceRule)
        return 2;
    return 3;
}

void appendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

void appendText(std::string& out, const CSSToken* token)
{
    if (!token->hasText())
        return;
    const CSSTokenString& text = token->text();
    for (size_t i = 0; i < text.length(); ++i)
        appendUTF8(out, text[i]);
    // The end of the input closes a string that ran to it.
    if (token->endsAtInputEnd())
        appendUTF8(out, text[0]);
}

// From the token after the current one (whitespace and comments skipped),
// steps over balanced groups to the first ";" or "{" outside them or the
// end, which becomes the current token; returns ';', '{' or 0 for the end.
char32_t findStatementEnd(CSSParser& parser)
{
    CSSToken* token = parser.advance(true);
    while (!isEndOfTokens(token)) {
        if (token->isDelimiter(';') || token->isDelimiter('{'))
            return token->codePoint();
        if (token->isDelimiter('(') || token->isDelimiter('[') || token->type() == CSSToken::FunctionToken) {
            CSSToken* held = token;
            held->retain();
            parser.skipBlock(held);
            held->release();
            token = parser.currentToken();
            // skipBlock leaves the token after the group current; look at it
            // as it is (it may be whitespace).
            if (isTokenOfType(token, CSSToken::WhitespaceToken) || isTokenOfType(token, CSSToken::CommentToken))
                token = parser.advance(true);
            continue;
        }
        token = parser.advance(true);
    }
    return 0;
}

bool isFontDescriptor(CSSStyleValuePair::KeyKind key)
{
    using KeyKind = CSSStyleValuePair::KeyKind;
    return key == KeyKind::FontSize || key == KeyKind::FontWeight || key == KeyKind::FontStyle
        || key == KeyKind::FontKerning || key == KeyKind::FontFamily || key == KeyKind::Src;
}

} // namespace

String* parseURLFunctionText(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= '0' && text[i] <= '9')))
        ++i;
    if (i != 3 || text[0] != 'u' || text[1] != 'r' || text[2] != 'l' || i >= length || text[i] != '(')
        return nullptr;
    ++i;
    auto isSpace = [](char c) { return c == ' ' || (c >= 0x09 && c <= 0x0d); };
    while (i < length && isSpace(text[i]))
        ++i;
    if (i < length && text[i] == '\\')
        ++i;
    size_t start = i;
    size_t end;
    size_t close;
    if (i < length && (text[i] == '\'' || text[i] == '"')) {
        char quote = text[i];
        start = ++i;
        while (i < length && text[i] != quote)
            ++i;
        if (i >= length)
            return nullptr;
        end = i;
        if (end > start && text[end - 1] == '\\')
            --end;
        ++i;
        while (i < length && isSpace(text[i]))
            ++i;
        if (i >= length || text[i] != ')')
            return nullptr;
        close = i;
    } else {
        while (i < length && text[i] != ')')
            ++i;
        if (i >= length)
            return nullptr;
        end = close = i;
    }
    if (close + 1 != length)
        return nullptr;
    return String::fromUTF8(text + start, end - start);
}

void CSSParser::parseStyleSheet(String* text, CSSStyleSheet* sheet)
{
    CSSTokenRef first(startTokenizer(text));
    if (isEndOfTokens(first.get()))
        return;
    if (first->type() == CSSToken::AtKeywordToken && first->text().equalsIgnoringASCIICase("@charset")) {
        putBackToken();
        parseCharsetRule();
        advance(false, false);
    }
    StyleRuleVector rules;
    parseRule(rules, kTopLevelContext, false);
    for (StyleRuleBase* rule : rules)
        sheet->appendParsedRule(rule);
}

bool CSSParser::parseCharsetRule()
{
    CSSToken* token = advance(false, false);
    if (!isTokenOfType(token, CSSToken::AtKeywordToken) || !token->text().equals("@charset")) {
        skipStatement();
        return false;
    }
    auto fail = [this](const char* message) {
        setLastError(message);
        skipStatement();
        return false;
    };
    if (!isTokenOfType(advance(false, false), CSSToken::WhitespaceToken))
        return fail("Missing mandatory whitespace after @charset");
    if (!isTokenOfType(advance(false, false), CSSToken::StringToken))
        return fail("The charset in the @charset rule should be a string");
    if (!advance(false, false)->isDelimiter(';'))
        return fail("Missing semicolon at the end of @charset rule");
    return true;
}

void CSSParser::parseRule(StyleRuleVector& rules, int context, bool singleRule)
{
    int state = context == kTopLevelContext ? 0 : context == kGroupContext ? 3 : kKeyframesState;
    int depth = 0;
    CSSToken* token = currentToken();
    while (!isEndOfTokens(token)) {
        if (token->isDelimiter('{')) {
            ++depth;
            token = advance(false);
            continue;
        }
        bool qualified = true;
        if (token->isDelimiter('}')) {
            if (depth-- == 1)
                return;
        } else if (isTokenOfType(token, CSSToken::WhitespaceToken) || isTokenOfType(token, CSSToken::CommentToken)) {
            token = advance(false, false);
            continue;
        } else if (token->type() == CSSToken::AtKeywordToken) {
            qualified = false;
            const CSSTokenString& name = token->text();
            StyleRuleBase* rule = nullptr;
            bool statementRead = false;
            if (name.equalsIgnoringASCIICase("@import")) {
                if (state <= 1)
                    rule = parseImportRule();
            } else if (name.equalsIgnoringASCIICase("@media")) {
                rule = parseMediaRule(singleRule);
                if (rule && singleRule) {
                    CSSTokenRef next(peekToken(true, true));
                    if (next->isDelimiter(';'))
                        rule = nullptr;
                }
            } else if (name.equalsIgnoringASCIICase("@font-face")) {
                rule = parseFontFaceRule();
                statementRead = true;
            } else if (name.equalsIgnoringASCIICase("@supports")) {
                rule = parseSupportsRule();
            } else if (name.equalsIgnoringASCIICase("@namespace")) {
                rule = parseNamespaceRule();
            } else if (name.equalsIgnoringASCIICase("@keyframes")) {
                rule = parseKeyframesRule();
            }
            if (rule) {
                rules.push_back(rule);
                if (state != kKeyframesState)
                    state = stateAfterRule(rule);
            } else if (!statementRead) {
                skipStatement(context != kTopLevelContext);
            }
        }
        if (qualified) {
            StyleRuleVector made;
            int result = state == kKeyframesState ? parseKeyframeRule(made) : parseStyleRule(made, state, nullptr, false);
            if (result != kNoRule) {
                rules.insert(rules.end(), made.begin(), made.end());
                if (state != kKeyframesState && !made.empty())
                    state = stateAfterRule(made.front());
                if (result == kRuleMadeStopAll)
                    return;
            }
        }
        token = advance(false, false);
    }
}

int CSSParser::parseStyleRule(StyleRuleVector& rules, int state, CSSSelectorVector* selectorOut, bool selectorOnly)
{
    if (state == kKeyframesState)
        return kNoRule;
    markPosition();
    CSSSelectorVector selectors;
    bool ok;
    parseSelectorList(selectors, ok);
    CSSStyleDeclaration* declaration = newRuleDeclaration(owner());
    bool blockSeen = false;
    bool stopAll = false;
    // A result of 2 has read past the block and released the mark.
    if (parseDeclarationBlock(declaration, blockSeen, stopAll, !selectors.empty(), ok, selectorOnly) == kNoRule)
        return kNoRule;
    if (selectorOnly) {
        CSSTokenRef next(peekToken(true, true));
        if (!isEndOfTokens(next.get())) {
            dropMark();
            return kNoRule;
        }
        if (blockSeen) {
            if (selectorOut)
                *selectorOut = std::move(selectors);
            dropMark();
            return stopAll ? kRuleMadeStopAll : kRuleMade;
        }
        rewindToMark();
        skipStatement();
        return kNoRule;
    }
    if (!blockSeen) {
        rewindToMark();
        skipStatement();
        return kNoRule;
    }
    for (CSSSelectorList* selector : selectors)
        rules.push_back(new StyleRule(std::move(*selector), declaration));
    dropMark();
    return stopAll ? kRuleMadeStopAll : kRuleMade;
}

String* CSSParser::parseImportURL()
{
    CSSToken* token = advance(true);
    std::string candidate;
    if (isTokenOfType(token, CSSToken::StringToken)) {
        candidate = "url(";
        appendText(candidate, token);
        candidate += ")";
    } else if (isTokenOfType(token, CSSToken::FunctionToken) && token->text().equals("url(")) {
        candidate = "url(";
        while (true) {
            token = advance(true, false);
            if (isEndOfTokens(token)) {
                // The end of the input closes the url(.
                candidate += ")";
                break;
            }
            appendText(candidate, token);
            if (token->isDelimiter(')'))
                break;
        }
    } else {
        return nullptr;
    }
    return parseURLFunctionText(candidate.data(), candidate.size());
}

namespace {

// For @import and @namespace, at their keyword: whether the statement ends
// with a ";" or the end of the input (rather than a block). If so the parser
// is back on the keyword with a mark set there; otherwise the token that
// ends the statement waits to be read again and no mark is left.
bool beginStatementEndingInSemicolon(CSSParser& parser)
{
    parser.markPosition();
    if (findStatementEnd(parser) == '{') {
        parser.putBackToken();
        parser.dropMark();
        return false;
    }
    parser.rewindToMark();
    parser.markPosition();
    return true;
}

} // namespace

StyleRuleImport* CSSParser::parseImportRule()
{
    if (!beginStatementEndingInSemicolon(*this))
        return nullptr;
    // The mark lets a statement without a URL be skipped from the keyword.
    String* url = parseImportURL();
    if (!url) {
        rewindToMark();
        return nullptr;
    }
    dropMark();
    advance(true);
    ParsedMediaQueryList* media = parseMediaQueryList();
    // The list ends past its ";" with the next token current: hand that
    // token back to the rule list, which reads on from the token after the
    // rule's own last one and would otherwise step over it.
    if (!isEndOfTokens(currentToken()))
        putBackToken();
    return new StyleRuleImport(url, media);
}

StyleRuleNamespace* CSSParser::parseNamespaceRule()
{
    if (!beginStatementEndingInSemicolon(*this))
        return nullptr;
    CSSToken* token = advance(true);
    String* prefix = String::emptyString;
    if (isTokenOfType(token, CSSToken::IdentToken))
        prefix = token->text().toString();
    else
        putBackToken();
    String* uri = parseImportURL();
    if (!uri) {
        putBackToken();
        dropMark();
        return nullptr;
    }
    do
        token = advance(true);
    while (!isEndOfTokens(token) && !token->isDelimiter(';'));
    dropMark();
    return new StyleRuleNamespace(uri, prefix);
}

StyleRuleMedia* CSSParser::parseMediaRule(bool singleRule)
{
    markPosition();
    if (findStatementEnd(*this) == ';') {
        putBackToken();
        dropMark();
        return nullptr;
    }
    rewindToMark();
    markPosition();
    advance(true);
    ParsedMediaQueryList* media = parseMediaQueryList();
    if (!currentToken() || !currentToken()->isDelimiter('{')) {
        dropMark();
        return nullptr;
    }
    if (!enterNesting()) {
        // Too deep: the rule list skips the whole statement.
        rewindToMark();
        return nullptr;
    }
    StyleRuleVector children;
    parseRule(children, kGroupContext, singleRule);
    leaveNesting();
    dropMark();
    return new StyleRuleMedia(media->isEmpty() ? nullptr : media, children);
}

StyleRuleFontFace* CSSParser::parseFontFaceRule()
{
    markPosition();
    CSSStyleDeclaration* declaration = newRuleDeclaration(owner());
    CSSToken* token = advance(true);
    if (!token || !token->isDelimiter('{')) {
        rewindToMark();
        skipStatement();
        return nullptr;
    }
    token = advance(true);
    while (!isEndOfTokens(token) && !token->isDelimiter('}')) {
        parseDeclaration(token, declaration, true);
        token = advance(true);
    }
    dropMark();

    for (uint32_t i = declaration->length(); i-- > 0;) {
        CSSStyleValuePair::KeyKind key = declaration->pairAt(i).key();
        if (!isFontDescriptor(key))
            declaration->removeValuePair(key);
    }
    if (CustomPropertyMap* custom = declaration->customProperties())
        custom->clear();
    if (declaration->hasProperty(CSSStyleValuePair::KeyKind::FontFamily))
        return new StyleRuleFontFace(declaration);
    if (declaration->length())
        return new StyleRuleFontFace(newRuleDeclaration(owner()));
    return nullptr;
}

} // namespace Quendril
