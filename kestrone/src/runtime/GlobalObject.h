// The global object of a realm and the slots of the realm's builtins.
//
// Builtins are installed lazily, one installer per builtin family:
// - `initializeBuiltins` runs once when the realm is made. Function and
//   Object are installed at once; every other builtin only leaves a
//   placeholder property for each global name it owns (a native accessor
//   that reads and writes like a plain writable, configurable, hidden data
//   property).
// - The first read of a placeholder, or engine code asking for one of the
//   builtin's objects (the accessors below), runs the installer. The
//   installer fills the builtin's slots and turns its global names into
//   plain data properties. It never runs twice for one global object.
//
// Adding a builtin (follow BuiltinBoolean.cpp):
// 1. Add its slots here (constructor, prototype, cached objects), an accessor
//    that installs on demand, and `install<Name>`.
// 2. Write runtime/builtins/Builtin<Name>.cpp with `GlobalObject::install<Name>`
//    built from the helpers of builtins/BuiltinInstallation.h: a builtin
//    constructor, a prototype with a private structure, the methods in
//    property-table order, then `publishGlobal`.
// 3. Register its placeholder in `initializeBuiltins` (GlobalObject.cpp) with
//    `registerLazyGlobal` and a getter made by `lazyGlobalGetter`.
#pragma once

#include "kestrone/ErrorCode.h"
#include "runtime/Object.h"
#include "runtime/TypedArrayType.h"

namespace Kestrone {

class Context;
class ObjectAccessorPair;

class GlobalObject : public Object {
public:
    explicit GlobalObject(ExecutionState& state);

    bool isGlobalObject() const override { return true; }

    Context* context() const { return m_context; }

    // Installs Function and Object and registers the placeholders of the
    // lazily installed builtins.
    void initializeBuiltins(ExecutionState& state);

    // The eight error kinds in field order: Error, ReferenceError, TypeError,
    // RangeError, SyntaxError, URIError, EvalError, AggregateError.
    static constexpr size_t errorKindCount = 8;

    // The prototype for an error code (codes outside 1..7 give Error's);
    // null until installError ran.
    Object* errorPrototype(ErrorCode code) const { return m_errorPrototypes[fieldIndexOf(code)]; }
    Object* errorConstructor(ErrorCode code) const { return m_errorConstructors[fieldIndexOf(code)]; }
    // The same, installing the error builtins first when needed.
    Object* errorPrototype(ExecutionState& state, ErrorCode code);
    Object* errorConstructor(ExecutionState& state, ErrorCode code);
    // The constructors one by one (the lazy getters of their global names).
    Object* error(ExecutionState& state);
    Object* referenceError(ExecutionState& state);
    Object* typeError(ExecutionState& state);
    Object* rangeError(ExecutionState& state);
    Object* syntaxError(ExecutionState& state);
    Object* uriError(ExecutionState& state);
    Object* evalError(ExecutionState& state);
    Object* aggregateError(ExecutionState& state);
    // The function that throws a TypeError, and the accessor pair whose
    // getter and setter are both that function.
    Object* throwTypeError(ExecutionState& state);
    ObjectAccessorPair* throwerAccessorPair(ExecutionState& state);

    static size_t fieldIndexOf(ErrorCode code);

    // Slots of the installed builtins. The forms with a state install the
    // builtin first when its slot is still null.
    Object* objectPrototype() const { return m_objectPrototype; }
    // The same as a slot accessor (for Builtins::prototypeFromNewTarget).
    Object* objectPrototypeSlot(ExecutionState& state);
    Object* object(ExecutionState& state);
    Object* objectCreate(ExecutionState& state);
    Object* objectFreeze(ExecutionState& state);
    Object* objectPrototypeToString(ExecutionState& state);
    Object* function(ExecutionState& state);
    Object* functionPrototype(ExecutionState& state);
    // Function.prototype, or null before it is made (no installation).
    Object* functionPrototypeIfMade() const { return m_functionPrototype; }
    Object* functionApply(ExecutionState& state);
    // This realm's Function.prototype.call, or null before it is made.
    Object* functionCallIfMade() const { return m_functionCall; }
    Object* boolean(ExecutionState& state);
    Object* booleanPrototype(ExecutionState& state);
    // A Boolean wrapper holding false, through which properties of boolean
    // primitives are looked up.
    Object* booleanProxy(ExecutionState& state);
    Object* number(ExecutionState& state);
    Object* numberPrototype(ExecutionState& state);
    // A Number wrapper holding +0, through which properties of number
    // primitives are looked up.
    Object* numberProxy(ExecutionState& state);
    Object* math(ExecutionState& state);

