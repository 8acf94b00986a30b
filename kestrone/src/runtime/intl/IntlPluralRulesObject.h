// Intl.PluralRules objects: the plural category of a number, cardinal or
// ordinal. A classic ICU number format rounds the number the way it would be
// shown (the digit options), and the locale's ICU plural rules pick the
// keyword. Both handles are opened once per object and closed by its
// finalizer.
#pragma once

#include "runtime/Object.h"

namespace RuntimeICUBinder {
struct UNumberFormat;
struct UPluralRules;
}

namespace Kestrone {

class IntlPluralRulesObject : public Object {
public:
    // Reads the locales and options and opens the ICU handles.
    IntlPluralRulesObject(ExecutionState& state, Object* prototype, const Value& locales, const Value& options);

    bool isIntlPluralRulesObject() const override { return true; }

    // The keyword for a number; "other" for the infinities, empty when the
    // locale has no rules.
    String* resolvePlural(double n);
    Value resolvedOptions(ExecutionState& state);

    // The natives of Intl.PluralRules and its prototype.
    static Value constructor(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value supportedLocalesOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value select(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value resolvedOptionsMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);

private:
    static void finalize(PointerValue* self, void* data);

    String* m_locale;
    String* m_type;
    double m_minimumIntegerDigits = 1;
    double m_minimumFractionDigits = 0;
    double m_maximumFractionDigits = 3;
    double m_minimumSignificantDigits = 0;
    double m_maximumSignificantDigits = 0;
    bool m_hasSignificantDigits = false;
    RuntimeICUBinder::UPluralRules* m_pluralRules = nullptr;
    RuntimeICUBinder::UNumberFormat* m_numberFormat = nullptr;
};

} // namespace Kestrone
