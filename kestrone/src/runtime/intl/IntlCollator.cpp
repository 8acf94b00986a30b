/*
 * Compares strings by locale through ICU collators. Initialization reads the options, resolves the
 * locale, records the outcome in internal slots on a holder object, then opens an ICU collator
 * configured from those slots and hangs it on the same holder. Comparison reaches the holder from
 * either the collator or its bound compare function and hands both strings to ICU as UTF-16. The
 * prototype's natives look the holder up through the initializedCollator slot, so initialization
 * has to come first.
 */
#include "runtime/intl/IntlCollator.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/Object.h"
#include "runtime/String.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlLanguageTag.h"
#include "runtime/intl/IntlObject.h"

namespace Kestrone {

using namespace RuntimeICUBinder;

namespace {

// The locale data functions answer by position in this array: 0 for "co", 1 for "kn", 2 for "kf".
// Reordering the keys means changing their index tests too.
const char* const relevantKeys[] = { "co", "kn", "kf" };
const char* const initializedCollator = "initializedCollator";

// Finalizer for the holder. The ICU collator arrives as the data pointer that initialize passed to
// addFinalizer.
void closeICUCollator(PointerValue*, void* collator)
{
    call<ICU::ucol_close>(static_cast<UCollator*>(collator));
}

// Values for "kn" and "kf", which are the same for sorting and searching; another index gives an
// empty list. ECMA-402 treats the first entry of such a list as the locale's default, so the order
// matters.
Intl::LocaleData commonLocaleData(size_t keyIndex)
{
    Intl::LocaleData data;
    if (keyIndex == 1)
        data.values = { "false", "true" };
    else if (keyIndex == 2)
        data.values = { "false", "lower", "upper" };
    return data;
}

String* slotString(ExecutionState& state, Object* holder, const char* name)
{
    return Intl::readSlot(state, holder, name).toString(state);
}

// A string's UTF-16 units for ICU: 16-bit content in place, 8-bit content
// widened into an inline buffer (or the heap when long).
class UTF16Units {
public:
    explicit UTF16Units(String* string)
        : m_access(string->bufferAccess())
    {
        // 16-bit content is borrowed, not copied: the pointer stays good until the destructor
        // releases the access.
        if (!m_access.has8BitContent) {
            m_data = m_access.utf16();
            return;
        }
        char16_t* target = m_inline;
        // Exactly 64 units still fit inline; 65 go to the heap.
        if (m_access.length > inlineCapacity) {
            m_heap.resize(m_access.length);
            target = &m_heap[0];
        }
        const LChar* source = m_access.latin1();
        // Latin-1 codes equal the first 256 Unicode code points, so widening is a plain copy: 0xE9
        // becomes U+00E9.
        for (size_t i = 0; i < m_access.length; i++)
            target[i] = source[i];
        m_data = target;
    }
    ~UTF16Units() { m_access.release(); }
    // Copies are barred because m_data may point into this object's own m_inline, and two copies
    // would both release the one access.
    UTF16Units(const UTF16Units&) = delete;
    UTF16Units& operator=(const UTF16Units&) = delete;

