// WeakMap, WeakSet, WeakRef and FinalizationRegistry: keys held weakly,
// identity lookups through growth, the refusals, and clean-ups that run as
// jobs after a collection.

#include "../interpreter/ScriptExecutionTestSupport.h"

#include "runtime/FinalizationRegistryObject.h"

namespace {

using namespace Kestrone;
using KestroneTest::Case;

class WeakCollections : public KestroneTest::ScriptExecution { };

TEST_F(WeakCollections, KeysAndRefusals)
{
    static const Case cases[] = {
        { "var k = {}, w = new WeakMap([[k, 1]]); [w.get(k), w.has({}), w.delete(k), w.has(k), w.get(k)].join()",
          "1,false,true,false," },
        // Lookups stay right while the table grows and entries are removed.
        { "var w = new WeakMap(), keys = []; for (var i = 0; i < 5000; i++) { keys.push({}); w.set(keys[i], i) }"
          " for (var i = 0; i < 5000; i += 2) w.delete(keys[i]); for (var i = 0; i < 100; i++) w.set({}, -1);"
          " var ok = true; for (var i = 0; i < 5000; i++) ok = ok && (i % 2 ? w.get(keys[i]) === i : !w.has(keys[i])); ok",
          "true" },
        { "new WeakMap().set(1, 2)", "TypeError: Invalid value used as weak map key" },
        { "[new WeakMap().get(1), new WeakMap().has(1), new WeakMap().delete(1)].join()", ",false,false" },
        { "new WeakSet().add(Symbol.for('x'))", "TypeError: Invalid value used as weak set key" },
        { "var s = Symbol('x'), ws = new WeakSet([s, Symbol.iterator]); [ws.has(s), ws.has(Symbol.iterator)].join()", "true,true" },
        { "new WeakMap([5])", "TypeError: TypeError" },
        { "WeakMap()", "TypeError: Constructor requires 'new'" },
        { "WeakMap.prototype.set.call(new Map, {}, 1)", "TypeError: WeakMap.prototype.set: called on incompatible receiver" },
        { "Object.prototype.toString.call(new WeakSet)", "[object WeakSet]" },
        { "var o = {}; new WeakRef(o).deref() === o", "true" },
        { "new WeakRef(1)", "TypeError: target is not object" },
        { "new FinalizationRegistry(1)", "TypeError: cleanup Callback is not callable" },
        { "var o = {}; new FinalizationRegistry(() => {}).register(o, o)", "TypeError: target and heldValue is the same" },
        { "new FinalizationRegistry(() => {}).register({}, 1, 2)", "TypeError: unregisterToken is not undefined" },
        { "var r = new FinalizationRegistry(() => {}), t = {}; r.register({}, 1, t); [r.unregister(t), r.unregister(t)].join()",
          "true,false" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(WeakCollections, CleanupsRunAsJobsAfterACollection)
{
    // Targets made in a function that has returned; the registry's callback
    // counts. The collection only clears the cells: the count moves when the
    // clean-up job runs, not during gc.
    ASSERT_EQ(run("var n = 0, held = [], r = new FinalizationRegistry(v => { n++; held.push(v) }), w = new WeakMap();"
                  " (function () { for (var i = 0; i < 1000; i++) { var o = {}; r.register(o, i); w.set(o, i) } })(); ''"),
        "");
    FinalizationRegistryObject::collectAndScheduleCleanups();
    EXPECT_EQ(run("n"), "0");
    while (vm->hasPendingJob())
        vm->executePendingJob();
    // The collector scans the native stack conservatively: most targets,
    // not necessarily all, are gone.
    EXPECT_EQ(run("n > 0 && held.every(v => typeof v === 'number')"), "true");
    // Clean-ups run once per cell.
    FinalizationRegistryObject::collectAndScheduleCleanups();
    while (vm->hasPendingJob())
        vm->executePendingJob();
    EXPECT_EQ(run("n <= 1000 && new Set(held).size === n"), "true");
}

} // namespace
