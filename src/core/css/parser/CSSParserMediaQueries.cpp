// The media query grammar: a state machine fed one token at a time. Errors
// never stop the list: the query in error becomes "not all" and reading goes
// on after the next ",".
#include "core/css/media/CSSMediaFeatureNames.h"
#include "core/css/media/MediaQuery.h"
#include "core/css/parser/CSSParser.h"
#include "platform/memory/GCAllocator.h"
#include "platform/text/String.h"

#include <cmath>
#include <vector>

namespace Quendril {

namespace {

// Turns the parser's tokens into a list of media queries. The entry point feeds tokens one by one
// to a state machine, which tracks bracket depth and drops white space before its state decides
// what a token means. The restrictor, media type and tests of the query being read gather in
// shared builder fields; a feature's values wait until its test ends, then become an expression or
// fail the query. A "," stores the query and starts the next. After the last token the machine
// needs a null token and then finishList, which stores what is still pending.
enum class State {
    QueryStart,
    AfterRestrictor,
    AfterMediaType,
    AfterAnd,
    FeatureName,
    AfterFeatureName,
    FeatureValue,
    AfterFeatureValue,
    SkipToCloseBracket,
    SkipQuery,
    Done,
};

// What the expression builder needs of a value token.
struct ValueToken {
    CSSToken::Type type;
    uint8_t unit;
    // Stays 0 for a token that is not a number, dimension or percentage.
    float number;
    bool nonInteger;
    // Set when the token's text contains a ".", which tells "1.0" from "1" although the values are
    // equal.
    bool hasDot;
    bool isSlash;
    String* text;
};

// The range test leans on the order of CSSUnit: a unit inserted between Em and Pc would count as a
// length. Rem is tested apart from that range.
bool isLengthUnit(uint8_t unit)
{
    return (unit >= static_cast<uint8_t>(CSSUnit::Em) && unit <= static_cast<uint8_t>(CSSUnit::Pc))
        || unit == static_cast<uint8_t>(CSSUnit::Rem);
}

bool isResolutionUnit(uint8_t unit)
{
    return unit >= static_cast<uint8_t>(CSSUnit::Dppx) && unit <= static_cast<uint8_t>(CSSUnit::Dpcm);
}

// These are the ids that cssMediaFeatureFromName returns, so renumbering the features means
// changing the ranges here and in buildExpression.
bool isLengthFeature(uint32_t f)
{
    return (f >= 4 && f <= 6) || (f >= 11 && f <= 13) || (f >= 17 && f <= 22);
}

bool isIntegerFeature(uint32_t f)
{
    return f == 25 || (f >= 27 && f <= 31) || (f >= 34 && f <= 36);
}

// A ratio part: a positive whole number that fits a signed 32-bit int.
bool ratioPart(const ValueToken& token, int32_t& out)
{
    // Writing the test as !(number > 0) also turns away NaN. The upper bound is 2 to the power 31,
    // which a float holds exactly; anything from there on would overflow the cast below.
    if (token.type != CSSToken::NumberToken || token.nonInteger || !(token.number > 0) || token.number >= 2147483648.0f)
        return false;
    out = static_cast<int32_t>(token.number);
    return true;
}

// Chooses by the number of values: none needs a feature that may stand alone, one must be a
// keyword or a number that suits the feature, three must form a ratio. Null means that the test is
// invalid, and finishTest then gives up the whole query.
template<typename Tokens>
MediaFeatureExpression* buildExpression(uint32_t feature, const Tokens& tokens)
{
    const CSSMediaFeature& entry = cssMediaFeature(feature);
    // Feature 0 stands for a name that was not recognised.
    if (!feature || entry.value == CSSMediaFeatureValue::None)
        return nullptr;
    MediaFeatureExpression* expression = new MediaFeatureExpression();
    expression->feature = feature;
    if (tokens.empty())
        return entry.acceptsNoValue ? expression : nullptr;
    if (tokens.size() == 1) {
        const ValueToken& token = tokens[0];
        if (token.type == CSSToken::IdentToken) {
            if (!entry.keywords)
                return nullptr;
            // The keyword array ends with a null pointer.
            for (const char* const* keyword = entry.keywords; *keyword; ++keyword) {
                if (token.text->equalsWithoutCase(*keyword)) {
                    expression->ident = token.text;
                    expression->hasIdent = true;
                    expression->unit = MediaFeatureExpression::kKeywordUnit;
                    return expression;
                }
            }
            return nullptr;
        }
        if (token.type != CSSToken::NumberToken && token.type != CSSToken::DimensionToken
            && token.type != CSSToken::PercentageToken)
            return nullptr;
        float v = token.number;
        uint32_t unit;
        if (isResolutionUnit(token.unit) && feature >= 8 && feature <= 10)
            unit = token.unit;
        else if (isLengthUnit(token.unit) && v >= 0 && isLengthFeature(feature))
            unit = token.unit;
        else if (token.type == CSSToken::NumberToken && v == 0 && isLengthFeature(feature))
            unit = 1; // a plain 0 is a valid length
        else if (!token.hasDot && v >= 0 && (isIntegerFeature(feature) || (feature == 32 && (v == 0 || v == 1))))
            unit = 1;
        else
            return nullptr;
        expression->hasNumber = true;
        expression->number = v;
        expression->unit = unit;
        return expression;
    }
    // "16/9" arrives as the three values 16, "/" and 9 and gives numerator 16 and denominator 9. A
    // failure in the second part leaves the numerator set, which does no harm because the
    // expression is then dropped.
    if (tokens.size() == 3 && ((feature >= 1 && feature <= 3) || (feature >= 14 && feature <= 16)) && tokens[1].isSlash
        && ratioPart(tokens[0], expression->ratioNumerator) && ratioPart(tokens[2], expression->ratioDenominator)) {
        expression->hasRatio = true;
        return expression;
    }
    return nullptr;
}

// Builds one query at a time and appends it to the list once it is complete or has failed. Tokens
// must be fed in order, since the state and the depth carry over from one to the next.
class MediaQueryMachine {
public:
    explicit MediaQueryMachine(ParsedMediaQueryList* list)
        : m_list(list)
    {
        clearBuilder();
    }

