// The scan of a page's text for scripts to preload, over 1 MB of ordinary
// page text and over 1 MB of "<script" repeated with no ">" anywhere (a
// scan that searched the rest of the text again for each tag would be
// quadratic there). The baseline reads the same text character by
// character, so the ratio shows the scan's own cost. Peak RSS is reported
// beside each time.
#include "BenchSupport.h"
#include "core/dom/Document.h"
#include "core/loader/PreloadedResources.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <string>

using namespace Quendril;

namespace {

constexpr size_t kPageBytes = 1024 * 1024;

std::string pageText()
{
    std::string page = "<!DOCTYPE html><html><head><title>Page</title></head><body>\n";
    for (size_t block = 0; page.size() < kPageBytes; ++block) {
        page += "<div class=row id=r" + std::to_string(block) + "><p>Lorem ipsum dolor sit amet, consectetur "
                "adipiscing elit, sed do eiusmod tempor.</p><a href='/x?id=" + std::to_string(block) + "'>link</a>";
        if (block % 40 == 0)
            page += "<script async src='/s" + std::to_string(block) + ".js'></script><link rel=stylesheet href=a.css>";
        page += "</div>\n";
    }
    return page;
}

std::string unclosedScriptTags()
{
    std::string page;
    while (page.size() < kPageBytes)
        page += "<script";
    return page;
}

String* textOf(int which)
{
    static String* texts[2] = { nullptr, nullptr };
    if (!texts[which]) {
        VexaBench::startCollector();
        std::string bytes = which ? unclosedScriptTags() : pageText();
        texts[which] = String::fromASCII(bytes.data(), bytes.size());
        GC_add_roots(&texts[which], &texts[which] + 1);
    }
    return texts[which];
}

void setPeakRSS(benchmark::State& state)
{
    state.counters["peak_rss_MB"] = VexaBench::peakRSSMegabytes();
}

void BM_PreloadScan(benchmark::State& state)
{
    String* text = textOf(static_cast<int>(state.range(0)));
    Document* document = new HTMLDocument(nullptr, nullptr);
    for (auto _ : state) {
        auto* resources = new PreloadedResources(document, text);
        benchmark::DoNotOptimize(resources);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->length()));
    state.SetLabel(state.range(0) ? "<script repeated" : "page text");
    setPeakRSS(state);
}
BENCHMARK(BM_PreloadScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline: every character read once.
void BM_ReadCharacters(benchmark::State& state)
{
    String* text = textOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        uint32_t lessThan = 0;
        for (size_t i = 0; i < text->length(); ++i)
            lessThan += text->charAt(i) == '<';
        benchmark::DoNotOptimize(lessThan);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->length()));
    state.SetLabel(state.range(0) ? "<script repeated" : "page text");
    setPeakRSS(state);
}
BENCHMARK(BM_ReadCharacters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
