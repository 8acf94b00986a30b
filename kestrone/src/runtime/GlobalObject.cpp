/*
 * Hands out the realm's builtin objects, making most families of them on first demand.
 * initializeBuiltins leaves placeholders whose getters are the slot accessors below, so a script
 * reading a global name and engine code calling an accessor take the same path: test the slot, run
 * the family's installer if it is null, return the slot. The slots are the shared state;
 * installers fill them and nothing here clears them. Runs started by an accessor are wrapped in
 * WholeInstallation, which lifts the script's budget and holds back low-memory stops until the
 * installer is done.
 */
#include "runtime/GlobalObject.h"

#include "heap/MemoryReserve.h"
#include "runtime/Context.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/StaticStrings.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// A builtin is installed whole, however little budget the running script
// has left and however short the heap runs: an installer stopped part way
// would leave the builtin's slots half filled for good (the error builtins,
// installed to report a shortage, were the first to meet one). The script's
// budget is put back after it, and a stop for low memory asked for
// meanwhile comes at the script's next step.
class WholeInstallation {
public:
    // The remaining budget is saved in the initialiser list, before the body overwrites it with
    // unlimited. A script with 500 left thus has 500 again after the installation, whatever the
    // installer used.
    WholeInstallation()
        : m_remaining(ExecutionBudget::remaining())
    {
        ExecutionBudget::set(ExecutionBudget::unlimited);
        MemoryReserve::holdStops();
    }
    // Being a destructor, this also runs when an installer leaves by a C++ exception, so the
    // script can't go on with an unlimited budget or with stops held. The budget is back in place
    // before stops are released.
    ~WholeInstallation()
    {
        ExecutionBudget::set(m_remaining);
        MemoryReserve::releaseStops();
    }
    // A copy would put the budget back a second time and release stops twice for a single hold.
    WholeInstallation(const WholeInstallation&) = delete;
    WholeInstallation& operator=(const WholeInstallation&) = delete;

private:
    // The budget to put back, which may itself be unlimited. When one installer triggers another
    // through an accessor, the inner guard saves unlimited and restores unlimited, so the outer
    // installer stays unbounded; only the outermost guard brings back the script's own figure.
    uint64_t m_remaining;
};

} // namespace

// Object.prototype comes from the context, so its slot is filled before any installer has run. A
// non-null m_objectPrototype therefore does not show that Object is installed; m_object does. The
// other builtin slots start as null, which is what the accessors test for.
GlobalObject::GlobalObject(ExecutionState& state)
    : Object(state)
    , m_context(state.context())
    , m_objectPrototype(state.context()->objectPrototype(state))
{
}

