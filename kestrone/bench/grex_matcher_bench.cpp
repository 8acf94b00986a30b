// Matching compiled patterns, each against a hand loop that does the same
// work (in 8-bit and in 16-bit subjects): /needle/ over 1 MB that does not
// hold it, and /[0-9]+/ finding every digit run of 1 MB of text. Then
// backtracking: /(a|ab)*c/ on (ab)^500 c, /(x+x+)+y/ on 20 x, and how long
// /x*x*x*x*x*y/ on 5,000 x takes to spend its step budget; /a*(?=b)/ over
// 20,000 and 100,000 a's.
#include "KestroneBenchSupport.h"
#include "grex/GrexByteCompiler.h"
#include "grex/GrexCompiledPattern.h"
#include "grex/GrexInterpreter.h"
#include "grex/GrexPattern.h"
#include "kestrone/ThreadLocal.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace RUZ::Grex;

// Compiles source with no flags. The pattern tree is only a stage on the way and is released here;
// the caller owns the returned byte code and must hand it to CompiledPattern::release.
CompiledPattern* compilePattern(const std::u16string& source)
{
    VexaBench::kestroneEngine();
    ErrorCode error = ErrorCode::NoError;
    GrexPattern* pattern = GrexPattern::create(source.data(), uint32_t(source.size()), 0, error);
    CompiledPattern* compiled = byteCompile(*pattern, Kestrone::ThreadLocal::regExpMemoryRegion(), error);
    GrexPattern::release(pattern);
    return compiled;
}

// 1 MB of words and numbers, without "needle".
template<typename CharType>
const std::basic_string<CharType>& text()
{
    // There is one subject per character type, built on the first call and then shared. The
    // benchmarks fetch it before their timed loops, so building it is not measured.
    static std::basic_string<CharType> subject;
    if (subject.empty()) {
        // "needlz " agrees with the needle for five letters, which makes a search do some work
        // before it fails. One round of the seven words is 41 units and holds three digit runs.
        static const char* const words[] = { "needlz ", "kneel ", "2024 ", "haystack ", "x7 ", "noodle ", "315 " };
        for (unsigned i = 0; subject.size() < 1000000; i++) {
            for (const char* c = words[i % 7]; *c; c++)
                subject += CharType(*c);
        }
        // The loop tests the size only between words and may overshoot, so the end is cut to
        // exactly 1,000,000 units: 24,390 full rounds (999,990 units) and then "needlz kne".
        subject.resize(1000000);
    }
    return subject;
}

template<typename CharType>
uint32_t handFindNeedle(const std::basic_string<CharType>& subject)
{
    static const char needle[] = "needle";
    const CharType* units = subject.data();
    size_t length = subject.size();
    // Adding to i rather than subtracting from length matters for short subjects: with length 5,
    // length - 6 would wrap around to a huge unsigned number.
    for (size_t i = 0; i + 6 <= length; i++) {
        size_t k = 0;
        while (k < 6 && units[i + k] == CharType(needle[k]))
            k++;
        // On "needlz" k stops at 5, so only a full match of six gets here.
        if (k == 6)
            return uint32_t(i);
    }
    return 0xFFFFFFFF;
}

template<typename CharType>
size_t handCountDigitRuns(const std::basic_string<CharType>& subject)
{
    size_t runs = 0;
    bool inRun = false;
    for (CharType c : subject) {
        bool digit = c >= '0' && c <= '9';
        // Only the first digit of a run adds one, because inRun still describes the unit before
        // it: "x7 315" gives 2.
        runs += digit && !inRun;
        inRun = digit;
    }
    return runs;
}

// Walks the subject the way a global search does, each search starting where the last match ended.
// The first two output slots are the start and end of the match; an error ends the walk like a
// failed search.
template<typename CharType>
size_t countMatches(const CompiledPattern& compiled, const std::basic_string<CharType>& subject)
{
    std::vector<uint32_t> output(compiled.outputSize);
    size_t count = 0;
    uint32_t start = 0;
    // A start equal to the size is still tried, since a pattern may match the empty string at the
    // very end.
    while (start <= subject.size()) {
        uint32_t found = interpret(compiled, subject.data(), uint32_t(subject.size()), start, output.data());
        if (found == interpretNoMatch || isInterpretError(found))
            break;
        count++;
        // An empty match would be found again at the same place for ever, so the next search
        // starts one unit further on. A match from 14 to 18 continues at 18.
        start = output[1] > output[0] ? output[1] : output[1] + 1;
    }
    return count;
}

