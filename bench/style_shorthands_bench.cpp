// Declarations of box, border, radius, gradient and transform values set
// through the declaration's one setter and read back as text: 100k mixed
// declarations a run, reported per declaration in time
// (timePerDeclaration) and collector bytes (gcBytesPerDeclaration).
#include "BenchSupport.h"
#include "core/css/om/CSSStyleDeclaration.h"
#include "platform/text/String.h"

#include <benchmark/benchmark.h>

#include <gc.h>

#include <cstring>

using namespace Quendril;

namespace {

using KeyKind = CSSStyleValuePair::KeyKind;

// Sets made, or values read, in one benchmark iteration. It is not a multiple of the 14 table
// entries: 100,000 gives 7,142 full rounds plus the first 12 entries, so the last two run once
// less often.
constexpr size_t kDeclarations = 100000;

struct Declaration {
    KeyKind key;
    const char* value;
};

// Two entries share the BackgroundImage key, so a round sets that property twice, and a read-back
// round asks for it twice.
const Declaration kMixed[] = {
    { KeyKind::Margin, "1px 2px 3px" },
    { KeyKind::Padding, "4px 5%" },
    { KeyKind::Border, "1px solid red" },
    { KeyKind::BorderTop, "2px dashed rgb(10, 20, 30)" },
    { KeyKind::BorderRadius, "10px 20px / 5px" },
    { KeyKind::MarginBlock, "1px auto" },
    { KeyKind::Gap, "10px 20%" },
    { KeyKind::Outline, "thin dotted blue" },
    { KeyKind::BackgroundImage, "linear-gradient(45deg, red 10%, blue)" },
    { KeyKind::BackgroundImage, "radial-gradient(circle at left top, red, blue)" },
    { KeyKind::Transform, "translate(10px, 20%) rotate(45deg)" },
    { KeyKind::TransformOrigin, "left 10px" },
    { KeyKind::Filter, "blur(2px) drop-shadow(1px 1px black)" },
    { KeyKind::BackgroundSize, "10px auto, cover" },
};
constexpr size_t kMixedCount = sizeof(kMixed) / sizeof(kMixed[0]);

// Each iteration fills one declaration with kDeclarations sets, cycling through kMixed, so parsing
// and storing are timed together.
void BM_SetMixedDeclarations(benchmark::State& state)
{
    VexaBench::startCollector();
    // Measured ahead of the loop so that strlen is not part of the time per declaration.
    size_t lengths[kMixedCount];
    for (size_t i = 0; i < kMixedCount; ++i)
        lengths[i] = std::strlen(kMixed[i].value);
    // The collector's total counts bytes ever allocated and does not drop when memory is
    // reclaimed, so a later difference gives the bytes the loop asked for.
    size_t before = GC_get_total_bytes();
    for (auto _ : state) {
        // A new declaration for each iteration, so every run starts from an empty one; its own
        // allocation is counted in the bytes.
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
        for (size_t i = 0; i < kDeclarations; ++i) {
            // With 14 entries, i = 0 to 13 set normal values, 14 to 27 the same values as
            // important, and 28 starts over as normal.
            const Declaration& d = kMixed[i % kMixedCount];
            // Alternate importance so that every set changes the value.
            benchmark::DoNotOptimize(
                declaration->setPropertyInternal(d.key, d.value, lengths[i % kMixedCount], (i / kMixedCount) & 1));
        }
    }
    VexaBench::setDeclarationCounters(state, kDeclarations, before);
}
BENCHMARK(BM_SetMixedDeclarations)->Unit(benchmark::kMillisecond);

// The declaration is filled once, before the loop, so the timed part is only the lookup and the
// making of the text.
void BM_ReadBackMixedDeclarations(benchmark::State& state)
{
    VexaBench::startCollector();
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    for (const Declaration& d : kMixed)
        declaration->setPropertyInternal(d.key, d.value, std::strlen(d.value), false);
    // Taken after the sets, so that their allocations are not charged to the reads.
    size_t before = GC_get_total_bytes();
    for (auto _ : state) {
        for (size_t i = 0; i < kDeclarations; ++i)
            benchmark::DoNotOptimize(declaration->getPropertyValueInternal(kMixed[i % kMixedCount].key));
    }
    VexaBench::setDeclarationCounters(state, kDeclarations, before);
}
BENCHMARK(BM_ReadBackMixedDeclarations)->Unit(benchmark::kMillisecond);

} // namespace

