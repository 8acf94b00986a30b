// Intl.RelativeTimeFormat objects: a signed amount of a calendar unit as a
// phrase ("in 3 days", "yesterday") through one ICU relative date-time
// formatter per object, opened on the data locale with the resolved
// numbering system and closed by the object's finalizer.
#pragma once

#include "runtime/Object.h"
#include "runtime/intl/IntlLocaleResolution.h"

namespace RuntimeICUBinder {
struct URelativeDateTimeFormatter;
}

namespace Kestrone {

class IntlRelativeTimeFormatObject : public Object {
public:
    IntlRelativeTimeFormatObject(ExecutionState& state, Object* prototype, const Value& locales, const Value& options);

    bool isIntlRelativeTimeFormatObject() const override { return true; }

    String* format(ExecutionState& state, String* unit, double x);
    Value formatToParts(ExecutionState& state, String* unit, double x);
    Value resolvedOptions(ExecutionState& state);

    static Intl::LocaleData localeData(String* locale, size_t keyIndex);

    // The natives of Intl.RelativeTimeFormat and its prototype.
    static Value constructor(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value supportedLocalesOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value formatMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value formatToPartsMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value resolvedOptionsMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);

private:
    static void finalize(PointerValue* self, void* data);

    String* m_locale;
    String* m_dataLocale;
    String* m_numberingSystem;
    String* m_style;
    String* m_numeric;
    RuntimeICUBinder::URelativeDateTimeFormatter* m_formatter = nullptr;
};

namespace Intl {
// ICU's relative date-time unit of a unit name ("day" or "days", ...), or
// -1 for any other text; `name` is then set to the singular name.
int relativeTimeUnit(String* unit, const char*& name);
} // namespace Intl

} // namespace Kestrone
