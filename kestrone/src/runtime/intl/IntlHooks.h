// The locale methods of the core builtins (String, Number, BigInt, Date)
// through Intl. Without locales and options each method keeps one Intl object
// per realm (opening an ICU formatter costs far more than formatting).
#pragma once

#include "kestrone/Value.h"

#include <string>

namespace Kestrone {

class ExecutionState;
class String;

namespace Intl {

// String.prototype.localeCompare: -1, 0 or 1.
int localeCompare(ExecutionState& state, String* x, String* y, const Value& locales, const Value& options);
// Number.prototype.toLocaleString.
String* numberToLocaleString(ExecutionState& state, double x, const Value& locales, const Value& options);
// BigInt.prototype.toLocaleString, from the BigInt's decimal text.
String* bigIntToLocaleString(ExecutionState& state, String* decimal, const Value& locales, const Value& options);

enum class DateTextForm { DateAndTime, Date, Time };
// Date.prototype.toLocaleString, toLocaleDateString, toLocaleTimeString of a
// valid time value.
String* dateToLocaleString(
    ExecutionState& state, double time, const Value& locales, const Value& options, DateTextForm form);

} // namespace Intl
} // namespace Kestrone
