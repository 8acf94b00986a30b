/*
 * Checks how Intl.Collator and localeCompare settle their options and order strings, by running
 * small scripts and comparing the text of each result with an expected string. A case pairs a
 * script with that text; where an error goes uncaught, the text is its name and message. The first
 * two tests put the shared script functions in front of each source, while the third hands its
 * table over as it stands.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class IntlCollator : public KestroneTest::ScriptExecution {
protected:
    // Fixes the locale and time zone, since some cases name no locale, such as
    // 'a'.localeCompare('b') and new Intl.Collator().
    IntlCollator()
        : ScriptExecution("en-US", "UTC")
    {
    }
};

// An insertion sort, so that the cases depend on the comparator only.
const char* const sortHelper = "function sorted(a, compare) { for (var i = 1; i < a.length; i++)"
                               " for (var j = i; j > 0 && compare(a[j - 1], a[j]) > 0; j--) {"
                               " var t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } return a.join() }"
                               " function options(c) { var o = c.resolvedOptions();"
                               " return Object.keys(o).map(k => k + '=' + o[k]).join() } ";

TEST_F(IntlCollator, OptionsAndResolution)
{
    // The options helper joins the keys in the order Object.keys gives them, so the first two
    // cases pin the property order of resolvedOptions as well as its values. The null options case
    // catches its own error: the catch block's last expression is the script's result, so "true"
    // appears only if a TypeError was thrown.
    const Case cases[] = {
        { "options(new Intl.Collator('en'))",
            "locale=en,usage=sort,sensitivity=variant,ignorePunctuation=false,collation=default,numeric=false,"
            "caseFirst=false" },
        { "options(new Intl.Collator('de-u-co-phonebk-kn'))",
            "locale=de-u-co-phonebk-kn,usage=sort,sensitivity=variant,ignorePunctuation=false,collation=phonebk,"
            "numeric=true,caseFirst=false" },
        // No collation option; search ignores the locale's collation.
        { "new Intl.Collator('de', { collation: 'phonebk' }).resolvedOptions().collation", "default" },
        { "var r = new Intl.Collator('de-u-co-phonebk', { usage: 'search' }).resolvedOptions(); r.locale + ' ' + r.collation",
            "de default" },
        // An option that contradicts the locale's keyword drops the keyword.
        { "var r = new Intl.Collator('en-u-kf-upper', { caseFirst: 'lower' }).resolvedOptions(); r.locale + ' ' + r.caseFirst",
            "en lower" },
        { "new Intl.Collator('en-u-kf-upper').resolvedOptions().locale", "en-u-kf-upper" },
        // Script subtags are kept: zh-Hant sorts by stroke, zh by pinyin.
        { "new Intl.Collator('zh-Hant').resolvedOptions().locale + ' ' + new Intl.Collator('zh-Hant').compare('\\u4E00', '\\u963F')"
          " + ' ' + new Intl.Collator('zh').compare('\\u4E00', '\\u963F')",
            "zh-Hant -1 1" },
        { "new Intl.Collator('en', { usage: 'x' })", "RangeError: got invalid value" },
        { "new Intl.Collator('en', { sensitivity: 'BASE' })", "RangeError: got invalid value" },
        { "try { new Intl.Collator('en', null) } catch (e) { e instanceof TypeError }", "true" },
        { "new Intl.Collator('en_US')", "RangeError: got Invalid locale" },
    };
    // The prefix holds only function declarations, which leave no completion value, so the result
    // is still that of the case's own last statement.
    for (const Case& c : cases)
        EXPECT_EQ(run(std::string(sortHelper) + c.source), c.expected) << c.source;
}

TEST_F(IntlCollator, Comparison)
{
    // In the first case 'a' stays put, the a-umlaut moves ahead of 'b' and 'B', and 'A' then moves
    // back past them and the a-umlaut to stop after 'a': accents outweigh case, and base letters
    // outweigh both. With kn, '2' against '10' compares 2 with 10 and gives -1; numeric: false
    // overrides the keyword, and '2' sorts after '1', giving 1. In the last case normalization
    // puts the dot below before the diaeresis on both sides, so the strings match.
    const Case cases[] = {
        { "sorted(['b', 'a', 'B', '\\u00E4', 'A'], new Intl.Collator('de').compare)", "a,A,\xC3\xA4,b,B" },
        { "'\\u00E4'.localeCompare('z', 'sv') + ' ' + '\\u00E4'.localeCompare('z', 'de')", "1 -1" },
        { "var c = new Intl.Collator('en', { sensitivity: 'base' }); c.compare('a', 'A') + ' ' + c.compare('a', '\\u00E1')",
            "0 0" },
        { "var c = new Intl.Collator('en', { sensitivity: 'accent' }); c.compare('a', 'A') + ' ' + c.compare('a', '\\u00E1')",
            "0 -1" },
        { "var c = new Intl.Collator('en', { sensitivity: 'case' }); c.compare('a', 'A') + ' ' + c.compare('a', '\\u00E1')",
            "-1 0" },
        { "new Intl.Collator('en-u-kn').compare('2', '10') + ' ' + new Intl.Collator('en-u-kn', { numeric: false }).compare('2', '10')",
            "-1 1" },
        { "new Intl.Collator('en-u-kf-upper').compare('A', 'a') + ' ' + new Intl.Collator('en').compare('A', 'a')", "-1 1" },
        { "new Intl.Collator('en', { ignorePunctuation: true }).compare('a-b', 'ab')", "0" },
        { "'a'.localeCompare('A', undefined, { sensitivity: 'base' }) + ' ' + 'a'.localeCompare('b')", "0 -1" },
        // Canonically equivalent forms are equal.
        { "'\\u00E4\\u0323'.localeCompare('a\\u0323\\u0308')", "0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(std::string(sortHelper) + c.source), c.expected) << c.source;
}

TEST_F(IntlCollator, BoundCompareAndReceivers)
{
    // Reading compare twice must give the same function object. That function keeps its collator,
    // so it works detached or with a null receiver, and f() compares undefined with undefined as
    // equal strings, giving 0.
    const Case cases[] = {
        { "var c = new Intl.Collator(); (c.compare === c.compare) + ' ' + c.compare.length + ' [' + c.compare.name + ']'",
            "true 2 []" },
        { "var f = new Intl.Collator('de').compare; f('\\u00E4', 'b') + ' ' + f.call(null, 'b', 'a') + ' ' + f()", "-1 1 0" },
        { "var c = new Intl.Collator('de'); Intl.Collator.prototype.resolvedOptions.call(c.compare).locale", "de" },
        { "Intl.Collator.prototype.compare", "TypeError: Method called on incompatible receiver" },
        { "Intl.Collator.prototype.resolvedOptions.call({})", "TypeError: Method called on incompatible receiver" },
        { "Intl.Collator.prototype.resolvedOptions.call([])", "TypeError: Method called on incompatible receiver" },
        { "Intl.Collator.prototype.resolvedOptions.call(new Intl.NumberFormat())",
            "TypeError: Method called on incompatible receiver" },
        // Subclass instances get the subclass's methods.
        { "class C extends Intl.Collator { m() { return 7 } } var c = new C('de'); c.m() + ' '"
          " + (Object.getPrototypeOf(c) === C.prototype) + ' ' + c.compare('a', 'b')",
            "7 true -1" },
    };
    // These scripts call neither sorted nor options, so they need no prefix. The division gives
    // the element count only while cases is an array rather than a pointer.
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

} // namespace
