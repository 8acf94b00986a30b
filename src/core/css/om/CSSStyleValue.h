// The typed style values scripts can make: keyword and unit values with a
// value to read and change, and parse functions that give nothing (no
// property takes or returns these values yet).
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class ExecutionContext;
template<typename T> class CollectedArray;
class String;

class CSSStyleValue : public ScriptWrappable {
public:
    explicit CSSStyleValue(ScriptBindingInstance* instance)
        : m_instance(instance)
    {
    }
    QUENDRIL_WRAPPER_OF(CSSStyleValue)
    ScriptBindingInstance* scriptBindingInstance() override { return m_instance; }

    // Nothing is parsed: null.
    static CSSStyleValue* parse(String* property, String* text);
    // Nothing is parsed: no values.
    static void parseAll(String* property, String* text, CollectedArray<CSSStyleValue*>& out);

private:
    ScriptBindingInstance* m_instance;
};

class CSSKeywordValue final : public CSSStyleValue {
public:
    // TypeError for an empty value.
    CSSKeywordValue(ScriptBindingInstance*, ExecutionContext*, String* value);
    QUENDRIL_WRAPPER_OF(CSSKeywordValue)

    String* value() const { return m_value; }
    // TypeError for an empty value, which leaves the old one.
    void setValue(ExecutionContext*, String*);

private:
    String* m_value { nullptr };
};

class CSSNumericValue : public CSSStyleValue {
public:
    explicit CSSNumericValue(ScriptBindingInstance* instance)
        : CSSStyleValue(instance)
    {
    }
    QUENDRIL_WRAPPER_OF(CSSNumericValue)
    // Nothing is parsed: null.
    static CSSNumericValue* parse(String* text);
};

class CSSUnitValue final : public CSSNumericValue {
public:
    // TypeError for a value that is not finite; the unit is kept as given.
    CSSUnitValue(ScriptBindingInstance*, ExecutionContext*, double value, String* unit);
    QUENDRIL_WRAPPER_OF(CSSUnitValue)

    double value() const { return m_value; }
    void setValue(ExecutionContext*, double);
    String* unit() const { return m_unit; }

private:
    double m_value { 0 };
    String* m_unit;
};

} // namespace Quendril