    // The global parseInt and parseFloat as made with the realm (Number
    // shares them).
    void setGlobalParseFunctions(Object* parseInt, Object* parseFloat)
    {
        m_parseInt = parseInt;
        m_parseFloat = parseFloat;
    }

    Object* bigInt(ExecutionState& state);
    Object* bigIntPrototype(ExecutionState& state);
    // A BigInt wrapper holding 0n, through which properties of BigInt
    // primitives are looked up.
    Object* bigIntProxy(ExecutionState& state);

    // The iterator intrinsics (installed with the realm), Array and Symbol.
    Object* iteratorPrototype(ExecutionState& state);
    Object* asyncIteratorPrototype(ExecutionState& state);
    Object* iterator(ExecutionState& state);
    Object* iteratorHelperPrototype(ExecutionState& state);
    // The prototype of the iterators the embedder drives (its "next" steps them).
    Object* hostIteratorPrototype(ExecutionState& state)
    {
        iteratorPrototype(state);
        return m_hostIteratorPrototype;
    }
    Object* array(ExecutionState& state);
    Object* arrayPrototype(ExecutionState& state);
    Object* arrayIteratorPrototype(ExecutionState& state);
    // Array.prototype.values, also Array.prototype[Symbol.iterator].
    Object* arrayPrototypeValues(ExecutionState& state);
    // Array.prototype.toString.
    Object* arrayToString(ExecutionState& state);
    Object* symbol(ExecutionState& state);
    Object* string(ExecutionState& state);
    Object* stringPrototype(ExecutionState& state);
    // Whether iterating a string may walk it natively: String.prototype's
    // Symbol.iterator and the String Iterator prototype's "next" are still
    // the functions the installer made.
    bool hasInitialStringIteration(ExecutionState& state);
    // RegExp: the constructor, RegExp.prototype and the function first
    // installed as RegExp.prototype.exec.
    Object* regexp(ExecutionState& state);
    Object* regexpPrototype(ExecutionState& state);
    Object* regexpExecFunction(ExecutionState& state);
    // RegExp.prototype once RegExp is installed, else null (installs nothing).
    Object* installedRegExpPrototype() const { return m_regexpPrototype; }
    // The functions first installed as RegExp.prototype[Symbol.match],
    // [Symbol.replace] and [Symbol.split], and the RegExp String Iterator
    // prototype.
    Object* regexpMatchFunction(ExecutionState& state);
    Object* regexpReplaceFunction(ExecutionState& state);
    Object* regexpSplitFunction(ExecutionState& state);
    Object* regexpStringIteratorPrototype(ExecutionState& state);
    // The getters first installed on RegExp.prototype: flags, then the eight
    // flag getters in the order of the flag bits; then RegExp's
    // Symbol.species getter and RegExp.prototype's source getter.
    static constexpr size_t regexpInitialGetterCount = 11;
    Object* const* regexpInitialGetters() const { return m_regexpInitialGetters; }
    Object* date(ExecutionState& state);
    Object* datePrototype(ExecutionState& state);
    Object* promise(ExecutionState& state);
    Object* promisePrototype(ExecutionState& state);
    Object* json(ExecutionState& state);
    Object* jsonParse(ExecutionState& state);
    Object* jsonStringify(ExecutionState& state);
    // Intl (runtime/intl/IntlBuiltins.cpp).
    Object* intl(ExecutionState& state);
    Object* intlCollator(ExecutionState& state);
    Object* intlCollatorPrototype(ExecutionState& state);
    Object* intlDateTimeFormatPrototype(ExecutionState& state);
    Object* intlNumberFormatPrototype(ExecutionState& state);
    Object* intlPluralRulesPrototype(ExecutionState& state);
    Object* intlLocalePrototype(ExecutionState& state);
    Object* intlRelativeTimeFormatPrototype(ExecutionState& state);
    Object* intlDisplayNamesPrototype(ExecutionState& state);
    Object* intlListFormatPrototype(ExecutionState& state);
    // The Intl objects that the locale methods of the core builtins keep for
    // calls without locales and options, one per method, made on first use.
    enum class IntlHook {
        LocaleCompare,
        NumberToLocaleString,
        DateToLocaleString,
        DateToLocaleDateString,
        DateToLocaleTimeString,
    };
    static constexpr size_t intlHookCount = 5;
    Object* intlHookObject(IntlHook hook) const { return m_intlHookObjects[static_cast<size_t>(hook)]; }
    void setIntlHookObject(IntlHook hook, Object* object) { m_intlHookObjects[static_cast<size_t>(hook)] = object; }

