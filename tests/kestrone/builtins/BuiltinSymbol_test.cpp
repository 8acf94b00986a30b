/*
 * Runs short scripts against the Symbol global and its prototype and compares the resulting text,
 * with thrown errors shown as name and message. One group covers creation, the registry and
 * wrapper objects, the other the description getter and conversion to a primitive.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class BuiltinSymbol : public KestroneTest::ScriptExecution {
};

TEST_F(BuiltinSymbol, TheFirstSymbolGlobal)
{
    // Symbol.for returns one shared symbol per key, while Symbol makes a new one on each call,
    // even for equal descriptions. Well-known symbols are not in the registry, so keyFor gives
    // undefined for Symbol.iterator. Assigning to Symbol.iterator is ignored without an error,
    // because the property is read-only and the script is not strict.
    static const Case cases[] = {
        { "typeof Symbol() + ',' + typeof Symbol.iterator + ',' + (Symbol('a') === Symbol('a'))", "symbol,symbol,false" },
        { "Symbol('a').toString() + Symbol().toString()", "Symbol(a)Symbol()" },
        { "Symbol.for('k') === Symbol.for('k') && Symbol.keyFor(Symbol.for('k'))", "k" },
        { "Symbol.keyFor(Symbol.iterator) === undefined", "true" },
        { "Symbol.keyFor('k')", "TypeError: Symbol.keyFor: illegal first argument" },
        { "new Symbol()", "TypeError: illegal constructor Symbol" },
        { "Symbol.iterator = 1; Symbol.iterator === Symbol.for('iterator')", "false" },
        { "Object.prototype.toString.call(Object(Symbol()))", "[object Symbol]" },
        { "Object(Symbol.species).valueOf() === Symbol.species", "true" },
        { "Symbol.prototype.toString.call(1)", "TypeError: Symbol.prototype.toString: this value is not a Symbol" },
    };
    expectAll(cases, std::size(cases));
}

TEST_F(BuiltinSymbol, DescriptionAndToPrimitive)
{
    // join turns undefined into empty text, so x|||w cannot tell a missing description from an
    // empty one; the typeof case after it does. With toPrimitive replaced by undefined, the
    // comparison falls back to valueOf, which returns the wrapped symbol.
    static const Case cases[] = {
        { "var d = Object.getOwnPropertyDescriptor(Symbol.prototype, 'description');"
          " d.get.name + ',' + d.set + ',' + d.enumerable + ',' + d.configurable",
          "get description,undefined,false,true" },
        { "[Symbol('x').description, Symbol().description, Symbol('').description, Object(Symbol('w')).description].join('|')",
          "x|||w" },
        { "typeof Symbol().description", "undefined" },
        { "Object.getOwnPropertyDescriptor(Symbol.prototype, 'description').get.call({})",
          "TypeError: Symbol.prototype.description: this value is not a Symbol" },
        { "var t = Object.getOwnPropertyDescriptor(Symbol.prototype, Symbol.toPrimitive);"
          " t.value.name + ',' + t.value.length + ',' + t.writable + ',' + t.enumerable + ',' + t.configurable",
          "[Symbol.toPrimitive],1,false,false,true" },
        { "var s = Symbol(); (Object(s) == s) + ',' + (Object(s)[Symbol.toPrimitive]('number') === s)", "true,true" },
        // Configurable: a script may replace it, and the ordinary conversion then applies.
        { "Object.defineProperty(Symbol.prototype, Symbol.toPrimitive, {value: undefined}); Object(Symbol.iterator) == Symbol.iterator",
          "true" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
