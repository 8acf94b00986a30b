// Hot paths of the web engine's strings: UTF-8 decoding, hashing, interning
// and builder concatenation.
#include "BenchSupport.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// About 1 KiB of text repeating one sample.
std::string repeated(const std::string& sample)
{
    // Whole copies are appended, so a multi-byte sequence is never cut and the text ends less than
    // one sample past 1024 bytes: the 27-byte ASCII sample gives 38 copies, 1026 bytes. An empty
    // sample would loop forever.
    std::string text;
    while (text.size() < 1024)
        text += sample;
    return text;
}

void decodeUTF8(benchmark::State& state, const std::string& text)
{
    VexaBench::startCollector();
    for (auto _ : state)
        benchmark::DoNotOptimize(String::fromUTF8(text.data(), text.size()));
    // Throughput counts UTF-8 input bytes, not decoded units, so the three texts compare by input
    // size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_FromUTF8_ASCII(benchmark::State& state) { decodeUTF8(state, repeated("The quick brown fox jumps. ")); }
// Mixes one-, two- and three-byte sequences; the astral text below uses four-byte ones, which
// become surrogate pairs in UTF-16.
void BM_FromUTF8_BMP(benchmark::State& state) { decodeUTF8(state, repeated("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xD0\xBC\xD0\xB8\xD1\x80 ")); }
void BM_FromUTF8_Astral(benchmark::State& state) { decodeUTF8(state, repeated("ok \xF0\x9F\x98\x80\xF0\x9F\x8E\x89 ")); }
BENCHMARK(BM_FromUTF8_ASCII);
BENCHMARK(BM_FromUTF8_BMP);
BENCHMARK(BM_FromUTF8_Astral);

// Hashing a 64-unit name, bypassing the cache.
void hashString(benchmark::State& state, String* string)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(string->computeHash());
    // An item is one code unit, 64 per iteration, so the rate reads as units hashed per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * string->length()));
}

void BM_Hash_8Bit(benchmark::State& state)
{
    VexaBench::startCollector();
    hashString(state, String::fromASCII(std::string(64, 'h')));
}
void BM_Hash_16Bit(benchmark::State& state)
{
    VexaBench::startCollector();
    hashString(state, String::fromUTF32StdStringAsBMP(std::u32string(64, U'\u00E9')));
}
BENCHMARK(BM_Hash_8Bit);
BENCHMARK(BM_Hash_16Bit);

// A table in scanned memory, as the engine instance's will be.
AtomicStringTable* newTable()
{
    // The collector scans this block for pointers but never reclaims it, so strings reachable only
    // through the table stay alive until deleteTable frees it.
    return new (GC_malloc_uncollectable(sizeof(AtomicStringTable))) AtomicStringTable;
}

void deleteTable(AtomicStringTable* table)
{
    // Placement new needs the destructor called by hand, before the block goes back to the
    // collector.
    table->~AtomicStringTable();
    GC_free(table);
}

// Names must be lowercase ASCII letters only, because the UTF-16 benchmark uppercases them by
// subtracting 0x20 ('a' 0x61 becomes 'A' 0x41); a digit as in "h1" would turn into a control
// character.
const char* const tagNames[] = { "html", "head", "body", "div", "span", "a", "img", "p", "ul", "li", "table",
    "tr", "td", "script", "style", "link", "meta", "input", "button", "form" };
constexpr size_t tagCount = sizeof(tagNames) / sizeof(tagNames[0]);

void BM_InternHit_Bytes(benchmark::State& state)
{
    VexaBench::startCollector();
    AtomicStringTable* table = newTable();
    std::vector<size_t> lengths;
    // Every name is interned up front so that the timed lookups are hits, and its length is stored
    // at the same index to keep strlen out of the loop.
    for (const char* name : tagNames) {
        AtomicString::createAtomicString(*table, name);
        lengths.push_back(std::strlen(name));
    }
    // This total is cumulative and doesn't fall when memory is collected. Reading it after the
    // seeding leaves only the loop's allocations in gcBytesPerHit.
    size_t before = GC_get_total_bytes();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AtomicString::createAtomicString(*table, tagNames[i], lengths[i]));
        // Wraps from 19 to 0 by comparison, which keeps a division out of the timed loop.
        i = i + 1 == tagCount ? 0 : i + 1;
    }
    state.counters["gcBytesPerHit"] = static_cast<double>(GC_get_total_bytes() - before) / static_cast<double>(state.iterations());
    deleteTable(table);
}
BENCHMARK(BM_InternHit_Bytes);

void BM_InternHit_UTF16LowerCase(benchmark::State& state)
{
    VexaBench::startCollector();
    AtomicStringTable* table = newTable();
    std::vector<std::u16string> upper;
    for (const char* name : tagNames) {
        AtomicString::createAtomicString(*table, name);
        std::u16string units;
        for (const char* c = name; *c; ++c)
            units.push_back(static_cast<char16_t>(*c - 0x20));
        upper.push_back(units);
    }
    size_t before = GC_get_total_bytes();
    size_t i = 0;
    for (auto _ : state) {
        // The table holds "html" while the key is "HTML", so a hit depends on the call lowercasing
        // its input.
        benchmark::DoNotOptimize(AtomicString::createLowerCaseAtomicString(*table, upper[i].data(), upper[i].size()));
        i = i + 1 == tagCount ? 0 : i + 1;
    }
    state.counters["gcBytesPerHit"] = static_cast<double>(GC_get_total_bytes() - before) / static_cast<double>(state.iterations());
    deleteTable(table);
}
BENCHMARK(BM_InternHit_UTF16LowerCase);

void BM_InternMiss(benchmark::State& state)
{
    VexaBench::startCollector();
    constexpr size_t nameCount = 1 << 16;
    std::vector<std::string> names;
    names.reserve(nameCount);
    // Distinct names, built before timing starts, make each lookup a miss as long as the table
    // hasn't seen them.
    for (size_t n = 0; n < nameCount; ++n)
        names.push_back("data-attribute-" + std::to_string(n));
    AtomicStringTable* table = newTable();
    size_t i = 0;
    for (auto _ : state) {
        // After 65,536 inserts the names run out, and reusing them in the same table would measure
        // hits. A fresh table replaces it with the clock paused, so the average covers tables from
        // empty to full.
        if (i == nameCount) {
            state.PauseTiming();
            deleteTable(table);
            table = newTable();
            i = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(AtomicString::createAtomicString(*table, names[i].data(), names[i].size()));
        ++i;
    }
    deleteTable(table);
}
BENCHMARK(BM_InternMiss);

// Sixteen pieces (ranges, ASCII runs, one code point) into one string.
void BM_BuilderConcatenation(benchmark::State& state)
{
    VexaBench::startCollector();
    String* word = String::fromASCII("element");
    String* accented = String::fromUTF8("caf\xC3\xA9");
    for (auto _ : state) {
        StringBuilder builder;
        // Five rounds of three pieces plus the final '.' make sixteen, and 5 * (7 + 2 + 4) + 1 =
        // 66 units. The accented word is five UTF-8 bytes but four units, so the range 0, 4 covers
        // it whole.
        for (int piece = 0; piece < 5; ++piece) {
            builder.appendString(word);
            builder.appendString(", ", 2);
            builder.appendSubString(accented, 0, 4);
        }
        builder.appendChar('.');
        benchmark::DoNotOptimize(builder.finalize());
    }
}
BENCHMARK(BM_BuilderConcatenation);

} // namespace
