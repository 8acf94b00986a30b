/*
 * Runs small scripts against Intl.NumberFormat and compares the text they produce with a table of
 * expected strings. Cases pass through expectWithHelpers, which puts shared script helpers in
 * front of each source before run() evaluates it. A thrown script error is expected as text too,
 * in the form "RangeError: message", so values and failures share one table. Expected strings hold
 * UTF-8 bytes, such as \xC2\xA0 for a no-break space. The last test leaves scripts aside and calls
 * the C++ function normalizeFieldSpans on hand-made spans.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "runtime/intl/IntlNumberFormat.h"

namespace {

using KestroneTest::Case;

// The locale and time zone given to the base are what cases without a locale argument rely on:
// options(new N()) expects locale=en-US, and (1234.5).toLocaleString() expects 1,234.5. Another
// default would break those cases.
class IntlNumberFormat : public KestroneTest::ScriptExecution {
protected:
    IntlNumberFormat()
        : ScriptExecution("en-US", "UTC")
    {
    }
    // Evaluates the helpers and the case's source as one script, so a case can use N, options()
    // and parts() directly. A failure prints only the case's own source, without the helper text.
    void expectWithHelpers(const Case* cases, size_t count)
    {
        // options() lists the keys in the order Object.keys gives them, so a case checks the order
        // and the absence of properties as well as their values. parts() joins "type:value" pairs
        // with '|' because a value may itself be a comma, as in group:, for the thousands
        // separator.
        static const char helpers[] = "var N = Intl.NumberFormat; function options(f) { var o = f.resolvedOptions();"
                                      " return Object.keys(o).map(k => k + '=' + o[k]).join() }"
                                      " function parts(f, x) { return f.formatToParts(x).map(p => p.type + ':' + p.value)"
                                      ".join('|') } ";
        // The helpers are declared with var and function, which a script may declare again, so
        // putting them in front of case after case raises no redeclaration error.
        for (size_t i = 0; i < count; i++)
            EXPECT_EQ(run(std::string(helpers) + cases[i].source), cases[i].expected) << cases[i].source;
    }
};

// Checks how defaults, style and digit options settle in resolvedOptions(), and which option
// values the constructor refuses.
TEST_F(IntlNumberFormat, Options)
{
    // Default fraction digits follow the currency: JPY 0, EUR 2, BHD 3, CLF 4, and a lower-case
    // code is reported in upper case. A minimumFractionDigits of 5 lifts the default maximum of 3
    // to 5, but an explicit maximum below the minimum is a RangeError. Once a significant-digits
    // option is given, the fraction options disappear from the result, and compact notation
    // without digit options reports neither kind. A currency given with style decimal is left out.
    const Case cases[] = {
        { "options(new N())",
            "locale=en-US,numberingSystem=latn,style=decimal,minimumIntegerDigits=1,minimumFractionDigits=0,"
            "maximumFractionDigits=3,useGrouping=true,notation=standard,signDisplay=auto" },
        { "options(new N('de', { style: 'currency', currency: 'jpy', currencySign: 'accounting' }))",
            "locale=de,numberingSystem=latn,style=currency,currency=JPY,currencyDisplay=symbol,currencySign=accounting,"
            "minimumIntegerDigits=1,minimumFractionDigits=0,maximumFractionDigits=0,useGrouping=true,notation=standard,"
            "signDisplay=auto" },
        { "['bhd', 'EUR', 'clf'].map(c => new N('en', { style: 'currency', currency: c }).resolvedOptions()"
          ".maximumFractionDigits).join()",
            "3,2,4" },
        { "var o = new N('en', { style: 'percent' }).resolvedOptions(); o.minimumFractionDigits + ' ' + o.maximumFractionDigits",
            "0 0" },
        { "options(new N('en', { notation: 'compact' }))",
            "locale=en,numberingSystem=latn,style=decimal,minimumIntegerDigits=1,useGrouping=true,notation=compact,"
            "compactDisplay=short,signDisplay=auto" },
        { "var o = new N('en', { minimumFractionDigits: 5 }).resolvedOptions(); o.minimumFractionDigits + ' ' + o.maximumFractionDigits",
            "5 5" },
        { "var o = new N('en', { maximumSignificantDigits: 3, minimumFractionDigits: 1 }).resolvedOptions();"
          " o.minimumSignificantDigits + ' ' + o.maximumSignificantDigits + ' ' + o.minimumFractionDigits",
            "1 3 undefined" },
        { "new N('en', { style: 'decimal', currency: 'usd' }).resolvedOptions().currency", "undefined" },
        { "new N('en', { unit: 'kilometer-per-hour', style: 'unit', unitDisplay: 'long' }).format(5)",
            "5 kilometers per hour" },
        { "new N('en', { maximumFractionDigits: 1, minimumFractionDigits: 2 })", "RangeError: Got invalid number option value" },
        { "new N('en', { minimumIntegerDigits: 22 })", "RangeError: Got invalid number option value" },
        { "new N('en', { style: 'currency' })", "TypeError: if style option is `currency`, you must specify currency" },
        { "new N('en', { style: 'unit' })", "TypeError: if style option is `unit`, you must specify unit" },
        { "new N('en', { style: 'bogus' })", "RangeError: got invalid value" },
        { "new N('en', { numberingSystem: 'ab' })", "RangeError: The numberingSystem value you gave is not valid" },
    };
    // The element count comes from the array itself, so a new row in the table is run without
    // touching this call.
    expectWithHelpers(cases, sizeof cases / sizeof cases[0]);
    // Wrong in three ways: a character that is no letter, four letters instead of three, and a
    // non-ASCII letter. The last is written as a script escape, so the script sees three
    // characters and a check of the length alone would let it through.
    for (const char* currency : { "US$", "USDX", "\\u00C4BC" }) {
        EXPECT_EQ(run(std::string("new Intl.NumberFormat('en', { style: 'currency', currency: '") + currency + "' })"),
            "RangeError: currency is not a well-formed currency code")
            << currency;
    }
    // No style is given, so the style stays decimal, and the unit must still be refused. The list
    // has an empty denominator, two "per" parts, a capital letter, a name that is not accepted,
    // and a missing numerator.
    for (const char* unit : { "meter-per-", "foot-per-meter-per-second", "Meter", "microsecond", "per-meter" }) {
        EXPECT_EQ(run(std::string("new Intl.NumberFormat('en', { unit: '") + unit + "' })"),
            "RangeError: unit is not a well-formed unit idenitfier")
            << unit;
    }
}

// Covers the conversion of the argument, rounding, grouping, the format getter, subclassing and
// the toLocaleString methods of numbers and BigInts.
TEST_F(IntlNumberFormat, Formatting)
{
    // 1e308 has 309 digits and so 102 group separators, which makes the length 411. The BigInt has
    // more digits than a double can hold, so its exact output shows that it does not pass through
    // one. A missing argument formats as NaN, null as 0, and -0 keeps its sign. The format getter
    // gives one formatter the same function each time, two formatters different ones, and that
    // function works with any receiver. In the 'xx_' case the error replaces the whole result,
    // including the valid first half.
    const Case cases[] = {
        { "new N('de-DE', { style: 'currency', currency: 'EUR' }).format(1234.5)", "1.234,50\xC2\xA0\xE2\x82\xAC" },
        { "var f = new N('en'); [f.format(-0), f.format(), f.format(null), f.format(true), f.format('1234.5')].join('|')",
            "-0|NaN|0|1|1,234.5" },
        { "new N('en').format(1e308).length + ' ' + new N('en').format(12345678901234567890n)",
            "411 12,345,678,901,234,567,890" },
        { "new N('en', { numberingSystem: 'arab' }).format(12) + ' ' + new N('en', { numberingSystem: 'arab' })"
          ".resolvedOptions().locale",
            "\xD9\xA1\xD9\xA2 en" },
        { "new N('en', { notation: 'compact' }).format(12345) + ' ' + new N('en', { style: 'percent' }).format(0.256)",
            "12K 26%" },
        { "new N('en', { useGrouping: false, minimumIntegerDigits: 3 }).format(1234.5) + ' '"
          " + new N('en', { signDisplay: 'exceptZero' }).format(5)",
            "1234.5 +5" },
        // Rounding is half-up.
        { "new N('en', { maximumFractionDigits: 0 }).format(2.5) + new N('en', { maximumFractionDigits: 0 }).format(-2.5)",
            "3-3" },
        { "var f = new N('en').format; (f === new N('en').format) + ' ' + f(1234) + ' ' + f.length + ' [' + f.name + ']'",
            "false 1,234 1 []" },
        { "var n = new N('de'); (n.format === n.format) + ' ' + n.format.call(null, 1.5)", "true 1,5" },
        { "Object.getOwnPropertyDescriptor(N.prototype, 'format').get.call({})",
            "TypeError: Method called on incompatible receiver" },
        { "class M extends Intl.NumberFormat { m() { return 7 } } new M('en').m() + ' ' + new M('en').format(1000)",
            "7 1,000" },
        // The core builtins' locale forms.
        { "(1234.5).toLocaleString('de-DE') + ' ' + (1234.5).toLocaleString() + ' ' + (-1234567n).toLocaleString('en')",
            "1.234,5 1,234.5 -1,234,567" },
        { "(1).toLocaleString('en', { style: 'currency', currency: 'USD' }) + ' ' + (1).toLocaleString('xx_')",
            "RangeError: got Invalid locale" },
        { "(1).toLocaleString('en', { style: 'currency', currency: 'USD' })", "$1.00" },
    };
    expectWithHelpers(cases, sizeof cases / sizeof cases[0]);
}

// Checks that formatToParts cuts the formatted text into typed pieces that join up to the whole.
TEST_F(IntlNumberFormat, Parts)
{
    // A group separator splits the integer: 1234 gives integer:1, group:, and integer:234. In
    // scientific notation 1234 is 1.234E3, with the separator and the exponent as parts of their
    // own. With signDisplay always, 1 gets a plus sign and -0 a minus sign. Unlike format(), which
    // takes BigInts in the test above, formatToParts refuses 1n.
    const Case cases[] = {
        { "parts(new N('en'), -1234.5)", "minusSign:-|integer:1|group:,|integer:234|decimal:.|fraction:5" },
        { "parts(new N('de-DE', { style: 'currency', currency: 'EUR' }), NaN)",
            "nan:NaN|literal:\xC2\xA0|currency:\xE2\x82\xAC" },
        { "parts(new N('en'), -Infinity)", "minusSign:-|infinity:\xE2\x88\x9E" },
        { "parts(new N('en', { signDisplay: 'always' }), 1) + ' ' + parts(new N('en', { signDisplay: 'always' }), -0)",
            "plusSign:+|integer:1 minusSign:-|integer:0" },
        { "parts(new N('en', { style: 'currency', currency: 'USD', currencyDisplay: 'code' }), 1)",
            "currency:USD|literal:\xC2\xA0|integer:1|decimal:.|fraction:00" },
        { "parts(new N('en', { notation: 'scientific' }), 1234)",
            "integer:1|decimal:.|fraction:234|exponentSeparator:E|exponentInteger:3" },
        { "new N('en').formatToParts(1n)", "TypeError: Could not convert BigInt to number" },
    };
    expectWithHelpers(cases, sizeof cases / sizeof cases[0]);
}

// Calls normalizeFieldSpans directly, because overlapping and missing spans are easier to set up
// by hand than through a formatter. A span is begin, end (exclusive) and a field number.
TEST_F(IntlNumberFormat, FieldSpansSplitAndFill)
{
    using Kestrone::IntlFieldSpan;
    // "-1,234.5": sign, integer over "1,234" with a group inside, decimal, fraction.
    std::vector<IntlFieldSpan> spans = { { 0, 1, 10 }, { 1, 6, 0 }, { 2, 3, 6 }, { 6, 7, 2 }, { 7, 8, 1 } };
    // The second argument is the length of the text. The group at 2-3 lies inside the integer at
    // 1-6, so the integer must come out in two pieces, 1-2 and 3-6, with the group between them.
    Kestrone::Intl::normalizeFieldSpans(spans, 8);
    std::string text;
    // Writing the spans into one string lets a single comparison cover their number, order, bounds
    // and fields.
    for (const IntlFieldSpan& span : spans)
        text += std::to_string(span.begin) + "-" + std::to_string(span.end) + ":" + std::to_string(span.field) + " ";
    EXPECT_EQ(text, "0-1:10 1-2:0 2-3:6 3-6:0 6-7:2 7-8:1 ");
    // Uncovered text becomes literal runs, in order of their start.
    spans = { { 3, 5, 7 }, { 0, 1, 0 } };
    // With a length of 6 the gaps are 1-3 and 5-6. Both are filled with field -1, and the input,
    // given out of order, comes back sorted.
    Kestrone::Intl::normalizeFieldSpans(spans, 6);
    text.clear();
    for (const IntlFieldSpan& span : spans)
        text += std::to_string(span.begin) + "-" + std::to_string(span.end) + ":" + std::to_string(span.field) + " ";
    EXPECT_EQ(text, "0-1:0 1-3:-1 3-5:7 5-6:-1 ");
}

} // namespace
