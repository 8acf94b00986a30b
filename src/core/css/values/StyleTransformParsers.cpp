// The value parsers of transform and transform-origin. The same transform
// reader serves the SVG transform attribute and DOM matrices, which allow
// numbers without units.
#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/css/values/StyleValueParsers.h"
#include "platform/text/String.h"

#include <cstring>
#include <vector>

namespace Quendril {

namespace {

// Selects the reader parseTransformArguments uses for an argument. LengthOrPercentage and
// PlainLength go through the same length parser and differ only in whether a percentage is
// accepted.
enum ArgumentType : uint8_t {
    Number,
    Angle,
    LengthOrPercentage,
    PlainLength,
};

struct TransformSpec {
    const char* name;
    // Fewer arguments than this refuse the function. The maximum works differently: reading stops
    // there, and further arguments are not looked at.
    uint8_t minimum;
    uint8_t maximum;
    // The types of the first arguments; later ones take the last type.
    uint8_t listed;
    // Only the first "listed" entries count. The others are zero, which would read as Number, so
    // listed has to agree with the types written in the row.
    ArgumentType types[4];
};

// By function kind (CSSTransformFunctionList::FunctionKind), from 1.
const TransformSpec kTransformSpecs[] = {
    { "matrix", 6, 6, 1, { Number } },
    { "matrix3d", 16, 16, 1, { Number } },
    { "translate", 1, 2, 1, { LengthOrPercentage } },
    { "translate3d", 1, 3, 3, { LengthOrPercentage, LengthOrPercentage, PlainLength } },
    { "translatex", 1, 1, 1, { LengthOrPercentage } },
    { "translatey", 1, 1, 1, { LengthOrPercentage } },
    { "translatez", 1, 1, 1, { PlainLength } },
    { "scale", 1, 2, 1, { Number } },
    { "scale3d", 1, 3, 1, { Number } },
    { "scalex", 1, 1, 1, { Number } },
    { "scaley", 1, 1, 1, { Number } },
    { "scalez", 1, 1, 1, { Number } },
    // The two lengths are the centre of an SVG rotate.
    { "rotate", 1, 3, 2, { Angle, PlainLength } },
    { "rotate3d", 4, 4, 4, { Number, Number, Number, Angle } },
    { "skew", 1, 2, 1, { Angle } },
    { "skewx", 1, 1, 1, { Angle } },
    { "skewy", 1, 1, 1, { Angle } },
    { "perspective", 1, 1, 1, { Number } },
};
// Taken from the array, so the range check and the name search follow the table. A row's kind is
// its position plus one (18 rows, kinds 1 to 18), so a row inserted in the middle renumbers those
// after it.
constexpr uint32_t kTransformSpecCount = sizeof(kTransformSpecs) / sizeof(kTransformSpecs[0]);

// For "rotate" listed is 2, so index 0 is Angle and indexes 1 and 2 are both PlainLength. listed
// must be at least 1, or the fallback index becomes -1.
ArgumentType argumentType(const TransformSpec& spec, size_t index)
{
    return spec.types[index < spec.listed ? index : spec.listed - 1];
}

// The argument words without the "," words; a "," first or last is refused.
bool collectTransformArguments(const CSSValueTokenList& words, std::vector<const std::string*>& out)
{
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == ",") {
            if (!i || i + 1 == words.size())
                return false;
            continue;
        }
        // The pointers refer to elements of words, which has to outlive out and stay unchanged
        // while out is in use.
        out.push_back(&words[i]);
    }
    return true;
}

} // namespace

// Compares exactly with the lower-case names of the table, so the caller has to pass "translatex",
// not "translateX". 0 means an unknown name, which is why kinds start at 1.
uint32_t transformFunctionKind(const std::string& name)
{
    for (uint32_t i = 0; i < kTransformSpecCount; ++i) {
        if (name == kTransformSpecs[i].name)
            return i + 1;
    }
    return 0;
}

