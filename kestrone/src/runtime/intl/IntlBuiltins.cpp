// The Intl namespace of a realm: installed on the first read of the global
// `Intl`, or when engine code first needs one of its prototypes.
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlCollator.h"
#include "runtime/intl/IntlDateTimeFormatObject.h"
#include "runtime/intl/IntlDisplayNamesObject.h"
#include "runtime/intl/IntlListFormatObject.h"
#include "runtime/intl/IntlLocaleObject.h"
#include "runtime/intl/IntlNumberFormat.h"
#include "runtime/intl/IntlPluralRulesObject.h"
#include "runtime/intl/IntlRelativeTimeFormatObject.h"

#include <cstring>
#include <string>

namespace Kestrone {

namespace {

// The canonicalized list is copied into values and returned as a new array on each call, so a
// caller may change it freely. A tag such as "EN-us" comes back as "en-US".
Value builtinIntlGetCanonicalLocales(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Intl::LocaleList list = Intl::canonicalizeLocaleList(state, argv[0]);
    ValueVector values(list.begin(), list.end());
    return Builtins::createArrayFromList(state, values.size(), values.data());
}

} // namespace

void GlobalObject::installIntl(ExecutionState& state)
{
    // Once the namespace exists, later calls return at once, which keeps the constructors and
    // prototypes the same objects for the life of the realm.
    if (m_intl)
        return;
    StaticStrings& strings = m_context->staticStrings();
    ObjectPropertyName toStringTag(m_context->vmInstance()->toStringTagSymbol());
    // Sets the text that Object.prototype.toString shows for instances. The lambdas here capture
    // by reference and may not outlive this call. The length comes from strlen, so `text` has to
    // be a zero-terminated ASCII literal.
    auto tag = [&](Object* target, const char* text) {
        Builtins::defineValue(state, target, toStringTag, Value(String::fromASCII(text, std::strlen(text))),
            Builtins::toStringTagAttributes);
    };
    // Defines a read-only accessor: the null last argument means there is no setter. The property
    // and its getter function have separate names, so both are passed.
    auto getter = [&](Object* target, const AtomicString& name, const AtomicString& getterName, NativeFunctionPointer native) {
        Builtins::defineAccessor(state, target, ObjectPropertyName(name), Builtins::createFunction(state, getterName, native, 0), nullptr);
    };
    // Gives each Intl class a prototype that inherits from the realm's Object.prototype and is
    // linked to its constructor. The caller still has to store it in the matching member and add
    // the methods.
    auto makePrototype = [&](NativeFunctionObject* constructor) {
        auto* prototype = new Object(state, m_objectPrototype);
        prototype->convertToNonTransitionStructure(state, true);
        Builtins::linkConstructorAndPrototype(state, constructor, prototype);
        return prototype;
    };

    auto* intl = new Object(state, m_objectPrototype);
    // Set before anything else is built, so a nested request during the setup returns at the guard
    // and does not start a second namespace. A non-null m_intl therefore means that installation
    // has begun, not that it has finished.
    m_intl = intl;
    intl->convertToNonTransitionStructure(state);

    NativeFunctionObject* collator = Builtins::createConstructor(state, strings.Collator, IntlCollator::constructor, 0);
    // Collator is the one class whose constructor is kept in a member as well; for the others only
    // the prototype is stored.
    m_intlCollator = collator;
    Object* collatorPrototype = makePrototype(collator);
    // These members hold the original prototypes for engine code. A script that later replaces a
    // property of Intl does not change what the engine finds here.
    m_intlCollatorPrototype = collatorPrototype;
    // An accessor and not a method: reading `compare` yields a function tied to that collator, so
    // it can be passed on alone, as in list.sort(collator.compare).
    getter(collatorPrototype, strings.compare, strings.getCompare, IntlCollator::compareGetter);
    Builtins::defineMethod(state, collatorPrototype, strings.resolvedOptions, IntlCollator::resolvedOptions, 0);
    tag(collatorPrototype, "Intl.Collator");
    // Defined on the constructor, not on the prototype, so it is called as
    // Intl.Collator.supportedLocalesOf(...).
    Builtins::defineMethod(state, collator, strings.supportedLocalesOf, IntlCollator::supportedLocalesOf, 1);

    NativeFunctionObject* dateTimeFormat
        = Builtins::createConstructor(state, strings.DateTimeFormat, IntlDateTimeFormatObject::constructor, 0);
    Object* dateTimeFormatPrototype = makePrototype(dateTimeFormat);
    m_intlDateTimeFormatPrototype = dateTimeFormatPrototype;
    // As with compare, reading `format` gives a function tied to its formatter, usable as a
    // callback such as dates.map(formatter.format). formatToParts is an ordinary method and needs
    // its receiver.
    getter(dateTimeFormatPrototype, strings.format, strings.getFormat, IntlDateTimeFormatObject::formatGetter);
    Builtins::defineMethod(
        state, dateTimeFormatPrototype, strings.formatToParts, IntlDateTimeFormatObject::formatToPartsMethod, 1);
    Builtins::defineMethod(
        state, dateTimeFormatPrototype, strings.resolvedOptions, IntlDateTimeFormatObject::resolvedOptionsMethod, 0);
    Builtins::defineMethod(state, dateTimeFormat, strings.supportedLocalesOf, IntlDateTimeFormatObject::supportedLocalesOf, 1);

    NativeFunctionObject* numberFormat
        = Builtins::createConstructor(state, strings.NumberFormat, IntlNumberFormat::constructor, 0);
    Object* numberFormatPrototype = makePrototype(numberFormat);
    m_intlNumberFormatPrototype = numberFormatPrototype;
    // NumberFormat follows the same split: `format` is an accessor, the other members are methods.
    getter(numberFormatPrototype, strings.format, strings.getFormat, IntlNumberFormat::formatGetter);
    Builtins::defineMethod(state, numberFormatPrototype, strings.formatToParts, IntlNumberFormat::formatToPartsMethod, 1);
    Builtins::defineMethod(state, numberFormatPrototype, strings.resolvedOptions, IntlNumberFormat::resolvedOptions, 0);
    tag(numberFormatPrototype, "Object");
    Builtins::defineMethod(state, numberFormat, strings.supportedLocalesOf, IntlNumberFormat::supportedLocalesOf, 1);

    // Interns names on the spot, for those that are not taken from StaticStrings.
    auto atom = [&](const char* text) { return AtomicString(state, text); };
    auto getterNamed = [&](Object* target, const char* name, NativeFunctionPointer native) {
        // Builds the getter's function name from the property name, so "baseName" gets a getter
        // called "get baseName". The temporary std::string lives until the whole call has ended,
        // which keeps the pointer from c_str() valid while it is read.
        getter(target, atom(name), atom((std::string("get ") + name).c_str()), native);
    };

    NativeFunctionObject* pluralRules
        = Builtins::createConstructor(state, atom("PluralRules"), IntlPluralRulesObject::constructor, 0);
    Object* pluralRulesPrototype = makePrototype(pluralRules);
    m_intlPluralRulesPrototype = pluralRulesPrototype;
    // select is a plain method with one argument, the number to classify, so it cannot be detached
    // from its object the way `format` above can.
    Builtins::defineMethod(state, pluralRulesPrototype, atom("select"), IntlPluralRulesObject::select, 1);
    Builtins::defineMethod(state, pluralRulesPrototype, strings.resolvedOptions, IntlPluralRulesObject::resolvedOptionsMethod, 0);
    tag(pluralRulesPrototype, "Intl.PluralRules");
    Builtins::defineMethod(state, pluralRules, strings.supportedLocalesOf, IntlPluralRulesObject::supportedLocalesOf, 1);

    // Length 1, unlike most constructors here, because the language tag is required.
    NativeFunctionObject* locale = Builtins::createConstructor(state, atom("Locale"), IntlLocaleObject::constructor, 1);
    Object* localePrototype = makePrototype(locale);
    m_intlLocalePrototype = localePrototype;
    tag(localePrototype, "Intl.Locale");
    // Each accessor computes its answer from the receiver, so the prototype itself holds no locale
    // data. The order of these calls is the order in which script code sees the keys.
    getterNamed(localePrototype, "baseName", IntlLocaleObject::baseNameGetter);
    getterNamed(localePrototype, "calendar", IntlLocaleObject::calendarGetter);
    getterNamed(localePrototype, "caseFirst", IntlLocaleObject::caseFirstGetter);
    getterNamed(localePrototype, "collation", IntlLocaleObject::collationGetter);
    getterNamed(localePrototype, "hourCycle", IntlLocaleObject::hourCycleGetter);
    getterNamed(localePrototype, "numeric", IntlLocaleObject::numericGetter);
    getterNamed(localePrototype, "numberingSystem", IntlLocaleObject::numberingSystemGetter);
    getterNamed(localePrototype, "language", IntlLocaleObject::languageGetter);
    getterNamed(localePrototype, "script", IntlLocaleObject::scriptGetter);
    getterNamed(localePrototype, "region", IntlLocaleObject::regionGetter);
    Builtins::defineMethod(state, localePrototype, atom("toString"), IntlLocaleObject::toStringMethod, 0);
    // maximize adds the likely subtags and minimize removes them, for example "en" to "en-Latn-US"
    // and back.
    Builtins::defineMethod(state, localePrototype, atom("maximize"), IntlLocaleObject::maximizeMethod, 0);
    Builtins::defineMethod(state, localePrototype, atom("minimize"), IntlLocaleObject::minimizeMethod, 0);
    // The plural accessors list the values in use for the locale, whereas the singular ones above
    // report what the locale itself specifies.
    getterNamed(localePrototype, "calendars", IntlLocaleObject::calendarsGetter);
    getterNamed(localePrototype, "collations", IntlLocaleObject::collationsGetter);
    getterNamed(localePrototype, "hourCycles", IntlLocaleObject::hourCyclesGetter);
    getterNamed(localePrototype, "numberingSystems", IntlLocaleObject::numberingSystemsGetter);
    getterNamed(localePrototype, "textInfo", IntlLocaleObject::textInfoGetter);
    getterNamed(localePrototype, "weekInfo", IntlLocaleObject::weekInfoGetter);
    getterNamed(localePrototype, "timeZones", IntlLocaleObject::timeZonesGetter);

    NativeFunctionObject* relativeTimeFormat
        = Builtins::createConstructor(state, atom("RelativeTimeFormat"), IntlRelativeTimeFormatObject::constructor, 0);
    Object* relativeTimeFormatPrototype = makePrototype(relativeTimeFormat);
    m_intlRelativeTimeFormatPrototype = relativeTimeFormatPrototype;
    tag(relativeTimeFormatPrototype, "Intl.RelativeTimeFormat");
    // Here `format` is a method with two arguments, the amount and its unit, as in format(-1,
    // "day"), and not an accessor as on the number and date formatters.
    Builtins::defineMethod(state, relativeTimeFormatPrototype, strings.format, IntlRelativeTimeFormatObject::formatMethod, 2);
    Builtins::defineMethod(
        state, relativeTimeFormatPrototype, strings.formatToParts, IntlRelativeTimeFormatObject::formatToPartsMethod, 2);
    Builtins::defineMethod(
        state, relativeTimeFormatPrototype, strings.resolvedOptions, IntlRelativeTimeFormatObject::resolvedOptionsMethod, 0);
    Builtins::defineMethod(
        state, relativeTimeFormat, strings.supportedLocalesOf, IntlRelativeTimeFormatObject::supportedLocalesOf, 1);

    // Length 2: the options are required as well as the locales, because they must name the type
    // of thing to display.
    NativeFunctionObject* displayNames
        = Builtins::createConstructor(state, atom("DisplayNames"), IntlDisplayNamesObject::constructor, 2);
    Object* displayNamesPrototype = makePrototype(displayNames);
    m_intlDisplayNamesPrototype = displayNamesPrototype;
    tag(displayNamesPrototype, "Intl.DisplayNames");
    Builtins::defineMethod(state, displayNamesPrototype, atom("of"), IntlDisplayNamesObject::ofMethod, 1);
    Builtins::defineMethod(state, displayNamesPrototype, strings.resolvedOptions, IntlDisplayNamesObject::resolvedOptionsMethod, 0);

    NativeFunctionObject* listFormat
        = Builtins::createConstructor(state, atom("ListFormat"), IntlListFormatObject::constructor, 0);
    Object* listFormatPrototype = makePrototype(listFormat);
    m_intlListFormatPrototype = listFormatPrototype;
    Builtins::defineMethod(state, listFormat, strings.supportedLocalesOf, IntlListFormatObject::supportedLocalesOf, 1);
    Builtins::defineMethod(state, listFormatPrototype, strings.resolvedOptions, IntlListFormatObject::resolvedOptionsMethod, 0);
    // Takes one argument, the iterable of strings to join, and like the relative time formatter is
    // a method that needs its receiver.
    Builtins::defineMethod(state, listFormatPrototype, strings.format, IntlListFormatObject::formatMethod, 1);
    Builtins::defineMethod(state, listFormatPrototype, strings.formatToParts, IntlListFormatObject::formatToPartsMethod, 1);
    tag(listFormatPrototype, "Intl.ListFormat");

    tag(intl, "Intl");
    // The constructors are attached to the namespace after their prototypes have been filled. The
    // names made with atom() here have to match those given to createConstructor above, or a
    // constructor's name would differ from the property it is found under.
    Builtins::defineValue(state, intl, ObjectPropertyName(strings.Collator), Value(collator));
    Builtins::defineValue(state, intl, ObjectPropertyName(strings.DateTimeFormat), Value(dateTimeFormat));
    Builtins::defineValue(state, intl, ObjectPropertyName(strings.NumberFormat), Value(numberFormat));
    Builtins::defineValue(state, intl, ObjectPropertyName(atom("PluralRules")), Value(pluralRules));
    Builtins::defineValue(state, intl, ObjectPropertyName(atom("Locale")), Value(locale));
    Builtins::defineValue(state, intl, ObjectPropertyName(atom("RelativeTimeFormat")), Value(relativeTimeFormat));
    Builtins::defineValue(state, intl, ObjectPropertyName(atom("DisplayNames")), Value(displayNames));
    Builtins::defineValue(state, intl, ObjectPropertyName(atom("ListFormat")), Value(listFormat));
    Builtins::defineMethod(state, intl, strings.getCanonicalLocales, builtinIntlGetCanonicalLocales, 1);

    // Publishing is the last step, so script code reading the global gets a namespace with its
    // members in place. Intl is a plain object and not a constructor.
    Builtins::publishGlobal(state, this, strings.Intl, Value(intl));
}

} // namespace Kestrone
