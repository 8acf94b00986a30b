// URL model hot paths: parsing absolute URLs, resolving references against a
// document base, reading components and percent-encoding text that needs no
// change.
#include "BenchSupport.h"
#include "platform/url/ResourceURL.h"

#include <benchmark/benchmark.h>
#include <gc.h>

using namespace Quendril;

namespace {

void BM_ParseAbsolute(benchmark::State& state)
{
    VexaBench::startCollector();
    // The text has user info, a port, a path, a query and a fragment, so the parser has each of
    // these components to find.
    String* text = String::fromASCII("https://user:pw@www.example.org:8443/a/b/c/page.html?x=1&y=2#section");
    for (auto _ : state)
        benchmark::DoNotOptimize(new ResourceURL(text));
}
BENCHMARK(BM_ParseAbsolute);

void BM_ResolveRelative(benchmark::State& state)
{
    VexaBench::startCollector();
    String* base = String::fromASCII("https://www.example.org/a/b/c/page.html");
    // Resolving drops page.html from the base path, and the two dots then remove c, which gives
    // /a/b/images/logo.png on the base's host.
    String* reference = String::fromASCII("../images/logo.png");
    for (auto _ : state)
        benchmark::DoNotOptimize(new ResourceURL(reference, base));
}
BENCHMARK(BM_ResolveRelative);

void BM_Components(benchmark::State& state)
{
    VexaBench::startCollector();
    // The URL is built once outside the loop, so an iteration times three component reads and no
    // parsing by the constructor.
    ResourceURL* url = new ResourceURL(String::fromASCII("https://www.example.org:8443/a/b?x=1#f"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(url->hostname());
        benchmark::DoNotOptimize(url->pathname());
        benchmark::DoNotOptimize(url->search());
    }
}
BENCHMARK(BM_Components);

void BM_PercentEncodeUnchanged(benchmark::State& state)
{
    VexaBench::startCollector();
    // The string is plain ASCII with no spaces, so the run measures the scan over text that comes
    // out the same.
    String* text = String::fromASCII("https://www.example.org/a/b/c/page.html?x=1&y=2");
    for (auto _ : state)
        benchmark::DoNotOptimize(createPercentEncodingString(text, false));
}
BENCHMARK(BM_PercentEncodeUnchanged);

} // namespace