    const char16_t* data() const { return m_data; }
    int32_t length() const { return static_cast<int32_t>(m_access.length); }

private:
    static constexpr size_t inlineCapacity = 64;
    StringBufferAccess m_access;
    // Points at the string's own buffer, m_inline or m_heap, depending on the content's width and
    // length.
    const char16_t* m_data;
    char16_t m_inline[inlineCapacity];
    std::u16string m_heap;
};

// Native behind the function that compareGetter hands out. The holder is found from the callee and
// the this value is ignored, so the function still works when passed on its own, for example to
// Array.prototype.sort.
Value builtinCompare(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* callee = state.resolveCallee();
    Intl::brandedSlotHolder(state, Value(callee), initializedCollator);
    // x is converted before y; the order is visible to scripts, since converting an object can run
    // its toString.
    String* x = argv[0].toString(state);
    String* y = argv[1].toString(state);
    return Value(IntlCollator::compare(state, callee, x, y));
}

} // namespace

// Offers the locale's own collations for "co". If ICU can't list them, the list holds just the
// empty entry.
Intl::LocaleData IntlCollator::sortLocaleData(String* locale, size_t keyIndex)
{
    if (keyIndex != 0)
        return commonLocaleData(keyIndex);
    Intl::LocaleData data;
    // The empty entry stands for no particular collation; initialize reports it as "default".
    data.values.push_back(std::string());
    UErrorCode status = U_ZERO_ERROR;
    std::string text = locale->toUTF8StdString();
    UEnumeration* names = call<ICU::ucol_getKeywordValuesForLocale>("collation", text.c_str(), 0, &status);
    if (U_FAILURE(status) || !names)
        return data;
    while (const char* name = call<ICU::uenum_next>(names, nullptr, &status)) {
        if (U_FAILURE(status))
            break;
        std::string collation = name;
        // ECMA-402 bars "standard" and "search" as collation values; searching is chosen through
        // the usage option instead.
        if (collation != "standard" && collation != "search")
            data.values.push_back(Intl::collationToBCP47(collation));
    }
    call<ICU::uenum_close>(names);
    return data;
}

// Offers no named collation for "co", only the empty entry, because the search usage itself picks
// the collation when the ICU locale is built.
Intl::LocaleData IntlCollator::searchLocaleData(String*, size_t keyIndex)
{
    if (keyIndex != 0)
        return commonLocaleData(keyIndex);
    Intl::LocaleData data;
    data.values.push_back(std::string());
    return data;
}

Object* IntlCollator::create(ExecutionState& state, const Value& locales, const Value& options, Object* prototype)
{
    GlobalObject* global = state.context()->globalObject();
    if (!prototype)
        prototype = global->intlCollatorPrototype(state);
    auto* collator = new Object(state, prototype);
    initialize(state, collator, locales, options);
    return collator;
}

// Reads and checks the options, fills the slots, then opens the ICU collator. A failure in ICU
// isn't thrown: the method returns early, the slots stay valid and compare falls back to code
// units.
void IntlCollator::initialize(ExecutionState& state, Object* collator, const Value& locales, const Value& optionsValue)
{
    Object* holder = Intl::ensureSlotHolder(state, collator);
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, locales);
    // Absent options become an object with a null prototype, so properties added to
    // Object.prototype can't leak in as options.
    Object* options = optionsValue.isUndefined() ? new Object(state, nullptr) : optionsValue.toObject(state);

    static const char* const usages[] = { "sort", "search" };
    Value usage = Intl::getOption(state, options, "usage", Intl::OptionType::String, usages,
        Value(Intl::asciiString("sort")));
    Intl::defineSlot(state, holder, "usage", usage);
    bool isSearch = Intl::equalsText(usage, "search");

    IntlRecord opt;
    static const char* const matchers[] = { "lookup", "best fit" };
    opt.insert("localeMatcher",
        Value(Intl::getOption(state, options, "localeMatcher", Intl::OptionType::String, matchers,
            Value(Intl::asciiString("best fit")))
                  .toString(state)));
    Value numeric = Intl::getOption(state, options, "numeric", Intl::OptionType::Boolean, nullptr, 0, Value());
    // An absent option is stored as the text "undefined", which matches none of the values
    // commonLocaleData offers. The same goes for "kf" below.
    opt.insert("kn", Value(numeric.toString(state)));
    static const char* const caseFirsts[] = { "upper", "lower", "false" };
    Value caseFirst = Intl::getOption(state, options, "caseFirst", Intl::OptionType::String, caseFirsts, Value());
    opt.insert("kf", Value(caseFirst.toString(state)));

