// new Range() at the start of the calling script's document, and
// compareBoundaryPoints, whose comparison code is checked with all 32 bits
// (65536 is not START_TO_START).
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Range.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

ScriptWrappable* rangeConstructorCustom(Kestrone::ExecutionStateRef* state)
{
    Document* document = Bindings::documentOf(state);
    return document ? new Range(document) : nullptr;
}

Kestrone::ValueRef* compareBoundaryPointsRangeCustom(
    Kestrone::ExecutionStateRef*, Range* range, uint32_t how, Range* source)
{
    if (how > Range::EndToStart)
        throw new DOMException(range->document()->executionContext(), DOMException::NotSupportedError);
    return Kestrone::ValueRef::createInt32(range->compareBoundaryPoints(static_cast<uint16_t>(how), source));
}

} // namespace Quendril
