// The legacy accessors of the RegExp constructor (RegExp.input, lastMatch,
// lastParen, leftContext, rightContext, $1 ... $9 and the short keys $_, $&,
// $+, $` and $'), which read the realm's record of its last match.
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/LegacyRegExpStatics.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/String.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/builtins/BuiltinRegExp.h"

namespace Kestrone {

namespace {

// The record, for a receiver that is this realm's RegExp itself.
LegacyRegExpStatics& receiverStatics(ExecutionState& state, const Value& thisValue)
{
    // The receiver must be the very constructor object of the current realm: a subclass of RegExp,
    // an instance, or another realm's RegExp reads as a mismatch and gets a TypeError, even though
    // it may inherit the accessor.
    if (!thisValue.isObject() || thisValue.asPointerValue() != state.context()->globalObject()->regexp(state))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "%s: this value is not a RegExp object");
    return state.context()->legacyRegExpStatics();
}

// Every getter goes through here, so the receiver is checked first and the record's valid flag
// second. The setter uses receiverStatics alone and therefore works while the record is not valid.
LegacyRegExpStatics& readableStatics(ExecutionState& state, const Value& thisValue)
{
    LegacyRegExpStatics& statics = receiverStatics(state, thisValue);
    if (!statics.valid)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Invalid string length");
    return statics;
}

Value viewValue(const LegacyRegExpView& view)
{
    // A view without a subject or of zero length gives the empty string. Otherwise the stored
    // length becomes an exclusive end: start 3 and length 2 read substring(3, 5).
    if (!view.subject || !view.length)
        return Value(String::emptyString());
    return Value(view.subject->substring(view.start, view.start + view.length));
}

Value getInput(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    String* input = readableStatics(state, thisValue).input;
    return Value(input ? input : String::emptyString());
}

Value setInput(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    // The receiver is checked before the argument is converted, because toString can run script.
    // If the conversion throws, the old input stays. The valid flag is left as it was.
    LegacyRegExpStatics& statics = receiverStatics(state, thisValue);
    statics.input = argv[0].toString(state);
    return Value();
}

// The view method is a template argument, so each accessor gets a native function of its own with
// the plain signature and needs no data attached to tell which part to read.
template <LegacyRegExpView (LegacyRegExpStatics::*view)() const>
Value getView(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return viewValue((readableStatics(state, thisValue).*view)());
}

template <unsigned n>
Value getDollar(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return viewValue(readableStatics(state, thisValue).dollar(n));
}

} // namespace

void defineLegacyRegExpAccessors(ExecutionState& state, Object* constructor)
{
    AtomicString getName(state, "get");
    AtomicString setName(state, "set");
    // Defines one accessor under all its keys. The functions are created once, outside the loop,
    // so the long and short key share the same getter object, and a null setter leaves the
    // accessor read-only.
    auto define = [&](std::initializer_list<const char*> keys, NativeFunctionPointer getter, NativeFunctionPointer setter) {
        Object* getterFunction = Builtins::createFunction(state, getName, getter, 0);
        Object* setterFunction = setter ? Builtins::createFunction(state, setName, setter, 1) : nullptr;
        for (const char* key : keys)
            Builtins::defineAccessor(state, constructor, ObjectPropertyName(AtomicString(state, key)), getterFunction,
                setterFunction);
    };
    // Only this pair has a setter, so writing through either key changes what both return.
    define({ "input", "$_" }, getInput, setInput);
    define({ "lastMatch", "$&" }, getView<&LegacyRegExpStatics::lastMatch>, nullptr);
    define({ "lastParen", "$+" }, getView<&LegacyRegExpStatics::lastParen>, nullptr);
    define({ "leftContext", "$`" }, getView<&LegacyRegExpStatics::leftContext>, nullptr);
    define({ "rightContext", "$'" }, getView<&LegacyRegExpStatics::rightContext>, nullptr);
    define({ "$1" }, getDollar<1>, nullptr);
    define({ "$2" }, getDollar<2>, nullptr);
    define({ "$3" }, getDollar<3>, nullptr);
    define({ "$4" }, getDollar<4>, nullptr);
    define({ "$5" }, getDollar<5>, nullptr);
    define({ "$6" }, getDollar<6>, nullptr);
    define({ "$7" }, getDollar<7>, nullptr);
    define({ "$8" }, getDollar<8>, nullptr);
    define({ "$9" }, getDollar<9>, nullptr);
}

} // namespace Kestrone
