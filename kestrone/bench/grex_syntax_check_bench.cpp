// The check and the compile of large regular-expression literals: literals
// of 256 KiB, 512 KiB and 1 MiB (plain text, nested named groups, bars between
// groups of one name and between groups of distinct names, classes and class
// sets) against lexing a string literal of the same length. BM_CheckLiteral
// reads the literal as the script reader does (lexing and the syntax check);
// BM_CompileLiteral builds its pattern tree and byte code. Doubling the length
// should at most double the time and the counter "peak_kb", the most heap
// the native allocator held for one run beyond what it held before. The
// counter "faults" is the mean of minor page faults per run: fresh pages are
// costly on a virtual machine, and the C library hands large freed blocks
// back, so a run that needs more than it kept pays for every page again.
#include "KestroneBenchSupport.h"
#include "grex/GrexByteCompiler.h"
#include "grex/GrexCompiledPattern.h"
#include "grex/GrexErrorCode.h"
#include "grex/GrexPattern.h"
#include "kestrone/ThreadLocal.h"
#include "parser/syntax/EsprimaError.h"
#include "parser/syntax/Lexer.h"
#include "runtime/Context.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

#include <sys/resource.h>

namespace {

// The native heap in use and its highest mark since the last reset, counted
// by the replaced global allocation functions below.
size_t heapInUse = 0;
size_t heapPeak = 0;

void resetHeapPeak() { heapPeak = heapInUse; }

long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

// Each block carries its size in a header, so that the count stays exact.
void* operator new(size_t size)
{
    constexpr size_t header = alignof(std::max_align_t);
    void* block = std::malloc(size + header);
    if (!block)
        throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    heapInUse += size;
    if (heapInUse > heapPeak)
        heapPeak = heapInUse;
    return static_cast<char*>(block) + header;
}

// gcc takes the free of a block this file's operator new made for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void operator delete(void* pointer) noexcept
{
    if (!pointer)
        return;
    constexpr size_t header = alignof(std::max_align_t);
    void* block = static_cast<char*>(pointer) - header;
    heapInUse -= *static_cast<size_t*>(block);
    std::free(block);
}

void operator delete(void* pointer, size_t) noexcept { operator delete(pointer); }

namespace {

using namespace Kestrone;

enum LiteralKind { PlainText, NestedNamedGroups, BarsBetweenOneName, BarsBetweenNames, Classes, ClassSets };

const char* const kindNames[] = { "text", "nested named groups", "bars, one name", "bars, distinct names",
    "classes", "class sets" };

// A literal's body of at most length units, made of whole pieces.
std::string literalBody(LiteralKind kind, size_t length)
{
    std::string body;
    switch (kind) {
    case PlainText:
        while (body.size() + 8 <= length)
            body += "abcdefgh";
        break;
    case NestedNamedGroups: {
        size_t count = 0;
        while (true) {
            std::string open = "(?<n" + std::to_string(count) + ">";
            if (body.size() + open.size() + count + 1 > length)
                break;
            body += open;
            count++;
        }
        body.append(count, ')');
        break;
    }
    case BarsBetweenOneName:
        while (body.size() + 9 <= length)
            body += "(?<a>x)|";
        body += "y";
        break;
    case BarsBetweenNames:
        for (size_t count = 0;; count++) {
            std::string group = "(?<n" + std::to_string(count) + ">a)|";
            if (body.size() + group.size() + 1 > length)
                break;
            body += group;
        }
        body += "y";
        break;
    case Classes:
        while (body.size() + 8 <= length)
            body += "[a-z\\d_]";
        break;
    case ClassSets:
        while (body.size() + 11 <= length)
            body += "[\\w--[a\\d]]";
        break;
    }
    return body;
}

// The largest body that leaves room for the slashes and the flag.
std::string bodyFor(const benchmark::State& state)
{
    return literalBody(static_cast<LiteralKind>(state.range(0)), size_t(state.range(1)) - 3);
}

const char* flagFor(LiteralKind kind) { return kind == ClassSets ? "v" : "u"; }

// Reads the one literal that makes up the source, as the parser asks for it.
void lexAll(Context& context, String* source)
{
    KestroneLexer lexer(&context, nullptr, source, false);
    KestroneLexer::Token token;
    if (source->charAt(0) == '/')
        lexer.readRegularExpression(token);
    else
        lexer.readToken(token);
    benchmark::DoNotOptimize(token.type);
}

void runLexer(benchmark::State& state, const std::string& text)
{
    Context context(VexaBench::kestroneEngine().vm);
    String* source = String::fromASCII(text.data(), text.size());
    size_t peak = 0;
    long faults = minorFaults();
    try {
        for (auto _ : state) {
            size_t before = heapInUse;
            resetHeapPeak();
            lexAll(context, source);
            peak = std::max(peak, heapPeak - before);
        }
    } catch (esprima::Error* error) {
        state.SkipWithError(error->message->toUTF8StdString().c_str());
        esprima::Error::release(error);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["peak_kb"] = double(peak) / 1024;
    state.counters["faults"] = benchmark::Counter(double(minorFaults() - faults), benchmark::Counter::kAvgIterations);
}

void BM_CheckLiteral(benchmark::State& state)
{
    LiteralKind kind = static_cast<LiteralKind>(state.range(0));
    state.SetLabel(kindNames[kind]);
    runLexer(state, "/" + bodyFor(state) + "/" + flagFor(kind));
}

void BM_CompileLiteral(benchmark::State& state)
{
    VexaBench::kestroneEngine();
    LiteralKind kind = static_cast<LiteralKind>(state.range(0));
    state.SetLabel(kindNames[kind]);
    std::string body = bodyFor(state);
    String* pattern = String::fromASCII(body.data(), body.size());
    uint16_t flags = kind == ClassSets ? 0x40 : 0x20;
    size_t peak = 0;
    long faults = minorFaults();
    for (auto _ : state) {
        size_t before = heapInUse;
        resetHeapPeak();
        RUZ::Grex::ErrorCode error = RUZ::Grex::ErrorCode::NoError;
        RUZ::Grex::GrexPattern* tree = RUZ::Grex::GrexPattern::create(pattern, flags, error);
        RUZ::Grex::CompiledPattern* compiled
            = tree ? RUZ::Grex::byteCompile(*tree, ThreadLocal::regExpMemoryRegion(), error) : nullptr;
        if (!compiled) {
            // Deep nesting stops at the compiler's depth limit.
            if (tree)
                RUZ::Grex::GrexPattern::release(tree);
            state.SkipWithError(RUZ::Grex::errorMessage(error));
            break;
        }
        peak = std::max(peak, heapPeak - before);
        RUZ::Grex::CompiledPattern::release(compiled);
        RUZ::Grex::GrexPattern::release(tree);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
    state.counters["peak_kb"] = double(peak) / 1024;
    state.counters["faults"] = benchmark::Counter(double(minorFaults() - faults), benchmark::Counter::kAvgIterations);
}

const std::vector<int64_t> literalSizes = { 1 << 18, 1 << 19, 1 << 20 };

BENCHMARK(BM_CheckLiteral)
    ->ArgsProduct({ benchmark::CreateDenseRange(PlainText, ClassSets, 1), literalSizes })
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CompileLiteral)
    ->ArgsProduct({ benchmark::CreateDenseRange(PlainText, ClassSets, 1), literalSizes })
    ->Unit(benchmark::kMillisecond);

void BM_StringLiteral(benchmark::State& state)
{
    runLexer(state, "'" + std::string(size_t(state.range(0)) - 2, 'a') + "'");
}
BENCHMARK(BM_StringLiteral)->Arg(1 << 18)->Arg(1 << 19)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
