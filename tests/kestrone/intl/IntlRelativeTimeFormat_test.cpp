/*
 * Runs scripts against Intl.RelativeTimeFormat and compares their text with a table through
 * expectAll. The first test covers wording, parts and numbering systems, the second the resolved
 * options, the limits of the value and unit, and the order in which arguments are converted.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

// The default locale and time zone are fixed here; the cases below name their locale themselves.
class IntlRelativeTimeFormat : public KestroneTest::ScriptExecution {
protected:
    IntlRelativeTimeFormat()
        : ScriptExecution("en-US", "UTC")
    {
    }
};

TEST_F(IntlRelativeTimeFormat, Formatting)
{
    // Singular and plural unit names are both taken. -0 counts as past, hence "0 days ago". With
    // numeric auto a word may replace the number, and formatToParts then returns that word as a
    // single literal. In the parts of 1234 the integer and group pieces carry the unit and the
    // literals do not. The "ma\xc3\xb1" string is closed before "ana" because the letter a would
    // otherwise be read as a further hex digit of the escape.
    const Case cases[] = {
        { "var r = new Intl.RelativeTimeFormat('en'); [r.format(-1, 'days'), r.format(-0, 'day'),"
          " new Intl.RelativeTimeFormat('es', {numeric: 'auto'}).format(1, 'day'), r.format(8.64e15, 'second'),"
          " r.formatToParts(1234, 'day').map(p => p.type + '=' + p.value + (p.unit || '')).join()].join('|')",
            "1 day ago|0 days ago|ma\xc3\xb1" "ana|in 8,640,000,000,000,000 seconds|"
            "literal=in ,integer=1day,group=,day,integer=234day,literal= days" },
        { "var r = new Intl.RelativeTimeFormat('en', {numeric: 'auto'}); r.format(1, 'day') + '|'"
          " + JSON.stringify(r.formatToParts(-1, 'day'))",
            "tomorrow|[{\"type\":\"literal\",\"value\":\"yesterday\"}]" },
        { "new Intl.RelativeTimeFormat('en', {style: 'short'}).format(3, 'quarters')", "in 3 qtrs." },
        // The numbering system reaches ICU.
        { "new Intl.RelativeTimeFormat('en', {numberingSystem: 'arab'}).format(3, 'day')",
            "in \xd9\xa3 days" },
        { "new Intl.RelativeTimeFormat('en-u-nu-thai').format(3, 'day') + ' '"
          " + new Intl.RelativeTimeFormat('en-u-nu-thai').resolvedOptions().numberingSystem",
            "in \xe0\xb9\x93 days thai" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IntlRelativeTimeFormat, OptionsAndErrors)
{
    // 8.64e15 is still formatted in the test above, while 8.64e15 + 1e6 is out of range here. The
    // value is checked before the unit, so Infinity with 'fortnight' reports the value. Units are
    // case-sensitive and may not be empty. The last case shows that both conversions run before
    // either check: the log holds v and u although the value is NaN.
    const Case cases[] = {
        { "var o = new Intl.RelativeTimeFormat('en').resolvedOptions(); Object.keys(o).map(k => k + '=' + o[k]).join()",
            "locale=en,style=long,numeric=always,numberingSystem=latn" },
        { "new Intl.RelativeTimeFormat('en').format(NaN, 'day')",
            "RangeError: value is not valid in RelativeTimeFormat format()" },
        { "new Intl.RelativeTimeFormat('en').formatToParts(Infinity, 'fortnight')",
            "RangeError: value is not valid in RelativeTimeFormat formatToParts()" },
        { "new Intl.RelativeTimeFormat('en').format(8.64e15 + 1e6, 'second')",
            "RangeError: value is not valid in RelativeTimeFormat format()" },
        { "new Intl.RelativeTimeFormat('en').format(1, 'Day')", "RangeError: unit is invalid in RelativeTimeFormat format()" },
        { "new Intl.RelativeTimeFormat('en').format(1, '')", "RangeError: unit is invalid in RelativeTimeFormat format()" },
        { "new Intl.RelativeTimeFormat('en', {numberingSystem: 'a'})",
            "RangeError: The numberingSystem value you gave is not valid" },
        { "Intl.RelativeTimeFormat('en')", "TypeError: Constructor requires 'new'" },
        { "Intl.RelativeTimeFormat.prototype.format.call(new Intl.PluralRules(), 1, 'day')",
            "TypeError: Method called on incompatible receiver" },
        // ToNumber of the value runs before ToString of the unit.
        { "var log = []; try { new Intl.RelativeTimeFormat('en').format({valueOf() { log.push('v'); return NaN }},"
          " {toString() { log.push('u'); return 'day' }}) } catch (e) { log.push(e.name) } log.join()",
            "v,u,RangeError" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

} // namespace