    // Map, Set, Proxy and Reflect.
    Object* map(ExecutionState& state);
    Object* mapPrototype(ExecutionState& state);
    Object* mapIteratorPrototype(ExecutionState& state);
    // The Set constructor (named apart from Object::set).
    Object* setConstructor(ExecutionState& state);
    // Set.prototype (named apart from Object::setPrototype, which it would hide).
    Object* setConstructorPrototype(ExecutionState& state);
    Object* setIteratorPrototype(ExecutionState& state);
    Object* proxy(ExecutionState& state);
    Object* reflect(ExecutionState& state);

    // ArrayBuffer, DataView and the typed arrays (%TypedArray% and the
    // eleven kinds, installed together).
    Object* arrayBuffer(ExecutionState& state);
    Object* arrayBufferPrototype(ExecutionState& state);
    Object* dataView(ExecutionState& state);
    Object* dataViewPrototype(ExecutionState& state);
    Object* typedArray(ExecutionState& state);
    Object* typedArrayPrototype(ExecutionState& state);
    // The constructor and prototype of a kind, by its code.
    Object* typedArrayConstructor(ExecutionState& state, TypedArrayType type);
    Object* typedArrayPrototype(ExecutionState& state, TypedArrayType type);
    // The lazy getter's slot accessor of a kind's global name.
    template<int code>
    Object* typedArrayConstructorOf(ExecutionState& state)
    {
        return typedArrayConstructor(state, static_cast<TypedArrayType>(code));
    }

    // Generator, async function and async generator families (installed
    // on first need; none of them has a global name).
    Object* generatorFunction(ExecutionState& state);
    Object* generatorFunctionPrototype(ExecutionState& state);
    Object* generatorPrototype(ExecutionState& state);
    Object* asyncFunction(ExecutionState& state);
    Object* asyncFunctionPrototype(ExecutionState& state);
    Object* asyncGeneratorFunction(ExecutionState& state);
    Object* asyncGeneratorFunctionPrototype(ExecutionState& state);
    Object* asyncGeneratorPrototype(ExecutionState& state);
    Object* asyncFromSyncIteratorPrototype(ExecutionState& state);
    // WeakMap, WeakSet, WeakRef and FinalizationRegistry.
    Object* weakMap(ExecutionState& state);
    Object* weakMapPrototype(ExecutionState& state);
    Object* weakSet(ExecutionState& state);
    Object* weakSetPrototype(ExecutionState& state);
    Object* weakRef(ExecutionState& state);
    Object* weakRefPrototype(ExecutionState& state);
    Object* finalizationRegistry(ExecutionState& state);
    Object* finalizationRegistryPrototype(ExecutionState& state);
    // The installers. Each runs in the realm of this global object and does
    // nothing when its builtin is installed already.
    void installObject(ExecutionState& state);
    void installFunction(ExecutionState& state);
    void installError(ExecutionState& state);
    void installBoolean(ExecutionState& state);
    void installNumber(ExecutionState& state);
    void installMath(ExecutionState& state);
    void installBigInt(ExecutionState& state);
    void installIterator(ExecutionState& state);
    void installArray(ExecutionState& state);
    void installSymbol(ExecutionState& state);
    // Also makes String.prototype and the String Iterator prototype of the
    // realm's context (Context::stringPrototype).
    void installString(ExecutionState& state);
    void installRegExp(ExecutionState& state);
    void installDate(ExecutionState& state);
    void installPromise(ExecutionState& state);
    void installJSON(ExecutionState& state);
    void installIntl(ExecutionState& state);
    void installMap(ExecutionState& state);
    void installSet(ExecutionState& state);
    void installProxy(ExecutionState& state);
    void installReflect(ExecutionState& state);
    void installArrayBuffer(ExecutionState& state);
    void installDataView(ExecutionState& state);
    void installTypedArray(ExecutionState& state);
    void installGeneratorFunction(ExecutionState& state);
    void installAsyncFunction(ExecutionState& state);
    void installAsyncGeneratorFunction(ExecutionState& state);
    void installAsyncFromSyncIterator(ExecutionState& state);
    void installWeakMap(ExecutionState& state);
    void installWeakSet(ExecutionState& state);
    void installWeakRef(ExecutionState& state);
    void installFinalizationRegistry(ExecutionState& state);

private:
    Context* m_context;

    Object* m_objectPrototype = nullptr;
    Object* m_object = nullptr;
    Object* m_objectCreate = nullptr;
    Object* m_objectFreeze = nullptr;
    Object* m_objectPrototypeToString = nullptr;

    Object* m_function = nullptr;
    Object* m_functionPrototype = nullptr;
    Object* m_functionApply = nullptr;
    Object* m_functionCall = nullptr;
    Object* m_functionCallerAccessor = nullptr;

    Object* m_errorConstructors[errorKindCount] = {};
    Object* m_errorPrototypes[errorKindCount] = {};
    Object* m_throwTypeError = nullptr;
    ObjectAccessorPair* m_throwerAccessorPair = nullptr;

