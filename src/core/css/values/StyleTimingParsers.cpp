// Timing functions (keywords, cubic-bezier(), steps()) and the items of the
// transition and animation longhands.
#include "core/css/values/StyleValueParsers.h"

#include "core/css/parser/CSSParser.h"
#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/style/TimingFunction.h"
#include "platform/text/String.h"

#include <limits>

namespace Quendril {

namespace {

// Stores the pointer as an integer in the pair's value, with kTimingFunction as the tag that tells
// a reader to cast it back. The cubic-bezier() and steps() parsers both build their result here.
CSSStyleValuePair timingPair(TimingFunction* function)
{
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kTimingFunction;
    pair.value = reinterpret_cast<uintptr_t>(function);
    return pair;
}

} // namespace

// Keywords end up as numbers from updateValueKeyword and functions as pointers, so a reader has to
// look at valueKind first. The comparisons are exact: "Ease" matches no keyword here or in
// updateValueTimingFunctionOther.
bool updateValueTimingFunction(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "ease" || word == "linear" || word == "ease-in" || word == "ease-out")
        return updateValueKeyword(pair, CSSStyleValuePair::kTimingFunctionKeyword, word);
    return updateValueTimingFunctionOther(pair, word);
}

bool updateValueAnimationTimingFunction(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueTimingFunction(pair, word);
}

bool updateValueTimingFunctionOther(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "ease-in-out" || word == "step-start" || word == "step-end")
        return updateValueKeyword(pair, CSSStyleValuePair::kTimingFunctionKeyword, word);
    // Both parsers write the pair only once everything has been checked, so a failed
    // cubic-bezier() attempt leaves it as it was for steps().
    return parseCubicBezierFunction(word, pair) || parseStepsFunction(word, pair);
}

// "cubic-bezier(0.5, -1, 0.5, 2)" gives its four numbers in the order x1, y1, x2, y2 and is
// accepted; "cubic-bezier(1.5, 0, 1, 1)" is refused for x1 = 1.5.
bool parseCubicBezierFunction(const std::string& word, CSSStyleValuePair& pair)
{
    FunctionArgument function = parseFunctionArgument(word, "cubic-bezier");
    if (!function.ok)
        return false;
    std::vector<std::string> parts = splitString(function.argument, ',');
    if (parts.size() != 4)
        return false;
    float numbers[4];
    for (size_t i = 0; i < 4; ++i) {
        std::string part = stripWhitespace(parts[i]);
        // Negative numbers are let through at this point because y1 and y2 may be negative; the
        // test after the loop refuses them for x.
        if (!parseWholeNumber(part.data(), part.size(), true, numbers[i]))
            return false;
    }
    // The x coordinates must stay within the unit interval; y may overshoot.
    if (numbers[0] < 0 || numbers[0] > 1 || numbers[2] < 0 || numbers[2] > 1)
        return false;
    pair = timingPair(CubicBezierTimingFunction::create(numbers[0], numbers[1], numbers[2], numbers[3]));
    return true;
}

