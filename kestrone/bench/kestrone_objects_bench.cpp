// The JavaScript engine's objects: property get and set on objects of 4, 32,
// 64 and 1024 properties (shared transition structures up to 36 properties, a
// private structure above, with a hash map past 512), an object used as a map
// growing between reads, and structure transitions per second.
#include "kestrone/KestronePublic.h"
#include "KestroneBenchSupport.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/Object.h"
#include "runtime/ObjectStructure.h"
#include "runtime/VMInstance.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <gc.h>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace Kestrone;

ExecutionState& engineState()
{
    static ExecutionState* state = new ExecutionState(VexaBench::kestroneEngine().context);
    return *state;
}

std::vector<ObjectPropertyName> propertyNames(ExecutionState& state, size_t count)
{
    std::vector<ObjectPropertyName> names;
    for (size_t i = 0; i < count; i++) {
        std::string text = "property" + std::to_string(i);
        names.push_back(ObjectPropertyName(AtomicString(state, text.data(), text.size())));
    }
    return names;
}

Object* objectWith(ExecutionState& state, const std::vector<ObjectPropertyName>& names)
{
    Object* object = new Object(state);
    for (size_t i = 0; i < names.size(); i++)
        object->set(state, names[i], Value(static_cast<int32_t>(i)));
    return object;
}

// Reads every property once per iteration.
void BM_PropertyGet(benchmark::State& benchState)
{
    ExecutionState& state = engineState();
    std::vector<ObjectPropertyName> names = propertyNames(state, benchState.range(0));
    Object* object = objectWith(state, names);
    Value receiver(object);
    for (auto _ : benchState) {
        for (const ObjectPropertyName& name : names)
            benchmark::DoNotOptimize(object->get(state, name, receiver).value(state, receiver));
    }
    benchState.SetItemsProcessed(benchState.iterations() * names.size());
    benchmark::DoNotOptimize(object);
}
BENCHMARK(BM_PropertyGet)->Arg(4)->Arg(32)->Arg(64)->Arg(1024);

// Overwrites every property once per iteration.
void BM_PropertySet(benchmark::State& benchState)
{
    ExecutionState& state = engineState();
    std::vector<ObjectPropertyName> names = propertyNames(state, benchState.range(0));
    Object* object = objectWith(state, names);
    Value receiver(object);
    int32_t counter = 0;
    for (auto _ : benchState) {
        for (const ObjectPropertyName& name : names)
            object->set(state, name, Value(counter++ & 0xffff), receiver);
    }
    benchState.SetItemsProcessed(benchState.iterations() * names.size());
    benchmark::DoNotOptimize(object);
}
BENCHMARK(BM_PropertySet)->Arg(4)->Arg(32)->Arg(64);

// Builds an object used as a map of 1024 names, reading an earlier name
// after each addition, with each structure held by a cache as a keyed read
// site holds it: past the private list's limit every addition makes a new
// structure with a map, which takes on its predecessor's.
void BM_MapObjectGrowsBetweenCachedReads(benchmark::State& benchState)
{
    ExecutionState& state = engineState();
    std::vector<ObjectPropertyName> names = propertyNames(state, benchState.range(0));
    for (auto _ : benchState) {
        Object* object = new Object(state);
        Value receiver(object);
        for (size_t i = 0; i < names.size(); i++) {
            object->set(state, names[i], Value(static_cast<int32_t>(i)), receiver);
            object->structure()->markReferencedByInlineCache();
            benchmark::DoNotOptimize(object->get(state, names[i / 2], receiver).value(state, receiver));
        }
        benchmark::DoNotOptimize(object);
    }
    benchState.SetItemsProcessed(benchState.iterations() * names.size());
}
BENCHMARK(BM_MapObjectGrowsBetweenCachedReads)->Arg(1024);

// Builds an object of 8 properties along an already recorded path: every
// addition follows an existing transition.
void BM_StructureTransitionsRecorded(benchmark::State& benchState)
{
    ExecutionState& state = engineState();
    std::vector<ObjectPropertyName> names = propertyNames(state, 8);
    objectWith(state, names);
    for (auto _ : benchState)
        benchmark::DoNotOptimize(objectWith(state, names));
    benchState.SetItemsProcessed(benchState.iterations() * names.size());
}
BENCHMARK(BM_StructureTransitionsRecorded);

// Creates 8 new transition structures from a fresh root per iteration.
void BM_StructureTransitionsCreated(benchmark::State& benchState)
{
    ExecutionState& state = engineState();
    std::vector<StructureKey> keys;
    for (const ObjectPropertyName& name : propertyNames(state, 8))
        keys.push_back(name.toStructureKey(state));
    StructureAttributes attributes(StructureAttributes::isInline | StructureAttributes::writable
        | StructureAttributes::enumerable | StructureAttributes::configurable);
    for (auto _ : benchState) {
        ObjectStructure* structure = ObjectStructureWithTransition::createRoot();
        for (const StructureKey& key : keys)
            structure = structure->addProperty(key, attributes);
        benchmark::DoNotOptimize(structure);
    }
    benchState.SetItemsProcessed(benchState.iterations() * keys.size());
}
BENCHMARK(BM_StructureTransitionsCreated);

} // namespace
