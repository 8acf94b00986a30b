// URLSearchParams: the constructor's init (a string is parsed, an object
// with a length read as name/value pairs, anything else an empty list),
// getAll's array and the live pair walk of its iteration.
#include "core/url/URLSearchParams.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <vector>

namespace Quendril {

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
    if (init->isObject())
        return new URLSearchParams(context, String::fromASCII(""));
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
