// RegExp and RegExp.prototype: the constructor, the flag and source getters,
// flags, toString, compile, exec and test, RegExpExec, through which the
// symbol-keyed methods run their matches, and the installation of the whole
// (the symbol-keyed methods and the legacy accessors live in files of their
// own).
#include "runtime/ArrayLikeOperations.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/RegExpObject.h"
#include "runtime/RegExpPrototypeObject.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/builtins/BuiltinRegExp.h"

#include <algorithm>
#include <iterator>

namespace Kestrone {

namespace {

// Where the global object keeps RegExp.prototype's first source getter:
// after the flags getters and RegExp's Symbol.species getter.
constexpr size_t sourceGetterIndex = RegExpPrototypeObject::flagGetterCount + 1;
// installRegExp writes this slot and toString reads it. The nine flags getters take 0 to 8, the
// species getter 9 and the source getter 10, so an array without room for it has to stop the
// build.
static_assert(sourceGetterIndex < GlobalObject::regexpInitialGetterCount, "the source getter has a place");

[[noreturn]] void throwNotRegExp(ExecutionState& state, const char* functionName)
{
    // A null name is for the getters and compile, whose error names no function; exec and test
    // pass theirs.
    if (functionName)
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "RegExp", true, functionName, "%s: this value is not a RegExp object");
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "%s: this value is not a RegExp object");
}

// Whether `value` is a RegExp object whose only own property is lastIndex:
// only those have the VM's RegExp structure, which their kind word holds.
bool isPlainRegExp(ExecutionState& state, const Value& value)
{
    // One comparison of a word, with no virtual call. False does not mean that the value is no
    // RegExp, since one with an added property fails too. The structure belongs to the VM and not
    // to a realm, so callers to whom the realm matters compare the prototype as well.
    return value.isPointerValue()
        && value.asPointerValue()->kindTag()
        == reinterpret_cast<uintptr_t>(state.context()->vmInstance()->regExpObjectStructure());
}

// The receiver of exec and test: ToObject first, then the RegExp check.
RegExpObject* thisRegExp(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    // A plain RegExp needs neither the conversion nor the type test, so the usual receiver leaves
    // here.
    if (isPlainRegExp(state, thisValue))
        return static_cast<RegExpObject*>(thisValue.asPointerValue());
    // undefined and null throw in the conversion itself, while a number is wrapped and then fails
    // the RegExp check.
    Object* object = thisValue.toObject(state);
    if (!object->isRegExpObject())
        throwNotRegExp(state, functionName);
    return static_cast<RegExpObject*>(object);
}

// IsRegExp: Symbol.match decides when defined, else the RegExp type test.
bool isRegExp(ExecutionState& state, const Value& value)
{
    if (!value.isObject())
        return false;
    auto* object = static_cast<Object*>(value.asPointerValue());
    // This read can run a getter, so it is done once per call and its result kept.
    Value matcher = getProperty(state, object, ObjectPropertyName(state.context()->vmInstance()->matchSymbol()));
    // The answer may differ from the real type: a RegExp with Symbol.match set to false counts as
    // none, and a plain object with it set to true counts as one. A true result therefore does not
    // allow a cast to RegExpObject.
    if (!matcher.isUndefined())
        return matcher.toBoolean();
    return object->isRegExpObject();
}

// Whether `holder` has `name` as its own accessor with `getter` as made.
bool hasInitialGetter(ExecutionState& state, Object* holder, const ObjectPropertyName& name, Object* getter)
{
    // The order of the tests matters: the accessor pair is read only once the property is known to
    // exist and to be a script-visible accessor. Functions are compared by identity, so putting
    // the first getter back makes this true again. The setter is not looked at.
    ObjectGetResult own = holder->getOwnProperty(state, name);
    return own.hasValue() && own.isAccessorProperty() && !own.isNativeAccessor()
        && own.accessorPair()->getterValue() == Value(getter);
}

