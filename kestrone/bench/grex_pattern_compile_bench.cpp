// Compiling regular expressions into pattern trees (parse, classes, rewrites,
// layout), against /a/ as the baseline: /\d+-\d+/, /\p{L}/u, /\p{L}/iu (the
// class closed under case folding), /\p{RGI_Emoji}/v (its strings expanded into
// alternatives), a 10 KB alternation of words, classes of 1 MiB of pattern
// text (every other astral code point, ascending and descending), and 1,000
// \p{RGI_Emoji}, which stops at the cap on terms. Counters: "bytes" is the heap
// the tree and its classes hold (by capacity), "terms" and "members" what the
// pattern built against its caps.
#include "KestroneBenchSupport.h"
#include "grex/GrexPattern.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace RUZ::Grex;

template<typename T>
size_t listBytes(const std::vector<T>& list)
{
    return list.capacity() * sizeof(T);
}

size_t treeBytes(const GrexPattern& pattern)
{
    size_t bytes = sizeof(GrexPattern) + listBytes(pattern.disjunctions) + listBytes(pattern.classes);
    for (const auto& disjunction : pattern.disjunctions) {
        bytes += sizeof(GrexDisjunction) + listBytes(disjunction->alternatives);
        for (const auto& alternative : disjunction->alternatives)
            bytes += sizeof(GrexAlternative) + listBytes(alternative->terms);
    }
    for (const auto& characterClass : pattern.classes) {
        bytes += sizeof(GrexCharacterClass) + listBytes(characterClass->strings)
            + listBytes(characterClass->asciiSingles) + listBytes(characterClass->asciiRanges)
            + listBytes(characterClass->nonAsciiSingles) + listBytes(characterClass->nonAsciiRanges);
        for (const CodePointString& string : characterClass->strings)
            bytes += listBytes(string);
    }
    return bytes;
}

std::u16string wordAlternation()
{
    static const char16_t* const words[] = { u"alpha", u"bravo", u"charlie", u"delta", u"echo", u"foxtrot", u"golf" };
    std::u16string text;
    for (unsigned i = 0; text.size() < 10 * 1024; i++) {
        if (i)
            text += u"|";
        text += words[i % 7];
        text += char16_t(u'a' + i % 26);
    }
    return text;
}

std::u16string astralClass(bool descending)
{
    std::u16string text = u"[";
    for (uint32_t i = 0; text.size() + 3 < 1024 * 1024; i++) {
        uint32_t c = descending ? 0x10FFFE - 2 * i : 0x10000 + 2 * i;
        c -= 0x10000;
        text += char16_t(0xD800 + (c >> 10));
        text += char16_t(0xDC00 + (c & 0x3FF));
    }
    return text + u"]";
}

std::u16string repeated(const std::u16string& piece, unsigned times)
{
    std::u16string text;
    for (unsigned i = 0; i < times; i++)
        text += piece;
    return text;
}

struct Case {
    const char* name;
    std::u16string text;
    uint16_t flags;
};

const Case& caseFor(int64_t index)
{
    static const Case cases[] = {
        { "/a/", u"a", 0 },
        { "/\\d+-\\d+/", u"\\d+-\\d+", 0 },
        { "/\\p{L}/u", u"\\p{L}", 0x20 },
        { "/\\p{L}/iu", u"\\p{L}", 0x24 },
        { "/\\p{RGI_Emoji}/v", u"\\p{RGI_Emoji}", 0x40 },
        { "10 KB word alternation", wordAlternation(), 0 },
        { "1 MiB class, ascending", astralClass(false), 0x20 },
        { "1 MiB class, descending", astralClass(true), 0x20 },
        { "1,000 \\p{RGI_Emoji} (capped)", repeated(u"\\p{RGI_Emoji}", 1000), 0x40 },
    };
    return cases[index];
}

void BM_CompilePattern(benchmark::State& state)
{
    VexaBench::kestroneEngine();
    const Case& c = caseFor(state.range(0));
    state.SetLabel(c.name);
    size_t bytes = 0, terms = 0, members = 0;
    for (auto _ : state) {
        ErrorCode error;
        GrexPattern* pattern = GrexPattern::create(c.text.data(), uint32_t(c.text.size()), c.flags, error);
        bytes = treeBytes(*pattern);
        terms = pattern->termCount;
        members = pattern->classMemberCount;
        GrexPattern::release(pattern);
    }
    state.counters["bytes"] = double(bytes);
    state.counters["terms"] = double(terms);
    state.counters["members"] = double(members);
}

BENCHMARK(BM_CompilePattern)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

} // namespace
