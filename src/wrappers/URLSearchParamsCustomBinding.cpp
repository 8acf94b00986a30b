// URLSearchParams: the constructor's init (a string is parsed, an object
// with a length read as name/value pairs, any other object as a record of
// its own string-keyed properties, anything else an empty list),
// getAll's array and the live pair walk of its iteration.
#include "core/url/URLSearchParams.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Quendril {

namespace {

// The text with each lone surrogate as U+FFFD, as record keys and values
// are read.
String* scalarValues(String* text)
{
    std::u16string units = text->toUTF16NonGCString();
    bool changed = false;
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            units[i] = 0xFFFD;
            changed = true;
        }
    }
    return changed ? String::fromUTF16(units) : text;
}

} // namespace

ScriptWrappable* urlsearchparamsConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* init)
{
    ExecutionContext* context = Bindings::executionContextOf(state);
    if (init->isUndefined())
        return new URLSearchParams(context, String::fromASCII(""));
    if (init->isObject() && !init->asObject()->get(state, Bindings::asciiString("length"))->isUndefined()) {
        // The strings stay reachable through the collected vector while the
        // plain vectors are filled.
        GCVector<String*> keep;
        std::vector<std::vector<String*>> pairs;
        int32_t count = Bindings::sequenceLength(state, init);
        for (int32_t i = 0; i < count; ++i) {
            GCVector<String*> pair = Bindings::stringSequence(state, Bindings::sequenceElement(state, init, i));
            std::vector<String*> items;
            for (uint64_t j = 0; j < pair.size(); ++j) {
                keep.append(pair[j]);
                items.push_back(pair[j]);
            }
            pairs.push_back(items);
        }
        return new URLSearchParams(context, pairs);
    }
    if (init->isObject()) {
        // A record: each own property with a string key, in the object's
        // key order, gives a pair of its name and its value as text; a key
        // that reads as an earlier one replaces that one's value.
        Kestrone::ObjectRef* record = init->asObject();
        Kestrone::ValueVectorRef* keys = record->ownPropertyKeys(state);
        GCVector<String*> keep;
        std::vector<std::vector<String*>> pairs;
        for (size_t i = 0; i < keys->size(); ++i) {
            Kestrone::ValueRef* key = keys->at(i);
            if (key->isSymbol())
                continue;
            String* name = scalarValues(Bindings::toNativeString(state, key));
            String* value = scalarValues(Bindings::toNativeString(state, record->get(state, key)));
            keep.append(name);
            keep.append(value);
            auto same = std::find_if(pairs.begin(), pairs.end(),
                [name](const std::vector<String*>& pair) { return pair[0]->equals(name); });
            if (same != pairs.end())
                (*same)[1] = value;
            else
                pairs.push_back({ name, value });
        }
        return new URLSearchParams(context, pairs);
    }
    return new URLSearchParams(context, Bindings::toNativeString(state, init));
}

Kestrone::ValueRef* getAllURLSearchParamsCustom(Kestrone::ExecutionStateRef* state, URLSearchParams* params,
    String* name)
{
    std::vector<String*> values = params->getAll(name);
    GCVector<String*> kept;
    for (String* value : values)
        kept.append(value);
    return Bindings::stringArrayResult(state, kept.begin(), kept.size());
}

namespace {

bool nextSearchPair(Collected* source, String** name, String** value)
{
    return static_cast<URLSearchParamsIterationSource*>(source)->next(name, value);
}

} // namespace

Bindings::IterationPairs iterationPairsURLSearchParamsCustom(URLSearchParams* params)
{
    Bindings::IterationPairs pairs;
    pairs.source = params->createIterationSource();
    pairs.next = nextSearchPair;
    return pairs;
}

} // namespace Quendril