Value builtinRegExpConstructor(ExecutionState& state, const Value&, size_t, Value* argv, Object* newTarget)
{
    StaticStrings& strings = state.context()->staticStrings();
    Value pattern = argv[0], flags = argv[1];
    // Asked for calls with and without new alike, because the read of Symbol.match is visible to
    // scripts.
    bool patternIsRegExp = isRegExp(state, pattern);
    // No new target means a call without new. The callee then stands in for it, both in the
    // comparison below and in the choice of the prototype.
    if (!newTarget) {
        newTarget = state.resolveCallee();
        // RegExp(re) hands back re itself when re.constructor is this very function. new
        // RegExp(re) and RegExp(re, "g") both go on and make a new object.
        if (patternIsRegExp && flags.isUndefined()) {
            auto* object = static_cast<Object*>(pattern.asPointerValue());
            Value constructor = getProperty(state, object, ObjectPropertyName(strings.constructor));
            if (constructor.isObject() && constructor.asPointerValue() == newTarget)
                return pattern;
        }
    }
    // The source and flags as values: a RegExp gives the text it was made
    // from (without calling its toString), a RegExp-like object its source
    // and flags properties. They are converted once, after the prototype of
    // new.target is read.
    Value sourceValue = pattern;
    Value flagsValue = flags;
    // The real type is tested before patternIsRegExp, so a RegExp whose Symbol.match is false
    // still gives its stored source rather than its toString text.
    if (pattern.isObject() && pattern.asPointerValue()->isRegExpObject()) {
        auto* other = static_cast<RegExpObject*>(pattern.asPointerValue());
        sourceValue = Value(other->source());
        // Given flags replace the old ones and are not merged: new RegExp(/a/g) keeps g, new
        // RegExp(/a/g, "i") has i alone.
        if (flags.isUndefined())
            flagsValue = Value(RegExpObject::flagsStringOf(state, other->option()));
    } else if (patternIsRegExp) {
        // The cast holds because isRegExp answers false for primitives. The source is read before
        // the flags, and the flags only if none were passed.
        auto* object = static_cast<Object*>(pattern.asPointerValue());
        sourceValue = getProperty(state, object, ObjectPropertyName(strings.source));
        if (flags.isUndefined())
            flagsValue = getProperty(state, object, ObjectPropertyName(strings.flags));
    }
    // The realm's own RegExp holds its prototype in a fixed property (neither
    // writable nor configurable): no lookup by name is needed for it.
    GlobalObject* global = state.context()->globalObject();
    bool ownConstructor = newTarget == global->regexp(state);
    // For another new target the prototype is looked up and that may run script, so it has to come
    // before the two conversions below.
    Object* prototype = ownConstructor
        ? global->regexpPrototype(state)
        : Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::regexpPrototype);
    // Only undefined means an empty pattern; null becomes the text "null". The source is converted
    // before the flags, and either conversion may throw, in which case no object is made.
    String* source = sourceValue.isUndefined() ? String::emptyString() : sourceValue.toString(state);
    String* flagsString = flagsValue.isUndefined() ? String::emptyString() : flagsValue.toString(state);
    auto* regexp = new RegExpObject(state, prototype, source, flagsString);
    // Objects made for a subclass or another new target lose the legacy features.
    // plainRegExpPrototype tests this mark, so they are also kept off the shortcuts for plain
    // RegExps.
    if (!ownConstructor)
        regexp->setLegacyFeaturesEnabled(false);
    return Value(regexp);
}

Value builtinGetFlags(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    if (!thisValue.isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError,
            String::fromASCII("getter called on non-object", 27));
    auto* object = static_cast<Object*>(thisValue.asPointerValue());
    // The stored option bits may answer only while no script could tell the difference, that is,
    // while the getters are the ones installed.
    if (hasUntouchedFlags(state, object))
        return Value(RegExpObject::flagsStringOf(state, static_cast<RegExpObject*>(object)->option()));
    // Each flag read by name, in the order of the letters: a getter a script
    // defined, or a plain object's property, is seen.
    StaticStrings& strings = state.context()->staticStrings();
    // The position of a name is its bit in option, so this order has to agree with flagsStringOf.
    // For { global: true, sticky: 1 } bits 1 and 7 are set, 2 + 128 = 130, which gives "gy".
    const AtomicString* names[] = { &strings.hasIndices, &strings.global, &strings.ignoreCase, &strings.multiline,
        &strings.dotAll, &strings.unicode, &strings.unicodeSets, &strings.sticky };
    unsigned option = 0;
    for (unsigned bit = 0; bit < 8; bit++) {
        // Each read may run script or throw, so no flag is skipped and none is read twice.
        if (getProperty(state, object, ObjectPropertyName(*names[bit])).toBoolean())
            option |= 1u << bit;
    }
    return Value(RegExpObject::flagsStringOf(state, option));
}

