/*
 * Checks Intl.DisplayNames by running one-line scripts and comparing their text with a table. Most
 * rows go through the script function D, which builds an English DisplayNames from an options
 * object and looks up one code. The tests cover names found, the fallback for unknown codes,
 * refused input and a very long code.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class IntlDisplayNames : public KestroneTest::ScriptExecution {
protected:
    IntlDisplayNames()
        : ScriptExecution("en-US", "UTC")
    {
    }
};

// Takes the options first and the code second. It is put in front of rows that never call D too,
// which is harmless as it only defines a function.
const char* const namesHelper = "var D = (o, c) => new Intl.DisplayNames('en', o).of(c); ";

TEST_F(IntlDisplayNames, Names)
{
    // Array join prints undefined as nothing, so fallback 'none' shows up as an empty slot: region
    // AA gives "AA" by default and the empty text after the last bar with 'none'. String addition
    // prints the word undefined instead, as in the 'zz' row. A fallback code comes back in
    // canonical case: 'xyz' as XYZ.
    const Case cases[] = {
        { "[D({type: 'region'}, 'us'), D({type: 'language'}, 'en-US'), D({type: 'language', languageDisplay: 'standard'}, 'en-US'),"
          " D({type: 'currency'}, 'eur'), D({type: 'dateTimeField'}, 'weekOfYear'), D({type: 'region'}, 'AA'),"
          " D({type: 'region', fallback: 'none'}, 'AA')].join('|')",
            "United States|American English|English (United States)|Euro|week|AA|" },
        { "[D({type: 'script'}, 'latn'), D({type: 'calendar'}, 'gregory'), D({type: 'region'}, '419'),"
          " D({type: 'currency', style: 'short'}, 'usd'), D({type: 'currency', fallback: 'none'}, 'XYZ'),"
          " D({type: 'currency'}, 'xyz'), D({type: 'dateTimeField', style: 'short'}, 'month')].join('|')",
            "Latin|Gregorian Calendar|Latin America|$||XYZ|mo." },
        // A name longer than the first buffer.
        { "D({type: 'language'}, 'en-US-u-ca-gregory-co-phonebk').length > 32", "true" },
        // The language type keeps the canonical code as its fallback.
        { "D({type: 'language'}, 'ZZ-latn') + '|' + D({type: 'language', fallback: 'none'}, 'zz')", "zz-Latn|undefined" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(std::string(namesHelper) + c.source), c.expected) << c.source;
}

TEST_F(IntlDisplayNames, OptionsAndErrors)
{
    // A code is checked against the form its type needs before any lookup, so a malformed one
    // throws whatever the fallback is. Field names are case-sensitive: 'Year' is refused.
    const Case cases[] = {
        { "var o = new Intl.DisplayNames('en', {type: 'region'}).resolvedOptions(); Object.keys(o).map(k => k + '=' + o[k]).join()",
            "locale=en,style=long,type=region,fallback=code,languageDisplay=dialect" },
        { "new Intl.DisplayNames('en')", "TypeError: options must be object" },
        { "new Intl.DisplayNames('en', {})", "TypeError: type of options is required" },
        { "D({type: 'region'}, 'A1')", "RangeError: Invalid region code" },
        { "D({type: 'script'}, 'Lat')", "RangeError: Invalid script code" },
        { "D({type: 'calendar'}, 'x')", "RangeError: Invalid calendar code" },
        { "D({type: 'dateTimeField'}, 'Year')", "RangeError: Invalid dateTimeField code" },
        { "try { D({type: 'currency'}, 'US') } catch (e) { e instanceof RangeError }", "true" },
        { "Intl.DisplayNames('en', {type: 'region'})", "TypeError: Constructor requires 'new'" },
        { "Intl.DisplayNames.prototype.of.call(Intl.DisplayNames.prototype, 'us')",
            "TypeError: Method called on incompatible receiver" },
        { "[Intl.DisplayNames.length, typeof Intl.DisplayNames.supportedLocalesOf].join()", "2,undefined" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(std::string(namesHelper) + c.source), c.expected) << c.source;
}

TEST_F(IntlDisplayNames, HugeInputsStayLinear)
{
    // The code is 1,048,576 letters long. No time limit is asserted; slow handling would show only
    // as a long run.
    EXPECT_EQ(run(std::string(namesHelper) + "D({type: 'language'}, 'a'.repeat(1 << 20))"),
        "RangeError: Invalid language code");
}

} // namespace
