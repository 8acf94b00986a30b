/*
 * Checks the Intl object itself and the locale list handling shared by its constructors, again by
 * running scripts and comparing text. The first test fixes which members exist, their order and
 * their property attributes. The second follows locale lists through canonical form, removal of
 * duplicates and matching against the supported locales. The last repeats this with very long tags
 * and lists.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class IntlNamespace : public KestroneTest::ScriptExecution {
protected:
    // The fallback rows depend on this locale: a request for only unsupported languages resolves
    // to en-US.
    IntlNamespace()
        : ScriptExecution("en-US", "UTC")
    {
    }
};

TEST_F(IntlNamespace, Members)
{
    // getOwnPropertyNames lists members in the order they were defined, so a new member has to be
    // added at the matching place. Collator, NumberFormat and DateTimeFormat may be called without
    // new, unlike Locale, ListFormat and DisplayNames, which throw. The row that overwrites Intl
    // stands last, so no later row in this table reads the replaced global.
    const Case cases[] = {
        { "Object.getOwnPropertyNames(Intl).join()",
            "Collator,DateTimeFormat,NumberFormat,PluralRules,Locale,RelativeTimeFormat,DisplayNames,ListFormat,"
            "getCanonicalLocales" },
        { "Object.prototype.toString.call(Intl) + Object.prototype.toString.call(new Intl.NumberFormat())",
            "[object Intl][object Object]" },
        { "Intl.NumberFormat.prototype[Symbol.toStringTag] + ' ' + Intl.Collator.prototype[Symbol.toStringTag] + ' '"
          " + Intl.DateTimeFormat.prototype.hasOwnProperty(Symbol.toStringTag)",
            "Object Intl.Collator false" },
        { "[Intl.Collator, Intl.DateTimeFormat, Intl.NumberFormat, Intl.getCanonicalLocales,"
          " Intl.Collator.supportedLocalesOf, Intl.NumberFormat.prototype.formatToParts].map(f => f.length).join()",
            "0,0,0,1,1,1" },
        { "Object.getOwnPropertyDescriptor(Intl.Collator.prototype, 'compare').get.name + '|'"
          " + Object.getOwnPropertyDescriptor(Intl.NumberFormat.prototype, 'format').get.name",
            "get compare|get format" },
        { "var d = Object.getOwnPropertyDescriptor(this, 'Intl'); d.writable + ' ' + d.enumerable + ' ' + d.configurable",
            "true false true" },
        // Plain calls construct.
        { "(Intl.Collator() instanceof Intl.Collator) + ' ' + (Intl.NumberFormat() instanceof Intl.NumberFormat) + ' '"
          " + (Intl.DateTimeFormat() instanceof Intl.DateTimeFormat)",
            "true true true" },
        // A script may replace the global before or after the first read;
        // the engine's own uses keep working.
        { "Intl = 3; Intl + ' ' + (1234).toLocaleString('en-US')", "3 1,234" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// Duplicates are dropped after tags are made canonical, so 'en-US' and 'EN-us' leave one entry.
// Holes in an array are skipped, and objects are converted with toString, but a number as an
// element throws. The number 5 as the whole list has no length and counts as empty, while null
// throws.
TEST_F(IntlNamespace, LocaleLists)
{
    // supportedLocalesOf returns the requested tag whole, extensions included, even when only a
    // shorter form matched. In matching, 'zh-x-a' is shortened to zh and not to zh-x. In the last
    // row, 305 is the dotless i that Turkish rules give for 'I', and 105 is the plain i: the first
    // locale in the list decides, so 'tr' in second place has no effect.
    const Case cases[] = {
        { "Intl.getCanonicalLocales(['EN-latn-us', 'sh', 'zh-yue', 'en-u-kn-true-ca-gregory', 'ART-LOJBAN']).join()",
            "en-Latn-US,sr-Latn,yue,en-u-ca-gregory-kn,jbo" },
        { "Intl.getCanonicalLocales().length + ' ' + Intl.getCanonicalLocales('en-us') + ' '"
          " + Intl.getCanonicalLocales(['en-US', 'EN-us', 'de']).join() + ' ' + Intl.getCanonicalLocales(5).length",
            "0 en-US en-US,de 0" },
        { "var a = []; a[5] = 'de'; Intl.getCanonicalLocales(a).join()", "de" },
        { "Intl.getCanonicalLocales({ length: 2, 0: 'fr', 1: { toString() { return 'it' } } }).join()", "fr,it" },
        { "Intl.getCanonicalLocales('en_US')", "RangeError: got Invalid locale" },
        { "Intl.getCanonicalLocales([1])", "TypeError: Type of element of locales must be String or Object" },
        { "try { Intl.getCanonicalLocales(null) } catch (e) { e instanceof TypeError }", "true" },
        // Matching cuts at '-' and never leaves a singleton at the end.
        { "Intl.NumberFormat.supportedLocalesOf(['de-CH-1996', 'xx', 'fr-CA-u-ca-gregory', 'zh-x-a']).join()",
            "de-CH-1996,fr-CA-u-ca-gregory,zh-x-a" },
        { "Intl.Collator.supportedLocalesOf(['en-US'], { localeMatcher: 'look' })",
            "RangeError: got invalid value on options.localeMatcher" },
        { "Intl.DateTimeFormat.supportedLocalesOf(['en-US', 'qq'], { localeMatcher: 'lookup' }).join()", "en-US" },
        // An unmatched list falls back to the default locale.
        { "new Intl.NumberFormat(['xa-10000000', 'xb']).resolvedOptions().locale", "en-US" },
        { "new Intl.NumberFormat('fr-CA-u-nu-arab').resolvedOptions().locale", "fr-CA-u-nu-arab" },
        // Case mapping picks its locale the same way.
        { "'I'.toLocaleLowerCase('tr-TR').charCodeAt(0) + ',' + 'I'.toLocaleLowerCase(['en-US', 'tr']).charCodeAt(0)",
            "305,105" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IntlNamespace, HugeInputsStayLinear)
{
    // The long tag is already in canonical form, with its variants ascending, so the result must
    // equal the input at 2 + 100000 * 9 = 900002 characters. The next row repeats the first
    // variant at the far end, so comparing only neighbours in the order given would miss it. The
    // list row has 100,000 distinct tags of which none is supported; comparing each with those
    // before it would take about 5 billion steps.
    const Case cases[] = {
        { "Intl.getCanonicalLocales('a'.repeat(1 << 20))", "RangeError: got Invalid locale" },
        { "var s = 'de'; for (var i = 10000000; i <= 10099999; i++) s += '-' + i;"
          " var r = Intl.getCanonicalLocales(s); r[0].length + ' ' + (r[0] === s)",
            "900002 true" },
        { "var s = 'de'; for (var i = 10000000; i <= 10099999; i++) s += '-' + i; Intl.getCanonicalLocales(s + '-10000000')",
            "RangeError: got Invalid locale" },
        { "var l = []; for (var i = 0; i < 100000; i++) l.push('xa-' + (10000000 + i));"
          " Intl.getCanonicalLocales(l).length + ' ' + new Intl.NumberFormat(l).resolvedOptions().locale",
            "100000 en-US" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

} // namespace
