// Intl formatting beside the bare ICU call it wraps: format of a kept
// NumberFormat and DateTimeFormat and compare of a kept Collator against
// unumf_formatDouble, udat_format and ucol_strcoll on handles opened the same
// way (the goal: within 2x of ICU). Then the locale methods of the core
// builtins without arguments (one kept object per realm) and with them (a
// new object, hence a new ICU formatter, per call).
#include "KestroneBenchSupport.h"

#include "runtime/GlobalObject.h"
#include "runtime/intl/IntlCollator.h"
#include "runtime/intl/IntlDateTimeFormatObject.h"
#include "runtime/intl/IntlHooks.h"
#include "runtime/intl/IntlNumberFormat.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Kestrone;
using namespace RuntimeICUBinder;

Object* scriptObject(const char* source)
{
    Value value = VexaBench::runKestroneScript(source);
    return value.isObject() ? static_cast<Object*>(value.asPointerValue()) : nullptr;
}

void BM_NumberFormatFormat(benchmark::State& benchmarkState)
{
    Object* format = scriptObject("new Intl.NumberFormat('en-US')");
    ExecutionState state(VexaBench::kestroneEngine().context);
    double x = 1234.5;
    for (auto _ : benchmarkState) {
        benchmark::DoNotOptimize(IntlNumberFormat::format(state, format, x));
        x += 1;
    }
}
BENCHMARK(BM_NumberFormatFormat);

void BM_BareUnumfFormatDouble(benchmark::State& benchmarkState)
{
    std::u16string skeleton = u".### integer-width/+0 numbering-system/latn rounding-mode-half-up ";
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormatter* formatter = call<ICU::unumf_openForSkeletonAndLocale>(
        skeleton.data(), static_cast<int32_t>(skeleton.size()), "en-US", &status);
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
    auto* format = static_cast<IntlDateTimeFormatObject*>(scriptObject("new Intl.DateTimeFormat('en-US')"));
    ExecutionState state(VexaBench::kestroneEngine().context);
    double time = 0;
    for (auto _ : benchmarkState) {
        benchmark::DoNotOptimize(format->format(state, time));
        time += 86400000;
    }
}
BENCHMARK(BM_DateTimeFormatFormat);

void BM_BareUdatFormat(benchmark::State& benchmarkState)
{
    std::u16string pattern = u"M/d/y";
    std::u16string zone = u"UTC";
    UErrorCode status = U_ZERO_ERROR;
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

void BM_NumberToLocaleStringWithoutArguments(benchmark::State& benchmarkState)
{
    ExecutionState state(VexaBench::kestroneEngine().context);
    for (auto _ : benchmarkState)
        benchmark::DoNotOptimize(Intl::numberToLocaleString(state, 1234.5, Value(), Value()));
}
BENCHMARK(BM_NumberToLocaleStringWithoutArguments);

void BM_NumberToLocaleStringWithLocale(benchmark::State& benchmarkState)
{
    ExecutionState state(VexaBench::kestroneEngine().context);
    Value locale(String::fromASCII("de-DE", 5));
    for (auto _ : benchmarkState)
        benchmark::DoNotOptimize(Intl::numberToLocaleString(state, 1234.5, locale, Value()));
}
BENCHMARK(BM_NumberToLocaleStringWithLocale);

void BM_DateToLocaleStringWithoutArguments(benchmark::State& benchmarkState)
{
    ExecutionState state(VexaBench::kestroneEngine().context);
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