    State state() const { return m_state; }
    int depth() const { return m_depth; }

    // A null token is the end of the list.
    void feed(const CSSToken* token)
    {
        if (token) {
            bool opening = token->type() == CSSToken::FunctionToken || token->isDelimiter('(') || token->isDelimiter('[')
                || token->isDelimiter('{');
            // Only a "(" outside other brackets can open a test. Any other opening bracket starts
            // a skip, even while a bad query is being passed over, so in "a b(c, d), print" the
            // "," inside b( does not end the first query.
            if (opening && (!token->isDelimiter('(') || m_depth > 0))
                m_state = State::SkipToCloseBracket;
            // Counted after the test above, which needs the depth outside this bracket. A stray
            // closing bracket leaves the depth at 0, so a later "{" is still seen as outside
            // brackets.
            if (opening)
                ++m_depth;
            else if ((token->isDelimiter(')') || token->isDelimiter(']') || token->isDelimiter('}')) && m_depth > 0)
                --m_depth;
            if (token->type() == CSSToken::WhitespaceToken)
                return;
        }
        handle(token);
    }

    void finishList()
    {
        // In these states a query may end. In any other, the input stopped in the middle of one or
        // inside a skip, and "not all" takes its place.
        bool resting = m_state == State::AfterMediaType || m_state == State::QueryStart || m_state == State::Done;
        if (resting) {
            // With nothing gathered nothing is appended: an empty text gives an empty list, and a
            // "not all" that SkipQuery has already stored is not doubled.
            if (m_restrictor != MediaQuery::NoRestrictor || m_hasMediaType || !m_expressions.empty())
                finishQuery();
        } else {
            m_list->append(MediaQuery::createNotAll());
        }
        clearBuilder();
    }

private:
    static bool isIdent(const CSSToken* token, const char* lower)
    {
        return token && token->type() == CSSToken::IdentToken && token->text().equalsIgnoringASCIICase(lower);
    }
    // When this is false the token is not null; the conditions in handle rely on that when they
    // use the token after "||".
    static bool endsList(const CSSToken* token) { return !token || token->isDelimiter(';') || token->isDelimiter('}'); }

    // Resets the query but neither state nor depth. The type starts as "all", which is what a
    // query made only of tests keeps.
    void clearBuilder()
    {
        m_restrictor = MediaQuery::NoRestrictor;
        m_mediaType = String::fromASCII("all");
        m_hasMediaType = false;
        m_feature = 0;
        m_values.clear();
        m_expressions.clear();
    }

