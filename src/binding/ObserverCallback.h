// How an observer hands its entries to its script callback: one argument,
// an array of the entries' script objects in order, with the observer's own
// script object as this. An exception the callback throws is reported by
// the binding instance and goes no further.
#pragma once

#include "binding/ScriptBindingInstance.h"
#include "binding/ScriptWrappable.h"
#include "platform/memory/GCVector.h"

namespace Quendril {

template <typename Entry>
void callObserverCallback(ScriptBindingInstance& instance, Kestrone::ValueRef* callback, ScriptWrappable& observer,
    const GCVector<Entry*>& entries)
{
    GCVector<Kestrone::ValueRef*> values;
    for (uint64_t i = 0; i < entries.size(); ++i)
        values.append(instance.valueOf(entries[i]->scriptObject()));
    Kestrone::ValueRef* array = instance.createArray(values.begin(), values.size());
    if (!array)
        return;
    Kestrone::ValueRef* self = instance.valueOf(observer.scriptObject());
    instance.callFunction(callback, self, 1, &array);
}

} // namespace Quendril
