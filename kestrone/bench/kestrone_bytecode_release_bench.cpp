// Byte-code release: a script defines 20,000 functions and calls each once,
// then calls every one again (each must still give its result after its
// byte code was dropped). It runs in a child process per limit, so that the
// peak resident size is the run's own: the byte-code limit at 4 MiB (what the
// web engine sets) and no limit. The counters are the two peaks, their ratio
// and the byte code held when the first round of calls ends.
#include "KestroneBenchSupport.h"

#include "runtime/VMInstance.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int functionCount = 20000;

std::string script()
{
    std::string text;
    for (int index = 0; index < functionCount; index++) {
        std::string number = std::to_string(index);
        text += "function f" + number + "(a) { var s = 0; for (var i = 0; i < 3; i++) s += a * " + number
            + " + i; return s + 'x" + number + "'.length; }\n";
    }
    text += "var first = 0; for (var k = 0; k < " + std::to_string(functionCount)
        + "; k++) first += this['f' + k](1);\n";
    return text;
}

const char* const secondRound = "var second = 0; for (var k = 0; k < 20000; k++) second += this['f' + k](1);"
                                 "first === second ? 1 : 0";

struct ChildResult {
    bool passed = false;
    long peakKilobytes = 0;
    uint64_t heldByteCode = 0;
};

// Runs the script in a child with the given limit: its peak resident size,
// the byte code counted after the first round, and whether the second
// round gave the first round's sum.
ChildResult runChild(size_t limit, const std::string& source)
{
    int channel[2];
    ChildResult result;
    if (pipe(channel))
        return result;
    pid_t child = fork();
    if (!child) {
        close(channel[0]);
        VexaBench::KestroneEngine& engine = VexaBench::kestroneEngine();
        engine.vm->setMaxCompiledByteCodeSize(limit);
        VexaBench::runKestroneScript(source.c_str());
        uint64_t held = engine.vm->compiledByteCodeSize();
        Kestrone::Value check = VexaBench::runKestroneScript(secondRound);
        uint64_t report[2] = { held, check.isInt32() && check.asInt32() == 1 ? 1u : 0u };
        ssize_t written = write(channel[1], report, sizeof(report));
        _exit(written == sizeof(report) ? 0 : 1);
    }
    close(channel[1]);
    uint64_t report[2] = { 0, 0 };
    ssize_t got = child > 0 ? read(channel[0], report, sizeof(report)) : 0;
    close(channel[0]);
    int status = 0;
    struct rusage usage {};
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && !WEXITSTATUS(status)
        && got == sizeof(report)) {
        result.passed = report[1] == 1;
        result.heldByteCode = report[0];
        result.peakKilobytes = usage.ru_maxrss;
    }
    return result;
}

void BM_ManyFunctionsCalledOnce(benchmark::State& state)
{
    std::string source = script();
    ChildResult limited;
    ChildResult unlimited;
    for (auto _ : state) {
        limited = runChild(4 * 1024 * 1024, source);
        unlimited = runChild(SIZE_MAX, source);
    }
    if (!limited.passed || !unlimited.passed) {
        state.SkipWithError("a function gave another result after its byte code was released");
        return;
    }
    state.counters["peak_kb_limit_4MiB"] = double(limited.peakKilobytes);
    state.counters["peak_kb_no_limit"] = double(unlimited.peakKilobytes);
    state.counters["peak_ratio"] = double(limited.peakKilobytes) / double(unlimited.peakKilobytes);
    state.counters["bytecode_kb_held_limit_4MiB"] = double(limited.heldByteCode) / 1024;
    state.counters["bytecode_kb_held_no_limit"] = double(unlimited.heldByteCode) / 1024;
}
BENCHMARK(BM_ManyFunctionsCalledOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
