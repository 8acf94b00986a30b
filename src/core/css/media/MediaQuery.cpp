/*
 * Writes media queries as text and edits lists of them. The text form is also the measure of
 * equality: equals compares what toString writes, and appendMedium and deleteMedium rely on it to
 * find duplicates and matches. A change to how a query is written therefore also changes which
 * queries count as the same.
 */
#include "core/css/media/MediaQuery.h"
#include "platform/text/ShortestNumberText.h"

#include "core/css/media/CSSMediaFeatureNames.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/tokenizer/CSSUnits.h"
#include "core/css/values/StyleTextHelpers.h"
#include "platform/text/String.h"

#include <cstdio>
#include <string>

namespace Quendril {

namespace {

// Media feature values are kept as floats.
std::string formatG(double value)
{
    // Numbers that round to the same float give the same text, so 16777216 and 16777217 make two
    // otherwise equal queries equal.
    return shortestNumberText(static_cast<float>(value));
}

} // namespace

MediaFeatureExpression::MediaFeatureExpression()
    : ident(String::emptyString)
{
}

String* MediaFeatureExpression::toString() const
{
    std::string text = "(";
    text += cssMediaFeature(feature).name;
    if (hasValue())
        text += ": ";
    if (hasNumber) {
        text += formatG(number);
        // Unit 1 is a plain number and takes no suffix: 8 is written as "8", while 600 in px
        // becomes "600px".
        if (unit != 1)
            text += cssUnitName(unit);
    } else if (hasRatio) {
        text += formatG(ratioNumerator) + "/" + formatG(ratioDenominator);
    }
    if (hasIdent) {
        std::string keyword = ident->toUTF8String();
        text += keyword;
    }
    text += ")";
    return String::fromUTF8(text);
}

MediaQuery* MediaQuery::create(Restrictor restrictor, String* mediaType, MediaFeatureExpressionVector&& expressions)
{
    MediaQuery* query = new MediaQuery();
    query->m_restrictor = restrictor;
    // Lowering here lets "SCREEN" and "screen" compare equal, and the evaluator's exact comparison
    // of types depends on it. The type must not be null.
    query->m_mediaType = mediaType->toLowerCaseASCII();
    query->m_expressions = std::move(expressions);
    return query;
}

MediaQuery* MediaQuery::createNotAll()
{
    return create(Not, String::fromASCII("all"), MediaFeatureExpressionVector());
}

String* MediaQuery::toString() const
{
    std::string text;
    if (m_restrictor == Only)
        text = "only ";
    else if (m_restrictor == Not)
        text = "not ";
    // Written as an identifier that reads back as the same name.
    std::string type;
    // The escaped form is used for output and for the "all" test below.
    appendCSSIdentifier(type, m_mediaType->toUTF8String());
    if (m_expressions.empty())
        return String::fromUTF8(text + type);
    // A plain "all" is dropped before tests, so "all and (color)" is written "(color)". With a
    // restrictor it stays, as in "not all and (color)", because "not" and "only" need a type after
    // them.
    if (type != "all" || m_restrictor != NoRestrictor)
        text += type + " and ";
    for (size_t i = 0; i < m_expressions.size(); ++i) {
        if (i)
            text += " and ";
        text += m_expressions[i]->toString()->toUTF8String();
    }
    return String::fromUTF8(text);
}

bool MediaQuery::equals(const MediaQuery* other) const
{
    // Comparing texts makes the order of the tests count: "(color) and (hover)" differs from
    // "(hover) and (color)".
    return other && (this == other || toString()->equals(other->toString()));
}

ParsedMediaQueryList* ParsedMediaQueryList::create(Document* owner)
{
    return new ParsedMediaQueryList(owner);
}

ParsedMediaQueryList* ParsedMediaQueryList::parse(Document* owner, String* text)
{
    if (!text || text->isEmpty())
        return create(owner);
    CSSParser parser(owner);
    // The tokenizer has to be started on the text before the list can be parsed.
    CSSTokenRef first(parser.startTokenizer(text));
    return parser.parseMediaQueryList();
}

void ParsedMediaQueryList::append(MediaQuery* query)
{
    m_queries.push_back(query);
}

void ParsedMediaQueryList::setMediaText(String* text)
{
    // Only the queries are taken from the temporary list. This object and its owner stay, so a
    // MediaList pointing here remains valid.
    m_queries = std::move(parse(m_owner, text)->m_queries);
}

void ParsedMediaQueryList::appendMedium(String* text)
{
    ParsedMediaQueryList* parsed = parse(m_owner, text);
    if (parsed->size() != 1)
        return;
    MediaQuery* query = parsed->at(0);
    for (MediaQuery* existing : m_queries) {
        if (existing->equals(query))
            return;
    }
    m_queries.push_back(query);
}

ParsedMediaQueryList::DeleteResult ParsedMediaQueryList::deleteMedium(String* text)
{
    ParsedMediaQueryList* parsed = parse(m_owner, text);
    if (parsed->size() != 1)
        return DeleteResult::NotSingleQuery;
    MediaQuery* query = parsed->at(0);
    // Compacts in place. The write position never passes the read position, so no unread query is
    // overwritten. Deleting "screen" from screen, print, screen moves print to slot 0 and leaves
    // kept at 1.
    size_t kept = 0;
    for (MediaQuery* existing : m_queries) {
        if (!existing->equals(query))
            m_queries[kept++] = existing;
    }
    // Must be checked before the resize, which makes the two counts equal.
    if (kept == m_queries.size())
        return DeleteResult::NotFound;
    m_queries.resize(kept);
    // Give back the slots of a list that lost more than half of them.
    if (kept < m_queries.capacity() / 2)
        m_queries.shrink_to_fit();
    return DeleteResult::Removed;
}

String* ParsedMediaQueryList::toString() const
{
    std::string text;
    for (size_t i = 0; i < m_queries.size(); ++i) {
        if (i)
            text += ", ";
        text += m_queries[i]->toString()->toUTF8String();
    }
    return String::fromUTF8(text);
}

} // namespace Quendril
