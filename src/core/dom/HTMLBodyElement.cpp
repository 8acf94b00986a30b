#include "core/dom/HTMLBodyElement.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/Document.h"
#include "core/dom/HTMLIFrameElement.h"
#include "core/page/BrowsingContext.h"
#include "platform/text/String.h"

#include <cstring>
#include <string>

namespace Quendril {

namespace {

// A margin attribute as a length: a non-negative number is taken as CSS
// pixels, a non-negative length with a unit as written; percentages,
// negative values and other text give nothing (empty).
std::string marginLength(String* text)
{
    if (!text || text->isEmpty())
        return {};
    std::string value = text->toUTF8String();
    size_t i = 0;
    if (value[i] == '+')
        ++i;
    size_t digits = i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9')
        ++i;
    bool whole = i > digits;
    if (i < value.size() && value[i] == '.') {
        size_t fraction = ++i;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9')
            ++i;
        whole = whole || i > fraction;
    }
    if (!whole)
        return {};
    if (i == value.size())
        return value + "px";
    for (size_t unit = i; unit < value.size(); ++unit) {
        char c = value[unit];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return {};
    }
    return value;
}

// Declares the margin on both sides; false when the value does not read.
bool declareMargins(CSSStyleDeclaration& declaration, String* text, const char* first, const char* second)
{
    std::string value = marginLength(text);
    if (value.empty())
        return false;
    auto kind = CSSStyleDeclaration::lookupKeyKind(first, std::strlen(first));
    if (!declaration.setPropertyInternal(kind, value.data(), value.size(), false))
        return false;
    kind = CSSStyleDeclaration::lookupKeyKind(second, std::strlen(second));
    declaration.setPropertyInternal(kind, value.data(), value.size(), false);
    return true;
}

} // namespace

void HTMLBodyElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    HTMLElement::collectPresentationalStyle(declaration);
    Document* document = ownerDocument();
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    HTMLIFrameElement* frame = context && context->parent() ? context->owner() : nullptr;
    if (!frame || document->body() != this)
        return;
    declareMargins(declaration, frame->getAttribute("marginwidth"), "margin-left", "margin-right");
    declareMargins(declaration, frame->getAttribute("marginheight"), "margin-top", "margin-bottom");
}

} // namespace Quendril
