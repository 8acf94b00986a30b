// Compiling a pattern to byte code and matching it, for the tests of the
// byte compiler and the interpreter.
#pragma once

#include "grex/GrexByteCompiler.h"
#include "grex/GrexCompiledPattern.h"
#include "grex/GrexInterpreter.h"
#include "grex/GrexPattern.h"
#include "kestrone/ThreadLocal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GrexMatchSupport {

using namespace RUZ::Grex;

inline uint16_t flagsOf(const char* letters)
{
    static const char order[] = "dgimsuvy";
    uint16_t flags = 0;
    for (const char* letter = letters; *letter; letter++)
        flags |= 1u << (std::char_traits<char>::find(order, 8, *letter) - order);
    return flags;
}

// The scratch word of the tests' compiled patterns (these tests run without
// the engine thread's state).
inline Kestrone::RegExpMemoryRegion* scratchRegion()
{
    static Kestrone::RegExpMemoryRegion region;
    return &region;
}

// The byte code of a pattern, or null (with a test failure) when it does not
// compile.
inline CompiledPattern* compileToByteCode(const std::u16string& source, const char* flags, size_t stackLimit = 0)
{
    ErrorCode error = ErrorCode::NoError;
    GrexPattern* pattern = GrexPattern::create(source.data(), uint32_t(source.size()), flagsOf(flags), error);
    EXPECT_EQ(error, ErrorCode::NoError);
    if (error != ErrorCode::NoError)
        return nullptr;
    CompiledPattern* compiled
        = byteCompile(*pattern, scratchRegion(), error, stackLimit);
    GrexPattern::release(pattern);
    EXPECT_EQ(error, ErrorCode::NoError);
    return compiled;
}

// The result as text: "-1", "steps", "stack", "memory", or the start and end
// of every group ("-" when unset), then name<i>=<group> for each duplicated
// name.
inline std::string resultText(const CompiledPattern& compiled, uint32_t result, const std::vector<uint32_t>& output)
{
    if (result == interpretNoMatch)
        return "-1";
    if (result == interpretTooManySteps)
        return "steps";
    if (result == interpretStackExhausted)
        return "stack";
    if (result == interpretOutOfMemory)
        return "memory";
    std::string text;
    for (uint32_t group = 0; group <= compiled.body->groupCount; group++) {
        if (group)
            text += " ";
        if (output[2 * group] == 0xFFFFFFFF)
            text += "-";
        else
            text += std::to_string(output[2 * group]) + "," + std::to_string(output[2 * group + 1]);
    }
    for (uint32_t slot = compiled.duplicateSlotBase; slot < compiled.outputSize; slot++)
        text += " name" + std::to_string(slot - compiled.duplicateSlotBase + 1) + "=" + std::to_string(output[slot]);
    return text;
}

// Matches a subject of 8-bit units (held in a std::string) or of 16-bit units.
inline std::string match(const CompiledPattern& compiled, const std::string& subject, uint32_t start,
    size_t stackLimit = 0)
{
    std::vector<uint32_t> output(compiled.outputSize, 0xEEEEEEEE);
    uint32_t result = interpret(compiled, reinterpret_cast<const uint8_t*>(subject.data()), uint32_t(subject.size()),
        start, output.data(), stackLimit);
    return resultText(compiled, result, output);
}

inline std::string match(const CompiledPattern& compiled, const std::u16string& subject, uint32_t start,
    size_t stackLimit = 0)
{
    std::vector<uint32_t> output(compiled.outputSize, 0xEEEEEEEE);
    uint32_t result = interpret(compiled, subject.data(), uint32_t(subject.size()), start, output.data(), stackLimit);
    return resultText(compiled, result, output);
}

inline std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

} // namespace GrexMatchSupport