    VMInstance* vm = state.context()->vmInstance();
    IntlRecord r = Intl::resolveLocale(state, vm->collatorAvailableLocales(), requested, opt, relevantKeys, 3,
        isSearch ? searchLocaleData : sortLocaleData);
    Value locale = r.find("locale");
    Intl::defineSlot(state, holder, "locale", locale.isEmpty() ? Value(String::emptyString()) : locale);
    Value co = r.find("co");
    Intl::defineSlot(state, holder, "collation",
        co.isString() && !co.asString()->isEmpty() ? co : Value(Intl::asciiString("default")));
    Intl::defineSlot(state, holder, "numeric", Value(Intl::equalsText(r.find("kn"), "true")));
    Value kf = r.find("kf");
    Intl::defineSlot(state, holder, "caseFirst", kf.isString() ? kf : Value(String::emptyString()));

    static const char* const sensitivities[] = { "base", "accent", "case", "variant" };
    Value sensitivityValue
        = Intl::getOption(state, options, "sensitivity", Intl::OptionType::String, sensitivities, Value());
    // "variant" is both the fallback for an absent option and the one accepted value the loop
    // leaves out.
    const char* sensitivity = "variant";
    for (const char* name : { "base", "accent", "case" }) {
        if (Intl::equalsText(sensitivityValue, name))
            sensitivity = name;
    }
    Intl::defineSlot(state, holder, "sensitivity", Value(Intl::asciiString(sensitivity)));
    Value ignorePunctuation
        = Intl::getOption(state, options, "ignorePunctuation", Intl::OptionType::Boolean, nullptr, 0, Value(false));
    Intl::defineSlot(state, holder, "ignorePunctuation", ignorePunctuation, true);
    // Written after the last option read, so an option getter that throws leaves the object
    // without this mark.
    Intl::defineSlot(state, holder, initializedCollator, Value(true), true);

    // The ICU collator, configured from the slots.
    std::string icuLocale = slotString(state, holder, "locale")->toUTF8StdString();
    // A language tag can hold one -u- extension, so the keyword joins an existing one: "de"
    // becomes "de-u-co-search", and "de-u-kn-true" becomes "de-u-kn-true-co-search".
    if (isSearch)
        icuLocale += icuLocale.find("-u-") != std::string::npos ? "-co-search" : "-u-co-search";
    std::string strength = slotString(state, holder, "sensitivity")->toUTF8StdString();
    bool punctuation = Intl::readSlot(state, holder, "ignorePunctuation").toBoolean();
    bool isNumeric = Intl::readSlot(state, holder, "numeric").toBoolean();
    std::string caseFirstText = slotString(state, holder, "caseFirst")->toUTF8StdString();

