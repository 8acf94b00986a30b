// The IntersectionObserver constructor with its IntersectionObserverInit
// dictionary, and the root and thresholds getters.
#include "binding/generated/ElementOrDocumentBinding.h"
#include "binding/generated/IntersectionObserverInitBinding.h"
#include "binding/generated/doubleOrSequenceOfdoubleBinding.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/IntersectionObserver.h"
#include "wrappers/BindingSupport.h"

#include <vector>

namespace Quendril {

// The root member: null gives none; an Element or a Document itself;
// anything else is a TypeError.
Node* toIntersectionObserverRoot(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    if (value->isNull())
        return nullptr;
    ElementOrDocument root = toElementOrDocumentFromValueRef(state, value);
    if (root.kind == 1)
        return root.element;
    if (root.kind == 2)
        return root.document;
    Bindings::throwTypeError(state, "Failed to read the 'root' property from 'IntersectionObserverInit': "
                                    "The provided value is not of type '(Document or Element)'.");
}

// The threshold member through its union: one number or a sequence of them.
// A value of neither kind keeps the default, a single 0.
std::vector<double> toIntersectionObserverThreshold(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    doubleOrSequenceOfdouble threshold = todoubleOrSequenceOfdoubleFromValueRef(state, value);
    if (threshold.kind == 1)
        return { threshold.number };
    if (threshold.kind == 2)
        return std::vector<double>(threshold.sequence.begin(), threshold.sequence.end());
    return { 0 };
}

// The options are converted before the callback is looked at; a callback
// that cannot be called is a TypeError.
ScriptWrappable* intersectionobserverConstructorCustom(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* callback, Kestrone::ValueRef* options)
{
    bool withOptions = !options->isUndefined();
    IntersectionObserverInit init = toIntersectionObserverInitFromValueRef(state, options);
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
