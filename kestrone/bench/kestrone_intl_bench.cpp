// Intl formatting beside the bare ICU call it wraps: format of a kept
// NumberFormat and DateTimeFormat and compare of a kept Collator against
// unumf_formatDouble, udat_format and ucol_strcoll on handles opened the same
// way; select of a kept PluralRules, format of a kept RelativeTimeFormat and
// ListFormat and of of a kept DisplayNames against uplrules_selectWithFormat,
// ureldatefmt_formatNumeric, ulistfmt_format and uldn_regionDisplayName (the
// goal: within 2x of ICU, no ICU object opened per call). Then the locale methods of the core
// builtins without arguments (one kept object per realm) and with them (a
// new object, hence a new ICU formatter, per call).
#include "KestroneBenchSupport.h"

#include "runtime/GlobalObject.h"
#include "runtime/intl/IntlCollator.h"
#include "runtime/intl/IntlDateTimeFormatObject.h"
#include "runtime/intl/IntlDisplayNamesObject.h"
#include "runtime/intl/IntlHooks.h"
#include "runtime/intl/IntlListFormatObject.h"
#include "runtime/intl/IntlNumberFormat.h"
#include "runtime/intl/IntlPluralRulesObject.h"
#include "runtime/intl/IntlRelativeTimeFormatObject.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Kestrone;
using namespace RuntimeICUBinder;

// Pairs each Intl operation with the ICU call below it. The Intl side evaluates a constructor
// expression once through scriptObject, which gives null for a value that is no object, and then
// calls the C++ implementation directly, so no script runs in the timed loop. The ICU side opens
// its handles, loops and closes them; where ICU writes text, the loop also makes an engine String
// of it, so that cost is part of the bare time too. The last four benchmarks need no kept object
// of their own and enter through the Intl locale functions.
Object* scriptObject(const char* source)
{
    Value value = VexaBench::runKestroneScript(source);
    return value.isObject() ? static_cast<Object*>(value.asPointerValue()) : nullptr;
}

void BM_NumberFormatFormat(benchmark::State& benchmarkState)
{
    Object* format = scriptObject("new Intl.NumberFormat('en-US')");
    ExecutionState state(VexaBench::kestroneEngine().context);
    // The number grows by one per iteration, so no call can be answered with the text of the call
    // before.
    double x = 1234.5;
    for (auto _ : benchmarkState) {
        benchmark::DoNotOptimize(IntlNumberFormat::format(state, format, x));
        x += 1;
    }
}
BENCHMARK(BM_NumberFormatFormat);

void BM_BareUnumfFormatDouble(benchmark::State& benchmarkState)
{
    // Spells out the defaults of a plain Intl.NumberFormat: at most three fraction digits with
    // none forced, at least one integer digit, Latin digits, and halves rounded away from zero.
    // 1234.5 becomes "1,234.5".
    std::u16string skeleton = u".### integer-width/+0 numbering-system/latn rounding-mode-half-up ";
    // Has to start as U_ZERO_ERROR: the same status is handed to the opening calls and to the
    // loop, and an ICU function that receives a failure code returns without doing its work.
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormatter* formatter = call<ICU::unumf_openForSkeletonAndLocale>(
        skeleton.data(), static_cast<int32_t>(skeleton.size()), "en-US", &status);
    // Opened once and refilled by each unumf_formatDouble, so the loop opens no ICU object.
    UFormattedNumber* result = call<ICU::unumf_openResult>(&status);
    char16_t buffer[32];
    double x = 1234.5;
    for (auto _ : benchmarkState) {
        call<ICU::unumf_formatDouble>(formatter, x, result, &status);
        int32_t length = call<ICU::unumf_resultToString>(result, buffer, 32, &status);
        benchmark::DoNotOptimize(String::createUTF16(buffer, static_cast<size_t>(length)));
        x += 1;
    }
    call<ICU::unumf_closeResult>(result);
    call<ICU::unumf_close>(formatter);
}
BENCHMARK(BM_BareUnumfFormatDouble);

