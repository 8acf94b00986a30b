// Intl.NumberFormat: numbers as text through one ICU number formatter per
// object, opened from a skeleton built from the resolved options. A
// NumberFormat is a plain object with a slot holder (IntlObject.h); the slot
// holder's extra data keeps the formatter and one formatted-number result
// that every format call reuses.
#pragma once

#include "kestrone/Value.h"
#include "runtime/intl/IntlLocaleResolution.h"

#include <string>
#include <vector>

namespace Kestrone {

class ExecutionState;
class Object;
class String;
struct IntlFieldSpan;

class IntlNumberFormat {
public:
    // A new NumberFormat with the given prototype (the realm's
    // Intl.NumberFormat.prototype when null).
    static Object* create(ExecutionState& state, const Value& locales, const Value& options, Object* prototype = nullptr);
    static void initialize(ExecutionState& state, Object* object, const Value& locales, const Value& options);

    // `object` designates the slot holder (the NumberFormat or its bound
    // format function).
    static String* format(ExecutionState& state, Object* object, double x);
    // A BigInt's decimal text.
    static String* formatBigInt(ExecutionState& state, Object* object, String* decimal);
    static Value formatToParts(ExecutionState& state, Object* object, double x);

    static int currencyDigits(const std::u16string& code);
    static bool isWellFormedUnitIdentifier(const std::string& unit);
    static bool isSanctionedSimpleUnitIdentifier(const std::string& unit);
    static std::string unitType(const std::string& unit);
    static Intl::LocaleData localeData(String* locale, size_t keyIndex);

    // The natives of Intl.NumberFormat and its prototype.
    static Value constructor(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value supportedLocalesOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value formatGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value formatToPartsMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value resolvedOptions(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
};

// One formatted field: UTF-16 offsets [begin, end) and the ICU field, or -1
// for a literal run.
struct IntlFieldSpan {
    int32_t begin;
    int32_t end;
    int32_t field;
};

namespace Intl {
// Splits integer spans around the spans nested in them, adds a literal span
// for every stretch no span covers, and orders the spans by begin.
void normalizeFieldSpans(std::vector<IntlFieldSpan>& spans, size_t textLength);
// The part type of a number field (x decides "nan", "infinity" and the sign).
const char* numberPartType(int32_t field, double x);
} // namespace Intl

} // namespace Kestrone