// The receiver of the flag and source getters: a RegExp object, or null for
// the realm's RegExp.prototype (whose getters answer their defaults).
RegExpObject* getterReceiver(ExecutionState& state, const Value& thisValue)
{
    if (!thisValue.isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "%s: this value is not an object");
    if (thisValue.asPointerValue()->isRegExpObject())
        return static_cast<RegExpObject*>(thisValue.asPointerValue());
    // Only the prototype of the current context's realm gets the null answer. The RegExp.prototype
    // of another realm is not a RegExp object either and throws.
    if (thisValue.asPointerValue() == state.context()->globalObject()->regexpPrototype(state))
        return nullptr;
    throwNotRegExp(state, nullptr);
}

// One instance per flag. Here bit is a mask tested against option(), not a position as in the loop
// of builtinGetFlags.
template <unsigned bit>
Value builtinFlagGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    RegExpObject* regexp = getterReceiver(state, thisValue);
    // On RegExp.prototype itself a flag reads as undefined, not false, and does not throw.
    if (!regexp)
        return Value();
    return Value(static_cast<bool>(regexp->option() & bit));
}

Value builtinGetSource(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    RegExpObject* regexp = getterReceiver(state, thisValue);
    // The prototype has no pattern of its own, so it answers the fixed default text.
    if (!regexp)
        return Value(state.context()->staticStrings().defaultRegExpSource.string());
    return Value(regexp->source());
}

Value builtinRegExpToString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    // Any object will do as receiver, not just a RegExp: { source: "a", flags: "g" } prints as
    // "/a/g".
    if (!thisValue.isObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "RegExp", true, "toString", "%s: this value is not an object");
    auto* object = static_cast<Object*>(thisValue.asPointerValue());
    StaticStrings& strings = state.context()->staticStrings();
    GlobalObject* global = state.context()->globalObject();
    String* source;
    String* flags;
    // hasUntouchedFlags checks exec and the flags getters but not source, so the source getter
    // needs its own test before the stored text may be used. The first test also has to come first
    // because the cast below depends on it.
    if (hasUntouchedFlags(state, object)
        && hasInitialGetter(state, global->regexpPrototype(state), ObjectPropertyName(strings.source),
            global->regexpInitialGetters()[sourceGetterIndex])) {
        auto* regexp = static_cast<RegExpObject*>(object);
        source = regexp->source();
        flags = RegExpObject::flagsStringOf(state, regexp->option());
    } else {
        // Read by name, source first; an undefined flags value prints as
        // "undefined", as ToString gives it.
        source = getProperty(state, object, ObjectPropertyName(strings.source)).toString(state);
        flags = getProperty(state, object, ObjectPropertyName(strings.flags)).toString(state);
    }
    StringBuilder builder;
    builder.appendChar('/');
    builder.appendString(source);
    builder.appendChar('/');
    builder.appendString(flags);
    return Value(builder.finalize(&state));
}

Value builtinRegExpCompile(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    // The receiver is not converted with toObject as in exec: compile changes the object in place,
    // so it must already be a RegExp.
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isRegExpObject())
        throwNotRegExp(state, nullptr);
    auto* regexp = static_cast<RegExpObject*>(thisValue.asPointerValue());
    Object* prototype = regexp->getPrototypeObject(state);
    // The direct prototype has to be a RegExp prototype object; a RegExp whose prototype was
    // replaced by an ordinary object is refused before anything in it changes.
    if (!prototype || !prototype->isRegExpPrototypeObject())
        throwNotRegExp(state, nullptr);
    // The object must come from a constructor of this function's realm.
    Context* realm = state.resolveCallee() ? state.resolveCallee()->getFunctionRealm(state) : state.context();
    ObjectPropertyName constructorName(state.context()->staticStrings().constructor);
    bool sameRealm = false;
    // Walks up from the prototype, leaving out the RegExp's own properties. A constructor that is
    // not callable or comes from another realm does not end the search; one match further up is
    // enough, and only a chain without a match throws.
    for (Object* object = prototype; object && !sameRealm; object = object->getPrototypeObject(state)) {
        ObjectGetResult own = object->getOwnProperty(state, constructorName);
        if (!own.hasValue())
            continue;
        // If constructor is an accessor, its getter runs here with the holder as this, not the
        // RegExp.
        Value constructor = own.value(state, Value(object));
        sameRealm = isCallable(constructor)
            && static_cast<Object*>(constructor.asPointerValue())->getFunctionRealm(state) == realm;
    }
    if (!sameRealm)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError,
            String::fromASCII("Cannot use compile function with another Realm", 46));

    Value pattern = argv[0], flags = argv[1];
    String* source;
    String* flagsText;
    if (pattern.isObject() && pattern.asPointerValue()->isRegExpObject()) {
        // Stricter than the constructor, which lets new flags replace the old: re.compile(/a/g,
        // "i") throws.
        if (!flags.isUndefined())
            ErrorObject::throwBuiltinError(state, ErrorCode::TypeError,
                String::fromASCII("Cannot supply flags when constructing one RegExp from another", 61));
        auto* other = static_cast<RegExpObject*>(pattern.asPointerValue());
        // Both texts are fetched before the object is set up again, so re.compile(re) still has
        // its own source to work from.
        source = other->source();
        flagsText = other->flagsText() ? other->flagsText() : String::emptyString();
    } else {
        // Both conversions run before initWithFlagsText, so a toString that throws leaves the
        // pattern and flags as they were.
        source = pattern.isUndefined() ? String::emptyString() : pattern.toString(state);
        flagsText = flags.isUndefined() ? String::emptyString() : flags.toString(state);
    }
    regexp->initWithFlagsText(state, source, flagsText);
    // The same object is returned, so existing references to it see the new pattern.
    return thisValue;
}