void BM_DateTimeFormatFormat(benchmark::State& benchmarkState)
{
    // The cast is unchecked: the script text and the class named here have to change together. The
    // same holds for the other benchmarks that cast the result of scriptObject.
    auto* format = static_cast<IntlDateTimeFormatObject*>(scriptObject("new Intl.DateTimeFormat('en-US')"));
    ExecutionState state(VexaBench::kestroneEngine().context);
    double time = 0;
    for (auto _ : benchmarkState) {
        benchmark::DoNotOptimize(format->format(state, time));
        // One day in milliseconds, so each call formats a new date: January 1, 1970, then January
        // 2, and so on in UTC.
        time += 86400000;
    }
}
BENCHMARK(BM_DateTimeFormatFormat);

void BM_BareUdatFormat(benchmark::State& benchmarkState)
{
    std::u16string pattern = u"M/d/y";
    std::u16string zone = u"UTC";
    UErrorCode status = U_ZERO_ERROR;
    // UDAT_PATTERN in both style places makes ICU take the pattern instead of a predefined style.
    // The locale's extension keys pin the Gregorian calendar and Latin digits, and the zone is
    // given so that the machine's own setting plays no part.
    UDateFormat* format = call<ICU::udat_open>(UDAT_PATTERN, UDAT_PATTERN, "en-US-u-ca-gregory-nu-latn", zone.data(),
        static_cast<int32_t>(zone.size()), pattern.data(), static_cast<int32_t>(pattern.size()), &status);
    char16_t buffer[32];
    double time = 0;
    for (auto _ : benchmarkState) {
        int32_t length = call<ICU::udat_format>(format, time, buffer, 32, nullptr, &status);
        benchmark::DoNotOptimize(String::createUTF16(buffer, static_cast<size_t>(length)));
        time += 86400000;
    }
    call<ICU::udat_close>(format);
}
BENCHMARK(BM_BareUdatFormat);

void BM_CollatorCompare(benchmark::State& benchmarkState)
{
    Object* collator = scriptObject("new Intl.Collator('de')");
    ExecutionState state(VexaBench::kestroneEngine().context);
    // The two words differ only in their 23rd and last letter, so no early difference can end the
    // comparison.
    String* a = String::fromASCII("Strassenbahnhaltestelle", 23);
    String* b = String::fromASCII("Strassenbahnhaltestellf", 23);
    for (auto _ : benchmarkState)
        benchmark::DoNotOptimize(IntlCollator::compare(state, collator, a, b));
}
BENCHMARK(BM_CollatorCompare);

void BM_BareUcolStrcoll(benchmark::State& benchmarkState)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = call<ICU::ucol_open>("de", &status);
    // With normalization on, canonically equivalent spellings compare as equal, which JavaScript
    // requires of a Collator. ICU leaves it off by default for most locales, and the bare call
    // would then do less work.
    call<ICU::ucol_setAttribute>(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    std::u16string a = u"Strassenbahnhaltestelle";
    std::u16string b = u"Strassenbahnhaltestellf";
    for (auto _ : benchmarkState) {
        benchmark::DoNotOptimize(call<ICU::ucol_strcoll>(
            collator, a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size())));
    }
    call<ICU::ucol_close>(collator);
}
BENCHMARK(BM_BareUcolStrcoll);

void BM_PluralRulesSelect(benchmark::State& benchmarkState)
{
    auto* rules = static_cast<IntlPluralRulesObject*>(scriptObject("new Intl.PluralRules('en')"));
    // Counts up from 0, so in English the category is "other", then "one" for 1, then "other"
    // again.
    double x = 0;
    for (auto _ : benchmarkState) {
        benchmark::DoNotOptimize(rules->resolvePlural(x));
        x += 1;
    }
}
BENCHMARK(BM_PluralRulesSelect);