void GlobalObject::initializeBuiltins(ExecutionState& state)
{
    StaticStrings& strings = m_context->staticStrings();
    using Builtins::lazyGlobalGetter;
    using Builtins::registerLazyGlobal;

    // Each getter is bound at compile time to one accessor of this class, so a placeholder needs
    // no table from names to installers. The accessor named here must belong to the same builtin
    // as the name; a mismatch compiles and would give the script the wrong object.
    registerLazyGlobal(state, this, strings.Boolean, lazyGlobalGetter<&GlobalObject::boolean>);
    registerLazyGlobal(state, this, strings.Math, lazyGlobalGetter<&GlobalObject::math>);
    registerLazyGlobal(state, this, strings.Number, lazyGlobalGetter<&GlobalObject::number>);
    registerLazyGlobal(state, this, strings.BigInt, lazyGlobalGetter<&GlobalObject::bigInt>);
    // Each error name has its own placeholder, yet their accessors all lead to installError, so
    // the first one read installs all eight kinds.
    registerLazyGlobal(state, this, strings.ReferenceError, lazyGlobalGetter<&GlobalObject::referenceError>);
    registerLazyGlobal(state, this, strings.TypeError, lazyGlobalGetter<&GlobalObject::typeError>);
    registerLazyGlobal(state, this, strings.SyntaxError, lazyGlobalGetter<&GlobalObject::syntaxError>);
    registerLazyGlobal(state, this, strings.RangeError, lazyGlobalGetter<&GlobalObject::rangeError>);
    registerLazyGlobal(state, this, strings.URIError, lazyGlobalGetter<&GlobalObject::uriError>);
    registerLazyGlobal(state, this, strings.EvalError, lazyGlobalGetter<&GlobalObject::evalError>);
    registerLazyGlobal(state, this, strings.AggregateError, lazyGlobalGetter<&GlobalObject::aggregateError>);
    registerLazyGlobal(state, this, strings.Error, lazyGlobalGetter<&GlobalObject::error>);
    registerLazyGlobal(state, this, strings.Array, lazyGlobalGetter<&GlobalObject::array>);
    registerLazyGlobal(state, this, strings.Symbol, lazyGlobalGetter<&GlobalObject::symbol>);
    registerLazyGlobal(state, this, strings.String, lazyGlobalGetter<&GlobalObject::string>);
    registerLazyGlobal(state, this, strings.RegExp, lazyGlobalGetter<&GlobalObject::regexp>);
    registerLazyGlobal(state, this, strings.Date, lazyGlobalGetter<&GlobalObject::date>);
    registerLazyGlobal(state, this, strings.Promise, lazyGlobalGetter<&GlobalObject::promise>);
    registerLazyGlobal(state, this, strings.JSON, lazyGlobalGetter<&GlobalObject::json>);
    registerLazyGlobal(state, this, strings.Intl, lazyGlobalGetter<&GlobalObject::intl>);
    registerLazyGlobal(state, this, strings.Map, lazyGlobalGetter<&GlobalObject::map>);
    registerLazyGlobal(state, this, strings.Set, lazyGlobalGetter<&GlobalObject::setConstructor>);
    registerLazyGlobal(state, this, strings.Proxy, lazyGlobalGetter<&GlobalObject::proxy>);
    registerLazyGlobal(state, this, strings.Reflect, lazyGlobalGetter<&GlobalObject::reflect>);
    registerLazyGlobal(state, this, AtomicString(state, "ArrayBuffer"), lazyGlobalGetter<&GlobalObject::arrayBuffer>);
    registerLazyGlobal(state, this, AtomicString(state, "DataView"), lazyGlobalGetter<&GlobalObject::dataView>);
// Expands to one registration per typed array kind. The kind is passed as an int because
// typedArrayConstructorOf takes its code as an int template parameter, which gives every kind a
// distinct accessor for lazyGlobalGetter to name. The list supplies three arguments for each kind,
// of which only the kind and the name are needed here.
#define KESTRONE_REGISTER_KIND(kind, element, name)                     \
    registerLazyGlobal(state, this, AtomicString(state, name),          \
        lazyGlobalGetter<&GlobalObject::typedArrayConstructorOf<static_cast<int>(TypedArrayType::kind)>>);
    KESTRONE_FOR_EACH_TYPED_ARRAY_KIND(KESTRONE_REGISTER_KIND)
#undef KESTRONE_REGISTER_KIND
    registerLazyGlobal(state, this, strings.WeakMap, lazyGlobalGetter<&GlobalObject::weakMap>);
    registerLazyGlobal(state, this, strings.WeakSet, lazyGlobalGetter<&GlobalObject::weakSet>);
    registerLazyGlobal(state, this, strings.WeakRef, lazyGlobalGetter<&GlobalObject::weakRef>);
    registerLazyGlobal(state, this, strings.FinalizationRegistry, lazyGlobalGetter<&GlobalObject::finalizationRegistry>);
    // Function goes before Object because Object's methods are functions themselves and inherit
    // from Function.prototype. These direct calls leave the slots filled, so later accessor calls
    // for them just return the slot.
    installFunction(state);
    installObject(state);
    // Every iterator prototype of the realm inherits from the ones made here.
    installIterator(state);
}

// Turns an error code into the index shared by m_errorConstructors and m_errorPrototypes. The
// numbers must agree with those written out in the error accessors below: RangeError gives 3 here,
// and rangeError() returns m_errorConstructors[3]. Changing one side alone would make
// errorConstructor and the named accessor return different objects for the same kind.
size_t GlobalObject::fieldIndexOf(ErrorCode code)
{
    switch (code) {
    case ErrorCode::ReferenceError:
        return 1;
    case ErrorCode::TypeError:
        return 2;
    case ErrorCode::RangeError:
        return 3;
    case ErrorCode::SyntaxError:
        return 4;
    case ErrorCode::URIError:
        return 5;
    case ErrorCode::EvalError:
        return 6;
    case ErrorCode::AggregateError:
        return 7;
    // Any other code falls back to plain Error, so the result stays within 0 to 7 and can index
    // both tables unchecked. A new error code without a case of its own would silently get Error's
    // prototype and constructor.
    default:
        return 0;
    }
}

// Slot accessors that install on demand ---------------------------------------

#define KESTRONE_SLOT_ACCESSOR(accessor, field, installer) \
    Object* GlobalObject::accessor(ExecutionState& state)  \
    {                                                      \
        if (!field) {                                      \
            WholeInstallation whole;                       \
            installer(state);                              \
        }                                                  \
        return field;                                      \
    }

