// Intl.DisplayNames objects: the localized name of a language, region,
// script, currency, calendar or date-time field code. The object keeps one
// ICU locale-display-names handle and, for date-time fields, one pattern
// generator (opening one costs far more than a query); its finalizer closes
// both.
#pragma once

#include "runtime/Object.h"

namespace RuntimeICUBinder {
struct ULocaleDisplayNames;
struct UDateTimePatternGenerator;
}

namespace Kestrone {

class IntlDisplayNamesObject : public Object {
public:
    IntlDisplayNamesObject(ExecutionState& state, Object* prototype, const Value& locales, const Value& options);

    bool isIntlDisplayNamesObject() const override { return true; }

    // The code checked and put in canonical form for the type; RangeError
    // when it is not valid for it.
    static String* canonicalCode(ExecutionState& state, String* type, String* code);
    static bool isValidDateTimeField(String* code);
    // The name, the code (fallback "code") or undefined (fallback "none").
    Value of(ExecutionState& state, const Value& code);
    Value resolvedOptions(ExecutionState& state);

    // The natives of Intl.DisplayNames and its prototype.
    static Value constructor(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value ofMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value resolvedOptionsMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);

private:
    static void finalize(PointerValue* self, void* data);

    String* m_style;
    String* m_type;
    String* m_fallback;
    String* m_locale;
    String* m_languageDisplay;
    RuntimeICUBinder::ULocaleDisplayNames* m_displayNames = nullptr;
    RuntimeICUBinder::UDateTimePatternGenerator* m_patternGenerator = nullptr;
};

} // namespace Kestrone