void BM_BareUplrulesSelectWithFormat(benchmark::State& benchmarkState)
{
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = call<ICU::unum_open>(UNUM_DECIMAL, nullptr, 0, "en", nullptr, &status);
    // Plural rules look at the digits as formatted: in English "1" is "one" but "1.0" is "other".
    // This limit and the rounding mode below therefore belong to the setup, although the whole
    // numbers used here never need rounding.
    call<ICU::unum_setAttribute>(format, UNUM_MAX_FRACTION_DIGITS, 3);
    call<ICU::unum_setAttribute>(format, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFUP);
    UPluralRules* rules = call<ICU::uplrules_openForType>("en", UPLURAL_TYPE_CARDINAL, &status);
    char16_t buffer[32];
    double x = 0;
    for (auto _ : benchmarkState) {
        // Selects on x as this number format would write it, and puts the category's keyword, such
        // as "one", into the buffer.
        int32_t length = call<ICU::uplrules_selectWithFormat>(rules, x, format, buffer, 32, &status);
        benchmark::DoNotOptimize(String::createUTF16(buffer, static_cast<size_t>(length)));
        x += 1;
    }
    call<ICU::uplrules_close>(rules);
    call<ICU::unum_close>(format);
}
BENCHMARK(BM_BareUplrulesSelectWithFormat);

void BM_RelativeTimeFormatFormat(benchmark::State& benchmarkState)
{
    auto* format = static_cast<IntlRelativeTimeFormatObject*>(scriptObject("new Intl.RelativeTimeFormat('en')"));
    ExecutionState state(VexaBench::kestroneEngine().context);
    String* unit = String::fromASCII("day", 3);
    double x = 0;
    for (auto _ : benchmarkState) {
        // A RelativeTimeFormat without options always writes the number: 0 gives "in 0 days" and 1
        // gives "in 1 day", not "tomorrow".
        benchmark::DoNotOptimize(format->format(state, unit, x));
        x += 1;
    }
}
BENCHMARK(BM_RelativeTimeFormatFormat);

void BM_BareUreldatefmtFormatNumeric(benchmark::State& benchmarkState)
{
    UErrorCode status = U_ZERO_ERROR;
    URelativeDateTimeFormatter* formatter = call<ICU::ureldatefmt_open>(
        "en-u-nu-latn", nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, &status);
    char16_t buffer[32];
    double x = 0;
    for (auto _ : benchmarkState) {
        // The Numeric variant keeps the number in the text as the Intl object does;
        // ureldatefmt_format could answer with words such as "tomorrow".
        int32_t length = call<ICU::ureldatefmt_formatNumeric>(formatter, x, 4, buffer, 32, &status);
        benchmark::DoNotOptimize(String::createUTF16(buffer, static_cast<size_t>(length)));
        x += 1;
    }
    call<ICU::ureldatefmt_close>(formatter);
}
BENCHMARK(BM_BareUreldatefmtFormatNumeric);

void BM_ListFormatFormat(benchmark::State& benchmarkState)
{
    auto* format = static_cast<IntlListFormatObject*>(scriptObject("new Intl.ListFormat('en')"));
    // The array is built once outside the loop; the timed call still has to get the strings out of
    // a script value, while the ICU side below starts from ready pointers and lengths.
    Value list = VexaBench::runKestroneScript("['apples', 'pears', 'plums']");
    ExecutionState state(VexaBench::kestroneEngine().context);
    for (auto _ : benchmarkState)
        benchmark::DoNotOptimize(format->format(state, list));
}
BENCHMARK(BM_ListFormatFormat);

void BM_BareUlistfmtFormat(benchmark::State& benchmarkState)
{
    UErrorCode status = U_ZERO_ERROR;
    UListFormatter* formatter = call<ICU::ulistfmt_openForType>("en", 0, 0, &status);
    const UChar* strings[] = { u"apples", u"pears", u"plums" };
    // Lengths in UTF-16 units, in the order of the strings: change both together, along with the
    // count 3 in the call. The joined "apples, pears, and plums" takes 24 units of the 32 in the
    // buffer.
    const int32_t lengths[] = { 6, 5, 5 };
    char16_t buffer[32];
    for (auto _ : benchmarkState) {
        int32_t length = call<ICU::ulistfmt_format>(formatter, strings, lengths, 3, buffer, 32, &status);
        benchmark::DoNotOptimize(String::createUTF16(buffer, static_cast<size_t>(length)));
    }
    call<ICU::ulistfmt_close>(formatter);
}
BENCHMARK(BM_BareUlistfmtFormat);