// The start of a match of exec or test, or -1 when lastIndex lies past the
// subject (lastIndex is then reset).
int64_t matchStart(ExecutionState& state, RegExpObject* regexp, String* subject)
{
    // Without g or y the search begins at 0 whatever lastIndex holds.
    if (!(regexp->option() & (RegExpObject::Global | RegExpObject::Sticky)))
        return 0;
    // ToLength turns negative numbers and NaN into 0 and stops at 2^53 - 1, so the result fits
    // int64_t and cannot be mistaken for the -1 below. If lastIndex holds an object, its valueOf
    // runs here.
    uint64_t start = ArrayLike::toLength(state, regexp->lastIndex());
    // A start equal to the length is allowed, because an empty match can lie at the end: on "abc"
    // /$/g may start at 3, while 4 gives -1 and puts lastIndex back to 0.
    if (start > subject->length()) {
        regexp->setLastIndex(state, Value(0));
        return -1;
    }
    return static_cast<int64_t>(start);
}

Value builtinRegExpExec(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    RegExpObject* regexp = thisRegExp(state, thisValue, "exec");
    // The subject is converted before lastIndex is looked at, since its toString may run script
    // that changes lastIndex.
    String* subject = argv[0].toString(state);
    // Read after the subject's conversion, as that script could also have called compile on this
    // object and changed its flags.
    bool writesLastIndex = regexp->option() & (RegExpObject::Global | RegExpObject::Sticky);
    if (!writesLastIndex) {
        // Only the conversion's side effects and errors count.
        Value lastIndex = regexp->lastIndex();
        // Converting a number, boolean, undefined or null shows nothing to a script, so those are
        // skipped. An object's valueOf still runs, a symbol still throws, and the result is
        // dropped.
        if (!lastIndex.isNumber() && !lastIndex.isBoolean() && !lastIndex.isUndefinedOrNull())
            lastIndex.toNumber(state);
    }
    int64_t start = matchStart(state, regexp, subject);
    if (start < 0)
        return Value(Value::Null);
    RegExpMatchOutput output;
    if (!regexp->matchInto(state, subject, static_cast<size_t>(start), output)) {
        // A failed search resets lastIndex only where exec also advances it; without g or y the
        // value a script stored stays.
        if (writesLastIndex)
            regexp->setLastIndex(state, Value(0));
        return Value(Value::Null);
    }
    // output[1] is the end of the whole match. For /b/g on "abc" the match runs from 1 to 2, so
    // lastIndex becomes 2; the next call starts there, finds nothing, sets 0 and returns null.
    if (writesLastIndex)
        regexp->setLastIndex(state, Value(static_cast<double>(output[1])));
    return Value(regexp->createRegExpMatchedArray(state, output.data(), subject));
}

Value builtinRegExpTest(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    RegExpObject* regexp = thisRegExp(state, thisValue, "test");
    String* subject = argv[0].toString(state);
    // Shares the start rule with exec: a lastIndex past the subject is reset and answers false
    // without a search.
    int64_t start = matchStart(state, regexp, subject);
    if (start < 0)
        return Value(false);
    // match() needs a record to fill, but only its yes or no is used here, and no result array is
    // built.
    RegExpMatchRecord result;
    return Value(regexp->match(state, subject, result, true, static_cast<size_t>(start)));
}

} // namespace

