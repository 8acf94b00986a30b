// SVG attribute values of bad-markup sizes: a viewBox and a
// preserveAspectRatio of 100 KB and 1 MB, length lists, path data and
// polygon points of 10,000 and 100,000 items. Each is parsed in one pass, so the time per byte (per
// item) stays flat as the input grows tenfold.
#include "BenchSupport.h"
#include "core/dom/Document.h"
#include "core/dom/Namespaces.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGLengthList.h"
#include "core/svg/SVGPathParser.h"
#include "core/svg/SVGSVGElement.h"
#include "core/util/AtomicString.h"
#include "platform/canvas/Path.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Quendril;

namespace {

SVGElement* newElement(const char* name)
{
    VexaBench::startCollector();
    auto* document = new HTMLDocument(nullptr, nullptr);
    return document->createSVGElement(QualifiedName(nullptr, svgNamespaceURI(), String::fromASCII(name)));
}

std::string repeated(const char* unit, size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += unit;
    return text;
}

// Sets the attribute to one of two texts of the size in turn (a value equal
// to the current one would change nothing).
void setAttributeOfSize(benchmark::State& state, const char* attribute, const char* unit, const char* otherUnit)
{
    SVGElement* svg = newElement("svg");
    size_t bytes = static_cast<size_t>(state.range(0));
    String* texts[2] = { String::fromASCII(repeated(unit, bytes)), String::fromASCII(repeated(otherUnit, bytes)) };
    String* name = AtomicString::createAtomicString(attribute);
    size_t turn = 0;
    for (auto _ : state)
        svg->setAttribute(name, texts[turn++ & 1]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Separators only: the whole text is scanned for the four numbers.
void BM_ViewBox(benchmark::State& state)
{
    setAttributeOfSize(state, "viewBox", ", ", " ,");
}
BENCHMARK(BM_ViewBox)->Arg(100 << 10)->Arg(1 << 20);

// Keywords repeated past the two that count.
void BM_PreserveAspectRatio(benchmark::State& state)
{
    setAttributeOfSize(state, "preserveAspectRatio", "xMidYMid slice ", "xMinYMax meet ");
}
BENCHMARK(BM_PreserveAspectRatio)->Arg(100 << 10)->Arg(1 << 20);

// A length list read from its attribute (both lists of the animated value).
void BM_LengthList(benchmark::State& state)
{
    SVGElement* text = newElement("text");
    size_t items = static_cast<size_t>(state.range(0));
    text->setAttribute(AtomicString::createAtomicString("x"), String::fromASCII(repeated("12.5px ", items * 7)));
    QualifiedName name(nullptr, nullptr, AtomicString::createAtomicString("x"));
    for (auto _ : state)
        benchmark::DoNotOptimize(SVGAnimatedLengthList::create(text, name));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
}
BENCHMARK(BM_LengthList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Path data of that many commands (lines, curves and arcs in turn) into one
// path, emptied between runs.
void BM_PathData(benchmark::State& state)
{
    VexaBench::startCollector();
    size_t commands = static_cast<size_t>(state.range(0));
    std::string text = "M0 0";
    const char* const units[] = { " L10 5", " C1 2 3 4 5 6", " A5 5 0 0 1 20 0", " q1-2.5e1 3,4" };
    for (size_t i = 0; i < commands; ++i)
        text += units[i % 4];
    String* d = String::fromASCII(text);
    Path* path = Path::create();
    for (auto _ : state) {
        path->clear();
        parsePath(d, path);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * commands));
}
BENCHMARK(BM_PathData)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A polygon's points: the element only marks its frame, whatever the size.
void BM_PolygonPoints(benchmark::State& state)
{
    SVGElement* polygon = newElement("polygon");
    size_t points = static_cast<size_t>(state.range(0));
    String* texts[2] = { String::fromASCII(repeated("1,2 ", points * 4)), String::fromASCII(repeated("3,4 ", points * 4)) };
    String* name = AtomicString::createAtomicString("points");
    size_t turn = 0;
    for (auto _ : state)
        polygon->setAttribute(name, texts[turn++ & 1]);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
}
BENCHMARK(BM_PolygonPoints)->Arg(10000)->Arg(100000);

} // namespace
