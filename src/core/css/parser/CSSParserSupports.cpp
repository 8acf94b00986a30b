// Supports conditions: declaration tests "(property: value)", true when the
// engine's own declaration grammar and property parsers accept them,
// combined with "not", "and", "or" and parentheses. "and" and "or" do not
// mix without parentheses.
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/StyleRule.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/values/StyleTextHelpers.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

namespace {

// A string token's text (its quotes kept, its escapes resolved) written
// back as a quoted string that reads as the same string.
void appendStringTokenText(CSSTokenString& out, const CSSToken& token)
{
    const CSSTokenString& text = token.text();
    if (text.isEmpty())
        return;
    size_t start;
    size_t end;
    token.stringValueRange(start, end);
    std::u32string value;
    for (size_t i = start; i < end; ++i)
        value.push_back(text[i]);
    std::string quoted;
    appendQuotedCSSString(quoted, String::fromUTF32StdString(value)->toUTF8String());
    String* written = String::fromUTF8(quoted);
    for (size_t i = 0; i < written->length(); ++i)
        out.append(written->charAt(i));
}

class SupportsGrammar {
public:
    explicit SupportsGrammar(CSSParser& parser)
        : m_parser(parser)
    {
    }

    // A condition from the current token; on success the current token is
    // the first one after it.
    bool condition(bool& value)
    {
        CSSToken* token = current();
        if (token && token->type() == CSSToken::IdentToken && token->text().equals("not")) {
            m_parser.advance(true);
            bool term;
            if (!inParens(term))
                return false;
            value = !term;
            return true;
        }
        if (!inParens(value))
            return false;
        token = current();
        const char* connector = nullptr;
        if (token && token->hasText()) {
            if (token->text().equalsIgnoringASCIICase("and"))
                connector = "and";
            else if (token->text().equalsIgnoringASCIICase("or"))
                connector = "or";
        }
        if (!connector)
            return true;
        while (true) {
            token = current();
            // The chain ends before the block, at the end of the text, or at
            // the ")" that closes an enclosing parenthesis.
            if (isEndOfTokens(token) || !token->hasText() || token->isDelimiter('{') || token->isDelimiter('}')
                || token->isDelimiter(')'))
                return true;
            if (!token->text().equalsIgnoringASCIICase(connector))
                return false;
            m_parser.advance(true);
            bool term;
            if (!inParens(term))
                return false;
            value = connector[0] == 'a' ? value && term : value || term;
        }
    }

private:
    CSSToken* current() const { return m_parser.currentToken(); }

    // A parenthesised condition or a declaration test; on failure the
    // parser is back where it started. Nesting deeper than the parser's
    // limit fails the condition.
    bool inParens(bool& value)
    {
        if (!m_parser.enterNesting())
            return false;
        bool ok = attempt(&SupportsGrammar::parenCondition, value) || attempt(&SupportsGrammar::declarationTest, value);
        m_parser.leaveNesting();
        return ok;
    }

    bool attempt(bool (SupportsGrammar::*step)(bool&), bool& value)
    {
        m_parser.markPosition();
        if ((this->*step)(value)) {
            m_parser.dropMark();
            return true;
        }
        m_parser.rewindToMark();
        return false;
    }

    bool closeParen()
    {
        if (!current() || !current()->isDelimiter(')'))
            return false;
        m_parser.advance(true);
        return true;
    }

    bool parenCondition(bool& value)
    {
        if (!current() || !current()->isDelimiter('('))
            return false;
        m_parser.advance(true);
        return condition(value) && closeParen();
    }

    bool declarationTest(bool& value)
    {
        if (!current() || !current()->isDelimiter('('))
            return false;
        CSSToken* name = m_parser.advance(true);
        if (!name || name->type() != CSSToken::IdentToken || name->text().equals("not"))
            return false;
        {
            CSSTokenRef colon(m_parser.peekToken(true, true));
            if (!colon->isDelimiter(':'))
                return false;
        }
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
        m_parser.parseDeclaration(name, declaration, false);
        value = !declaration->cssText()->isEmpty();
        return closeParen();
    }

    CSSParser& m_parser;
};

} // namespace

bool CSSParser::parseSupportsCondition(bool& value)
{
    value = false;
    SupportsGrammar grammar(*this);
    return grammar.condition(value);
}

bool CSSParser::evaluateSupportsCondition(String* text)
{
    CSSTokenRef first(startTokenizer(text));
    if (isEndOfTokens(first.get()))
        return false;
    if (first->type() == CSSToken::WhitespaceToken || first->type() == CSSToken::CommentToken)
        advance(true);
    bool value;
    return parseSupportsCondition(value) && value;
}

StyleRuleSupports* CSSParser::parseSupportsRule()
{
    markPosition();
    // The condition's text: the tokens up to the block, comments left out.
    CSSTokenString text;
    while (true) {
        CSSToken* token = advance(false);
        if (isEndOfTokens(token) || token->isDelimiter('{') || token->isDelimiter('}'))
            break;
        if (token->type() == CSSToken::StringToken) {
            appendStringTokenText(text, *token);
        } else if (token->hasText()) {
            for (size_t i = 0; i < token->text().length(); ++i)
                text.append(token->text()[i]);
        }
    }
    rewindToMark();
    markPosition();
    advance(true);
    bool value;
    if (!parseSupportsCondition(value) || !currentToken() || !currentToken()->isDelimiter('{') || !enterNesting()) {
        rewindToMark();
        return nullptr;
    }
    StyleRuleVector children;
    parseRule(children, kGroupContext, false);
    leaveNesting();
    dropMark();
    return new StyleRuleSupports(text.toString()->trim(), value, children);
}

} // namespace Quendril
