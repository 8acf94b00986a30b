/*
 * Decides whether media queries match the current viewport, screen and settings. A list matches
 * when one of its queries does; a query checks its media type first and then its feature tests,
 * each dispatched by feature id to a helper for its kind of value. The device side comes from a
 * MediaValuesSource as one MediaValues record, which DocumentMediaValues fills from the document's
 * window and view. Callers can pass result lists to collect the outcome of viewport and device
 * tests as they are evaluated.
 */
#include "core/css/media/MediaQueryEvaluator.h"

#include "core/css/media/MediaQuery.h"
#include "core/css/tokenizer/CSSUnits.h"
#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Quendril {

MediaValues DocumentMediaValues::mediaValues() const
{
    MediaValues values;
    Window* window = m_document ? m_document->window() : nullptr;
    // Without a window the defaults of MediaValues are returned. With a window but no view, only
    // the viewport size is filled in and the rest stays at its defaults.
    if (!window)
        return values;
    values.viewportWidth = window->innerWidth();
    values.viewportHeight = window->innerHeight();
    BrowsingContext* context = window->browsingContext();
    WebView* view = context ? context->webView() : nullptr;
    if (!view)
        return values;
    const ScreenInfo& screen = view->screenInfo();
    values.screenWidth = screen.screenRect.width / 64;
    values.screenHeight = screen.screenRect.height / 64;
    values.colorDepth = screen.colorDepth;
    values.devicePixelRatio = screen.devicePixelRatio;
    // Scripting counts as enabled when the view has a VM holder; feature 41 reads this.
    values.scripting = view->vmHolder() != nullptr;
    values.defaultFontSize = view->defaultFontSize();
    return values;
}

MediaQueryEvaluator::MediaQueryEvaluator(String* mediaType, MediaValuesSource* source)
    : m_mediaType(mediaType ? mediaType : String::emptyString)
    , m_source(source)
{
}

bool MediaQueryEvaluator::mediaTypeMatches(const String* queryType) const
{
    // An evaluator without a type accepts every query type. The last comparison is exact and query
    // types are stored in lower case, so an evaluator type containing capitals would match only
    // "all" or an empty type.
    return m_mediaType->isEmpty() || !queryType || queryType->isEmpty() || queryType->equalsWithoutCase("all")
        || queryType->equals(m_mediaType);
}

bool MediaQueryEvaluator::evalQueryList(const ParsedMediaQueryList* list, MediaQueryResultList* viewportResults,
    MediaQueryResultList* deviceResults) const
{
    // No queries means no restriction, so a null or empty list matches.
    if (!list || list->isEmpty())
        return true;
    for (size_t i = 0; i < list->size(); ++i) {
        // Stops at the first match, so tests of later queries are not evaluated or added to the
        // result lists.
        if (evalQuery(list->at(i), viewportResults, deviceResults))
            return true;
    }
    return false;
}

bool MediaQueryEvaluator::evalQuery(const MediaQuery* query, MediaQueryResultList* viewportResults,
    MediaQueryResultList* deviceResults) const
{
    bool negated = query->restrictor() == MediaQuery::Not;
    // A failed type makes the plain query false and the negated one true: for a "screen"
    // evaluator, "print" is false and "not print" is true, whatever tests follow.
    if (!mediaTypeMatches(query->mediaType()))
        return negated;
    if (query->expressions().empty())
        return !negated;
    // Read once, so all tests of the query see the same values.
    MediaValues values = m_source ? m_source->mediaValues() : MediaValues();
    for (MediaFeatureExpression* expression : query->expressions()) {
        bool result = eval(expression, values);
        // Recorded before the early return below, so the test that failed the query is in the list
        // as well. Features above 22 go into neither list.
        if (expression->isViewportDependent() && viewportResults)
            viewportResults->push_back({ expression, result });
        else if (expression->isDeviceDependent() && deviceResults)
            deviceResults->push_back({ expression, result });
        // The tests are joined by "and", so the first false one settles the query and the
        // remaining ones are not run.
        if (!result)
            return negated;
    }
    return !negated;
}

bool MediaQueryEvaluator::eval(const MediaFeatureExpression* expression) const
{
    if (!expression)
        return false;
    // Reads fresh values on each call, which lets a single recorded test be asked again later.
    return eval(expression, m_source ? m_source->mediaValues() : MediaValues());
}

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

enum Op {
    Equal = 0,
    Min = 1,
    Max = 2,
};