bool hasInitialFlagGetters(ExecutionState& state, Object* prototype)
{
    GlobalObject* global = state.context()->globalObject();
    // The stored getters belong to this one prototype, and the cast below relies on the comparison
    // too.
    if (prototype != global->regexpPrototype(state))
        return false;
    auto* protocolHolder = static_cast<RegExpPrototypeObject*>(prototype);
    // The shortcut: an earlier full check still holds, so nothing is looked up by name.
    if (protocolHolder->holdsRememberedProtocol())
        return true;
    StaticStrings& strings = state.context()->staticStrings();
    Object* const* getters = global->regexpInitialGetters();
    ObjectGetResult exec = prototype->getOwnProperty(state, ObjectPropertyName(strings.exec));
    // exec is part of the check although the name speaks only of flags: callers use a true answer
    // to skip the lookup of exec too. It must still be a data property holding the very function
    // installRegExp made.
    if (!exec.hasValue() || !exec.isDataProperty() || exec.isNativeAccessor()
        || exec.value(state, Value(prototype)) != Value(global->regexpExecFunction(state)))
        return false;
    // Must list the names in the order in which installRegExp fills the getters array, since both
    // are read with the same index. source is not among them; whoever depends on it has to check
    // it separately.
    const AtomicString* getterNames[RegExpPrototypeObject::flagGetterCount] = { &strings.flags, &strings.hasIndices,
        &strings.global, &strings.ignoreCase, &strings.multiline, &strings.dotAll, &strings.unicode,
        &strings.unicodeSets, &strings.sticky };
    for (size_t i = 0; i < RegExpPrototypeObject::flagGetterCount; i++) {
        // On a failure nothing is remembered, so a changed prototype goes through these lookups on
        // each call.
        if (!hasInitialGetter(state, prototype, ObjectPropertyName(*getterNames[i]), getters[i]))
            return false;
    }
    // All found as they were made: exec's slot and the count of changes
    // answer the next calls.
    protocolHolder->rememberProtocolSlots(
        static_cast<uint32_t>(
            prototype->structure()->findProperty(ObjectPropertyName(strings.exec).toStructureKey(state)).index),
        global->regexpExecFunction(state));
    return true;
}

// The test on the left has to come first: the cast and the read of the stored prototype are valid
// only for an object that it lets through.
bool hasUntouchedFlags(ExecutionState& state, Object* object)
{
    return !RegExpObject::needsPropertyLookup(state, object)
        && hasInitialFlagGetters(state, static_cast<RegExpObject*>(object)->rawPrototype());
}

namespace {

// The realm's RegExp.prototype when `value` is a RegExp object without y
// whose only own property is lastIndex and whose prototype is that object;
// null otherwise.
RegExpPrototypeObject* plainRegExpPrototype(ExecutionState& state, const Value& value)
{
    if (!isPlainRegExp(state, value))
        return nullptr;
    auto* regexp = static_cast<RegExpObject*>(value.asPointerValue());
    // The second test turns away objects that the constructor made for another new target, even if
    // their prototype is the realm's own.
    if ((regexp->option() & RegExpObject::Sticky) || !regexp->legacyFeaturesEnabled())
        return nullptr;
    // A RegExp object's prototype is its stored one (no RegExp class reads
    // it another way), so the field answers without a virtual call.
    Object* prototype = state.context()->globalObject()->regexpPrototype(state);
    if (regexp->rawPrototype() != prototype)
        return nullptr;
    return static_cast<RegExpPrototypeObject*>(prototype);
}

// The rest of hasInitialRegExpProtocol once the object is known plain.
bool prototypeHasInitialProtocol(ExecutionState& state, RegExpPrototypeObject* prototype, bool forSplit)
{
    if (!hasInitialFlagGetters(state, prototype))
        return false;
    // The constructor link and Symbol.species matter only to split, which uses them to choose the
    // constructor of its splitter. Other callers are done here, and split too when both were found
    // unchanged before.
    if (!forSplit || prototype->holdsRememberedSpeciesLinks())
        return true;
    GlobalObject* global = state.context()->globalObject();
    StaticStrings& strings = state.context()->staticStrings();
    Object* constructor = global->regexp(state);
    ObjectPropertyName linkName(strings.constructor);
    ObjectGetResult link = prototype->getOwnProperty(state, linkName);
    // RegExp.prototype.constructor has to be a plain data property that still holds this realm's
    // RegExp. Once it is an accessor, reading it could run script, so that counts as changed.
    if (!link.hasValue() || !link.isDataProperty() || link.isNativeAccessor()
        || link.value(state, Value(prototype)) != Value(constructor))
        return false;
    ObjectPropertyName speciesName(state.context()->vmInstance()->speciesSymbol());
    // The index just after the flags getters is where installRegExp puts the species getter.
    if (!hasInitialGetter(
            state, constructor, speciesName, global->regexpInitialGetters()[RegExpPrototypeObject::flagGetterCount]))
        return false;
    // Both found as installed: their slots answer the next calls while the
    // structures stay.
    ObjectStructure::FindResult linkSlot = prototype->structure()->findProperty(linkName.toStructureKey(state));
    ObjectStructure::FindResult speciesSlot = constructor->structure()->findProperty(speciesName.toStructureKey(state));
    // Remembering is only a shortcut. If a slot was not found the answer is still true, and the
    // next call repeats the lookups.
    if (linkSlot.found() && speciesSlot.found())
        prototype->rememberSpeciesLinks(
            static_cast<uint32_t>(linkSlot.index), constructor, static_cast<uint32_t>(speciesSlot.index));
    return true;
}

} // namespace

