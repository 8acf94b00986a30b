/*
 * Builds Intl.Locale objects in scripts and compares their tags, getters and errors with expected
 * text. Options passed to the constructor are merged into the tag, and the rows read the outcome
 * through string conversion or the getters. Further tests cover adding and removing likely
 * subtags, the locale information getters, and a tag with 100,000 variants.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class IntlLocale : public KestroneTest::ScriptExecution {
protected:
    IntlLocale()
        : ScriptExecution("en-US", "UTC")
    {
    }
};

// An option replaces the same keyword in the tag: 'en-u-ca-gregory' with calendar 'islamic' gives
// en-u-ca-islamic. Keywords that no option names survive and are sorted in with the new ones, as
// nu-thai is after ca and hc. A language option changes only the language, so 'en-US' with 'fil'
// gives fil-US.
TEST_F(IntlLocale, TagsAndOptions)
{
    // Absent parts are undefined and join prints them as nothing, which is why two slots in the
    // first row are empty; numeric is false instead. numeric: true writes a bare kn, while
    // numeric: false is written out as kn-false.
    const Case cases[] = {
        { "var l = new Intl.Locale('en-US'); [l, l.baseName, l.language, l.region, l.script, l.calendar, l.numeric].join()",
            "en-US,en-US,en,US,,,false" },
        { "var l = new Intl.Locale('en-u-nu-thai', {hourCycle: 'h23', calendar: 'gregory'}); l + ' ' + l.numberingSystem",
            "en-u-ca-gregory-hc-h23-nu-thai thai" },
        { "[new Intl.Locale('en', {numeric: true}), new Intl.Locale('en', {numeric: false}),"
          " new Intl.Locale('en', {caseFirst: 'upper'}), new Intl.Locale('en-u-kn').numeric].join()",
            "en-u-kn,en-u-kn-false,en-u-kf-upper,true" },
        { "var l = new Intl.Locale(new Intl.Locale('en-u-ca-gregory'), {calendar: 'islamic'}); l + ' ' + l.calendar",
            "en-u-ca-islamic islamic" },
        // Extensions and private use keep their places around the
        // regenerated Unicode extension.
        { "new Intl.Locale('de-a-foo-u-attr-co-phonebk-z-bar-x-priv', {numeric: true}).toString()",
            "de-a-foo-u-attr-co-phonebk-kn-z-bar-x-priv" },
        { "new Intl.Locale('en-US', {language: 'de', script: 'Latn', region: '419'}).toString()", "de-Latn-419" },
        { "new Intl.Locale('en-US', {language: 'fil'}) + ' ' + new Intl.Locale('en', {language: 'abcde'})",
            "fil-US abcde" },
        { "new Intl.Locale('en', {calendar: 'islamic-civil'}).calendar", "islamic-civil" },
        { "Intl.getCanonicalLocales([new Intl.Locale('en-US', {calendar: 'gregory'}), 'de']).join() + ' '"
          " + Intl.getCanonicalLocales(new Intl.Locale('fr')).join()",
            "en-US-u-ca-gregory,de fr" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IntlLocale, Errors)
{
    // The constructor is stricter than Intl.getCanonicalLocales, which accepts an extended
    // language such as 'zh-yue'. A language may have 5 letters but not 4. 'ethiopic-amete-alem' is
    // refused although its parts have 8, 5 and 4 letters, so length alone does not decide.
    // Messages are matched to the letter, so rewording one in the engine means changing its row;
    // the null row compares only the error class.
    const Case cases[] = {
        { "new Intl.Locale('x-private')", "RangeError: Incorrect locale information provided" },
        { "new Intl.Locale('zh-yue-HK')", "RangeError: Incorrect locale information provided" },
        { "new Intl.Locale('en_US')", "RangeError: Incorrect locale information provided" },
        { "new Intl.Locale('en', {language: 'abcd'})", "RangeError: lanuage tag you give into Intl.Locale is invalid" },
        { "new Intl.Locale('en', {language: 'e'})", "RangeError: lanuage tag you give into Intl.Locale is invalid" },
        { "new Intl.Locale('en', {script: 'Latin'})", "RangeError: script you give into Intl.Locale is invalid" },
        { "new Intl.Locale('en', {region: '4190'})", "RangeError: region you give into Intl.Locale is invalid" },
        { "new Intl.Locale('en', {calendar: 'ethiopic-amete-alem'})",
            "RangeError: `calendar` option you input is not valid" },
        { "new Intl.Locale('en', {caseFirst: 'true'})", "RangeError: got invalid value" },
        { "new Intl.Locale(5)", "TypeError: First argument of Intl.Locale should be String or Object" },
        { "new Intl.Locale()", "TypeError: First argument of Intl.Locale should be String or Object" },
        { "Intl.Locale('en')", "TypeError: Constructor requires 'new'" },
        { "try { new Intl.Locale('en', null) } catch (e) { e instanceof TypeError }", "true" },
        { "Intl.Locale.prototype.maximize.call(Intl.Locale.prototype)", "TypeError: Method called on incompatible receiver" },
        { "Object.getOwnPropertyDescriptor(Intl.Locale.prototype, 'baseName').get.call({})",
            "TypeError: Method called on incompatible receiver" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IntlLocale, LikelySubtagsAndInformation)
{
    // minimize drops Latn and US because maximize would put them back, and keeps the Unicode
    // extension. Days count from Monday as 1, so 7 is Sunday. timeZones needs a region: 'fr'
    // yields undefined, which join prints as nothing, leaving the space at the end of the expected
    // text. A ca keyword in the tag narrows calendars to that one value, and collations must leave
    // out 'standard' and 'search'.
    const Case cases[] = {
        { "[new Intl.Locale('en').maximize(), new Intl.Locale('en-Latn-US-u-ca-gregory').minimize(),"
          " new Intl.Locale('zh-TW').maximize()].join()",
            "en-Latn-US,en-u-ca-gregory,zh-Hant-TW" },
        { "var w = new Intl.Locale('en-US').weekInfo; [new Intl.Locale('en-US').hourCycles, new Intl.Locale('fr-FR').timeZones,"
          " w.firstDay, w.weekendStart, w.weekendEnd, w.minimalDays, new Intl.Locale('fr').timeZones].join(' ')",
            "h12 Europe/Paris 7 6 7 1 " },
        { "[new Intl.Locale('ar').textInfo.direction, new Intl.Locale('en').textInfo.direction,"
          " new Intl.Locale('en-u-ca-gregory').calendars, new Intl.Locale('ar-EG').numberingSystems,"
          " new Intl.Locale('de').collations.some(c => c == 'standard' || c == 'search')].join(' ')",
            "rtl ltr gregory arab false" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IntlLocale, HugeInputsStayLinear)
{
    // The loop adds 100,000 distinct variants of 9 characters with the hyphen, so the tag has 2 +
    // 900000 = 900002. maximize adds "-Latn-DE", 8 more, for 900010.
    const Case cases[] = {
        { "var t = 'de'; for (var i = 10000000; i <= 10099999; i++) t += '-' + i;"
          " new Intl.Locale(t).maximize().toString().length",
            "900010" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

} // namespace
