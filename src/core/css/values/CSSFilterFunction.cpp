/*
 * Parses the value of a filter property: the keyword none, or a list of functions whose arguments
 * are checked by function type. updateValueFilter hands each word to create, which tries url()
 * first, then compares the word with the function names in turn and passes the argument on to
 * parseArguments. Whichever kind is read, its argument ends up in one style value pair inside a
 * new function value. A single bad word fails the whole value.
 */
#include "core/css/values/CSSFilterFunction.h"

#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSAngle.h"
#include "core/css/values/CSSColorParser.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/StyleLengthParsers.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/css/values/StyleValueParsers.h"
#include "core/style/FilterFunction.h"
#include "core/svg/SVGLength.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <cstdlib>

namespace Quendril {

namespace {

// brightness() and the other amounts: a number or a percentage, not
// negative; 1 when empty.
bool parseAmount(const std::string& text, CSSStyleValuePair& pair)
{
    if (text.empty()) {
        pair.valueKind = CSSStyleValuePair::kNumber;
        pair.setFloatValue(1);
        return true;
    }
    CSSValueScanner scanner(text);
    if (!parseNumber(scanner) || scanner.number < 0 || !isFiniteCSSNumber(scanner.number))
        return false;
    if (scanner.atEnd()) {
        pair.valueKind = CSSStyleValuePair::kNumber;
        pair.setFloatValue(scanner.number);
        return true;
    }
    // The percent sign must be the last byte. 50% is stored as 0.5, with its own kind so that it
    // can be told from the number 0.5.
    if (scanner.peek() != '%' || scanner.cursor + 1 != scanner.end)
        return false;
    pair.valueKind = CSSStyleValuePair::kPercentage;
    pair.setFloatValue(scanner.number / 100);
    return true;
}

} // namespace

namespace CSSFilterFunction {

const char* nameOf(int32_t type)
{
    return filterFunctionName(type);
}

bool parseArguments(int32_t type, const std::string& argument, CSSStyleValuePair& pair)
{
    std::string text = stripWhitespace(argument);
    switch (type) {
    case FilterBlur:
        if (text.empty()) {
            pair.valueKind = CSSStyleValuePair::kLength;
            pair.value = CSSLength(CSSLength::Px, 0).toPayload();
            return true;
        }
        // Flags of 0 leave out kAllowNegative. The kind is tested too because parseLengthValue can
        // succeed with something other than a length.
        return parseLengthValue(text.data(), text.size(), 0, pair) && pair.valueKind == CSSStyleValuePair::kLength;
    case FilterDropShadow:
        return parseDropShadowArguments(text, pair);
    case FilterHueRotate:
    {
        // Empty, or a bare 0: an angle without unit, written back as 0.
        float number = 0;
        // A whole number other than 0 is refused here, so 90 fails, while 90deg is not a whole
        // number and goes on to parseAngle.
        if (text.empty() || parseWholeNumber(text.data(), text.size(), true, number)) {
            if (number != 0)
                return false;
            pair.valueKind = CSSStyleValuePair::kAngle;
            pair.value = CSSAngle(CSSAngle::None, 0).toPayload();
            return true;
        }
        return parseAngle(text, kAllowNegative, pair);
    }
    case FilterBrightness:
    case FilterContrast:
    case FilterGrayscale:
    case FilterInvert:
    case FilterOpacity:
    case FilterSaturate:
    case FilterSepia:
        return parseAmount(text, pair);
    // create handles url() itself and its loop ends before FilterUrl, so a call with this type is
    // a caller's error.
    case FilterUrl:
        logWithLocation(LogPriorityError, "CSSFilterFunction", "parseArguments", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    default:
        return false;
    }
}

CSSFilterFunctionValue* create(const std::string& word)
{
    // url() reads as every other url() value does: escapes in a quoted
    // address, and ")" inside the quotes.
    CSSStyleValuePair address;
    if (updateValueURL(word, address)) {
        auto* function = new CSSFilterFunctionValue();
        function->kind = FilterUrl;
        function->argument = address;
        return function;
    }
    // Lowered only after url() was tried on the original, because an address keeps its case.
    // Function names then match in either case.
    std::string lowered = word;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    for (int32_t type = FilterBlur; type < FilterUrl; ++type) {
        FunctionArgument argument = parseFunctionArgument(lowered, nameOf(type));
        if (!argument.ok)
            continue;
        CSSStyleValuePair pair;
        // The name has matched, so a bad argument ends the search instead of trying further types.
        if (!parseArguments(type, argument.argument, pair))
            return nullptr;
        auto* function = new CSSFilterFunctionValue();
        function->kind = type;
        function->argument = pair;
        return function;
    }
    return nullptr;
}

} // namespace CSSFilterFunction

bool parseShadowLengthOrColor(const std::string& word, CSSStyleValuePair& pair)
{
    if (parseLengthValue(word.data(), word.size(), kAllowNegative, pair) && pair.valueKind == CSSStyleValuePair::kLength)
        return true;
    // The failed attempt may have written to the pair; the colour starts from a fresh one.
    pair = CSSStyleValuePair();
    return updateValueColor(pair, word);
}

bool parseDropShadowArguments(const std::string& text, CSSStyleValuePair& pair)
{
    CSSValueTokenList words;
    // No separator bytes are passed, so a colour such as rgb(1, 2, 3) arrives as one word and a
    // comma elsewhere stays part of its word.
    tokenizeCSSValue(words, text.data(), text.size(), nullptr, 0, false, false);
    if (words.size() < 2)
        return false;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    size_t lengths = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        CSSStyleValuePair item;
        if (!parseShadowLengthOrColor(words[i], item))
            return false;
        if (item.valueKind == CSSStyleValuePair::kLength)
            ++lengths;
        list->append(item);
    }
    // Two to four lengths and at most one colour, in any order: "red 2px 3px" has three words and
    // two lengths, which leaves one colour.
    if (lengths < 2 || lengths > 4 || words.size() - lengths > 1)
        return false;
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

bool updateValueFilter(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    if (words.empty())
        return false;
    // none counts only on its own; beside other words it goes to create like any function.
    if (words.size() == 1 && words[0] == "none") {
        pair.valueKind = CSSStyleValuePair::kNone;
        return true;
    }
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    // Set before the words are read, so the pair is meaningful only when the result is true.
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    for (size_t i = 0; i < words.size(); ++i) {
        CSSFilterFunctionValue* function = CSSFilterFunction::create(words[i]);
        if (!function)
            return false;
        CSSStyleValuePair item;
        item.valueKind = CSSStyleValuePair::kFilterFunction;
        item.value = reinterpret_cast<uintptr_t>(function);
        list->append(item);
    }
    return true;
}

} // namespace Quendril
