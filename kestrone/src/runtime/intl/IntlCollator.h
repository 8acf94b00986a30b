// Intl.Collator: strings compared by the rules of a locale through an ICU
// collator. A collator is a plain object with a slot holder (IntlObject.h);
// String.prototype.localeCompare compares through one as well.
#pragma once

#include "kestrone/Value.h"
#include "runtime/intl/IntlLocaleResolution.h"

namespace Kestrone {

class ExecutionState;
class Object;
class String;

class IntlCollator {
public:
    // A new collator with the given prototype (the realm's
    // Intl.Collator.prototype when null).
    static Object* create(ExecutionState& state, const Value& locales, const Value& options, Object* prototype = nullptr);
    static void initialize(ExecutionState& state, Object* collator, const Value& locales, const Value& options);
    // -1, 0 or 1. `holder` is any object that designates the collator's slot
    // holder (the collator or its bound compare function).
    static int compare(ExecutionState& state, Object* holder, String* x, String* y);

    static Intl::LocaleData sortLocaleData(String* locale, size_t keyIndex);
    static Intl::LocaleData searchLocaleData(String* locale, size_t keyIndex);

    // The natives of Intl.Collator and its prototype.
    static Value constructor(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value supportedLocalesOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value compareGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value resolvedOptions(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
};

} // namespace Kestrone
