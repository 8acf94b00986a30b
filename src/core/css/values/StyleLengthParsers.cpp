/*
 * Turns the text of one CSS value word into a CSSStyleValuePair: lengths, times, angles,
 * calc-style expressions and url(). The length, time and angle readers first try the word as a
 * plain value and then hand it to updateValueCalc. That function builds a CalcSum through the
 * recursive parseCalcExpression, whose factors go back through the same plain readers with fewer
 * flags allowed, and then checks the category of the result. A word that does not parse as an
 * expression but holds a variable reference is kept as text. The time, angle, calc and url readers
 * write to the caller's pair only once the word is accepted, so a false result leaves it free for
 * the next attempt.
 */
#include "core/css/values/StyleLengthParsers.h"

#include "core/svg/SVGLength.h"

#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSAngle.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSTime.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/css/values/CalcData.h"
#include "platform/text/String.h"

#include <cstring>

namespace Quendril {

namespace {

// Stores only the address, without its type, so valueKind has to be set alongside it to tell a
// reader of the pair what the pointer refers to.
void setPayloadPointer(CSSStyleValuePair& pair, const void* object)
{
    pair.value = reinterpret_cast<uintptr_t>(object);
}

} // namespace

// The bytes need no terminating NUL: the length is compared first, which also keeps memcmp inside
// the given range and stops a prefix such as "vm" from matching "vmin".
bool isLengthUnitName(const char* bytes, size_t length)
{
    static const char* const units[] = { "px", "em", "ex", "in", "cm", "mm", "pt", "pc", "vw", "vh", "vmin", "vmax", "rem", "ch" };
    for (const char* unit : units) {
        if (std::strlen(unit) == length && !std::memcmp(unit, bytes, length))
            return true;
    }
    return false;
}

// Keywords are tried first and match by exact case. The mask then keeps only the bits that concern
// numbers, so the keyword bits and any higher bits a caller passes never reach parseLengthValue.
bool updateValueLengthOrKeyword(CSSStyleValuePair& pair, const std::string& word, uint32_t flags)
{
    if ((flags & kAllowAuto) && word == "auto") {
        pair.valueKind = CSSStyleValuePair::kAuto;
        return true;
    }
    if ((flags & kAllowNone) && word == "none") {
        pair.valueKind = CSSStyleValuePair::kNone;
        return true;
    }
    return parseLengthValue(word.data(), word.size(), flags & (kAllowNegative | kAllowPercentage | kAllowUnitless), pair);
}

bool updateValueLength(CSSStyleValuePair& pair, const std::string& word, uint32_t flags)
{
    if (updateValueLengthOrKeyword(pair, word, flags))
        return true;
    // Keywords and bare numbers are options for the word as a whole, so their bits are dropped
    // before the expression is read; the negative and percentage bits carry on to its factors.
    return updateValueCalc(pair, word, CalcParseCategory::Length, flags & ~(kAllowAuto | kAllowUnitless | kAllowNone));
}

bool updateValueSingleLength(CSSStyleValuePair& pair, const CSSValueTokenList& words, uint32_t flags)
{
    // The size test must come first, as it guards the access to words[0] when the list is empty.
    return words.size() == 1 && updateValueLength(pair, words[0], flags);
}

// Percentages are the only option granted, so "auto", "none" and negative plain lengths are not
// enabled here, while calc expressions still go through the fallback of updateValueLength.
bool updateValueLengthFromString(CSSStyleValuePair& pair, const std::string& text)
{
    return updateValueLength(pair, std::string(text), kAllowPercentage);
}

namespace {

// The categories an expression may have for the reader's category.
bool categoryFits(uint8_t category, CalcParseCategory reader)
{
    // A pure number fits whichever category is being read, so an expression such as calc(2 * 3) is
    // not refused here even for a length or a time.
    if (category == kCalcNumber)
        return true;
    switch (reader) {
    case CalcParseCategory::Length:
    case CalcParseCategory::LineHeight:
        return category == kCalcLength || category == kCalcPercentage;
    case CalcParseCategory::Angle:
        return category == kCalcAngle;
    case CalcParseCategory::Time:
        return category == kCalcTime;
    }
    return false;
}

// Decides where a factor word ends. Signs belong to the word so that "-5px" stays whole, while
// white space, parentheses, commas, "*" and "/" end it. Upper-case letters end it too.
bool isFactorByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%' || c == '+' || c == '-' || c == '.';
}

// The negated form of a factor that opens a subtracted product.
void negate(CalcData& factor)
{
    switch (factor.kind) {
    case CalcData::Number:
    case CalcData::Percentage: {
        // fromNumber makes a plain number, so the original kind is copied back; otherwise a
        // negated percentage would lose its percent meaning.
        CalcData negated = CalcData::fromNumber(-factor.floatValue());
        negated.kind = factor.kind;
        factor = negated;
        break;
    }
    case CalcData::LengthTerm: {
        CSSLength length = factor.length();
        factor = CalcData::fromLength(CSSLength(length.unit(), -length.number()));
        break;
    }
    case CalcData::Angle:
        // The angle is rebuilt from its degree value, so the unit it was written in is not kept.
        // The time case below does the same with Ms.
        factor = CalcData::fromAngle(CSSAngle(CSSAngle::None, -factor.angle().toDegreeValue()));
        break;
    case CalcData::Time:
        factor = CalcData::fromTime(CSSTime(CSSTime::Ms, -factor.time().toTimeValue()));
        break;
    case CalcData::Nested:
        // A group is not rewritten term by term; its sign is recorded on the nested sum itself.
        factor.nested()->positive = 0;
        break;
    }
}

// Reads one factor word by category; false when the word is not such a
// factor (the caller then tries a plain number).
bool readUnitFactor(const std::string& word, CalcParseCategory category, uint32_t flags, CalcData& factor)
{
    CSSStyleValuePair pair;
    switch (category) {
    case CalcParseCategory::Length:
    case CalcParseCategory::LineHeight:
        // A bare "0" is left to the number path. Taken as a length, it would count as the unit
        // factor of its product, and "0 * 5px" would then be refused for having two.
        if (word == "0" || !updateValueLengthOrKeyword(pair, word, flags & (kAllowNegative | kAllowPercentage)))
            return false;
        if (pair.valueKind == CSSStyleValuePair::kPercentage)
            factor = CalcData::fromPercentage(pair.floatValue());
        else
            factor = CalcData::fromLength(CSSLength::fromPayload(pair.value));
        return true;
    case CalcParseCategory::Time:
        // Only the negative bit is passed on, so a bare non-zero number is refused here and
        // becomes a plain number factor, as the 2 in "2 * 3s" must. The angle case relies on the
        // same masking.
        if (!parseTime(word, flags & kAllowNegative, pair))
            return false;
        factor = CalcData::fromTime(CSSTime::fromPayload(pair.value, pair.value2));
        return true;
    case CalcParseCategory::Angle:
        if (!parseAngle(word, flags & kAllowNegative, pair))
            return false;
        factor = CalcData::fromAngle(CSSAngle::fromPayload(pair.value));
        return true;
    }
    return false;
}

} // namespace

