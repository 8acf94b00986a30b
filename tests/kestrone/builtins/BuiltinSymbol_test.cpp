#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class BuiltinSymbol : public KestroneTest::ScriptExecution {
};

TEST_F(BuiltinSymbol, TheFirstSymbolGlobal)
{
    static const Case cases[] = {
        { "typeof Symbol() + ',' + typeof Symbol.iterator + ',' + (Symbol('a') === Symbol('a'))", "symbol,symbol,false" },
        { "Symbol('a').toString() + Symbol().toString()", "Symbol(a)Symbol()" },
        { "Symbol.for('k') === Symbol.for('k') && Symbol.keyFor(Symbol.for('k'))", "k" },
        { "Symbol.keyFor(Symbol.iterator) === undefined", "true" },
        { "Symbol.keyFor('k')", "TypeError: Symbol.keyFor: argument is not a symbol" },
        { "new Symbol()", "TypeError: Symbol: is not a constructor" },
        { "Symbol.iterator = 1; Symbol.iterator === Symbol.for('iterator')", "false" },
        { "Object.prototype.toString.call(Object(Symbol()))", "[object Symbol]" },
        { "Object(Symbol.species).valueOf() === Symbol.species", "true" },
        { "Symbol.prototype.toString.call(1)", "TypeError: Symbol.prototype.toString: this value is not a Symbol" },
    };
    expectAll(cases, std::size(cases));
}

} // namespace
