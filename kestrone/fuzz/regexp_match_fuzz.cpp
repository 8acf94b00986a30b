// Matches patterns against subjects. Byte 0 picks the mode and flags as in
// the syntax target (its value modulo 3: none, u, v; bits 3 to 6 the flags i,
// s, m and y), byte 1 where the rest is cut: the pattern in 8-bit units
// before the cut, the subject after it. A pattern that compiles is matched
// against the subject in 8-bit and in 16-bit units on a small execution
// budget, from a start index taken from bit 7 of byte 0; both widths must
// give the same result and offsets within the subject.
#include "KestroneMinimalPlatform.h"
#include "grex/GrexByteCompiler.h"
#include "grex/GrexCompiledPattern.h"
#include "grex/GrexInterpreter.h"
#include "grex/GrexPattern.h"
#include "kestrone/KestronePublic.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/RegExpObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace RUZ::Grex;

// The result and the output entries, or nothing when the budget ran out.
template<typename CharType>
bool runMatch(const CompiledPattern& compiled, const CharType* subject, uint32_t length, uint32_t start,
    uint32_t& result, std::vector<uint32_t>& output)
{
    output.assign(compiled.outputSize, 0);
    Kestrone::ExecutionBudget::set(20000);
    try {
        result = interpret(compiled, subject, length, start, output.data());
    } catch (const Kestrone::ExecutionTerminated&) {
        Kestrone::ExecutionBudget::set(Kestrone::ExecutionBudget::unlimited);
        return false;
    }
    Kestrone::ExecutionBudget::set(Kestrone::ExecutionBudget::unlimited);
    if (result != interpretNoMatch && !isInterpretError(result)) {
        if (result < start || output[0] != result || output[1] < output[0] || output[1] > length)
            abort();
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Kestrone::RegExpObject;
    if (size < 2 || size > 4096)
        return 0;
    static bool started = false;
    if (!started) {
        Kestrone::initializeKestrone(new KestroneTools::MinimalPlatform);
        started = true;
    }
    unsigned mode = (data[0] & 0x7) % 3;
    uint16_t flags = (mode == 1 ? RegExpObject::Unicode : 0) | (mode == 2 ? RegExpObject::UnicodeSets : 0)
        | (data[0] & 0x08 ? RegExpObject::IgnoreCase : 0) | (data[0] & 0x10 ? RegExpObject::DotAll : 0)
        | (data[0] & 0x20 ? RegExpObject::MultiLine : 0) | (data[0] & 0x40 ? RegExpObject::Sticky : 0);
    const uint8_t* rest = data + 2;
    size_t restSize = size - 2;
    size_t cut = data[1] % (restSize + 1);
    const uint8_t* subject = rest + cut;
    uint32_t length = uint32_t(restSize - cut);
    uint32_t start = (data[0] & 0x80) && length ? 1 : 0;

    ErrorCode error = ErrorCode::NoError;
    GrexPattern* pattern = GrexPattern::create(rest, uint32_t(cut), flags, error);
    if (error != ErrorCode::NoError) {
        GrexPattern::release(pattern);
        return 0;
    }
    CompiledPattern* compiled = byteCompile(*pattern, Kestrone::ThreadLocal::regExpMemoryRegion(), error);
    GrexPattern::release(pattern);
    if (!compiled)
        return 0;
    std::vector<char16_t> wide(subject, subject + length);
    uint32_t narrowResult = 0;
    uint32_t wideResult = 0;
    std::vector<uint32_t> narrowOutput;
    std::vector<uint32_t> wideOutput;
    bool narrowFinished = runMatch(*compiled, subject, length, start, narrowResult, narrowOutput);
    bool wideFinished = runMatch(*compiled, wide.data(), length, start, wideResult, wideOutput);
    if (narrowFinished && wideFinished && !isInterpretError(narrowResult) && !isInterpretError(wideResult)) {
        if (narrowResult != wideResult)
            abort();
        if (narrowResult != interpretNoMatch) {
            for (uint32_t group = 0; group <= compiled->body->groupCount; group++) {
                if (narrowOutput[2 * group] != wideOutput[2 * group]
                    || (narrowOutput[2 * group] != 0xFFFFFFFF && narrowOutput[2 * group + 1] != wideOutput[2 * group + 1]))
                    abort();
            }
        }
    }
    CompiledPattern::release(compiled);
    return 0;
}