// Fills the sum with products that are added together, each a run of factors joined by "*" or "/".
// The scanner must stand just after the opening parenthesis, and on success it stands just after
// the matching closing one. On failure the sum may be partly filled, and both callers then stop
// using it.
bool parseCalcExpression(CSSValueScanner& scanner, CalcSum* sum, CalcParseCategory category, uint32_t flags, unsigned depth)
{
    // The outermost expression has depth 0 and a depth equal to the limit still passes. This
    // bounds the recursion on deeply nested input.
    if (depth > kMaxCalcNestingDepth)
        return false;
    // Each entry is the index in products where an argument begins. For "max(1px + 2px, 3px)" the
    // list becomes 0, 2: the first argument owns products 0 and 1, the second starts at product 2.
    sum->argumentStarts.push_back(0);
    size_t argumentCount = 1;
    bool negative = false;
    while (true) {
        CalcProduct* product = CalcProduct::create();
        bool sawUnit = false;
        while (true) {
            skipCSSWhiteSpace(scanner);
            if (scanner.atEnd())
                break;
            const char* wordStart = scanner.cursor;
            while (!scanner.atEnd() && isFactorByte(*scanner.cursor))
                ++scanner.cursor;
            std::string word(wordStart, scanner.cursor);
            CalcData factor;
            // The word before the parenthesis may be empty, which is how a plain group such as
            // "(1px + 2px)" arrives; otherwise it names a nested function. The nested call
            // consumes the closing parenthesis.
            if (scanner.peek() == '(') {
                ++scanner.cursor;
                CalcSum* nested = CalcSum::create(word);
                if (!parseCalcExpression(scanner, nested, category, flags, depth + 1))
                    return false;
                factor = CalcData::fromNested(nested);
            } else if (readUnitFactor(word, category, flags, factor)) {
                // One product may hold a single direct unit factor, so "2 * 3px" passes while "2px
                // * 3px" and "6px / 2px" are refused. Nested groups do not set this flag; their
                // categories are left to the resultCategory check in updateValueCalc.
                if (sawUnit)
                    return false;
                sawUnit = true;
            } else {
                // The word run also swallows signs, so "2+3" arrives as one word. Going back to
                // its start lets parseNumber take just the number and leaves the rest to the
                // operator handling below.
                scanner.cursor = wordStart;
                if (!parseNumber(scanner) || !isFiniteCSSNumber(scanner.number))
                    return false;
                factor = CalcData::fromNumber(scanner.number);
            }
            // Subtraction is stored as adding a negated product, and changing the sign of the
            // first factor alone is enough. "1px - 2 * 3px" becomes the products 1px and -2 * 3px,
            // which add up to -5px; negating both factors would cancel out.
            if (product->terms.empty() && negative)
                negate(factor);
            product->terms.push_back(factor);
            skipCSSWhiteSpace(scanner);
            char next = scanner.peek();
            if (next == '*' || next == '/') {
                ++scanner.cursor;
                product->operators.push_back(next == '*' ? CalcProduct::Multiply : CalcProduct::Divide);
                continue;
            }
            break;
        }
        // An operator at the end of the text leaves one operator too many.
        if (product->operators.size() >= product->terms.size() && !product->terms.empty())
            product->operators.resize(product->terms.size() - 1);
        sum->products.push_back(product);

        skipCSSWhiteSpace(scanner);
        // Reaching the end of the text here means the closing parenthesis is missing, which makes
        // the expression invalid.
        if (scanner.atEnd())
            return false;
        char next = *scanner.cursor;
        if (next == '+' || next == '-') {
            ++scanner.cursor;
            negative = next == '-';
        } else if (next == ',') {
            ++scanner.cursor;
            // A Sum takes no commas at all; the other functions may not exceed their own argument
            // count. The start index is recorded after the previous argument's last product was
            // pushed, so it points at the product read next.
            if (sum->function == CalcSum::Sum || ++argumentCount > sum->argumentCount())
                return false;
            sum->argumentStarts.push_back(sum->products.size());
            // Without this reset, the minus in "max(1px - 2px, 3px)" would carry over and negate
            // the 3px as well.
            negative = false;
        } else if (next == ')') {
            ++scanner.cursor;
            // clamp() takes exactly its minimum, value and maximum.
            return sum->function != CalcSum::Clamp || argumentCount == sum->argumentCount();
        } else {
            negative = false;
        }
    }
}

