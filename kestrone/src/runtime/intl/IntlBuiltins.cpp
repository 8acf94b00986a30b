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
#include "runtime/intl/IntlNumberFormat.h"

#include <cstring>

namespace Kestrone {

namespace {

Value builtinIntlGetCanonicalLocales(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Intl::LocaleList list = Intl::canonicalizeLocaleList(state, argv[0]);
    ValueVector values(list.begin(), list.end());
    return Builtins::createArrayFromList(state, values.size(), values.data());
}

} // namespace

void GlobalObject::installIntl(ExecutionState& state)
{
    if (m_intl)
        return;
    StaticStrings& strings = m_context->staticStrings();
    ObjectPropertyName toStringTag(m_context->vmInstance()->toStringTagSymbol());
    auto tag = [&](Object* target, const char* text) {
        Builtins::defineValue(state, target, toStringTag, Value(String::fromASCII(text, std::strlen(text))),
            Builtins::toStringTagAttributes);
    };
    auto getter = [&](Object* target, const AtomicString& name, const AtomicString& getterName, NativeFunctionPointer native) {
        Builtins::defineAccessor(state, target, ObjectPropertyName(name), Builtins::createFunction(state, getterName, native, 0), nullptr);
    };
    auto makePrototype = [&](NativeFunctionObject* constructor) {
        auto* prototype = new Object(state, m_objectPrototype);
        prototype->convertToNonTransitionStructure(state, true);
        Builtins::linkConstructorAndPrototype(state, constructor, prototype);
        return prototype;
    };

    auto* intl = new Object(state, m_objectPrototype);
    m_intl = intl;
    intl->convertToNonTransitionStructure(state);

    NativeFunctionObject* collator = Builtins::createConstructor(state, strings.Collator, IntlCollator::constructor, 0);
    m_intlCollator = collator;
    Object* collatorPrototype = makePrototype(collator);
    m_intlCollatorPrototype = collatorPrototype;
    getter(collatorPrototype, strings.compare, strings.getCompare, IntlCollator::compareGetter);
    Builtins::defineMethod(state, collatorPrototype, strings.resolvedOptions, IntlCollator::resolvedOptions, 0);
    tag(collatorPrototype, "Intl.Collator");
    Builtins::defineMethod(state, collator, strings.supportedLocalesOf, IntlCollator::supportedLocalesOf, 1);

    NativeFunctionObject* dateTimeFormat
        = Builtins::createConstructor(state, strings.DateTimeFormat, IntlDateTimeFormatObject::constructor, 0);
    Object* dateTimeFormatPrototype = makePrototype(dateTimeFormat);
    m_intlDateTimeFormatPrototype = dateTimeFormatPrototype;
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
    getter(numberFormatPrototype, strings.format, strings.getFormat, IntlNumberFormat::formatGetter);
    Builtins::defineMethod(state, numberFormatPrototype, strings.formatToParts, IntlNumberFormat::formatToPartsMethod, 1);
    Builtins::defineMethod(state, numberFormatPrototype, strings.resolvedOptions, IntlNumberFormat::resolvedOptions, 0);
    tag(numberFormatPrototype, "Object");
    Builtins::defineMethod(state, numberFormat, strings.supportedLocalesOf, IntlNumberFormat::supportedLocalesOf, 1);

    tag(intl, "Intl");
    Builtins::defineValue(state, intl, ObjectPropertyName(strings.Collator), Value(collator));
    Builtins::defineValue(state, intl, ObjectPropertyName(strings.DateTimeFormat), Value(dateTimeFormat));
    Builtins::defineValue(state, intl, ObjectPropertyName(strings.NumberFormat), Value(numberFormat));
    Builtins::defineMethod(state, intl, strings.getCanonicalLocales, builtinIntlGetCanonicalLocales, 1);

    Builtins::publishGlobal(state, this, strings.Intl, Value(intl));
}

} // namespace Kestrone