// False is no error, just the sign to take the general path by property lookup. A true answer
// describes the present moment: once script has run, getters or methods may have been replaced and
// the question has to be asked again.
bool hasInitialRegExpProtocol(ExecutionState& state, const Value& value, bool forSplit)
{
    RegExpPrototypeObject* prototype = plainRegExpPrototype(state, value);
    return prototype && prototypeHasInitialProtocol(state, prototype, forSplit);
}

bool takesInitialProtocolMethod(
    ExecutionState& state, const Value& value, RegExpPrototypeObject::ProtocolMethod method, Object* initial, bool forSplit)
{
    // The usual call in one pass, without the realm's lazy accessors: a
    // plain RegExp of the realm's installed prototype, which still holds
    // what it held when last checked by name.
    if (isPlainRegExp(state, value)) {
        auto* regexp = static_cast<RegExpObject*>(value.asPointerValue());
        // This accessor may give null when RegExp is not installed yet. The null test below is
        // needed because a RegExp whose prototype is null would otherwise compare equal.
        Object* realmPrototype = state.context()->globalObject()->installedRegExpPrototype();
        if (regexp->rawPrototype() == realmPrototype && realmPrototype && !(regexp->option() & RegExpObject::Sticky)
            && regexp->legacyFeaturesEnabled()) {
            auto* prototype = static_cast<RegExpPrototypeObject*>(realmPrototype);
            // A miss here decides nothing. The remembered state may merely be out of date, so
            // control falls through to the checks by name.
            if (prototype->holdsRememberedMethod(method, initial) && prototype->holdsRememberedProtocol()
                && (!forSplit || prototype->holdsRememberedSpeciesLinks()))
                return true;
        }
    }
    RegExpPrototypeObject* prototype = plainRegExpPrototype(state, value);
    // Does not fill the method slots itself: until regExpProtocolMethod has recorded them for the
    // present structure the answer is false, even if the method is unchanged. The slots must be
    // current before rememberedMethod is read.
    if (!prototype || !prototype->methodSlotsAreCurrent() || prototype->rememberedMethod(method) != Value(initial))
        return false;
    return prototypeHasInitialProtocol(state, prototype, forSplit);
}

