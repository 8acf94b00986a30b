/*
 * Runs scripts against Intl.PluralRules and compares the resulting text, or the text of the thrown
 * error, with a table through expectAll. One test covers the category chosen for a number, the
 * other the resolved options and the refused calls.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

// Fixes the default locale and time zone, so that a constructor call without a locale does not
// depend on the machine.
class IntlPluralRules : public KestroneTest::ScriptExecution {
protected:
    IntlPluralRules()
        : ScriptExecution("en-US", "UTC")
    {
    }
};

TEST_F(IntlPluralRules, Selection)
{
    // The inner arrays turn into comma lists and the outer join puts spaces between them. English
    // cardinals give "one" for 1 only, while ordinals give 1 one, 2 two, 3 few, 11 other and 22
    // two. Arguments are converted to numbers first: undefined becomes NaN and null 0, both
    // "other", while true and '1' become 1. With no fraction digits 1.4 is shown as 1 and so
    // counts as "one".
    const Case cases[] = {
        { "var p = new Intl.PluralRules('en'), o = new Intl.PluralRules('en', {type: 'ordinal'});"
          " [[0, 1, 1.5, -0, NaN, 1e308, Infinity, -Infinity].map(n => p.select(n)), [1, 2, 3, 11, 22].map(n => o.select(n)),"
          " new Intl.PluralRules('ar').resolvedOptions().pluralCategories].join(' ')",
            "other,one,other,other,other,other,other,other one,two,few,other,two few,many,one,two,zero,other" },
        // Rounding as displayed: 1.0 is not "one".
        { "[new Intl.PluralRules('en', {minimumFractionDigits: 1}).select(1),"
          " new Intl.PluralRules('en', {minimumSignificantDigits: 2}).select(1),"
          " new Intl.PluralRules('en', {maximumFractionDigits: 0}).select(1.4)].join()",
            "other,other,one" },
        { "var p = new Intl.PluralRules('en'); [p.select(undefined), p.select(null), p.select(true), p.select('1')].join()",
            "other,other,one,one" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IntlPluralRules, OptionsAndErrors)
{
    // Joining Object.keys pins the order of the properties. Asking for significant digits replaces
    // both fraction properties, and the maximum then defaults to 21. A fraction minimum of 5 lifts
    // the maximum to 5, while 2 leaves the default of 3. supportedLocalesOf drops xx and keeps the
    // order of the rest.
    const Case cases[] = {
        { "var o = new Intl.PluralRules('en').resolvedOptions(); Object.keys(o).map(k => k + '=' + o[k]).join()",
            "locale=en,type=cardinal,minimumIntegerDigits=1,minimumFractionDigits=0,maximumFractionDigits=3,"
            "pluralCategories=one,other" },
        { "var o = new Intl.PluralRules('en', {minimumSignificantDigits: 2}).resolvedOptions();"
          " Object.keys(o).join() + ' ' + o.maximumSignificantDigits",
            "locale,type,minimumIntegerDigits,minimumSignificantDigits,maximumSignificantDigits,pluralCategories 21" },
        { "[5, 2].map(m => new Intl.PluralRules('en', {minimumFractionDigits: m}).resolvedOptions().maximumFractionDigits).join()",
            "5,3" },
        { "Intl.PluralRules()", "TypeError: Constructor requires 'new'" },
        { "new Intl.PluralRules('en', {type: 'x'})", "RangeError: got invalid value" },
        { "new Intl.PluralRules('en', {minimumIntegerDigits: 0})", "RangeError: Got invalid number option value" },
        { "Intl.PluralRules.prototype.select.call({}, 1)", "TypeError: Method called on incompatible receiver" },
        { "Intl.PluralRules.supportedLocalesOf(['en', 'xx', 'fr-CA']).join()", "en,fr-CA" },
        { "Object.prototype.toString.call(new Intl.PluralRules())", "[object Intl.PluralRules]" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

} // namespace
