// The Headers constructor's filling from another Headers, an array of pairs
// or a record, and the snapshot that iteration walks.
#include "binding/custom/BindingSupport.h"
#include "core/fetch/Headers.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"

#include <cmath>
#include <utility>
#include <vector>

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ObjectRef;
using Kestrone::ValueRef;

namespace {

uint32_t lengthOf(ExecutionStateRef* state, ObjectRef* object)
{
    double length = std::trunc(object->get(state, Bindings::asciiString("length"))->toNumber(state));
    if (std::isnan(length) || length <= 0)
        return 0;
    return length >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(length);
}

} // namespace

// Missing or undefined: empty. Another Headers: its entries appended. An
// array: each element that is an array is a pair (another length throws a
// TypeError), stored as by set; other elements are skipped. Any other
// object: its own string-keyed properties in order, stored as by set. Null
// and other primitives: empty.
ScriptWrappable* headersConstructorCustom(ExecutionStateRef* state, ValueRef* init)
{
    auto* headers = new Headers(Bindings::executionContextOf(state));
    if (!init->isObject())
        return headers;
    ScriptWrappable* native = nativeObjectFromValue(init);
    if (native && native->isHeaders()) {
        headers->fill(*static_cast<Headers*>(native));
        return headers;
    }
    ObjectRef* object = init->asObject();
    // The strings stay on the stack's collected vectors while the native
    // vectors (invisible to the collector) point at them.
    GCVector<String*> strings;
    if (init->isArrayObject()) {
        std::vector<std::vector<String*>> pairs;
        uint32_t count = lengthOf(state, object);
        for (uint32_t i = 0; i < count; ++i) {
            ValueRef* element = object->get(state, ValueRef::createUint32(i));
            if (!element->isObject() || !element->isArrayObject())
                continue;
            ObjectRef* pair = element->asObject();
            uint32_t items = lengthOf(state, pair);
            if (items != 2) {
                pairs.emplace_back(items > 2 ? 3 : items, nullptr);
                break;
            }
            String* name = Bindings::toNativeString(state, pair->get(state, ValueRef::createUint32(0)));
            strings.append(name);
            String* value = Bindings::toNativeString(state, pair->get(state, ValueRef::createUint32(1)));
            strings.append(value);
            pairs.push_back({ name, value });
        }
        headers->fill(pairs);
        return headers;
    }
    std::vector<std::pair<String*, String*>> record;
    Kestrone::ValueVectorRef* keys = object->ownPropertyKeys(state);
    for (size_t i = 0; i < keys->size(); ++i) {
        ValueRef* key = keys->at(i);
        if (key->isSymbol())
            continue;
        String* name = Bindings::toNativeString(state, key);
        strings.append(name);
        String* value = Bindings::toNativeString(state, object->get(state, key));
        strings.append(value);
        record.emplace_back(name, value);
    }
    headers->fill(record);
    return headers;
}

Bindings::IterationPairs iterationPairsHeadersCustom(Headers* headers)
{
    Bindings::IterationPairs pairs;
    for (const auto& entry : headers->entries()) {
        pairs.names.append(String::fromUTF8(entry.first));
        pairs.values.append(String::fromUTF8(entry.second));
    }
    return pairs;
}

} // namespace Quendril