// Appends one value to list for each argument read. On failure the values read before the bad
// argument remain in list, so the caller has to drop it.
bool parseTransformArguments(uint32_t kind, const std::string& text, bool unitlessAllowed, CSSStyleValueList* list)
{
    if (!kind || kind > kTransformSpecCount)
        return false;
    const TransformSpec& spec = kTransformSpecs[kind - 1];
    CSSValueTokenList words;
    tokenizeCSSValue(words, text.data(), text.size(), ",", 1, false, false);
    std::vector<const std::string*> arguments;
    if (!collectTransformArguments(words, arguments) || arguments.size() < spec.minimum)
        return false;
    uint32_t unitless = unitlessAllowed ? uint32_t(kAllowUnitless) : 0u;
    for (size_t i = 0; i < arguments.size() && i < spec.maximum; ++i) {
        std::string word = stripWhitespace(*arguments[i]);
        CSSStyleValuePair value;
        // The type of a variable isn't known until it is substituted, so the argument is kept as
        // text and skips the type check. This has to come before the switch, whose readers expect
        // a finished number, angle or length.
        if (hasVariableReference(word.data(), word.size())) {
            value.valueKind = CSSStyleValuePair::kVariableReference;
            if (startsWithASCII(word, "calc("))
                value.secondaryValueKind = CSSStyleValuePair::kCalc;
            value.value = reinterpret_cast<uintptr_t>(String::fromUTF8(word));
            list->append(value);
            continue;
        }
        bool read = false;
        switch (argumentType(spec, i)) {
        case Number: {
            float number;
            read = parseWholeNumber(word.data(), word.size(), true, number);
            if (read) {
                value.valueKind = CSSStyleValuePair::kNumber;
                value.setFloatValue(number);
            }
            break;
        }
        case Angle:
            read = updateValueAngle(value, word, kAllowNegative | unitless);
            break;
        case LengthOrPercentage:
            read = updateValueLength(value, word, kAllowNegative | kAllowPercentage | unitless);
            break;
        case PlainLength:
            read = updateValueLength(value, word, kAllowNegative | unitless);
            break;
        }
        if (!read)
            return false;
        list->append(value);
    }
    return true;
}

bool updateValueTransform(CSSStyleValuePair& pair, const CSSValueTokenList& words, bool unitlessAllowed,
    uint32_t separator)
{
    if (words.size() == 1 && words[0] == "none") {
        pair.valueKind = CSSStyleValuePair::kNone;
        return true;
    }
    if (words.empty())
        return false;
    // The pair is given the list before any function is read, so after a false return it may point
    // at a partly filled list and must not be used.
    CSSTransformFunctionList* functions = CSSTransformFunctionList::create();
    pair.valueKind = CSSStyleValuePair::kTransformList;
    pair.value = reinterpret_cast<uintptr_t>(functions);
    // The SVG form also separates functions with a comma (and white
    // space), never before the first or after the last.
    bool functionBefore = false;
    // Kept outside the word loop because a comma and the function after it may lie in different
    // words. A comma sets it and the next function clears it, so two commas in a row are refused.
    bool commaPending = false;
    for (size_t w = 0; w < words.size(); ++w) {
        // A word may hold several functions with nothing between them
        // ("translate(10)scale(2)"), as optimised files write them.
        CSSValueScanner scanner(words[w]);
        do {
            if (unitlessAllowed && scanner.peek() == ',') {
                if (!functionBefore || commaPending)
                    return false;
                commaPending = true;
                ++scanner.cursor;
                skipCSSWhiteSpace(scanner);
                // In a do-while, continue goes to the atEnd() test, so a word that is just ","
                // ends here with commaPending still set.
                continue;
            }
            if (!scanner.readIdentifier(0))
                return false;
            std::string name = scanner.word;
            char axis = scanner.peek();
            if (axis == 'X' || axis == 'Y' || axis == 'Z') {
                // Lowers the capital axis letter by the ASCII distance of 32: 'X' is 88 and
                // becomes 'x', 120. "translateX" thus turns into "translatex", the spelling in the
                // table.
                name += static_cast<char>(axis + 32);
                ++scanner.cursor;
            }
            skipCSSWhiteSpace(scanner);
            std::string argument;
            if (scanner.peek() != '(')
                return false;
            ++scanner.cursor;
            if (!readToMatchingParenthesis(scanner, argument))
                return false;
            // Without this skip, blanks after the closing parenthesis would keep atEnd() false and
            // the loop would look for another function name in them.
            skipCSSWhiteSpace(scanner);
            uint32_t kind = transformFunctionKind(name);
            if (!kind)
                return false;
            CSSStyleValueList* arguments
                = CSSStyleValueList::create(static_cast<CSSStyleValueList::Separator>(separator));
            if (!parseTransformArguments(kind, argument, unitlessAllowed, arguments))
                return false;
            functions->append(kind, arguments);
            functionBefore = true;
            commaPending = false;
        } while (!scanner.atEnd());
    }
    return !commaPending;
}

