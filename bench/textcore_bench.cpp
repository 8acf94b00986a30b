// Text conversion, XML name checks, digests and the cost of one ICU call
// through the binder.
#include "BenchSupport.h"
#include "core/dom/XMLNames.h"
#include "core/util/Cryptographic.h"
#include "platform/text/String.h"
#include "platform/text/TextConverter.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <string>

using namespace Quendril;

namespace {

// About 16 KiB of text repeating one sample.
std::string repeated(const std::string& sample)
{
    // The loop adds whole samples until the size reaches 16,384 bytes, so a sample is never cut.
    // The 45-byte ASCII sample needs 365 copies and gives 16,425 bytes. The sample must not be
    // empty, or the loop would not end.
    std::string text;
    while (text.size() < 16 * 1024)
        text += sample;
    return text;
}

const std::string asciiText = repeated("<p class=\"note\">Plain ASCII markup text.</p>\n");
// The sample mixes sequences of one to four UTF-8 bytes. One copy is 22 bytes long, which does not
// divide 1,024, so the chunked run also cuts inside characters: the first chunk ends after
// \xED\x95 and the second begins with \x9C.
const std::string mixedText = repeated("caf\xC3\xA9 \xE2\x82\xAC \xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x98\x80 ");

// One whole input: the engine's own UTF-8 decoder.
void convertWholeUTF8(benchmark::State& state, const std::string& text)
{
    VexaBench::startCollector();
    // The converter is made once, before the timed loop, so opening it is not measured and each
    // iteration reuses the same object.
    TextConverter* converter = new TextConverter(String::fromUTF8("UTF-8"));
    for (auto _ : state)
        benchmark::DoNotOptimize(converter->convert(text.data(), text.size(), true));
    state.SetBytesProcessed(state.iterations() * text.size());
    delete converter;
}

// The same text in 1 KiB network chunks: ICU's streaming decoder.
void convertChunkedUTF8(benchmark::State& state, const std::string& text)
{
    VexaBench::startCollector();
    TextConverter* converter = new TextConverter(String::fromUTF8("UTF-8"));
    for (auto _ : state) {
        for (size_t at = 0; at < text.size(); at += 1024) {
            size_t count = std::min<size_t>(1024, text.size() - at);
            // The last argument is true only for the chunk that reaches the end of the text. The
            // 16,390 bytes of mixed text make sixteen full chunks and a last one of 6 bytes.
            benchmark::DoNotOptimize(converter->convert(text.data() + at, count, at + count == text.size()));
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    delete converter;
}

void convertLatin1(benchmark::State& state)
{
    VexaBench::startCollector();
    // The literal is split after \xE7 because a hex escape takes every hex digit that follows it,
    // and the a, d and e of the next piece are hex digits.
    std::string text = repeated("r\xE9sum\xE9 na\xEFve fa\xE7" "ade ");
    TextConverter* converter = new TextConverter(String::fromUTF8("ISO-8859-1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(converter->convert(text.data(), text.size(), true));
    state.SetBytesProcessed(state.iterations() * text.size());
    delete converter;
}

void validXMLName(benchmark::State& state, const char* utf8)
{
    VexaBench::startCollector();
    String* name = String::fromUTF8(utf8);
    for (auto _ : state)
        benchmark::DoNotOptimize(isValidQualifiedXMLName(name));
}

void digestSHA256(benchmark::State& state)
{
    VexaBench::startCollector();
    std::string script(4096, 'x');
    for (auto _ : state) {
        // The hash object is made inside the loop, so each iteration digests the 4,096 bytes from
        // a fresh state and its construction is part of the time.
        Cryptographic hash(Cryptographic::HashSHA256);
        hash.update(Cryptographic::HashSHA256, script);
        benchmark::DoNotOptimize(hash.digest(Cryptographic::DigestBase64));
    }
    state.SetBytesProcessed(state.iterations() * script.size());
}

// A resolved ICU function costs one atomic load before the call.
void binderCall(benchmark::State& state)
{
    int32_t c = 0x41;
    for (auto _ : state) {
        // Lowering 0x41 gives 0x61, and the XOR with 0x20 turns it back into 0x41. Each call thus
        // gets the same input yet depends on the result before it.
        c = RuntimeICUBinder::call<RuntimeICUBinder::ICU::u_tolower>(c) ^ 0x20;
        benchmark::DoNotOptimize(c);
    }
}

} // namespace

BENCHMARK_CAPTURE(convertWholeUTF8, ascii, asciiText);
BENCHMARK_CAPTURE(convertWholeUTF8, mixed, mixedText);
BENCHMARK_CAPTURE(convertChunkedUTF8, ascii, asciiText);
BENCHMARK_CAPTURE(convertChunkedUTF8, mixed, mixedText);
BENCHMARK(convertLatin1);
BENCHMARK_CAPTURE(validXMLName, ascii, "xlink:href");
BENCHMARK_CAPTURE(validXMLName, nonASCII, "svg:\xC3\xA9t\xC3\xA9\xED\x95\x9C");
BENCHMARK(digestSHA256);
BENCHMARK(binderCall);