    void finishQuery()
    {
        // The expressions are moved out, so the builder must be cleared before the next query uses
        // it. The caller sets the next state.
        m_list->append(MediaQuery::create(m_restrictor, m_mediaType, std::move(m_expressions)));
        clearBuilder();
    }

    void error() { m_state = State::SkipQuery; }
    // An error; a "," is handed on at once, so that the empty query before
    // it becomes "not all".
    void failPassingOnComma(const CSSToken* token)
    {
        error();
        // This goes just one level deep: in SkipQuery a "," is settled at once. For ", print" it
        // stores "not all" and returns to QueryStart, ready for print.
        if (token && token->isDelimiter(','))
            handle(token);
    }

    void setMediaType(const CSSToken* token)
    {
        m_mediaType = token->text().toString();
        // Needed because m_mediaType reads "all" even when no type was given; finishList asks this
        // flag instead.
        m_hasMediaType = true;
        m_state = State::AfterMediaType;
    }

    void finishTest()
    {
        // Runs once the test has ended. A null expression sends the query to SkipQuery, while a
        // good one leads to the state that follows a media type, where "and" or "," may come next.
        MediaFeatureExpression* expression = buildExpression(m_feature, m_values);
        m_values.clear();
        if (!expression) {
            m_state = State::SkipQuery;
            return;
        }
        m_expressions.push_back(expression);
        m_state = State::AfterMediaType;
    }

    void keepValue(const CSSToken* token)
    {
        // Copies out what the expression needs, because the test is built some tokens later, when
        // this token is no longer the current one.
        ValueToken value { token->type(), token->unit(), 0, token->isNonInteger(), false, token->isDelimiter('/'),
            String::emptyString };
        if (token->type() == CSSToken::NumberToken || token->type() == CSSToken::DimensionToken
            || token->type() == CSSToken::PercentageToken)
            value.number = token->number();
        if (token->hasText()) {
            value.text = token->text().toString();
            value.hasDot = value.text->find('.') != String::notFound;
        }
        m_values.push_back(value);
    }

