/*
 * Turns the options of a script animation into the timing its animation entry is built from. Fill
 * and direction texts become small integer codes, numbers are range-checked and copied, and the
 * easing text goes through the CSS value parser. Each parser writes a single timing field and
 * reads none written by another, so their order only decides which bad option is reported first.
 */
#include "core/animation/KeyframeAnimationOptions.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSShorthandParsers.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/StyleLonghandParsers.h"
#include "core/dom/DOMException.h"
#include "core/dom/Element.h"
#include "core/style/TimingFunction.h"
#include "platform/text/String.h"

#include <cmath>

namespace Quendril {

namespace {

// A null text matches nothing, so an option left out falls through to code 0 in the parsers below.
bool textIs(const String* text, const char* value) { return text && text->equals(value); }

void checkNonNegative(Element* element, double value, const char* message)
{
    // NaN needs its own test because NaN < 0 is false. Zero passes, and a null element still
    // throws, only without an execution context.
    if (std::isnan(value) || value < 0)
        throw new DOMException(element ? element->executionContext() : nullptr, DOMException::InvalidNodeTypeError, message);
}

} // namespace

void parseFillMode(KeyframeAnimationTiming& timing, const KeyframeAnimationOptions& options)
{
    const String* fill = options.fill;
    timing.fillMode = textIs(fill, "forwards") ? 1 : textIs(fill, "backwards") ? 2 : textIs(fill, "both") ? 3 : 0;
}

void parsePlaybackDirection(KeyframeAnimationTiming& timing, const KeyframeAnimationOptions& options)
{
    const String* direction = options.direction;
    timing.direction = textIs(direction, "reverse") ? 1
        : textIs(direction, "alternate")            ? 2
        : textIs(direction, "alternate-reverse")    ? 3
                                                    : 0;
}

bool parseEasing(const KeyframeAnimationOptions& options, KeyframeAnimationTiming& timing)
{
    std::string text = options.easing ? options.easing->toUTF8String() : std::string("linear");
    std::vector<std::string> items;
    // Exactly one item is accepted, so a list such as "ease, linear" is refused here before any
    // parsing.
    if (!splitCSSValueList(text.data(), text.size(), items) || items.size() != 1)
        return false;
    CSSValueTokenList words;
    tokenizeCSSValue(words, items[0].data(), items[0].size(), nullptr, 0, false, false);
    CSSStyleValuePair pair;
    if (!updateValueSingleTimingFunction(pair, words))
        return false;
    // The pair holds either a keyword or a pointer stored as an integer, so the kind must be
    // tested before the cast.
    if (pair.valueKind == CSSStyleValuePair::kTimingFunctionKeyword)
        timing.timingFunction = knownTimingFunction(pair.keywordValue());
    else if (pair.valueKind == CSSStyleValuePair::kTimingFunction)
        timing.timingFunction = reinterpret_cast<TimingFunction*>(static_cast<uintptr_t>(pair.value));
    else
        return false;
    // A keyword without a known function leaves null, which counts as a failure.
    return timing.timingFunction != nullptr;
}

void applyIterationStart(Element* element, const KeyframeAnimationOptions& options, KeyframeAnimationTiming& timing)
{
    checkNonNegative(element, options.iterationStart, "iterationStart must be non-negative.");
    timing.iterationStart = options.iterationStart;
}

void applyIterations(Element* element, const KeyframeAnimationOptions& options, KeyframeAnimationTiming& timing)
{
    checkNonNegative(element, options.iterations, "iterationCount must be non-negative.");
    timing.iterations = options.iterations;
}

void applyDuration(Element* element, const KeyframeAnimationOptions& options, KeyframeAnimationTiming& timing)
{
    checkNonNegative(element, options.duration, "duration must be non-negative or auto.");
    timing.duration = options.duration;
}

} // namespace Quendril
