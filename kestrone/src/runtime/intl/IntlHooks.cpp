/*
 * Routes the locale-aware text methods of strings, numbers, BigInts and dates to Intl objects.
 * Each entry point first asks usesDefaults: when locales or options were given, it builds a new
 * Intl object for this one call and does not keep it. Otherwise hookObject supplies the object
 * stored on the current global object, so later default calls skip the creation. Numbers and
 * BigInts share one stored object, while dates store one for each text form.
 */
#include "runtime/intl/IntlHooks.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/intl/IntlCollator.h"
#include "runtime/intl/IntlDateTimeFormatObject.h"
#include "runtime/intl/IntlNumberFormat.h"

namespace Kestrone {
namespace Intl {

namespace {

// Null or an empty options object counts as given, so such a call takes the create path and never
// sees the kept object.
bool usesDefaults(const Value& locales, const Value& options)
{
    return locales.isUndefined() && options.isUndefined();
}

// The realm's kept object of a hook, made by `make` on first use.
template <typename Make>
Object* hookObject(ExecutionState& state, GlobalObject::IntlHook hook, Make make)
{
    GlobalObject* global = state.context()->globalObject();
    if (Object* object = global->intlHookObject(hook))
        return object;
    Object* object = make();
    // Stored only after make has returned: a creation that throws leaves the slot empty, and the
    // next call tries again.
    global->setIntlHookObject(hook, object);
    return object;
}

} // namespace

int localeCompare(ExecutionState& state, String* x, String* y, const Value& locales, const Value& options)
{
    if (!usesDefaults(locales, options))
        return IntlCollator::compare(state, IntlCollator::create(state, locales, options), x, y);
    Object* collator = hookObject(state, GlobalObject::IntlHook::LocaleCompare,
        [&] { return IntlCollator::create(state, Value(), Value()); });
    return IntlCollator::compare(state, collator, x, y);
}

String* numberToLocaleString(ExecutionState& state, double x, const Value& locales, const Value& options)
{
    if (!usesDefaults(locales, options))
        return IntlNumberFormat::format(state, IntlNumberFormat::create(state, locales, options), x);
    Object* format = hookObject(state, GlobalObject::IntlHook::NumberToLocaleString,
        [&] { return IntlNumberFormat::create(state, Value(), Value()); });
    return IntlNumberFormat::format(state, format, x);
}

String* bigIntToLocaleString(ExecutionState& state, String* decimal, const Value& locales, const Value& options)
{
    if (!usesDefaults(locales, options))
        return IntlNumberFormat::formatBigInt(state, IntlNumberFormat::create(state, locales, options), decimal);
    // The same slot as in numberToLocaleString, filled from the same arguments, so whichever
    // method runs first makes the object for both.
    Object* format = hookObject(state, GlobalObject::IntlHook::NumberToLocaleString,
        [&] { return IntlNumberFormat::create(state, Value(), Value()); });
    return IntlNumberFormat::formatBigInt(state, format, decimal);
}

String* dateToLocaleString(ExecutionState& state, double time, const Value& locales, const Value& options, DateTextForm form)
{
    const char* required = form == DateTextForm::DateAndTime ? "any" : form == DateTextForm::Date ? "date" : "time";
    const char* defaults = form == DateTextForm::DateAndTime ? "all" : required;
    auto make = [&] {
        return IntlDateTimeFormatObject::create(state, locales, options, required, defaults);
    };
    if (!usesDefaults(locales, options))
        return make()->format(state, time);
    // One slot per form, because the kept object has its required and default fields built in: a
    // Date object could not serve Time.
    GlobalObject::IntlHook hook = form == DateTextForm::DateAndTime ? GlobalObject::IntlHook::DateToLocaleString
        : form == DateTextForm::Date                               ? GlobalObject::IntlHook::DateToLocaleDateString
                                                                   : GlobalObject::IntlHook::DateToLocaleTimeString;
    // The cast holds because these three slots are filled here, with what make returns.
    auto* format = static_cast<IntlDateTimeFormatObject*>(hookObject(state, hook, make));
    return format->format(state, time);
}

} // namespace Intl
} // namespace Kestrone
