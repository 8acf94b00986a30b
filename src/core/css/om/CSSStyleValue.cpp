/*
 * Stores the values scripts give to keyword and unit objects and refuses those that may not be
 * kept. Both constructors go through the same setters as later writes, so a bad value throws
 * during construction, and each setter checks before it assigns.
 */
#include "core/css/om/CSSStyleValue.h"

#include "core/dom/CollectedArray.h"
#include "core/dom/DOMException.h"
#include "platform/text/String.h"

#include <cmath>

namespace Quendril {

namespace StyleValueDetail {

void requireFinite(ExecutionContext* context, double value)
{
    // Refuses NaN and both infinities; zero and negative numbers pass.
    if (!std::isfinite(value))
        throw new DOMException(context, DOMException::ScriptTypeErrorAlternate, "The provided double value is non-finite");
}

} // namespace StyleValueDetail

CSSStyleValue* CSSStyleValue::parse(String*, String*) { return nullptr; }

void CSSStyleValue::parseAll(String*, String*, CollectedArray<CSSStyleValue*>&) { }

CSSKeywordValue::CSSKeywordValue(ScriptBindingInstance* instance, ExecutionContext* context, String* value)
    : CSSStyleValue(instance)
{
    setValue(context, value);
}

void CSSKeywordValue::setValue(ExecutionContext* context, String* value)
{
    if (!value || value->isEmpty())
        throw new DOMException(context, DOMException::ScriptTypeErrorAlternate, "TypeError");
    m_value = value;
}

CSSNumericValue* CSSNumericValue::parse(String*) { return nullptr; }

// A null unit becomes the empty string, so unit() has a string to return. The unit is not checked
// against known units.
CSSUnitValue::CSSUnitValue(ScriptBindingInstance* instance, ExecutionContext* context, double value, String* unit)
    : CSSNumericValue(instance)
    , m_unit(unit ? unit : String::emptyString)
{
    setValue(context, value);
}

void CSSUnitValue::setValue(ExecutionContext* context, double value)
{
    StyleValueDetail::requireFinite(context, value);
    m_value = value;
}

} // namespace Quendril