bool updateValueCalc(CSSStyleValuePair& pair, const std::string& word, CalcParseCategory category, uint32_t flags)
{
    CSSValueScanner scanner(word);
    scanner.readIdentifier(0);
    std::string name = scanner.word;
    if (scanner.peek() != '(' || (name != "calc" && name != "max" && name != "min" && name != "clamp"))
        return false;
    ++scanner.cursor;
    const char* argumentStart = scanner.cursor;
    CalcSum* sum = CalcSum::create(name);
    // The expression has to end exactly where the word does, so text after the closing parenthesis
    // counts as a failed parse and leads to the variable check below.
    if (parseCalcExpression(scanner, sum, category, flags) && scanner.atEnd()) {
        // An expression mixing incompatible units, dividing by zero or of
        // the wrong kind is refused.
        if (!categoryFits(sum->resultCategory(), category))
            return false;
        pair.valueKind = CSSStyleValuePair::kCalc;
        setPayloadPointer(pair, sum);
        return true;
    }
    // Takes the text between the outer parentheses by dropping the word's last byte. For
    // "calc(var(--x))" the word has 14 bytes and the argument starts at 5, so 9 remain and 8 are
    // tokenized: "var(--x)". The zero test keeps the unsigned length from wrapping for a bare
    // "calc(".
    size_t argumentLength = word.size() - static_cast<size_t>(argumentStart - word.data());
    if (argumentLength)
        --argumentLength;
    CSSValueTokenList words;
    tokenizeCSSValue(words, argumentStart, argumentLength, nullptr, 0, false, false);
    // The check gets a pair of its own, so the caller's pair stays untouched when no reference is
    // found.
    CSSStyleValuePair probe;
    if (!tokensHaveVariableReference(probe, words))
        return false;
    pair.valueKind = CSSStyleValuePair::kVariableReference;
    pair.secondaryValueKind = CSSStyleValuePair::kCalc;
    // The whole word is stored, function name and parentheses included, rather than the tokens
    // made for the check.
    setPayloadPointer(pair, String::fromUTF8(word));
    return true;
}