// Each line pairs a slot with the installer that must fill it; if that installer left the slot
// null, the accessor would return null. One run serves the whole family: after objectFreeze has
// run installObject, objectCreate finds its slot filled. The guard exists only inside the null
// branch, so a filled slot costs one test. An installer that asks an accessor for one of its own
// slots before filling it enters itself again, so it should use the field directly.
KESTRONE_SLOT_ACCESSOR(object, m_object, installObject)
KESTRONE_SLOT_ACCESSOR(objectCreate, m_objectCreate, installObject)
KESTRONE_SLOT_ACCESSOR(objectFreeze, m_objectFreeze, installObject)
KESTRONE_SLOT_ACCESSOR(objectPrototypeToString, m_objectPrototypeToString, installObject)
KESTRONE_SLOT_ACCESSOR(function, m_function, installFunction)
KESTRONE_SLOT_ACCESSOR(functionPrototype, m_functionPrototype, installFunction)
KESTRONE_SLOT_ACCESSOR(functionApply, m_functionApply, installFunction)
KESTRONE_SLOT_ACCESSOR(throwTypeError, m_throwTypeError, installError)
KESTRONE_SLOT_ACCESSOR(error, m_errorConstructors[0], installError)
KESTRONE_SLOT_ACCESSOR(referenceError, m_errorConstructors[1], installError)
KESTRONE_SLOT_ACCESSOR(typeError, m_errorConstructors[2], installError)
KESTRONE_SLOT_ACCESSOR(rangeError, m_errorConstructors[3], installError)
KESTRONE_SLOT_ACCESSOR(syntaxError, m_errorConstructors[4], installError)
KESTRONE_SLOT_ACCESSOR(uriError, m_errorConstructors[5], installError)
KESTRONE_SLOT_ACCESSOR(evalError, m_errorConstructors[6], installError)
KESTRONE_SLOT_ACCESSOR(aggregateError, m_errorConstructors[7], installError)
KESTRONE_SLOT_ACCESSOR(boolean, m_boolean, installBoolean)
KESTRONE_SLOT_ACCESSOR(booleanPrototype, m_booleanPrototype, installBoolean)
KESTRONE_SLOT_ACCESSOR(booleanProxy, m_booleanProxy, installBoolean)
KESTRONE_SLOT_ACCESSOR(number, m_number, installNumber)
KESTRONE_SLOT_ACCESSOR(numberPrototype, m_numberPrototype, installNumber)
KESTRONE_SLOT_ACCESSOR(numberProxy, m_numberProxy, installNumber)
KESTRONE_SLOT_ACCESSOR(math, m_math, installMath)
KESTRONE_SLOT_ACCESSOR(bigInt, m_bigInt, installBigInt)
KESTRONE_SLOT_ACCESSOR(bigIntPrototype, m_bigIntPrototype, installBigInt)
KESTRONE_SLOT_ACCESSOR(bigIntProxy, m_bigIntProxy, installBigInt)
KESTRONE_SLOT_ACCESSOR(iteratorPrototype, m_iteratorPrototype, installIterator)
KESTRONE_SLOT_ACCESSOR(asyncIteratorPrototype, m_asyncIteratorPrototype, installIterator)
KESTRONE_SLOT_ACCESSOR(iterator, m_iterator, installIterator)
KESTRONE_SLOT_ACCESSOR(iteratorHelperPrototype, m_iteratorHelperPrototype, installIterator)
KESTRONE_SLOT_ACCESSOR(array, m_array, installArray)
KESTRONE_SLOT_ACCESSOR(arrayPrototype, m_arrayPrototype, installArray)
KESTRONE_SLOT_ACCESSOR(arrayIteratorPrototype, m_arrayIteratorPrototype, installArray)
KESTRONE_SLOT_ACCESSOR(arrayPrototypeValues, m_arrayPrototypeValues, installArray)
KESTRONE_SLOT_ACCESSOR(arrayToString, m_arrayToString, installArray)
KESTRONE_SLOT_ACCESSOR(symbol, m_symbol, installSymbol)
KESTRONE_SLOT_ACCESSOR(string, m_string, installString)
KESTRONE_SLOT_ACCESSOR(regexp, m_regexp, installRegExp)
KESTRONE_SLOT_ACCESSOR(regexpPrototype, m_regexpPrototype, installRegExp)
KESTRONE_SLOT_ACCESSOR(regexpExecFunction, m_regexpExecFunction, installRegExp)
KESTRONE_SLOT_ACCESSOR(regexpMatchFunction, m_regexpMatchFunction, installRegExp)
KESTRONE_SLOT_ACCESSOR(regexpReplaceFunction, m_regexpReplaceFunction, installRegExp)
KESTRONE_SLOT_ACCESSOR(regexpSplitFunction, m_regexpSplitFunction, installRegExp)
KESTRONE_SLOT_ACCESSOR(regexpStringIteratorPrototype, m_regexpStringIteratorPrototype, installRegExp)
KESTRONE_SLOT_ACCESSOR(date, m_date, installDate)
KESTRONE_SLOT_ACCESSOR(datePrototype, m_datePrototype, installDate)
KESTRONE_SLOT_ACCESSOR(promise, m_promise, installPromise)
KESTRONE_SLOT_ACCESSOR(promisePrototype, m_promisePrototype, installPromise)
KESTRONE_SLOT_ACCESSOR(json, m_json, installJSON)
KESTRONE_SLOT_ACCESSOR(jsonParse, m_jsonParse, installJSON)
KESTRONE_SLOT_ACCESSOR(jsonStringify, m_jsonStringify, installJSON)
KESTRONE_SLOT_ACCESSOR(intl, m_intl, installIntl)
KESTRONE_SLOT_ACCESSOR(intlCollator, m_intlCollator, installIntl)
KESTRONE_SLOT_ACCESSOR(intlCollatorPrototype, m_intlCollatorPrototype, installIntl)
KESTRONE_SLOT_ACCESSOR(intlDateTimeFormatPrototype, m_intlDateTimeFormatPrototype, installIntl)
KESTRONE_SLOT_ACCESSOR(intlNumberFormatPrototype, m_intlNumberFormatPrototype, installIntl)
KESTRONE_SLOT_ACCESSOR(intlPluralRulesPrototype, m_intlPluralRulesPrototype, installIntl)
KESTRONE_SLOT_ACCESSOR(intlLocalePrototype, m_intlLocalePrototype, installIntl)
KESTRONE_SLOT_ACCESSOR(intlRelativeTimeFormatPrototype, m_intlRelativeTimeFormatPrototype, installIntl)
KESTRONE_SLOT_ACCESSOR(intlDisplayNamesPrototype, m_intlDisplayNamesPrototype, installIntl)
KESTRONE_SLOT_ACCESSOR(intlListFormatPrototype, m_intlListFormatPrototype, installIntl)
KESTRONE_SLOT_ACCESSOR(map, m_map, installMap)
KESTRONE_SLOT_ACCESSOR(arrayBuffer, m_arrayBuffer, installArrayBuffer)
KESTRONE_SLOT_ACCESSOR(arrayBufferPrototype, m_arrayBufferPrototype, installArrayBuffer)
KESTRONE_SLOT_ACCESSOR(dataView, m_dataView, installDataView)
KESTRONE_SLOT_ACCESSOR(dataViewPrototype, m_dataViewPrototype, installDataView)
KESTRONE_SLOT_ACCESSOR(typedArray, m_typedArray, installTypedArray)

