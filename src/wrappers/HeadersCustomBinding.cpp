// The Headers constructor's filling from another Headers, an array of pairs
// or a record, and the snapshot that iteration walks.
#include "core/fetch/Headers.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/FetchConversions.h"

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ValueRef;

// Missing or undefined: empty. Another Headers: its entries appended. An
// array: each element that is an array is a pair (another length throws a
// TypeError), stored as by set; other elements are skipped. Any other
// object: its own string-keyed properties in order, stored as by set. Null
// and other primitives: empty.
ScriptWrappable* headersConstructorCustom(ExecutionStateRef* state, ValueRef* init)
{
    auto* headers = new Headers(Bindings::executionContextOf(state));
    GCVector<String*> keep;
    HeadersInit list = Bindings::toHeadersInit(state, init, keep);
    switch (list.kind) {
    case HeadersInit::HeadersKind:
        headers->fill(*list.headers);
        break;
    case HeadersInit::PairsKind:
        headers->fill(list.pairs);
        break;
    case HeadersInit::RecordKind:
        headers->fill(list.record);
        break;
    case HeadersInit::None:
        break;
    }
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