namespace {

// A number at the start of the word and the unit run after it.
bool readNumberAndUnit(const std::string& word, uint32_t flags, float& number, std::string& unit)
{
    CSSValueScanner scanner(word);
    if (!parseNumber(scanner))
        return false;
    number = scanner.number;
    // Negative zero passes the sign test, since it does not compare less than 0.
    if ((number < 0 && !(flags & kAllowNegative)) || !isFiniteCSSNumber(number))
        return false;
    // The return value is ignored on purpose: a bare number has no identifier after it, and the
    // callers decide what an empty unit means.
    scanner.readIdentifier(0);
    unit = scanner.word;
    return scanner.atEnd();
}

} // namespace

bool parseTime(const std::string& word, uint32_t flags, CSSStyleValuePair& pair)
{
    float number = 0;
    std::string unit;
    if (!readNumberAndUnit(word, flags, number, unit))
        return false;
    CSSTime time;
    if (unit == "s")
        time = CSSTime(CSSTime::S, number);
    else if (unit == "ms")
        time = CSSTime(CSSTime::Ms, number);
    else if (unit.empty() && (flags & kAllowUnitless))
        time = CSSTime(CSSTime::Ms, number);
    else if (unit.empty() && number == 0)
        time = CSSTime(CSSTime::S, 0);
    else
        return false;
    pair.valueKind = CSSStyleValuePair::kTime;
    pair.value = time.unitPayload();
    pair.value2 = time.numberPayload();
    return true;
}

bool parseAngle(const std::string& word, uint32_t flags, CSSStyleValuePair& pair)
{
    float number = 0;
    std::string unit;
    if (!readNumberAndUnit(word, flags, number, unit))
        return false;
    CSSAngle angle;
    if (unit == "deg" || unit == "grad" || unit == "rad" || unit == "turn")
        angle = CSSAngle(unit, number);
    else if (unit.empty() && (flags & kAllowUnitless))
        angle = CSSAngle(CSSAngle::None, number);
    else if (unit.empty() && number == 0)
        angle = CSSAngle(CSSAngle::Deg, 0);
    else
        return false;
    pair.valueKind = CSSStyleValuePair::kAngle;
    pair.value = angle.toPayload();
    return true;
}

bool updateValueTime(CSSStyleValuePair& pair, const std::string& word, uint32_t flags)
{
    return parseTime(word, flags, pair) || updateValueCalc(pair, word, CalcParseCategory::Time, flags);
}

bool updateValueAngle(CSSStyleValuePair& pair, const std::string& word, uint32_t flags)
{
    return parseAngle(word, flags, pair) || updateValueCalc(pair, word, CalcParseCategory::Angle, flags);
}

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void appendUTF8(std::string& out, uint32_t codePoint)
{
    // Zero, surrogates and values past the Unicode range have no usable encoding here and become
    // the replacement character U+FFFD. As an example of the branches below, U+20AC takes the
    // three-byte form: 0xE2, 0x82, 0xAC.
    if (!codePoint || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        codePoint = 0xfffd;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xc0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3f));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xe0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (codePoint & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (codePoint & 0x3f));
    }
}

