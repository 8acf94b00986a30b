// fetch() on the window: the promise of one fetch operation.
#include "binding/Promise.h"
#include "binding/generated/RequestInitBinding.h"
#include "core/fetch/FetchOperation.h"
#include "core/page/Window.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/FetchConversions.h"
#include "wrappers/FetchPromises.h"

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ValueRef;

namespace {

// Settles the promise with the response's wrapper once the headers are in,
// or rejects it with an Error whose message is the failure's.
class ScriptFetchCallback final : public FetchCallback {
public:
    explicit ScriptFetchCallback(Promise* promise)
        : m_promise(promise)
    {
    }
    void resolved(Response* response) override { m_promise->resolve(Bindings::wrapperResult(response)); }
    void rejected(String* message) override { Bindings::rejectPromise(m_promise, Kestrone::None, message); }

private:
    Promise* m_promise;
};

} // namespace

// Without an init (or with undefined) the input alone makes the request;
// otherwise the init is converted first. A Request input is fetched itself
// and an init beside it is ignored. The Request constructor's TypeErrors are
// thrown, not turned into rejections.
ValueRef* fetchWindowCustom(ExecutionStateRef* state, Window*, ValueRef* input, ValueRef* init)
{
    ExecutionContext* context = Bindings::executionContextOf(state);
    GCVector<String*> keep;
    Promise* promise = Bindings::newPromise(state);
    auto* callback = new ScriptFetchCallback(promise);
    if (init->isUndefined()) {
        Bindings::RequestInput from = Bindings::toRequestInput(state, input);
        if (from.request)
            FetchOperation::fetch(context, from.request, callback);
        else
            FetchOperation::fetch(context, from.url, nullptr, callback);
        return Bindings::anyResult(promise->promise());
    }
    // The headers member is read once the dictionary is converted.
    RequestInit record = toRequestInitFromValueRef(state, init);
    if (record.headers)
        record.headerList = Bindings::toHeadersInit(state, record.headers, keep);
    Bindings::RequestInput from = Bindings::toRequestInput(state, input);
    if (from.request)
        FetchOperation::fetch(context, from.request, callback);
    else
        FetchOperation::fetch(context, from.url, &record, callback);
    return Bindings::anyResult(promise->promise());
}

} // namespace Quendril
