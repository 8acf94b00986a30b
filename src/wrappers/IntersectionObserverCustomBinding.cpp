// The IntersectionObserver constructor with its IntersectionObserverInit
// dictionary, and the root and thresholds getters.
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/IntersectionObserver.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <vector>

namespace Quendril {

namespace {

// root, rootMargin and threshold are read first, then converted in that
// order. A root that is neither null, an Element nor a Document is a
// TypeError; a missing rootMargin is "0px"; threshold is one number or a
// sequence of numbers.
IntersectionObserverInit toIntersectionObserverInit(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    IntersectionObserverInit init;
    if (value->isUndefinedOrNull())
        return init;
    if (!value->isObject())
        Bindings::throwTypeError(state, "Failed to generate IntersectionObserverInit from non-object");
    Kestrone::ObjectRef* object = value->asObject();
    Kestrone::ValueRef* root = object->get(state, Bindings::asciiString("root"));
    Kestrone::ValueRef* rootMargin = object->get(state, Bindings::asciiString("rootMargin"));
    Kestrone::ValueRef* threshold = object->get(state, Bindings::asciiString("threshold"));
    if (!root->isUndefinedOrNull()) {
        ScriptWrappable* native = root->isObject() ? nativeObjectFromValue(root) : nullptr;
        if (!native || !(native->isElement() || native->isDocument()))
            Bindings::throwTypeError(state, "Failed to read the 'root' property from 'IntersectionObserverInit': "
                                            "The provided value is not of type '(Document or Element)'.");
        init.root = static_cast<Node*>(native);
        init.hasRoot = true;
    }
    init.rootMargin = rootMargin->isUndefined() ? String::fromASCII("0px") : Bindings::toNativeString(state, rootMargin);
    init.hasRootMargin = true;
    if (!threshold->isUndefined()) {
        if (threshold->isObject() && Bindings::isSequenceObject(state, threshold)) {
            GCVector<double> numbers = Bindings::numberSequence<double>(state, threshold);
            init.threshold.assign(numbers.begin(), numbers.end());
        } else {
            init.threshold.push_back(threshold->toNumber(state));
        }
        init.hasThreshold = true;
    }
    return init;
}

} // namespace

// The options are converted before the callback is looked at; a callback
// that cannot be called is a TypeError.
ScriptWrappable* intersectionobserverConstructorCustom(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* callback, Kestrone::ValueRef* options)
{
    bool withOptions = !options->isUndefined();
    IntersectionObserverInit init = withOptions ? toIntersectionObserverInit(state, options) : IntersectionObserverInit();
    if (!callback->isCallable())
        Bindings::throwTypeError(state, "Failed to construct 'IntersectionObserver': The callback provided as "
                                        "parameter 1 is not a function.");
    ExecutionContext* context = Bindings::executionContextOf(state);
    if (!withOptions)
        return new IntersectionObserver(context, callback);
    return new IntersectionObserver(context, callback, init);
}

Kestrone::ValueRef* rootIntersectionObserverGetterCustom(Kestrone::ExecutionStateRef*, IntersectionObserver* observer)
{
    IntersectionObserver::Root root = observer->root();
    if (!root.given || !root.node)
        return Kestrone::ValueRef::createNull();
    return Bindings::wrapperResult(root.node);
}

// A new array on every read.
Kestrone::ValueRef* thresholdsIntersectionObserverGetterCustom(
    Kestrone::ExecutionStateRef* state, IntersectionObserver* observer)
{
    std::vector<double> thresholds = observer->thresholds();
    GCVector<double> numbers;
    for (double threshold : thresholds)
        numbers.append(threshold);
    return Bindings::numberSequenceResult(state, numbers);
}

} // namespace Quendril