// The op of a ranged feature from its place in a triple.
Op rangedOp(uint32_t feature, uint32_t equalId, uint32_t maxId, uint32_t minId)
{
    // The ids are passed as equal, max, min, in that order: rangedOp(5, 4, 5, 6) is Max and
    // rangedOp(6, 4, 5, 6) is Min. An id outside the triple gives Equal.
    return feature == equalId ? Equal : feature == maxId ? Max : (feature == minId ? Min : Equal);
}

template<typename T>
bool compare(Op op, T device, T query)
{
    // Min asks that the device has at least the query's value and Max at most; both include
    // equality, so a device value of 600 passes min 600 and max 600.
    return op == Equal ? device == query : op == Min ? device >= query : device <= query;
}

bool isPlainNumber(const MediaFeatureExpression& e)
{
    // A number with a unit is not plain, so 8px fails where an integer is expected.
    return e.hasNumber && e.unit == 1;
}

bool lengthTest(const MediaFeatureExpression& e, Op op, int32_t device, const MediaValues& values)
{
    // A bare name such as "(width)" asks only whether the size is not zero.
    if (!e.hasValue())
        return device != 0;
    if (!e.hasNumber)
        return false;
    double n = e.number;
    double pixels;
    double fontSize = values.defaultFontSize;
    switch (static_cast<CSSUnit>(e.unit)) {
    case CSSUnit::Number:
        // Only 0 is a length without a unit.
        if (n != 0)
            return false;
        pixels = 0;
        break;
    // A media query has no element to take a font from, so em and rem both use the default font
    // size: with 16, 40em is 640 px.
    case CSSUnit::Em:
    case CSSUnit::Rem:
        pixels = fontSize * n;
        break;
    // Ex and ch are taken as half an em, without measuring a font.
    case CSSUnit::Ex:
    case CSSUnit::Ch:
        pixels = fontSize * n * 0.5;
        break;
    case CSSUnit::Px:
    case CSSUnit::Unused:
        pixels = n;
        break;
    // Physical units assume 96 px to the inch, so 2.54cm gives about 96 px, the same as 1in.
    case CSSUnit::Cm:
        pixels = n * 37.795277;
        break;
    case CSSUnit::Mm:
        pixels = n * 3.7795277;
        break;
    case CSSUnit::In:
        pixels = n * 96;
        break;
    case CSSUnit::Pt:
        pixels = n * 1.3333334;
        break;
    case CSSUnit::Pc:
        pixels = n * 16;
        break;
    case CSSUnit::Vw:
        pixels = n * values.viewportWidth / 100;
        break;
    case CSSUnit::Vh:
        pixels = n * values.viewportHeight / 100;
        break;
    case CSSUnit::Vmin:
        pixels = n * std::min(values.viewportWidth, values.viewportHeight) / 100;
        break;
    case CSSUnit::Vmax:
        pixels = n * std::max(values.viewportWidth, values.viewportHeight) / 100;
        break;
    default:
        return false;
    }
    // A huge number times its factor can overflow to infinity; clamping keeps the comparisons
    // below on finite values.
    pixels = std::max(-DBL_MAX, std::min(DBL_MAX, pixels));
    double d = device;
    if (op == Equal)
        return std::fabs(d - pixels) <= kEpsilon;
    if (op == Min)
        return d >= pixels - kEpsilon;
    return d <= pixels + kEpsilon;
}

// The products of sizes and ratio parts need 64 bits: a 1920 px wide
// viewport against a ratio part of 2^30 overflows 32.
bool ratioTest(const MediaFeatureExpression& e, Op op, int32_t width, int32_t height)
{
    if (!e.hasValue())
        return true;
    if (!e.hasRatio)
        return false;
    // Cross-multiplying avoids a division and its rounding. For 1920 by 1080 against 16/9, both
    // products are 17280, so the ratios are exactly equal.
    int64_t left = int64_t(width) * e.ratioDenominator;
    int64_t right = int64_t(height) * e.ratioNumerator;
    return compare(op, left, right);
}

float clampToFloat(double value)
{
    // NaN has to be caught before the clamp, since min and max cannot order it. The clamp then
    // keeps the cast in float range, outside of which the conversion is undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<float>(std::max(double(-FLT_MAX), std::min(double(FLT_MAX), value)));
}

