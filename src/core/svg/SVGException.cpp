/*
 * Builds and throws the DOMException by which SVG code reports a failure, finding the execution
 * context through the owner element's document. The checks for non-finite numbers end in the same
 * function.
 */
#include "core/svg/SVGException.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/svg/SVGElement.h"

#include <cmath>

namespace Quendril {

namespace {

// Null for any other code, so a caller with such a code passes its own message, as
// throwNonFiniteSVGNumber does.
const char* codeName(uint16_t code)
{
    switch (code) {
    case DOMException::IndexSizeError:
        return "IndexSizeError";
    case DOMException::NoModificationAllowedError:
        return "NoModificationAllowedError";
    case DOMException::NotSupportedError:
        return "NotSupportedError";
    case DOMException::SyntaxError:
        return "SyntaxError";
    default:
        return nullptr;
    }
}

} // namespace

void throwSVGException(const SVGElement* owner, uint16_t code, const char* message)
{
    // A null owner, or one without a document, still throws, with a null context.
    Document* document = owner ? owner->ownerDocument() : nullptr;
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    // A pointer is thrown, so a handler has to catch a pointer type.
    throw new DOMException(context, code, message ? message : codeName(code));
}

void throwNonFiniteSVGNumber(const SVGElement* owner)
{
    throwSVGException(owner, DOMException::ScriptTypeErrorAlternate, "The provided float value is non-finite");
}

void checkFiniteSVGNumber(const SVGElement* owner, float x)
{
    if (!std::isfinite(x))
        throwNonFiniteSVGNumber(owner);
}

} // namespace Quendril