Value regExpProtocolMethod(ExecutionState& state, const Value& value, Symbol* key)
{
    if (value.isObject() && value.asPointerValue()->isRegExpObject()) {
        auto* regexp = static_cast<RegExpObject*>(value.asPointerValue());
        VMInstance* vm = state.context()->vmInstance();
        Object* prototype = state.context()->globalObject()->regexpPrototype(state);
        // The order has to match the ProtocolMethod values, because the position found is cast to
        // that type below.
        Symbol* const keys[RegExpPrototypeObject::protocolMethodCount]
            = { vm->matchSymbol(), vm->replaceSymbol(), vm->searchSymbol(), vm->splitSymbol() };
        // A key not in the list, such as Symbol.matchAll, gives the position of the end, which
        // equals protocolMethodCount and so fails the next test.
        size_t method = std::find(std::begin(keys), std::end(keys), key) - std::begin(keys);
        // An own property could hide the prototype's method, and another prototype has other
        // slots; in both cases the ordinary lookup at the end answers.
        if (method < RegExpPrototypeObject::protocolMethodCount && regexp->hasOnlyLastIndexProperty(state)
            && regexp->getPrototypeObject(state) == prototype) {
            auto* holder = static_cast<RegExpPrototypeObject*>(prototype);
            if (!holder->methodSlotsAreCurrent()) {
                // Found by key once per structure: an own data property
                // keeps its slot while the structure stays.
                uint32_t slots[RegExpPrototypeObject::protocolMethodCount];
                for (size_t i = 0; i < RegExpPrototypeObject::protocolMethodCount; i++) {
                    ObjectPropertyName name(keys[i]);
                    ObjectGetResult own = prototype->getOwnProperty(state, name);
                    ObjectStructure::FindResult found = prototype->structure()->findProperty(name.toStructureKey(state));
                    // A missing method or an accessor gets noSlot, so a getter is not bypassed:
                    // the lookup at the end runs it each time.
                    slots[i] = own.hasValue() && own.isDataProperty() && !own.isNativeAccessor() && found.found()
                        ? static_cast<uint32_t>(found.index)
                        : RegExpPrototypeObject::noSlot;
                }
                holder->rememberMethodSlots(slots);
            }
            // Slots are remembered, not functions, so a method replaced by assignment is picked up
            // here.
            Value found = holder->rememberedMethod(RegExpPrototypeObject::ProtocolMethod(method));
            // An empty or uncallable entry is left to getMethod, which deals with undefined, null
            // and wrong types.
            if (!found.isEmpty() && isCallable(found))
                return found;
        }
    }
    return IteratorObject::getMethod(state, value, ObjectPropertyName(key));
}

Value regExpExec(ExecutionState& state, Object* regexp, String* subject)
{
    // Read anew on each call, so an exec that a script has put on the object or its prototype
    // takes effect.
    Value exec = getProperty(state, regexp, ObjectPropertyName(state.context()->staticStrings().exec));
    Value argument(subject);
    if (isCallable(exec)) {
        Value result = Object::call(state, exec, Value(regexp), 1, &argument);
        // An exec from a script may return an object or null; undefined or a number throws, so
        // callers have just two cases to handle.
        if (!result.isNull() && !result.isObject())
            ErrorObject::throwBuiltinError(
                state, ErrorCode::TypeError, "RegExp", true, "test", "%s: this value is not an object");
        return result;
    }
    // Reached when exec is not callable. The built-in checks its receiver, so an object that is no
    // RegExp throws there.
    return builtinRegExpExec(state, Value(regexp), 1, &argument, nullptr);
}