Object* GlobalObject::typedArrayPrototype(ExecutionState& state)
{
    // This is the prototype that the prototypes of the separate kinds inherit from,
    // %TypedArray%.prototype in ECMAScript. The overload taking a type returns a kind's own
    // prototype instead.
    if (!m_typedArrayPrototype) {
        WholeInstallation whole;
        installTypedArray(state);
    }
    return m_typedArrayPrototype;
}

// The type's numeric value indexes the table without a range check, so it must be below
// typedArrayTypeCount. typedArrayConstructorOf casts its template argument straight to the enum
// and relies on the same condition.
Object* GlobalObject::typedArrayConstructor(ExecutionState& state, TypedArrayType type)
{
    if (!m_typedArrayConstructors[static_cast<size_t>(type)]) {
        WholeInstallation whole;
        installTypedArray(state);
    }
    return m_typedArrayConstructors[static_cast<size_t>(type)];
}

// Tests only the slot of the kind asked for, though the installer makes all kinds together. The
// same limit on the type's value holds as for typedArrayConstructor.
Object* GlobalObject::typedArrayPrototype(ExecutionState& state, TypedArrayType type)
{
    if (!m_typedArrayPrototypes[static_cast<size_t>(type)]) {
        WholeInstallation whole;
        installTypedArray(state);
    }
    return m_typedArrayPrototypes[static_cast<size_t>(type)];
}
// The generator, async function and async generator families below have no placeholder in
// initializeBuiltins, so reading a global name never starts them; they are made when engine code
// asks for one of their slots.
KESTRONE_SLOT_ACCESSOR(mapPrototype, m_mapPrototype, installMap)
KESTRONE_SLOT_ACCESSOR(mapIteratorPrototype, m_mapIteratorPrototype, installMap)
KESTRONE_SLOT_ACCESSOR(setConstructor, m_set, installSet)
KESTRONE_SLOT_ACCESSOR(setConstructorPrototype, m_setPrototype, installSet)
KESTRONE_SLOT_ACCESSOR(setIteratorPrototype, m_setIteratorPrototype, installSet)
KESTRONE_SLOT_ACCESSOR(proxy, m_proxy, installProxy)
KESTRONE_SLOT_ACCESSOR(reflect, m_reflect, installReflect)
KESTRONE_SLOT_ACCESSOR(generatorFunction, m_generatorFunction, installGeneratorFunction)
KESTRONE_SLOT_ACCESSOR(generatorFunctionPrototype, m_generatorFunctionPrototype, installGeneratorFunction)
KESTRONE_SLOT_ACCESSOR(generatorPrototype, m_generatorPrototype, installGeneratorFunction)
KESTRONE_SLOT_ACCESSOR(asyncFunction, m_asyncFunction, installAsyncFunction)
KESTRONE_SLOT_ACCESSOR(asyncFunctionPrototype, m_asyncFunctionPrototype, installAsyncFunction)
KESTRONE_SLOT_ACCESSOR(asyncGeneratorFunction, m_asyncGeneratorFunction, installAsyncGeneratorFunction)
KESTRONE_SLOT_ACCESSOR(asyncGeneratorFunctionPrototype, m_asyncGeneratorFunctionPrototype, installAsyncGeneratorFunction)
KESTRONE_SLOT_ACCESSOR(asyncGeneratorPrototype, m_asyncGeneratorPrototype, installAsyncGeneratorFunction)
KESTRONE_SLOT_ACCESSOR(asyncFromSyncIteratorPrototype, m_asyncFromSyncIteratorPrototype, installAsyncFromSyncIterator)
KESTRONE_SLOT_ACCESSOR(weakMap, m_weakMap, installWeakMap)
KESTRONE_SLOT_ACCESSOR(weakMapPrototype, m_weakMapPrototype, installWeakMap)
KESTRONE_SLOT_ACCESSOR(weakSet, m_weakSet, installWeakSet)
KESTRONE_SLOT_ACCESSOR(weakSetPrototype, m_weakSetPrototype, installWeakSet)
KESTRONE_SLOT_ACCESSOR(weakRef, m_weakRef, installWeakRef)
KESTRONE_SLOT_ACCESSOR(weakRefPrototype, m_weakRefPrototype, installWeakRef)
KESTRONE_SLOT_ACCESSOR(finalizationRegistry, m_finalizationRegistry, installFinalizationRegistry)
KESTRONE_SLOT_ACCESSOR(finalizationRegistryPrototype, m_finalizationRegistryPrototype, installFinalizationRegistry)