template<typename CharType>
void BM_NeedleByPattern(benchmark::State& state)
{
    CompiledPattern* compiled = compilePattern(u"needle");
    const auto& subject = text<CharType>();
    std::vector<uint32_t> output(compiled->outputSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(interpret(*compiled, subject.data(), uint32_t(subject.size()), 0, output.data()));
    // This counts units rather than bytes, so the rates for uint8_t and char16_t compare directly
    // per character.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(subject.size()));
    CompiledPattern::release(compiled);
}

template<typename CharType>
void BM_NeedleByHand(benchmark::State& state)
{
    const auto& subject = text<CharType>();
    for (auto _ : state)
        benchmark::DoNotOptimize(handFindNeedle(subject));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(subject.size()));
}

template<typename CharType>
void BM_DigitRunsByPattern(benchmark::State& state)
{
    CompiledPattern* compiled = compilePattern(u"[0-9]+");
    const auto& subject = text<CharType>();
    size_t runs = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(runs = countMatches(*compiled, subject));
    // The count from the last iteration, for comparison with the hand loop: both should show
    // 73,170, three runs in each of the 24,390 rounds.
    state.counters["runs"] = double(runs);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(subject.size()));
    CompiledPattern::release(compiled);
}

template<typename CharType>
void BM_DigitRunsByHand(benchmark::State& state)
{
    const auto& subject = text<CharType>();
    size_t runs = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(runs = handCountDigitRuns(subject));
    state.counters["runs"] = double(runs);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(subject.size()));
}

// Compiles once and times only the search from position 0, reusing one output buffer.
void runBacktracking(benchmark::State& state, const std::u16string& source, const std::string& subject)
{
    CompiledPattern* compiled = compilePattern(source);
    std::vector<uint32_t> output(compiled->outputSize);
    uint32_t result = 0;
    for (auto _ : state) {
        result = interpret(*compiled, reinterpret_cast<const uint8_t*>(subject.data()), uint32_t(subject.size()), 0,
            output.data());
        benchmark::DoNotOptimize(result);
    }
    // A spent step budget gets a label of its own, so that its time is not read as that of a
    // search that ran to its end.
    state.SetLabel(result == interpretTooManySteps ? "too many steps" : result == interpretNoMatch ? "no match" : "match");
    CompiledPattern::release(compiled);
}

// At each "ab" the alternative a is tried first; neither another round nor c can follow at b, so
// the matcher must back up and take ab, 500 times over.
void BM_AlternativesInARepeatedGroup(benchmark::State& state)
{
    std::string subject;
    for (int i = 0; i < 500; i++)
        subject += "ab";
    runBacktracking(state, u"(a|ab)*c", subject + "c");
}

// With no y to find, plain backtracking tries every way to share out the x's between the
// repetitions, and their number grows exponentially with the length.
void BM_NestedQuantifiersOn20x(benchmark::State& state)
{
    runBacktracking(state, u"(x+x+)+y", std::string(20, 'x'));
}

void BM_SpendingTheStepBudget(benchmark::State& state)
{
    runBacktracking(state, u"x*x*x*x*x*y", std::string(5000, 'x'));
}

// Nothing for the start filter to look for: each failed start skips the run
// of a's its repetition took, so the time grows with the subject, not with
// its square.
void BM_LookaheadAfterARun(benchmark::State& state)
{
    runBacktracking(state, u"a*(?=b)", std::string(size_t(state.range(0)), 'a'));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK_TEMPLATE(BM_NeedleByPattern, uint8_t)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_NeedleByHand, uint8_t)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_NeedleByPattern, char16_t)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_NeedleByHand, char16_t)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_DigitRunsByPattern, uint8_t)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_DigitRunsByHand, uint8_t)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_DigitRunsByPattern, char16_t)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_DigitRunsByHand, char16_t)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlternativesInARepeatedGroup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedQuantifiersOn20x)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpendingTheStepBudget)->Unit(benchmark::kMillisecond);
// The sizes differ by a factor of five: linear time grows about fivefold between them, quadratic
// time would grow twenty-five-fold.
BENCHMARK(BM_LookaheadAfterARun)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