bool resolutionTest(const MediaFeatureExpression& e, Op op, float ratio)
{
    if (!e.hasValue())
        return ratio != 0;
    if (!e.hasNumber)
        return false;
    // The query is converted to dppx, the unit of the device ratio. Other units, a plain number
    // included, fail.
    CSSUnit unit = static_cast<CSSUnit>(e.unit);
    float query;
    float device = ratio;
    if (unit == CSSUnit::Dppx) {
        query = clampToFloat(e.number);
    } else if (unit == CSSUnit::Dpi) {
        // The factor is 1/96, so 192dpi becomes 2 and equals a device ratio of 2 once rounded to
        // float.
        query = clampToFloat(e.number * 0.010416666977107525);
    } else if (unit == CSSUnit::Dpcm) {
        // The dpcm conversion rarely gives an exact value, so both sides are rounded to two
        // decimals. 37.8dpcm is about 1.0001 and becomes 1, which equals a device ratio of 1.
        auto twoDecimals = [](double x) { return clampToFloat(std::floor(x * 100 + 0.5) / 100); };
        query = twoDecimals(clampToFloat(e.number / 37.795277));
        device = twoDecimals(ratio);
    } else {
        return false;
    }
    return compare(op, device, query);
}

bool integerTest(const MediaFeatureExpression& e, Op op, int64_t device)
{
    // This also rejects a bare name, so a feature that may be true without a value must test
    // hasValue before calling, as 25, 27 and 28 do.
    if (!isPlainNumber(e))
        return false;
    // Compared in doubles: a large query value (color: 1e28) has no 64-bit
    // integer form, and every device value is exact as a double.
    return compare(op, static_cast<double>(device), std::trunc(static_cast<double>(e.number)));
}

bool keywordTest(const MediaFeatureExpression& e, const char* expected)
{
    // A bare name passes whatever the expected keyword is.
    if (!e.hasValue())
        return true;
    return e.hasIdent && e.ident->equalsWithoutCase(expected);
}

} // namespace

bool MediaQueryEvaluator::eval(const MediaFeatureExpression* expression, const MediaValues& values) const
{
    // Needs a non-null expression; the one-argument overload checks that for its callers.
    const MediaFeatureExpression& e = *expression;
    uint32_t f = e.feature;
    // Bits per colour channel: a depth of 24 gives 8.
    int32_t colorBits = values.colorDepth / 3;
    switch (f) {
    case 1:
    case 2:
    case 3:
        return ratioTest(e, rangedOp(f, 1, 2, 3), values.viewportWidth, values.viewportHeight);
    case 4:
    case 5:
    case 6:
        return lengthTest(e, rangedOp(f, 4, 5, 6), values.viewportHeight, values);
    case 7:
        if (!e.hasValue())
            return values.viewportWidth >= 0 && values.viewportHeight >= 0;
        // The comparison is strict, so a square viewport counts as portrait.
        return e.hasIdent
            && e.ident->equalsWithoutCase(values.viewportHeight < values.viewportWidth ? "landscape" : "portrait");
    case 8:
    case 9:
    case 10:
        return resolutionTest(e, rangedOp(f, 8, 9, 10), values.devicePixelRatio);
    case 11:
    case 12:
    case 13:
        return lengthTest(e, rangedOp(f, 11, 12, 13), values.viewportWidth, values);
    case 14:
    case 15:
    case 16:
        return ratioTest(e, rangedOp(f, 14, 15, 16), values.screenWidth, values.screenHeight);
    case 17:
    case 18:
    case 19:
        return lengthTest(e, rangedOp(f, 17, 18, 19), values.screenHeight, values);
    case 20:
    case 21:
    case 22:
        return lengthTest(e, rangedOp(f, 20, 21, 22), values.screenWidth, values);
    case 23:
    // The keyword features with a fixed word answer the same on every device.
    case 33:
        return keywordTest(e, "hover");
    case 24:
    case 39:
        return keywordTest(e, "fine");
    case 25:
    case 27:
    case 28:
        if (!e.hasValue())
            return colorBits != 0;
        return integerTest(e, rangedOp(f, 25, 27, 28), colorBits);
    case 26:
        return keywordTest(e, "browser");
    case 29:
    case 30:
    case 31:
        // The device value is fixed at 0, so a minimum of 1 fails and a maximum of 1 passes. A
        // bare name is false.
        return integerTest(e, rangedOp(f, 29, 30, 31), 0);
    case 32:
        return isPlainNumber(e) && e.number == 0;
    case 34:
    case 35:
    case 36: {
        if (!e.hasValue())
            return false;
        Op op = rangedOp(f, 34, 35, 36);
        // A device that is not monochrome has 0 bits here, so a test for exactly 0 passes on it.
        if (values.monochrome)
            return integerTest(e, op, colorBits);
        return integerTest(e, op, 0);
    }
    case 37:
    case 38:
        return keywordTest(e, "scroll");
    case 40:
        return false;
    case 41:
        return keywordTest(e, values.scripting ? "enabled" : "none");
    case 42:
        return keywordTest(e, "fast");
    // Id 0, which stands for an unknown name, ends here too and is false.
    default:
        QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
        return false;
    }
}

} // namespace Quendril
