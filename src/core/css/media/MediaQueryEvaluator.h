// Evaluates media queries against a media type ("screen" for documents) and
// the values of a view: viewport, screen, device pixel ratio, scripting and
// the default font size. The values are read afresh at every evaluation.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class Document;
class MediaFeatureExpression;
class MediaQuery;
class ParsedMediaQueryList;
class String;

struct MediaValues {
    // Window::innerWidth and innerHeight, whole CSS pixels.
    int32_t viewportWidth { 0 };
    int32_t viewportHeight { 0 };
    int32_t screenWidth { 0 };
    int32_t screenHeight { 0 };
    int32_t colorDepth { 0 };
    // Not 0 on a monochrome screen.
    int32_t monochrome { 0 };
    float devicePixelRatio { 0 };
    bool scripting { false };
    int32_t defaultFontSize { 16 };
};

// Where an evaluator reads its values from.
class MediaValuesSource : public Collected {
public:
    virtual ~MediaValuesSource() = default;
    virtual MediaValues mediaValues() const = 0;
};

// The values of a document's view (all zero while it has none).
class DocumentMediaValues final : public MediaValuesSource {
public:
    explicit DocumentMediaValues(Document* document)
        : m_document(document)
    {
    }
    MediaValues mediaValues() const override;

private:
    Document* m_document;
};

// An evaluated viewport- or device-dependent test and its answer, kept so
// that a change of the view can be checked against it.
struct MediaQueryResult {
    MediaFeatureExpression* expression;
    bool result;
};
using MediaQueryResultList = std::vector<MediaQueryResult, GCAllocator<MediaQueryResult>>;

class MediaQueryEvaluator : public Collected {
public:
    // An empty media type matches every query's type.
    MediaQueryEvaluator(String* mediaType, MediaValuesSource* source);

    // An empty list matches; otherwise whether any query matches. Viewport
    // tests (features 1 to 13) are recorded in the first list and device
    // tests (14 to 22) in the second, when given.
    bool evalQueryList(const ParsedMediaQueryList*, MediaQueryResultList* viewportResults = nullptr,
        MediaQueryResultList* deviceResults = nullptr) const;
    bool evalQuery(const MediaQuery*, MediaQueryResultList* viewportResults = nullptr,
        MediaQueryResultList* deviceResults = nullptr) const;
    // One feature test; false for null.
    bool eval(const MediaFeatureExpression*) const;
    bool mediaTypeMatches(const String* queryType) const;

    MediaValuesSource* source() const { return m_source; }

private:
    bool eval(const MediaFeatureExpression*, const MediaValues&) const;

    String* m_mediaType;
    MediaValuesSource* m_source;
};

} // namespace Quendril
