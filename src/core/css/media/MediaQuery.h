// Media query records: a list of queries, each a restrictor, a media type
// and feature tests joined by "and". CSSParser::parseMediaQueryList builds
// them; MediaQueryEvaluator answers them.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class Document;
class String;

// One feature test, "(name)" or "(name: value)".
class MediaFeatureExpression : public Collected {
public:
    // Unit of a keyword value.
    static constexpr uint32_t kKeywordUnit = 34;

    // Feature id (CSSMediaFeatureNames.h): 1 to 13 viewport, 14 to 22
    // device features.
    uint32_t feature { 0 };
    // The keyword as written (case kept); the empty string otherwise.
    String* ident;
    double number { 0 };
    // A length or resolution unit (CSSUnit), 1 for a plain number, 34 for a
    // keyword, 0 without a value.
    uint32_t unit { 0 };
    int32_t ratioNumerator { 0 };
    int32_t ratioDenominator { 1 };
    bool hasIdent { false };
    bool hasNumber { false };
    bool hasRatio { false };

    MediaFeatureExpression();

    bool hasValue() const { return hasIdent || hasNumber || hasRatio; }
    bool isViewportDependent() const { return feature >= 1 && feature <= 13; }
    bool isDeviceDependent() const { return feature >= 14 && feature <= 22; }
    // "(" name [": " value] ")".
    String* toString() const;
};

using MediaFeatureExpressionVector = std::vector<MediaFeatureExpression*, GCAllocator<MediaFeatureExpression*>>;

class MediaQuery : public Collected {
public:
    enum Restrictor : int32_t {
        Only = 0,
        Not = 1,
        NoRestrictor = 2,
    };

    // Takes the expressions over; the type is stored with A-Z lowered.
    static MediaQuery* create(Restrictor, String* mediaType, MediaFeatureExpressionVector&& expressions);
    // The query that never matches: "not all".
    static MediaQuery* createNotAll();

    Restrictor restrictor() const { return m_restrictor; }
    String* mediaType() const { return m_mediaType; }
    const MediaFeatureExpressionVector& expressions() const { return m_expressions; }

    String* toString() const;
    // Equal texts.
    bool equals(const MediaQuery* other) const;

private:
    MediaQuery() = default;

    Restrictor m_restrictor { NoRestrictor };
    String* m_mediaType { nullptr };
    MediaFeatureExpressionVector m_expressions;
};

class ParsedMediaQueryList : public Collected {
public:
    // An empty list for an owner (the document or sheet whose parser reads
    // its texts).
    static ParsedMediaQueryList* create(Document* owner);
    // The list of a text; an empty text gives an empty list.
    static ParsedMediaQueryList* parse(Document* owner, String* text);

    Document* owner() const { return m_owner; }
    size_t size() const { return m_queries.size(); }
    MediaQuery* at(size_t index) const { return m_queries[index]; }
    bool isEmpty() const { return m_queries.empty(); }

    void append(MediaQuery*);
    // Replaces every query with those of the text.
    void setMediaText(String* text);
    // Appends the one query of the text unless an equal one is present;
    // a text of more or fewer queries changes nothing.
    void appendMedium(String* text);
    enum class DeleteResult {
        Removed,
        NotFound,
        // The text was not exactly one query: nothing changes, no error.
        NotSingleQuery,
    };
    // Removes every query whose text equals the one query of the text.
    DeleteResult deleteMedium(String* text);
    // The queries' texts joined by ", ".
    String* toString() const;

private:
    explicit ParsedMediaQueryList(Document* owner)
        : m_owner(owner)
    {
    }

    Document* m_owner;
    std::vector<MediaQuery*, GCAllocator<MediaQuery*>> m_queries;
};

} // namespace Quendril
