/*
 * Runs short scripts against Intl.DateTimeFormat and compares the text of each result with an
 * expected string. A table row holds one script and its result; expectWithHelpers puts the same
 * helper definitions in front of the script, runs it and names the row on failure. A script that
 * throws yields the error's name and message, so errors and values share a table. The first test
 * covers how options resolve, the second what is printed and which dates are accepted. Both rely
 * on the locale and time zone that the fixture's constructor sets.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class IntlDateTimeFormat : public KestroneTest::ScriptExecution {
protected:
    // Rows that name no locale or zone depend on these values: new D() resolves to en-US and UTC,
    // and time 0 prints as 1/1/1970. A zone west of Greenwich would print 12/31/1969.
    IntlDateTimeFormat()
        : ScriptExecution("en-US", "UTC")
    {
    }
    // Helper text and row are joined into one script, so the row's last expression is the result
    // compared. options lists keys in property order, so a changed order fails a row just as a
    // changed value does. The doubled backslash in plain leaves the escape for the script's own
    // parser. count has to match the array, as cases arrives here as a bare pointer.
    void expectWithHelpers(const Case* cases, size_t count)
    {
        // U+202F (before AM and PM) is written as '_'.
        static const char helpers[] = "var D = Intl.DateTimeFormat; function options(f) { var o = f.resolvedOptions();"
                                      " return Object.keys(o).map(k => k + '=' + o[k]).join() }"
                                      " function plain(s) { return s.split('\\u202F').join('_') } ";
        // EXPECT_EQ lets the loop go on after a mismatch, so one bad row does not hide those after
        // it.
        for (size_t i = 0; i < count; i++)
            EXPECT_EQ(run(std::string(helpers) + cases[i].source), cases[i].expected) << cases[i].source;
    }
};

// hour12 wins over both hourCycle and the tag's hc keyword: 'en-u-hc-h23' with hour12 true
// resolves to h12, and the keyword leaves the reported locale. Without hour12 the keyword is used
// and stays in the locale. A clock kind is reported only if the pattern has an hour, hence the two
// undefined values.
TEST_F(IntlDateTimeFormat, ResolvedOptionsComeFromThePattern)
{
    // dateStyle clashes with a field such as year but not with hour12, which only picks the clock.
    // Zone names match without regard to case, and the GMT aliases report as UTC.
    const Case cases[] = {
        { "options(new D()) + ' ' + new D().format(0)",
            "locale=en-US,calendar=gregory,numberingSystem=latn,timeZone=UTC,year=numeric,month=numeric,day=numeric 1/1/1970" },
        { "options(new D('en', { hour: 'numeric' }))",
            "locale=en,calendar=gregory,numberingSystem=latn,timeZone=UTC,hourCycle=h12,hour12=true,dayPeriod=short,"
            "hour=numeric" },
        { "var o = new D('de', { hour: 'numeric' }).resolvedOptions(); o.hourCycle + ' ' + o.hour12", "h23 false" },
        // hour12 keeps the locale's clock kind: h12 (h11 in Japanese), or h23.
        { "['en', 'de', 'ja'].map(l => new D(l, { hour: 'numeric', hour12: true }).resolvedOptions().hourCycle).join()",
            "h12,h12,h11" },
        { "['en', 'de', 'ja'].map(l => new D(l, { hour: 'numeric', hour12: false }).resolvedOptions().hourCycle).join()",
            "h23,h23,h23" },
        { "plain(new D('en', { hour: 'numeric', minute: '2-digit', hour12: false }).format(0)) + ' '"
          " + plain(new D('en', { hour: 'numeric', hour12: true }).format(0))",
            "00:00 12_AM" },
        { "var o = new D('en-u-hc-h23', { hour: 'numeric', hour12: true, hourCycle: 'h23' }).resolvedOptions();"
          " o.locale + ' ' + o.hourCycle",
            "en h12" },
        { "var o = new D('en-u-hc-h23', { hour: 'numeric' }).resolvedOptions(); o.locale + ' ' + o.hourCycle",
            "en-u-hc-h23 h23" },
        { "var o = new D('en', { hourCycle: 'h23' }).resolvedOptions(); o.hourCycle + ' ' + o.hour12", "undefined undefined" },
        { "options(new D('de', { dateStyle: 'long' }))",
            "locale=de,calendar=gregory,numberingSystem=latn,timeZone=UTC,year=numeric,month=long,day=numeric,dateStyle=long" },
        { "new D('en', { fractionalSecondDigits: 2, second: 'numeric' }).resolvedOptions().fractionalSecondDigits", "2" },
        { "new D('en', { weekday: 'long', era: 'short', timeZoneName: 'short' }).resolvedOptions().timeZoneName", "short" },
        { "['utc', 'Etc/GMT', 'Etc/UTC', 'america/new_york'].map(z => new D('en', { timeZone: z }).resolvedOptions().timeZone)"
          ".join()",
            "UTC,UTC,UTC,America/New_York" },
        { "new D('en', { timeZone: 'Mars/Base' })", "RangeError: got invalid timezone value" },
        { "new D('en', { dateStyle: 'short', year: 'numeric' })",
            "TypeError: dateStyle and timeStyle may not be used with other DateTimeFormat options" },
        { "new D('en', { dateStyle: 'short', hour12: true }).resolvedOptions().dateStyle", "short" },
        { "new D('en', { fractionalSecondDigits: 0 })", "RangeError: Got invalid number option value" },
        { "new D('en', { calendar: 'gr' })", "RangeError: The calendar value you gave is not valid" },
        { "new D('en', { month: 'longer' })", "RangeError: got invalid value" },
        { "new Date(0).toLocaleDateString('en', { timeStyle: 'short' })", "TypeError: The given option value is invalid" },
        { "new Date(0).toLocaleTimeString('en', { dateStyle: 'short' })", "TypeError: The given option value is invalid" },
    };
    expectWithHelpers(cases, sizeof cases / sizeof cases[0]);
}

// The upper limit is 8.64e15 milliseconds: that value formats, one more throws. Fractions are cut,
// so 1.9 prints like 1, and null and true count as 0 and 1. An invalid Date prints "Invalid Date"
// through toLocaleString, while format(NaN) throws.
TEST_F(IntlDateTimeFormat, Formatting)
{
    // -14831769600000 is 171664 days before 1970, which is 1 January 1500 by Gregorian rules; a
    // switch to the Julian calendar would print a day in December 1499. The format getter returns
    // the same bound function on each read, so it works even when called with null as receiver.
    const Case cases[] = {
        { "new D('de-DE', { dateStyle: 'full', timeStyle: 'short', timeZone: 'Europe/Berlin' }).format(0)",
            "Donnerstag, 1. Januar 1970 um 01:00" },
        { "plain(new Date(0).toLocaleString()) + ' ' + new Date(0).toLocaleDateString('de') + ' '"
          " + new Date(0).toLocaleTimeString('en-US', { hour12: false })",
            "1/1/1970, 12:00:00_AM 1.1.1970 00:00:00" },
        { "new Date(NaN).toLocaleString('de')", "Invalid Date" },
        // Gregorian dates before 1582 stay Gregorian; Japanese eras show.
        { "new D('en').format(-14831769600000) + ' ' + new D('ja-JP-u-ca-japanese').format(0)", "1/1/1500 S45/1/1" },
        { "var f = new D('en', { timeStyle: 'medium' }); plain(f.format(1.9)) === plain(f.format(1)) && f.format(-0) === f.format(0)",
            "true" },
        { "var f = new D('en', { second: 'numeric', fractionalSecondDigits: 3 }); f.format(null) + ' ' + f.format(true)"
          " + ' ' + f.format(8.64e15)",
            "0.000 0.001 0.000" },
        { "new D().format(8.64e15 + 1)", "RangeError: date value is not valid in DateTimeFormat format()" },
        { "new D().format(NaN)", "RangeError: date value is not valid in DateTimeFormat format()" },
        { "new D().formatToParts(Infinity)", "RangeError: date value is not valid in DateTimeFormat formatToParts()" },
        { "var d = new D('en'); var f = d.format; (f === d.format) + ' ' + f.length + ' [' + f.name + '] ' + f.call(null, 0)",
            "true 1 [] 1/1/1970" },
        { "typeof new D().format() + ' ' + (new D().format() === new D().format(Date.now()))", "string true" },
        { "new D('en').formatToParts(0).map(p => p.type + ':' + p.value).join('|')",
            "month:1|literal:/|day:1|literal:/|year:1970" },
        { "plain(new D('en', { timeStyle: 'short' }).formatToParts(0).map(p => p.type + ':' + p.value).join('|'))",
            "hour:12|literal::|minute:00|literal:_|dayPeriod:AM" },
        { "Intl.DateTimeFormat.prototype.formatToParts.call(new Intl.NumberFormat(), 0)",
            "TypeError: Method called on incompatible receiver" },
        { "Intl.DateTimeFormat.prototype.format", "TypeError: Method called on incompatible receiver" },
        { "class E extends Intl.DateTimeFormat { m() { return 7 } } new E('en').m() + ' ' + new E('en').format(0)",
            "7 1/1/1970" },
    };
    expectWithHelpers(cases, sizeof cases / sizeof cases[0]);
}

} // namespace