    Object* m_boolean = nullptr;
    Object* m_booleanPrototype = nullptr;
    Object* m_booleanProxy = nullptr;

    Object* m_number = nullptr;
    Object* m_numberPrototype = nullptr;
    Object* m_numberProxy = nullptr;
    Object* m_math = nullptr;
    Object* m_parseInt = nullptr;
    Object* m_parseFloat = nullptr;

    Object* m_bigInt = nullptr;
    Object* m_bigIntPrototype = nullptr;
    Object* m_bigIntProxy = nullptr;

    Object* m_asyncIteratorPrototype = nullptr;
    Object* m_iteratorPrototype = nullptr;
    Object* m_hostIteratorPrototype = nullptr;
    Object* m_iterator = nullptr;
    Object* m_wrapForValidIteratorPrototype = nullptr;
    Object* m_iteratorHelperPrototype = nullptr;

    Object* m_array = nullptr;
    Object* m_arrayPrototype = nullptr;
    Object* m_arrayIteratorPrototype = nullptr;
    Object* m_arrayPrototypeValues = nullptr;
    Object* m_arrayToString = nullptr;

    Object* m_symbol = nullptr;

    Object* m_string = nullptr;
    Object* m_stringIterator = nullptr;
    Object* m_stringIteratorNext = nullptr;
    Object* m_regexp = nullptr;
    Object* m_regexpExecFunction = nullptr;
    Object* m_regexpPrototype = nullptr;
    Object* m_regexpMatchFunction = nullptr;
    Object* m_regexpReplaceFunction = nullptr;
    Object* m_regexpSplitFunction = nullptr;
    Object* m_regexpStringIteratorPrototype = nullptr;
    Object* m_regexpInitialGetters[regexpInitialGetterCount] = {};
    Object* m_date = nullptr;
    Object* m_datePrototype = nullptr;

    Object* m_promise = nullptr;
    Object* m_promisePrototype = nullptr;
    // The initial Promise.all, allSettled, any, race, reject and resolve.
    Object* m_promiseStatics[6] = {};

    Object* m_json = nullptr;
    Object* m_jsonParse = nullptr;
    Object* m_jsonStringify = nullptr;
    Object* m_intl = nullptr;
    Object* m_intlCollator = nullptr;
    Object* m_intlCollatorPrototype = nullptr;
    Object* m_intlDateTimeFormatPrototype = nullptr;
    Object* m_intlNumberFormatPrototype = nullptr;
    Object* m_intlPluralRulesPrototype = nullptr;
    Object* m_intlLocalePrototype = nullptr;
    Object* m_intlRelativeTimeFormatPrototype = nullptr;
    Object* m_intlDisplayNamesPrototype = nullptr;
    Object* m_intlListFormatPrototype = nullptr;
    Object* m_intlHookObjects[intlHookCount] = {};
    Object* m_map = nullptr;
    Object* m_mapPrototype = nullptr;
    Object* m_mapIteratorPrototype = nullptr;
    Object* m_set = nullptr;
    Object* m_setPrototype = nullptr;
    Object* m_setIteratorPrototype = nullptr;
    Object* m_proxy = nullptr;
    Object* m_reflect = nullptr;
    Object* m_arrayBuffer = nullptr;
    Object* m_arrayBufferPrototype = nullptr;
    Object* m_dataView = nullptr;
    Object* m_dataViewPrototype = nullptr;
    Object* m_typedArray = nullptr;
    Object* m_typedArrayPrototype = nullptr;
    // Indexed by the kind's code.
    Object* m_typedArrayConstructors[typedArrayTypeCount] = {};
    Object* m_typedArrayPrototypes[typedArrayTypeCount] = {};
    Object* m_generatorFunction = nullptr;
    Object* m_generatorFunctionPrototype = nullptr;
    Object* m_generatorPrototype = nullptr;
    Object* m_asyncFunction = nullptr;
    Object* m_asyncFunctionPrototype = nullptr;
    Object* m_asyncGeneratorFunction = nullptr;
    Object* m_asyncGeneratorFunctionPrototype = nullptr;
    Object* m_asyncGeneratorPrototype = nullptr;
    Object* m_asyncFromSyncIteratorPrototype = nullptr;
    Object* m_weakMap = nullptr;
    Object* m_weakMapPrototype = nullptr;
    Object* m_weakSet = nullptr;
    Object* m_weakSetPrototype = nullptr;
    Object* m_weakRef = nullptr;
    Object* m_weakRefPrototype = nullptr;
    Object* m_finalizationRegistry = nullptr;
    Object* m_finalizationRegistryPrototype = nullptr;
};

} // namespace Kestrone