namespace {

// Arguments at the commas outside parentheses, trimmed; false for an empty
// text or an empty argument.
bool splitTopLevelArguments(const std::string& text, std::vector<std::string>& out)
{
    if (text.empty())
        return false;
    // Commas inside a nested function belong to its argument: "calc(1, 2), end" splits into
    // "calc(1, 2)" and "end", because depth is 1 at the first comma and 0 at the second.
    int depth = 0;
    std::string current;
    for (char c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (c == ',' && depth <= 0) {
            current = stripWhitespace(current);
            if (current.empty())
                return false;
            out.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    // The last argument has no comma after it, so it is added here. "4," leaves nothing in current
    // and is refused, although "4" is already in out by then.
    current = stripWhitespace(current);
    if (current.empty())
        return false;
    out.push_back(current);
    return true;
}

} // namespace

// "steps(4, start)" gives count 4 and position Start; "steps(4)" keeps the default End. An unknown
// second word refuses the whole function.
bool parseStepsFunction(const std::string& word, CSSStyleValuePair& pair)
{
    FunctionArgument function = parseFunctionArgument(word, "steps");
    if (!function.ok)
        return false;
    std::vector<std::string> arguments;
    if (!splitTopLevelArguments(function.argument, arguments) || arguments.size() > 2)
        return false;
    // Counts beyond 32 bits saturate.
    int32_t count;
    // arguments[0] exists, since splitTopLevelArguments succeeds only with at least one argument.
    // The option 1 lets a negative number parse, and count < 1 then refuses it along with 0, so
    // the cast to uint64_t gets a positive number.
    if (!parseInteger(arguments[0], 1, count) || count < 1)
        return false;
    StepsTimingFunction::Position position = StepsTimingFunction::End;
    if (arguments.size() == 2) {
        if (arguments[1] == "start")
            position = StepsTimingFunction::Start;
        else if (arguments[1] != "end")
            return false;
    }
    pair = timingPair(StepsTimingFunction::create(position, static_cast<uint64_t>(count)));
    return true;
}

bool updateValueAnimationName(CSSStyleValuePair& pair, const std::string& word)
{
    // A quoted name is how names are written back; it reads as its text.
    String* name;
    // The length test has to come first: a lone quote mark is its own first and last character,
    // and size() - 2 would wrap round.
    if (word.size() >= 2 && (word[0] == '"' || word[0] == '\'') && word.back() == word[0])
        name = String::fromUTF8(word.data() + 1, word.size() - 2);
    else
        name = String::fromUTF8(word);
    // The quotes are gone by now, so a quoted name has to pass the same test as a bare one. Both
    // are stored as kQuotedString.
    if (!CSSParser::beginsWithIdentifier(name))
        return false;
    pair.valueKind = CSSStyleValuePair::kQuotedString;
    pair.value = reinterpret_cast<uintptr_t>(name);
    return true;
}

bool updateValueAnimationIterationCount(CSSStyleValuePair& pair, const std::string& word)
{
    // Infinity is stored as an ordinary kNumber, so a reader of the count needs no separate kind
    // for the keyword.
    if (word == "infinite") {
        pair.valueKind = CSSStyleValuePair::kNumber;
        pair.setFloatValue(std::numeric_limits<float>::infinity());
        return true;
    }
    return updateValueNumber(pair, word, 0);
}

bool updateValueAnimationDirection(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueKeyword(pair, CSSStyleValuePair::kAnimationDirection, word);
}

bool updateValueAnimationPlayState(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueKeyword(pair, CSSStyleValuePair::kAnimationPlayState, word);
}

bool updateValueAnimationFillMode(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueKeyword(pair, CSSStyleValuePair::kAnimationFillMode, word);
}

// The parsers from here on take the words of one item and want exactly one; the size test also
// keeps words[0] from being read in an empty list.
bool updateValueTransitionPropertyFromTokens(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueTransitionPropertyName(pair, words[0]);
}

bool updateValueTransitionDurationFromTokens(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueTime(pair, words[0], 0);
}

// A negative delay starts the transition partway through.
bool updateValueTransitionDelayFromTokens(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueTime(pair, words[0], kAllowNegative);
}

bool updateValueTransitionTimingFunctionFromTokens(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueTimingFunction(pair, words[0]);
}

bool updateValueAnimationNameFromTokens(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueAnimationName(pair, words[0]);
}

// Shares the transition rule, a single time read without kAllowNegative, so a change there changes
// animation-duration too.
bool updateValueAnimationDurationFromTokens(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return updateValueTransitionDurationFromTokens(pair, words);
}

bool updateValueSingleTimingFunction(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueAnimationTimingFunction(pair, words[0]);
}

bool updateValueAnimationDelayFromTokens(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueTime(pair, words[0], kAllowNegative);
}

bool updateValueAnimationIterationCountFromTokens(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueAnimationIterationCount(pair, words[0]);
}

bool updateValueAnimationDirectionFromTokens(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueAnimationDirection(pair, words[0]);
}

bool updateValueAnimationPlayStateFromTokens(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueAnimationPlayState(pair, words[0]);
}

bool updateValueAnimationFillModeFromTokens(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueAnimationFillMode(pair, words[0]);
}

} // namespace Quendril