void GlobalObject::installRegExp(ExecutionState& state)
{
    if (m_regexp)
        return;
    StaticStrings& strings = m_context->staticStrings();
    using Builtins::createFunction;
    using Builtins::defineAccessor;
    using Builtins::defineMethod;

    NativeFunctionObject* constructor
        = Builtins::createConstructor(state, strings.RegExp, builtinRegExpConstructor, 2);
    // Set before the rest is built, so a nested call returns at the guard above and does not start
    // a second installation.
    m_regexp = constructor;
    Builtins::defineSpeciesGetter(state, constructor);

    auto* prototype = new RegExpPrototypeObject(state, m_objectPrototype);
    m_regexpPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);
    // Each accessor has a getter and no setter, so assigning to re.global does not change the
    // flag.
    auto getter = [&](const AtomicString& name, const AtomicString& getterName, NativeFunctionPointer function) {
        defineAccessor(state, prototype, ObjectPropertyName(name), createFunction(state, getterName, function, 0),
            nullptr);
    };
    getter(strings.flags, strings.getFlags, builtinGetFlags);
    getter(strings.global, strings.getGlobal, builtinFlagGetter<RegExpObject::Global>);
    getter(strings.dotAll, strings.getDotAll, builtinFlagGetter<RegExpObject::DotAll>);
    getter(strings.ignoreCase, strings.getIgnoreCase, builtinFlagGetter<RegExpObject::IgnoreCase>);
    getter(strings.multiline, strings.getMultiline, builtinFlagGetter<RegExpObject::MultiLine>);
    getter(strings.hasIndices, strings.getHasIndices, builtinFlagGetter<RegExpObject::HasIndices>);
    getter(strings.source, strings.getSource, builtinGetSource);
    getter(strings.sticky, strings.getSticky, builtinFlagGetter<RegExpObject::Sticky>);
    getter(strings.unicode, strings.getUnicode, builtinFlagGetter<RegExpObject::Unicode>);
    getter(strings.unicodeSets, strings.getUnicodeSets, builtinFlagGetter<RegExpObject::UnicodeSets>);
    // Creates the constructor link that prototypeHasInitialProtocol later compares with m_regexp.
    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    // The function object is kept because hasInitialFlagGetters recognises an unchanged exec by
    // its identity.
    m_regexpExecFunction = defineMethod(state, prototype, strings.exec, builtinRegExpExec, 1);
    defineMethod(state, prototype, strings.test, builtinRegExpTest, 1);
    defineMethod(state, prototype, strings.toString, builtinRegExpToString, 0);
    defineMethod(state, prototype, strings.compile, builtinRegExpCompile, 2);
    VMInstance* vm = m_context->vmInstance();
    using Builtins::defineSymbolMethod;
    // The functions for match, replace and split are kept in fields for later comparison by
    // identity; those for matchAll and search are only defined.
    m_regexpMatchFunction
        = defineSymbolMethod(state, prototype, vm->matchSymbol(), strings.symbolMatch, RegExpProtocol::match, 1);
    defineSymbolMethod(state, prototype, vm->matchAllSymbol(), strings.symbolMatchAll, RegExpProtocol::matchAll, 1);
    m_regexpReplaceFunction
        = defineSymbolMethod(state, prototype, vm->replaceSymbol(), strings.symbolReplace, RegExpProtocol::replace, 2);
    defineSymbolMethod(state, prototype, vm->searchSymbol(), strings.symbolSearch, RegExpProtocol::search, 1);
    m_regexpSplitFunction
        = defineSymbolMethod(state, prototype, vm->splitSymbol(), strings.symbolSplit, RegExpProtocol::split, 2);

    // The getters the native String paths compare against.
    const AtomicString* getterNames[] = { &strings.flags, &strings.hasIndices, &strings.global, &strings.ignoreCase,
        &strings.multiline, &strings.dotAll, &strings.unicode, &strings.unicodeSets, &strings.sticky };
    size_t slot = 0;
    // Fills slots 0 to 8 and leaves slot at 9 for the species getter. The order must stay that of
    // getterNames in hasInitialFlagGetters, otherwise an untouched prototype would fail the check.
    for (const AtomicString* name : getterNames) {
        ObjectGetResult own = prototype->getOwnProperty(state, ObjectPropertyName(*name));
        // The accessor pair is read without a test, as these getters were defined just above and
        // no script has been able to reach the prototype yet. This has to stay after the
        // definitions.
        m_regexpInitialGetters[slot++] = static_cast<Object*>(own.accessorPair()->getterValue().asPointerValue());
    }
    ObjectGetResult species = constructor->getOwnProperty(state, ObjectPropertyName(vm->speciesSymbol()));
    m_regexpInitialGetters[slot] = static_cast<Object*>(species.accessorPair()->getterValue().asPointerValue());
    ObjectGetResult source = prototype->getOwnProperty(state, ObjectPropertyName(strings.source));
    m_regexpInitialGetters[sourceGetterIndex]
        = static_cast<Object*>(source.accessorPair()->getterValue().asPointerValue());

    defineLegacyRegExpAccessors(state, constructor);

    // The prototype of the iterators that matchAll returns. It inherits from the common iterator
    // prototype, which makes them iterable, and adds next and the tag.
    auto* iteratorPrototype = new PrototypeObject(state, this->iteratorPrototype(state));
    iteratorPrototype->convertToNonTransitionStructure(state, true);
    defineMethod(state, iteratorPrototype, strings.next, RegExpProtocol::iteratorNext, 0);
    Builtins::defineValue(state, iteratorPrototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(AtomicString(state, "RegExp String Iterator").string()), Builtins::toStringTagAttributes);
    m_regexpStringIteratorPrototype = iteratorPrototype;

    // The global name appears last, when constructor, prototype and the remembered getters are all
    // in place.
    Builtins::publishGlobal(state, this, strings.RegExp, Value(constructor));
}

} // namespace Kestrone
