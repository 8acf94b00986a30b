// Intl.Locale objects: an immutable locale made from a language tag and
// options. It keeps the canonical base name with its language, script and
// region, the six Unicode keywords that become properties (ca, co, hc, kf,
// kn, nu) and the full locale string. The information getters (calendars,
// week data, time zones, ...) ask ICU on each read; the object itself holds
// no ICU handle.
#pragma once

#include "runtime/Object.h"
#include "runtime/intl/IntlLanguageTag.h"

#include <string>

namespace Kestrone {

class IntlLocaleObject : public Object {
public:
    // `options` may be null (no options).
    IntlLocaleObject(ExecutionState& state, Object* prototype, String* tag, Object* options);
    // With the realm's Intl.Locale.prototype.
    static IntlLocaleObject* create(ExecutionState& state, String* tag, Object* options);

    bool isIntlLocaleObject() const override { return true; }

    String* locale() const { return m_locale; }
    String* baseName() const { return m_baseName; }

    // The tag's base name rebuilt with the language, script and region
    // options; the extensions and private use stay the tag's.
    static LanguageTagParts applyOptionsToTag(ExecutionState& state, String* tag, Object* options);
    // One or two parts of 3 to 8 ASCII letters or digits joined by '-'.
    static bool isWellFormedTypeOption(const std::string& text);

    Value calendars(ExecutionState& state);
    Value collations(ExecutionState& state);
    Value hourCycles(ExecutionState& state);
    Value numberingSystems(ExecutionState& state);
    Value timeZones(ExecutionState& state);
    Value textInfo(ExecutionState& state);
    Value weekInfo(ExecutionState& state);
    // maximize (likely subtags added) or minimize; the receiver's extension
    // tail follows the rewritten base.
    IntlLocaleObject* likelySubtags(ExecutionState& state, bool maximize);

    // The natives of Intl.Locale and its prototype, in installation order.
    static Value constructor(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value baseNameGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value calendarGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value caseFirstGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value collationGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value hourCycleGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value numericGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value numberingSystemGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value languageGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value scriptGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value regionGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value toStringMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value maximizeMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value minimizeMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value calendarsGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value collationsGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value hourCyclesGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value numberingSystemsGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value textInfoGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value weekInfoGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value timeZonesGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);

private:
    String* m_language;
    String* m_script;
    String* m_region;
    String* m_baseName;
    String* m_locale;
    // Absent (null) when neither the tag nor the options give one.
    String* m_calendar = nullptr;
    String* m_caseFirst = nullptr;
    String* m_collation = nullptr;
    String* m_hourCycle = nullptr;
    String* m_numeric = nullptr;
    String* m_numberingSystem = nullptr;
};

namespace Intl {
// An ICU locale ID in place as a tag: '_' becomes '-', the text ends at the
// first '@' or non-ASCII byte, and doubled '-' are made single. Answers the
// new length.
size_t icuLocaleIDToTag(char* buffer, size_t length);
} // namespace Intl

} // namespace Kestrone