bool updateValueTransform(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return updateValueTransform(pair, words, false, CSSStyleValueList::CommaSpace);
}

// The resulting list has three items: horizontal, vertical, depth. "left" alone gives keyword 4,
// keyword 5 and 0px. A keyword goes to its own axis, so "top left" and "left top" give the same
// list, while a length goes to the axis of its position.
bool updateValueTransformOrigin(CSSStyleValuePair& pair, const CSSValueTokenList& words, bool unitlessAllowed, Document*)
{
    size_t count = words.size();
    if (!count || count > 3)
        return false;
    // One keyword of each axis at most: "left left" and "top bottom" say
    // nothing of the other axis.
    if (count >= 2) {
        auto horizontal = [](const std::string& word) { return word == "left" || word == "right"; };
        auto vertical = [](const std::string& word) { return word == "top" || word == "bottom"; };
        if ((horizontal(words[0]) && horizontal(words[1])) || (vertical(words[0]) && vertical(words[1])))
            return false;
    }
    uint32_t flags = kAllowNegative | kAllowPercentage | (unitlessAllowed ? uint32_t(kAllowUnitless) : 0u);
    // Horizontal, vertical, depth: each axis a keyword until a length is
    // given for it.
    CSSStyleValuePair axes[3];
    axes[0].valueKind = axes[1].valueKind = CSSStyleValuePair::kPositionKeyword;
    // 5 is the centre: both axes start with it, and the word "center" below simply leaves it in
    // place.
    axes[0].setKeywordValue(5);
    axes[1].setKeywordValue(5);
    axes[2].valueKind = CSSStyleValuePair::kLength;
    axes[2].value = CSSLength(CSSLength::Px, 0).toPayload();
    for (size_t i = 0; i < count && i < 2; ++i) {
        const std::string& word = words[i];
        if (word == "left" || word == "right") {
            // Refuses "10px left": the first word has already given the horizontal axis a length,
            // so "left" has no axis to go to.
            if (count == 2 && i == 1 && axes[0].valueKind != CSSStyleValuePair::kPositionKeyword)
                return false;
            if (axes[0].valueKind == CSSStyleValuePair::kPositionKeyword)
                axes[0].setKeywordValue(word == "left" ? 4 : 2);
        } else if (word == "top" || word == "bottom") {
            if (axes[1].valueKind == CSSStyleValuePair::kPositionKeyword)
                axes[1].setKeywordValue(word == "top" ? 1 : 3);
        } else if (word != "center") {
            // Refuses "top 10px": a second length is vertical, but "top" already holds that axis.
            // "left 10px" and "10px top" both pass.
            if (count == 2 && i == 1 && (words[0] == "top" || words[0] == "bottom"))
                return false;
            if (!updateValueLength(axes[i], word, flags))
                return false;
        }
    }
    // The flags shared with the other axes admit a percentage, which the depth does not take, so
    // it is refused after the length has been read.
    if (count == 3
        && (!updateValueLength(axes[2], words[2], flags) || axes[2].valueKind == CSSStyleValuePair::kPercentage))
        return false;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    for (const CSSStyleValuePair& axis : axes)
        list->append(axis);
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

bool updateValueTransformOrigin(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return updateValueTransformOrigin(pair, words, false, nullptr);
}

// The document is passed on but has no effect, since updateValueTransformOrigin leaves that
// parameter unnamed.
bool updateValueTransformOriginFromTokens(CSSStyleValuePair& pair, Document* document, const CSSValueTokenList& words)
{
    return updateValueTransformOrigin(pair, words, false, document);
}

} // namespace Quendril
