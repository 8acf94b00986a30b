/*
 * Turns integers into the text of list markers and counters, and supplies the predefined styles
 * that say how. Each predefined style is built on the first call of its accessor, kept in a static
 * pointer and shared from then on. To make text, the style's own algorithm is tried first; if it
 * cannot express the value, the fallback styles are tried in turn, and decimal ends the chain.
 * Sign, padding, prefix and suffix are then put around the result by the style that was asked, not
 * by the one that produced the symbols. Comparison walks the definitions and the fallback chains
 * instead of relying on object identity alone.
 */
#include "core/style/CounterStyle.h"

#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

namespace Quendril {

namespace {

// A null string adds nothing, so callers can pass optional texts without a check.
void appendString(std::u32string& out, const String* string)
{
    if (!string)
        return;
    size_t length = string->length();
    for (size_t i = 0; i < length; ++i)
        out.push_back(string->charAt(i));
}

String* ascii(const char* text)
{
    return String::fromASCII(text);
}

// Predefined styles live as long as the process: they are uncollectable
// blocks, whose contents the collector still scans.
CounterStyle* makePermanent(const CounterStyle& model)
{
    // The pointers to these styles sit in static variables. An uncollectable block stays alive
    // without the collector having to find those, and since its contents are scanned, the strings
    // and vectors it points to stay alive too.
    void* memory = GC_MALLOC_UNCOLLECTABLE(sizeof(CounterStyle));
    RELEASE_ASSERT(memory);
    return new (memory) CounterStyle(model);
}

// The model is only a local template; the returned permanent copy can still be changed, and the
// helpers below add symbols and ranges to it before an accessor hands it out.
CounterStyle* makeStyle(const char* name, int32_t system, const char* suffix)
{
    CounterStyle model;
    model.name = ascii(name);
    model.system = system;
    model.suffix = ascii(suffix);
    return makePermanent(model);
}

// Takes both ends of the code point range, so first equal to last gives a single symbol. The
// default skip of 0 leaves nothing out of the ranges used here.
CounterStyle* makeCodePointStyle(const char* name, int32_t system, const char* suffix, char32_t first,
    char32_t last, char32_t skip = 0)
{
    CounterStyle* style = makeStyle(name, system, suffix);
    for (char32_t c = first; c <= last; ++c) {
        if (c != skip)
            style->symbols.push_back(String::fromCodePoint(c));
    }
    return style;
}

// One row of a constant table; the tables list their rows from the highest weight down, as the
// additive algorithm needs.
struct AdditiveEntry {
    uint32_t weight;
    const char* symbol;
};

// The range starts at 1, so 0 and negative values go to the fallback, as do values above max.
CounterStyle* makeAdditiveStyle(const char* name, const AdditiveEntry* entries, size_t count, int32_t max)
{
    CounterStyle* style = makeStyle(name, CounterStyle::Additive, ". ");
    for (size_t i = 0; i < count; ++i)
        style->additiveSymbols.push_back({ entries[i].weight, String::fromUTF8(entries[i].symbol) });
    style->ranges.push_back({ 1, max });
    return style;
}

// Weights 9000, 8000 ... 1 of an alphabet written in one run of code points
// from the symbol of 1 up to the symbol of 9000.
CounterStyle* makeRunAdditiveStyle(const char* name, const char32_t* symbolsFromOne, size_t count, int32_t max)
{
    CounterStyle* style = makeStyle(name, CounterStyle::Additive, ". ");
    // Runs backwards because the additive algorithm needs falling weights. Each nine symbols make
    // one decimal place: index 35 gives 35 / 9 = 3, so 1000, times 35 % 9 + 1 = 9, which is 9000;
    // index 9 gives 10.
    for (size_t i = count; i-- > 0;) {
        uint32_t weight = 1;
        for (size_t power = i / 9; power; --power)
            weight *= 10;
        weight *= uint32_t(i % 9 + 1);
        style->additiveSymbols.push_back({ weight, String::fromCodePoint(symbolsFromOne[i]) });
    }
    style->ranges.push_back({ 1, max });
    return style;
}

// Copies the whole base, so the new style has its own symbols, ranges and suffix and the
// algorithms can read them directly. The link in extended is still needed to find out which
// algorithm to run. The base must be complete before the call, as later changes to it are not
// seen.
CounterStyle* makeExtends(const char* name, CounterStyle* base)
{
    CounterStyle model(*base);
    model.name = ascii(name);
    model.system = CounterStyle::Extends;
    model.extended = base;
    model.fallback = base->fallback;
    return makePermanent(model);
}

} // namespace

// All the texts start non-null, and a minus sign is the default negative prefix, so the predefined
// styles need not set either.
CounterStyle::CounterStyle()
    : name(String::emptyString)
    , negativePrefix(String::fromASCII("-"))
    , negativeSuffix(String::emptyString)
    , prefix(String::emptyString)
    , suffix(String::emptyString)
    , padSymbol(String::emptyString)
{
}

CounterStyle* CounterStyle::none()
{
    static CounterStyle* style = makeStyle("", SystemNone, ". ");
    return style;
}

// With a single symbol in a cyclic style, every value gives the same bullet; circle and square
// work the same way.
CounterStyle* CounterStyle::disc()
{
    static CounterStyle* style = makeCodePointStyle("disc", Cyclic, " ", 0x2022, 0x2022);
    return style;
}

CounterStyle* CounterStyle::circle()
{
    static CounterStyle* style = makeCodePointStyle("circle", Cyclic, " ", 0x25E6, 0x25E6);
    return style;
}

CounterStyle* CounterStyle::square()
{
    static CounterStyle* style = makeCodePointStyle("square", Cyclic, " ", 0x25AA, 0x25AA);
    return style;
}

// The last resort of every fallback chain. It has ten symbols and no ranges, so it can express any
// value; giving it a range would break the promise that a representation is always found.
CounterStyle* CounterStyle::decimal()
{
    static CounterStyle* style = makeCodePointStyle("decimal", Numeric, ". ", '0', '9');
    return style;
}

CounterStyle* CounterStyle::decimalLeadingZero()
{
    static CounterStyle* style = [] {
        CounterStyle* made = makeExtends("decimal-leading-zero", decimal());
        // Padding is set on the copy, so decimal itself stays unpadded: 7 becomes 07, while 12
        // already has two digits.
        made->padLength = 2;
        made->padSymbol = ascii("0");
        return made;
    }();
    return style;
}

// The subtractive pairs are rows of their own, so the plain greedy algorithm writes 9 as ix and
// not as viiii. Without a sign for 5000, the usual notation ends at 3999, mmmcmxcix.
static const AdditiveEntry kLowerRoman[] = {
    { 1000, "m" }, { 900, "cm" }, { 500, "d" }, { 400, "cd" }, { 100, "c" }, { 90, "xc" }, { 50, "l" },
    { 40, "xl" }, { 10, "x" }, { 9, "ix" }, { 5, "v" }, { 4, "iv" }, { 1, "i" },
};
static const AdditiveEntry kUpperRoman[] = {
    { 1000, "M" }, { 900, "CM" }, { 500, "D" }, { 400, "CD" }, { 100, "C" }, { 90, "XC" }, { 50, "L" },
    { 40, "XL" }, { 10, "X" }, { 9, "IX" }, { 5, "V" }, { 4, "IV" }, { 1, "I" },
};

CounterStyle* CounterStyle::lowerRoman()
{
    static CounterStyle* style = makeAdditiveStyle("lower-roman", kLowerRoman, std::size(kLowerRoman), 3999);
    return style;
}

CounterStyle* CounterStyle::upperRoman()
{
    static CounterStyle* style = makeAdditiveStyle("upper-roman", kUpperRoman, std::size(kUpperRoman), 3999);
    return style;
}

// Leaves 24 letters, so 24 is omega and 25 starts the two-letter texts with alpha alpha.
CounterStyle* CounterStyle::lowerGreek()
{
    // Alpha to omega without the final sigma.
    static CounterStyle* style = makeCodePointStyle("lower-greek", Alphabetic, ". ", 0x03B1, 0x03C9, 0x03C2);
    return style;
}

CounterStyle* CounterStyle::lowerAlpha()
{
    static CounterStyle* style = makeCodePointStyle("lower-alpha", Alphabetic, ". ", 'a', 'z');
    return style;
}

CounterStyle* CounterStyle::upperAlpha()
{
    static CounterStyle* style = makeCodePointStyle("upper-alpha", Alphabetic, ". ", 'A', 'Z');
    return style;
}

// The same letters as lower-alpha under another name; the name takes part in comparison, so the
// two styles are not equal.
CounterStyle* CounterStyle::lowerLatin()
{
    static CounterStyle* style = makeExtends("lower-latin", lowerAlpha());
    return style;
}

CounterStyle* CounterStyle::upperLatin()
{
    static CounterStyle* style = makeExtends("upper-latin", upperAlpha());
    return style;
}

CounterStyle* CounterStyle::armenian()
{
    // The Armenian capitals U+0531 to U+0554 count 1 to 9, 10 to 90, 100 to
    // 900 and 1000 to 9000 in order.
    static CounterStyle* style = [] {
        char32_t letters[36];
        for (char32_t i = 0; i < 36; ++i)
            letters[i] = 0x0531 + i;
        // The highest value uses one letter of each place: 9000 + 900 + 90 + 9 = 9999.
        return makeRunAdditiveStyle("armenian", letters, 36, 9999);
    }();
    return style;
}

CounterStyle* CounterStyle::georgian()
{
    // Written out as a table because the numeric order departs from the code point order, for
    // example at 8, 60 and 400. With one sign for 10000 the range ends at 10000 + 9000 + 900 + 90
    // + 9 = 19999.
    static const AdditiveEntry kGeorgian[] = {
        { 10000, "\u10F5" }, { 9000, "\u10F0" }, { 8000, "\u10EF" }, { 7000, "\u10F4" }, { 6000, "\u10EE" },
        { 5000, "\u10ED" }, { 4000, "\u10EC" }, { 3000, "\u10EB" }, { 2000, "\u10EA" }, { 1000, "\u10E9" },
        { 900, "\u10E8" }, { 800, "\u10E7" }, { 700, "\u10E6" }, { 600, "\u10E5" }, { 500, "\u10E4" },
        { 400, "\u10F3" }, { 300, "\u10E2" }, { 200, "\u10E1" }, { 100, "\u10E0" }, { 90, "\u10DF" },
        { 80, "\u10DE" }, { 70, "\u10DD" }, { 60, "\u10F2" }, { 50, "\u10DC" }, { 40, "\u10DB" },
        { 30, "\u10DA" }, { 20, "\u10D9" }, { 10, "\u10D8" }, { 9, "\u10D7" }, { 8, "\u10F1" },
        { 7, "\u10D6" }, { 6, "\u10D5" }, { 5, "\u10D4" }, { 4, "\u10D3" }, { 3, "\u10D2" },
        { 2, "\u10D1" }, { 1, "\u10D0" },
    };
    static CounterStyle* style = makeAdditiveStyle("georgian", kGeorgian, std::size(kGeorgian), 19999);
    return style;
}

CounterStyle* CounterStyle::named(const String* name)
{
    if (!name)
        return nullptr;
    if (name->equals("none"))
        return none();
    // The table holds accessors and not styles, so a lookup builds only the style that was asked
    // for, along with any base it extends.
    static const struct {
        const char* name;
        CounterStyle* (*style)();
    } kNamed[] = {
        { "disc", disc }, { "decimal", decimal }, { "circle", circle }, { "square", square },
        { "decimal-leading-zero", decimalLeadingZero }, { "lower-roman", lowerRoman },
        { "upper-roman", upperRoman }, { "lower-greek", lowerGreek }, { "lower-latin", lowerLatin },
        { "upper-latin", upperLatin }, { "armenian", armenian }, { "georgian", georgian },
        { "lower-alpha", lowerAlpha }, { "upper-alpha", upperAlpha },
    };
    for (const auto& entry : kNamed) {
        if (name->equalsWithoutCase(entry.name))
            return entry.style();
    }
    return nullptr;
}

// Follows the extends links to the first style with an algorithm of its own: decimal-leading-zero
// gives Numeric.
int32_t CounterStyle::algorithmSystem() const
{
    const CounterStyle* style = this;
    while (style->system == Extends && style->extended)
        style = style->extended;
    return style->system;
}

bool CounterStyle::isOutOfRange(int64_t value) const
{
    // Explicit ranges replace the limits of the system. Both bounds are inclusive, one matching
    // range is enough, and the two marker values switch off the test on their side.
    if (!ranges.empty()) {
        for (const Range& range : ranges) {
            if ((range.min == kNoLowerBound || value >= range.min) && (range.max == kNoUpperBound || value <= range.max))
                return false;
        }
        return true;
    }
    // Without ranges the limit comes from the system: symbolic and alphabetic styles have no text
    // for 0, while an additive style may have one.
    switch (system) {
    case Symbolic:
    case Alphabetic:
        return value < 1;
    case Additive:
        return value < 0;
    default:
        return false;
    }
}

namespace {

// One run of a style's own algorithm; false when the style cannot represent
// the value. Counts are 64-bit so that the magnitude of the smallest int
// (and the bijective digits of large values) cannot overflow.
bool generateOwn(const CounterStyle& style, int32_t value, std::u32string& out)
{
    const int64_t v = value;
    const int64_t n = static_cast<int64_t>(style.symbols.size());
    // The algorithm comes from the end of the extends chain, but the symbols come from the style
    // itself. In each case nothing is appended to out before success is certain.
    switch (style.algorithmSystem()) {
    case CounterStyle::SystemNone:
        return true;
    case CounterStyle::Cyclic: {
        if (style.isOutOfRange(v) || !n)
            return false;
        // Value 1 takes the first symbol. With three symbols, value 4 gives 3 % 3 = 0, the first
        // again, and value 0 gives -1, which is moved up to 2, the last.
        int64_t index = n == 1 ? 0 : (v - 1) % n;
        if (index < 0)
            index += n;
        appendString(out, style.symbols[index]);
        return true;
    }
    case CounterStyle::Fixed: {
        int64_t first = style.firstSymbolValue;
        // Symbols are used once, from firstSymbolValue on: with a first value of 5 and three
        // symbols, 5 to 7 have a text and 8 goes to the fallback.
        if (v < first || v >= first + n || style.isOutOfRange(v))
            return false;
        appendString(out, style.symbols[v - first]);
        return true;
    }
    case CounterStyle::Symbolic: {
        if (!v || style.isOutOfRange(v) || !n)
            return false;
        int64_t c = v > 0 ? v - 1 : -v - 1;
        // The symbol is repeated once more after each full round: with two symbols, value 3 gives
        // c = 2, so the first symbol is written 2 / 2 + 1 = 2 times.
        for (int64_t times = c / n + 1; times > 0; --times)
            appendString(out, style.symbols[c % n]);
        return true;
    }
    case CounterStyle::Alphabetic: {
        // Fewer than two symbols are refused; with one, c would fall by only 1 in each step and
        // the text would grow as long as the value.
        if (!v || style.isOutOfRange(v) || n < 2)
            return false;
        int64_t c = v > 0 ? v - 1 : -v - 1;
        std::u32string digits;
        std::u32string symbol;
        appendString(digits, style.symbols[c % n]);
        // There is no zero digit, hence the extra - 1 in each step. With 26 letters, value 28
        // gives c = 27, so b, then 27 / 26 - 1 = 0, so a in front: ab.
        while (c >= n) {
            c = c / n - 1;
            symbol.clear();
            appendString(symbol, style.symbols[c % n]);
            digits.insert(0, symbol);
        }
        out += digits;
        return true;
    }
    case CounterStyle::Numeric: {
        if (style.isOutOfRange(v) || n < 2)
            return false;
        // The magnitude is used here, and the sign is added later by appendCounterText. The value
        // was widened first, so even the smallest int can be negated.
        uint64_t m = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
        std::vector<int64_t> digits;
        // The body runs at least once, so that 0 gets its one digit. Digits come out lowest first
        // and are written in reverse.
        do {
            digits.push_back(static_cast<int64_t>(m % n));
            m /= n;
        } while (m);
        for (size_t i = digits.size(); i-- > 0;)
            appendString(out, style.symbols[digits[i]]);
        return true;
    }
    case CounterStyle::Additive: {
        if (style.isOutOfRange(v))
            return false;
        const auto& tuples = style.additiveSymbols;
        // Zero has a text only if the last tuple has weight 0; the loop below skips such a tuple.
        if (!v) {
            if (!tuples.empty() && !tuples.back().weight) {
                appendString(out, tuples.back().symbol);
                return true;
            }
            return false;
        }
        uint64_t m = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
        std::u32string result;
        // Greedy, so weights must fall. In lower-roman, 14 takes x and leaves 4, skips 9 and 5,
        // and takes iv: xiv. If a remainder is left at the end, the partial result is dropped and
        // the fallback is used.
        for (const auto& tuple : tuples) {
            if (!tuple.weight || tuple.weight > m)
                continue;
            for (uint64_t times = m / tuple.weight; times > 0; --times)
                appendString(result, tuple.symbol);
            m %= tuple.weight;
            if (!m) {
                out += result;
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

// Tries the style, then its fallbacks. visited holds the styles that have already failed, so a
// chain that leads back to one of them ends in decimal instead of recursing without end.
void generate(const CounterStyle& style, int32_t value, std::vector<const CounterStyle*>& visited, std::u32string& out)
{
    std::u32string own;
    if (generateOwn(style, value, own)) {
        out += own;
        return;
    }
    const CounterStyle* target = style.fallback ? style.fallback : CounterStyle::decimal();
    if (std::find(visited.begin(), visited.end(), target) != visited.end()) {
        std::vector<const CounterStyle*> fresh;
        generate(*CounterStyle::decimal(), value, fresh, out);
        return;
    }
    visited.push_back(&style);
    generate(*target, value, visited, out);
}

bool sameText(const String* a, const String* b)
{
    if (a == b)
        return true;
    return a && b && a->equals(b);
}

// Compares everything but the fallback, which equals follows itself. The sizes are compared first,
// so that the loops can index both styles with one counter.
bool sameDefinition(const CounterStyle& a, const CounterStyle& b)
{
    if (!sameText(a.name, b.name) || a.system != b.system || a.symbols.size() != b.symbols.size()
        || a.additiveSymbols.size() != b.additiveSymbols.size() || a.ranges.size() != b.ranges.size())
        return false;
    for (size_t i = 0; i < a.symbols.size(); ++i) {
        if (!sameText(a.symbols[i], b.symbols[i]))
            return false;
    }
    for (size_t i = 0; i < a.additiveSymbols.size(); ++i) {
        if (a.additiveSymbols[i].weight != b.additiveSymbols[i].weight
            || !sameText(a.additiveSymbols[i].symbol, b.additiveSymbols[i].symbol))
            return false;
    }
    for (size_t i = 0; i < a.ranges.size(); ++i) {
        if (a.ranges[i].min != b.ranges[i].min || a.ranges[i].max != b.ranges[i].max)
            return false;
    }
    if (!sameText(a.prefix, b.prefix) || !sameText(a.suffix, b.suffix) || !sameText(a.negativePrefix, b.negativePrefix)
        || !sameText(a.negativeSuffix, b.negativeSuffix) || a.padLength != b.padLength
        || !sameText(a.padSymbol, b.padSymbol))
        return false;
    // The extended style is compared by definition too, so separately built copies can match.
    if (a.system == CounterStyle::Extends && !CounterStyle::equals(a.extended, b.extended))
        return false;
    if (a.system == CounterStyle::Fixed && a.firstSymbolValue != b.firstSymbolValue)
        return false;
    return true;
}

} // namespace

// Gives the bare symbols without sign or padding: -5 in decimal gives 5.
String* CounterStyle::representation(int32_t value) const
{
    std::u32string out;
    std::vector<const CounterStyle*> visited;
    generate(*this, value, visited, out);
    return String::fromUTF32Units(out);
}

void CounterStyle::appendCounterText(std::u32string& out, int32_t value) const
{
    std::u32string representationText;
    std::vector<const CounterStyle*> visited;
    generate(*this, value, visited, representationText);
    // The sign depends on this style's algorithm even if a fallback made the symbols. In
    // lower-roman, -5 is out of range, decimal supplies 5, and the additive algorithm adds the
    // minus: -5. Cyclic styles write no sign.
    int32_t algorithm = algorithmSystem();
    bool negative = value < 0
        && (algorithm == Symbolic || algorithm == Alphabetic || algorithm == Numeric || algorithm == Additive);
    if (negative)
        appendString(out, negativePrefix);
    if (padSymbol && !padSymbol->isEmpty()) {
        // Only the symbols count towards the length, not the sign; a text that is already long
        // enough gets no padding.
        for (int64_t pad = int64_t(padLength) - int64_t(representationText.size()); pad > 0; --pad)
            appendString(out, padSymbol);
    }
    out += representationText;
    if (negative)
        appendString(out, negativeSuffix);
}

String* CounterStyle::counterText(int32_t value) const
{
    std::u32string out;
    appendCounterText(out, value);
    return String::fromUTF32Units(out);
}

// For example, 28 in upper-alpha gives AB followed by the suffix, a full stop and a space.
String* CounterStyle::markerText(int32_t value) const
{
    std::u32string out;
    appendString(out, prefix);
    appendCounterText(out, value);
    appendString(out, suffix);
    return String::fromUTF32Units(out);
}

// Walks both fallback chains in step. Reaching the same object, or the end of both chains at once,
// means that the rest is equal as well.
bool CounterStyle::equals(const CounterStyle* a, const CounterStyle* b)
{
    while (true) {
        if (a == b)
            return true;
        if (!a || !b || !sameDefinition(*a, *b))
            return false;
        a = a->fallback;
        b = b->fallback;
    }
}

bool ContentCounterData::operator==(const ContentCounterData& other) const
{
    if (name != other.name)
        return false;
    // A null separator differs from an empty one, so counter() and counters() with an empty string
    // are not equal.
    if (!separator != !other.separator || (separator && !separator->equals(other.separator)))
        return false;
    return CounterStyle::equals(style, other.style);
}

} // namespace Quendril