// A quoted address with CSS escapes (the form the value text writes): from
// cursor (after the opening quote) up to the unescaped closing quote, which
// the cursor ends on; a ")" inside the quotes is part of the address. False
// when no such quote comes before the end.
bool readEscapedQuotedAddress(const char*& cursor, const char* end, char quote, std::string& out)
{
    // Works on a copy of the cursor, so a failed read leaves the caller's position unchanged,
    // although out may already hold part of the text.
    const char* p = cursor;
    while (p < end && *p != quote) {
        if (*p != '\\') {
            out += *p++;
            continue;
        }
        if (++p >= end)
            return false;
        // A backslash before a line break joins the lines: neither is added to the address, and CR
        // LF counts as one break.
        if (*p == '\n' || *p == '\f') {
            ++p;
        } else if (*p == '\r') {
            ++p;
            if (p < end && *p == '\n')
                ++p;
        } else if (isHexDigit(*p)) {
            uint32_t codePoint = 0;
            // At most six digits are read, so the value cannot overflow. Setting bit 0x20 folds
            // upper case to lower, so "C" and "c" both give 12. In "\41 b" the digits give 0x41
            // and the space is swallowed, leaving "Ab".
            for (int digits = 0; digits < 6 && p < end && isHexDigit(*p); ++digits, ++p)
                codePoint = codePoint * 16 + static_cast<uint32_t>(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
            // One white-space byte (or CR LF) ends a hexadecimal escape.
            if (p < end && *p == '\r' && p + 1 < end && p[1] == '\n')
                p += 2;
            else if (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f'))
                ++p;
            appendUTF8(out, codePoint);
        } else {
            out += *p++;
        }
    }
    if (p >= end || *p != quote)
        return false;
    cursor = p;
    return true;
}

} // namespace

bool updateValueURL(const std::string& word, CSSStyleValuePair& pair)
{
    CSSValueScanner scanner(word);
    if (!scanner.readIdentifier(0) || scanner.word != "url" || scanner.peek() != '(')
        return false;
    ++scanner.cursor;
    skipCSSWhiteSpace(scanner);
    // Accepts an opening quote that is itself escaped, as in url(\"a\").
    if (scanner.peek() == '\\')
        ++scanner.cursor;
    char quote = 0;
    if (scanner.peek() == '"' || scanner.peek() == '\'')
        quote = *scanner.cursor++;
    const char* start = scanner.cursor;
    const char* end = start;
    std::string escaped;
    bool useEscaped = false;
    if (!quote) {
        while (end < scanner.end && *end != ')')
            ++end;
        // An unquoted address ends at the first closing parenthesis. If that is not the last byte
        // of the word, the check at the end of the function refuses it.
        scanner.cursor = end;
    } else if (readEscapedQuotedAddress(end, scanner.end, quote, escaped)) {
        useEscaped = true;
        scanner.cursor = end + 1;
        skipCSSWhiteSpace(scanner);
    } else {
        // No unescaped closing quote: the address runs to the first quote,
        // and a backslash right before that quote is not part of it.
        end = start;
        // Stopping at a parenthesis as well lets an address with no closing quote through:
        // url("a.png) gives a.png.
        while (end < scanner.end && *end != quote && *end != ')')
            ++end;
        scanner.cursor = end;
        if (end < scanner.end && *end == quote) {
            ++scanner.cursor;
            skipCSSWhiteSpace(scanner);
        }
        if (end > start && end < scanner.end && *end == quote && end[-1] == '\\')
            --end;
    }
    // The closing parenthesis must be the last byte of the word, so nothing may follow the url.
    if (scanner.peek() != ')' || scanner.cursor + 1 != scanner.end)
        return false;
    pair.valueKind = CSSStyleValuePair::kUrl;
    setPayloadPointer(pair, useEscaped ? String::fromUTF8(escaped) : String::fromUTF8(start, static_cast<size_t>(end - start)));
    return true;
}

} // namespace Quendril