void BM_DisplayNamesOf(benchmark::State& benchmarkState)
{
    auto* names = static_cast<IntlDisplayNamesObject*>(scriptObject("new Intl.DisplayNames('en', {type: 'region'})"));
    ExecutionState state(VexaBench::kestroneEngine().context);
    Value code(String::fromASCII("DE", 2));
    for (auto _ : benchmarkState)
        benchmark::DoNotOptimize(names->of(state, code));
}
BENCHMARK(BM_DisplayNamesOf);

void BM_BareUldnRegionDisplayName(benchmark::State& benchmarkState)
{
    UErrorCode status = U_ZERO_ERROR;
    // With UDISPCTX_NO_SUBSTITUTE ICU reports a code it has no name for instead of handing the
    // code back as its name. "DE" has one, "Germany". The count 4 in the open call must match this
    // array.
    UDisplayContext contexts[] = { UDISPCTX_DIALECT_NAMES, UDISPCTX_CAPITALIZATION_FOR_STANDALONE, UDISPCTX_LENGTH_FULL,
        UDISPCTX_NO_SUBSTITUTE };
    ULocaleDisplayNames* names = call<ICU::uldn_openForContext>("en", contexts, 4, &status);
    char16_t buffer[32];
    for (auto _ : benchmarkState) {
        int32_t length = call<ICU::uldn_regionDisplayName>(names, "DE", buffer, 32, &status);
        benchmark::DoNotOptimize(String::createUTF16(buffer, static_cast<size_t>(length)));
    }
    call<ICU::uldn_close>(names);
}
BENCHMARK(BM_BareUldnRegionDisplayName);

void BM_NumberToLocaleStringWithoutArguments(benchmark::State& benchmarkState)
{
    // Formats the same 1234.5 as the benchmark with a locale below, so the locale argument is the
    // only difference between the two.
    ExecutionState state(VexaBench::kestroneEngine().context);
    for (auto _ : benchmarkState)
        benchmark::DoNotOptimize(Intl::numberToLocaleString(state, 1234.5, Value(), Value()));
}
BENCHMARK(BM_NumberToLocaleStringWithoutArguments);

void BM_NumberToLocaleStringWithLocale(benchmark::State& benchmarkState)
{
    ExecutionState state(VexaBench::kestroneEngine().context);
    // Made before the loop, so creating the locale string is not timed. German separators turn
    // 1234.5 into "1.234,5".
    Value locale(String::fromASCII("de-DE", 5));
    for (auto _ : benchmarkState)
        benchmark::DoNotOptimize(Intl::numberToLocaleString(state, 1234.5, locale, Value()));
}
BENCHMARK(BM_NumberToLocaleStringWithLocale);

void BM_DateToLocaleStringWithoutArguments(benchmark::State& benchmarkState)
{
    ExecutionState state(VexaBench::kestroneEngine().context);
    // Time 0 is the start of 1970 in UTC. It stays the same here and in the next benchmark, so
    // again the two differ in the locale alone.
    for (auto _ : benchmarkState)
        benchmark::DoNotOptimize(Intl::dateToLocaleString(state, 0, Value(), Value(), Intl::DateTextForm::DateAndTime));
}
BENCHMARK(BM_DateToLocaleStringWithoutArguments);

void BM_DateToLocaleStringWithLocale(benchmark::State& benchmarkState)
{
    ExecutionState state(VexaBench::kestroneEngine().context);
    Value locale(String::fromASCII("de-DE", 5));
    for (auto _ : benchmarkState)
        benchmark::DoNotOptimize(Intl::dateToLocaleString(state, 0, locale, Value(), Intl::DateTextForm::DateAndTime));
}
BENCHMARK(BM_DateToLocaleStringWithLocale);

} // namespace