    UErrorCode status = U_ZERO_ERROR;
    UCollator* icuCollator = call<ICU::ucol_open>(icuLocale.c_str(), &status);
    if (U_FAILURE(status) || !icuCollator)
        return;
    // "base" and "case" both look at base letters alone; the case level set next tells them apart.
    // With "case", "a" and "A" differ while "a" and "á" are equal.
    call<ICU::ucol_setAttribute>(icuCollator, UCOL_STRENGTH,
        strength == "base" || strength == "case" ? UCOL_PRIMARY
            : strength == "accent"               ? UCOL_SECONDARY
                                                 : UCOL_TERTIARY,
        &status);
    call<ICU::ucol_setAttribute>(icuCollator, UCOL_CASE_LEVEL, strength == "case" ? UCOL_ON : UCOL_OFF, &status);
    // Shifted handling makes ICU skip punctuation and spaces at the strengths used here.
    call<ICU::ucol_setAttribute>(icuCollator, UCOL_ALTERNATE_HANDLING, punctuation ? UCOL_SHIFTED : UCOL_DEFAULT, &status);
    // Numeric collation compares runs of digits by value, so "item2" sorts before "item10".
    call<ICU::ucol_setAttribute>(icuCollator, UCOL_NUMERIC_COLLATION, isNumeric ? UCOL_ON : UCOL_OFF, &status);
    // With normalization on, canonically equivalent spellings compare equal, such as U+00E9 and
    // "e" followed by U+0301.
    call<ICU::ucol_setAttribute>(icuCollator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    call<ICU::ucol_setAttribute>(icuCollator, UCOL_CASE_FIRST,
        caseFirstText == "upper" ? UCOL_UPPER_FIRST : caseFirstText == "lower" ? UCOL_LOWER_FIRST : UCOL_OFF, &status);
    // ICU setters do nothing once the status holds a failure, so one check covers all the calls
    // above.
    if (U_FAILURE(status)) {
        call<ICU::ucol_close>(icuCollator);
        return;
    }
    // compare reads the pointer from the extra data. From here on the finalizer closes the
    // collator, so no other code may.
    holder->setExtraData(icuCollator);
    holder->addFinalizer(closeICUCollator, icuCollator);
}

int IntlCollator::compare(ExecutionState& state, Object* holder, String* x, String* y)
{
    // Besides saving the ICU call, this lets the fallback below return just -1 or 1, since equal
    // strings never reach it.
    if (x->equals(y))
        return 0;
    Object* slots = Intl::slotHolderOf(holder);
    auto* collator = slots ? static_cast<UCollator*>(slots->extraData()) : nullptr;
    UTF16Units a(x);
    UTF16Units b(y);
    // A collator whose ICU collator failed to open orders by code units.
    if (!collator) {
        std::u16string first(a.data(), a.length());
        return first.compare(0, first.size(), b.data(), b.length()) < 0 ? -1 : 1;
    }
    int32_t result = call<ICU::ucol_strcoll>(collator, a.data(), a.length(), b.data(), b.length());
    if (result < -1 || result > 1)
        Intl::throwError(state, ErrorCode::TypeError, "Failed to compare string a and b");
    return result;
}

// A call without new has no newTarget, so the callee stands in and Intl.Collator() also yields a
// new collator.
Value IntlCollator::constructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    Object* target = newTarget ? newTarget : state.resolveCallee();
    // A subclass's instances get the subclass's prototype.
    Object* prototype = Builtins::prototypeFromNewTarget(state, target, &GlobalObject::intlCollatorPrototype);
    return Value(create(state, Builtins::argument(argc, argv, 0), Builtins::argument(argc, argv, 1), prototype));
}

Value IntlCollator::supportedLocalesOf(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, argv[0]);
    return Intl::supportedLocales(
        state, state.context()->vmInstance()->collatorAvailableLocales(), requested, Builtins::argument(argc, argv, 1));
}

// The bound function is made on the first read and kept in the holder, so later reads return the
// same function object, as scripts expect.
Value IntlCollator::compareGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    Object* holder = Intl::brandedSlotHolder(state, thisValue, initializedCollator);
    if (Intl::hasSlot(state, holder, "compareFunction"))
        return Intl::readSlot(state, holder, "compareFunction");
    NativeFunctionObject* function = Builtins::createFunction(state, AtomicString(), builtinCompare, 2);
    // The function points back at the holder, which is how builtinCompare and compare find the ICU
    // collator from the callee alone.
    function->ensureRareData()->setInternalSlot(holder);
    holder->set(state, ObjectPropertyName(AtomicString(state, "compareFunction")), Value(function));
    return Value(function);
}

// Builds a fresh object on each call, so a script can change it without touching the slots. The
// properties are defined in ECMA-402's order, which scripts can see by enumerating them.
Value IntlCollator::resolvedOptions(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    Object* holder = Intl::brandedSlotHolder(state, thisValue, initializedCollator);
    auto* result = new Object(state);
    for (const char* name : { "locale", "usage", "sensitivity" })
        Intl::defineDataProperty(state, result, name, Value(slotString(state, holder, name)));
    Intl::defineDataProperty(
        state, result, "ignorePunctuation", Value(Intl::readSlot(state, holder, "ignorePunctuation").toBoolean()));
    Intl::defineDataProperty(state, result, "collation", Value(slotString(state, holder, "collation")));
    Intl::defineDataProperty(state, result, "numeric", Value(Intl::readSlot(state, holder, "numeric").toBoolean()));
    Intl::defineDataProperty(state, result, "caseFirst", Value(slotString(state, holder, "caseFirst")));
    return Value(result);
}

} // namespace Kestrone