#undef KESTRONE_SLOT_ACCESSOR

Object* GlobalObject::stringPrototype(ExecutionState& state)
{
    // String.prototype is kept by the context and has no slot here to test, so installString is
    // called each time and has to return at once when String is already installed. It must come
    // before the context is asked, so that the prototype handed out has its methods. The guard
    // lasts until the return value has been computed.
    WholeInstallation whole;
    installString(state);
    return m_context->stringPrototype(state);
}

ObjectAccessorPair* GlobalObject::throwerAccessorPair(ExecutionState& state)
{
    // Written out by hand because the slot macro always returns Object*, while this slot holds an
    // ObjectAccessorPair*. throwTypeError shares the installer, so asking for either makes both.
    if (!m_throwerAccessorPair) {
        WholeInstallation whole;
        installError(state);
    }
    return m_throwerAccessorPair;
}

Object* GlobalObject::errorPrototype(ExecutionState& state, ErrorCode code)
{
    // Entry 0, Error's prototype, stands for the whole table, whichever kind is asked for. For a
    // TypeError the test reads entry 0 and the result comes from entry 2. This works only if the
    // installer fills every entry; a call made during installation, after entry 0 is set, could
    // still get null for another kind.
    if (!m_errorPrototypes[0]) {
        WholeInstallation whole;
        installError(state);
    }
    return m_errorPrototypes[fieldIndexOf(code)];
}

Object* GlobalObject::errorConstructor(ExecutionState& state, ErrorCode code)
{
    // The test reads the prototype table although the result comes from the constructor table, so
    // installError has to fill both. The named accessors such as typeError() test their own
    // constructor slot instead.
    if (!m_errorPrototypes[0]) {
        WholeInstallation whole;
        installError(state);
    }
    return m_errorConstructors[fieldIndexOf(code)];
}

} // namespace Kestrone