    // One step of the grammar. White space never gets here, and null stands for the end. For
    // "screen and (f: 1px), print" the states run AfterMediaType, AfterAnd, FeatureName,
    // AfterFeatureName, FeatureValue, AfterFeatureValue, AfterMediaType and, at the ",",
    // QueryStart.
    void handle(const CSSToken* token)
    {
        bool ident = token && token->type() == CSSToken::IdentToken;
        switch (m_state) {
        case State::QueryStart:
            if (isIdent(token, "not")) {
                m_restrictor = MediaQuery::Not;
                m_state = State::AfterRestrictor;
            } else if (isIdent(token, "only")) {
                m_restrictor = MediaQuery::Only;
                m_state = State::AfterRestrictor;
            } else if (ident && token->text().length()) {
                setMediaType(token);
            } else if (token && token->isDelimiter('(')) {
                m_state = State::FeatureName;
            } else if (endsList(token) && m_list->isEmpty()) {
                // Only a list with no query yet may end here. After a "," another query is due, so
                // "screen," gives screen and "not all".
                m_state = State::Done;
            } else {
                failPassingOnComma(token);
            }
            return;
        case State::AfterRestrictor:
            // These words cannot be media types after a restrictor, so they are tested before the
            // general identifier case.
            if (isIdent(token, "not") || isIdent(token, "and") || isIdent(token, "or") || isIdent(token, "only")) {
                error();
            } else if (ident && token->text().length()) {
                setMediaType(token);
            } else if (endsList(token)) {
                m_state = State::Done;
            } else {
                failPassingOnComma(token);
            }
            return;
        // Also the state after each finished test, so tests can be chained with "and".
        case State::AfterMediaType:
            if (isIdent(token, "and")) {
                m_state = State::AfterAnd;
            } else if (token && token->isDelimiter(',')) {
                finishQuery();
                m_state = State::QueryStart;
            } else if (endsList(token)) {
                // The query stays in the builder; finishList appends it.
                m_state = State::Done;
            } else {
                error();
            }
            return;
        // Only a test may follow "and": "screen and print" is an error.
        case State::AfterAnd:
            if (token && token->isDelimiter('('))
                m_state = State::FeatureName;
            else
                error();
            return;
        case State::FeatureName:
            if (ident) {
                CSSTokenString const& name = token->text();
                m_feature = 0;
                name.withASCIIBytes(
                    [](const char* bytes, size_t length, void* data) {
                        *static_cast<uint32_t*>(data) = cssMediaFeatureFromName(bytes, length);
                    },
                    &m_feature);
                if (!name.isAllASCII())
                    m_feature = 0;
                // An unknown name is no error yet: the test is read on with feature 0, and
                // buildExpression refuses it at the end.
                m_state = State::AfterFeatureName;
            } else {
                error();
            }
            return;
        case State::AfterFeatureName:
            // A test without a value, "(name)", ends here with no values kept; buildExpression
            // decides whether the feature allows that.
            if (token && token->isDelimiter(':'))
                m_state = State::FeatureValue;
            else if (endsList(token) || token->isDelimiter(')'))
                finishTest();
            else
                m_state = State::SkipToCloseBracket;
            return;
        case State::FeatureValue:
            if (token && token->type() == CSSToken::DimensionToken && token->unit() == 0) {
                error();
            } else if (token
                && (token->type() == CSSToken::NumberToken || token->type() == CSSToken::DimensionToken
                    || token->type() == CSSToken::PercentageToken)
                && !std::isfinite(token->number())) {
                // A number too large for a float is no value, as everywhere
                // else in CSS.
                error();
            } else if (token
                && (ident || token->type() == CSSToken::NumberToken || token->type() == CSSToken::DelimiterToken
                    || token->type() == CSSToken::DimensionToken || token->type() == CSSToken::PercentageToken)) {
                keepValue(token);
                m_state = State::AfterFeatureValue;
            } else {
                m_state = State::SkipToCloseBracket;
            }
            return;
        case State::AfterFeatureValue:
            if (endsList(token) || token->isDelimiter(')')) {
                finishTest();
            } else if (token->isDelimiter('/')) {
                // The slash is kept as a value of its own and another value must follow, which is
                // how a ratio comes to three entries.
                keepValue(token);
                m_state = State::FeatureValue;
            } else {
                m_state = State::SkipToCloseBracket;
            }
            return;
        // Waits for the first closing bracket or ";". An opening bracket met later brings the
        // machine back here through feed.
        case State::SkipToCloseBracket:
            if (token
                && (token->isDelimiter(')') || token->isDelimiter(']') || token->isDelimiter('}')
                    || token->isDelimiter(';')))
                m_state = State::SkipQuery;
            return;
        case State::SkipQuery:
            if (!token || token->isDelimiter(',') || token->isDelimiter(';') || token->isDelimiter('}')) {
                // Drops whatever was gathered before the error, so that none of it leaks into the
                // next query.
                clearBuilder();
                m_list->append(MediaQuery::createNotAll());
                // A ";" or "}" ends the whole list, as it does after a query
                // that was read: no further query starts after it.
                m_state = endsList(token) ? State::Done : State::QueryStart;
            }
            return;
        // Reached by the null token that is fed even after the list has ended.
        case State::Done:
            return;
        }
    }

    ParsedMediaQueryList* m_list;
    State m_state { State::QueryStart };
    int m_depth { 0 };
    MediaQuery::Restrictor m_restrictor { MediaQuery::NoRestrictor };
    String* m_mediaType { nullptr };
    bool m_hasMediaType { false };
    uint32_t m_feature { 0 };
    // Collected memory: the tokens' texts are collected strings.
    std::vector<ValueToken, GCAllocator<ValueToken>> m_values;
    MediaFeatureExpressionVector m_expressions;
};

} // namespace

ParsedMediaQueryList* CSSParser::parseMediaQueryList()
{
    ParsedMediaQueryList* list = ParsedMediaQueryList::create(m_owner);
    MediaQueryMachine machine(list);
    CSSToken* token = currentToken();
    // A "{" at depth 0 is left current, as parseMediaRule expects to find it there; one inside
    // brackets is fed like any other token.
    while (token && token->type() != CSSToken::EndOfInputToken && !(token->isDelimiter('{') && !machine.depth())
        && machine.state() != State::Done) {
        machine.feed(token);
        // Reading on after the feed means that, once a ";" or "}" has ended the list, the token
        // after it is current. The reference is released at the end of each turn, but the parser
        // still holds the token as its current one.
        CSSTokenRef next(nextToken(false, true, false));
        token = next.get();
    }
    // Lets the end close an open test, so "(f: 1px" is completed as if its ")" were there, before
    // finishList looks at the state.
    machine.feed(nullptr);
    machine.finishList();
    return list;
}

} // namespace Quendril
