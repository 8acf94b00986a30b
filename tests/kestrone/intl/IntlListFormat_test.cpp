/*
 * Runs scripts that join lists with Intl.ListFormat and compares the resulting text with tables
 * handed to expectAll. Rows cover whole strings, the parts they are built from, the reading of
 * options and of the list's iterator, and a list of 100,000 items.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

class IntlListFormat : public KestroneTest::ScriptExecution {
protected:
    // The row that calls new Intl.ListFormat() without arguments reports this en-US as its locale.
    IntlListFormat()
        : ScriptExecution("en-US", "UTC")
    {
    }
};

TEST_F(IntlListFormat, Formatting)
{
    // A missing list counts as empty and gives an empty string. A plain string is iterable, so
    // 'ab' is read as two items and gives "a and b". The long row adds up to 40 + 40 + 5 for " and
    // ", which is 85.
    const Case cases[] = {
        { "var f = new Intl.ListFormat('en'); [f.format(['a', 'b', 'c']),"
          " new Intl.ListFormat('en', {type: 'disjunction'}).format(['a', 'b']),"
          " f.formatToParts(['a', 'b']).map(p => p.type + '=' + p.value).join(), f.format().length,"
          " f.formatToParts([]).length, f.format('ab'), new Intl.ListFormat('en', {type: 'unit', style: 'narrow'}).format(['1', '2'])].join('|')",
            "a, b, and c|a or b|element=a,literal= and ,element=b|0|0|a and b|1 2" },
        // Text longer than the first buffer.
        { "new Intl.ListFormat('en').format(['a'.repeat(40), 'b'.repeat(40)]).length", "85" },
        { "Object.keys(new Intl.ListFormat('en').formatToParts(['x'])[0]).join()", "type,value" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IntlListFormat, OptionsAndErrors)
{
    // Items must be primitive strings; neither the number 1 nor a String object is converted. The
    // hand-written iterator never reports done, so only the refusal of its value 1 ends the loop,
    // and closed turns true only if return() is called.
    const Case cases[] = {
        { "var o = new Intl.ListFormat().resolvedOptions(); Object.keys(o).map(k => k + '=' + o[k]).join()",
            "locale=en-US,type=conjunction,style=long" },
        { "new Intl.ListFormat('en').format(['a', 1])", "TypeError: iterator value is not String" },
        { "new Intl.ListFormat('en').format([new String('a')])", "TypeError: iterator value is not String" },
        // The iterator is closed before the error is thrown.
        { "var closed = false, it = {[Symbol.iterator]() { return {next() { return {value: 1, done: false} },"
          " return() { closed = true; return {} }} }}; try { new Intl.ListFormat('en').format(it) } catch (e) {} closed",
            "true" },
        { "try { new Intl.ListFormat('en').format(5) } catch (e) { e instanceof TypeError }", "true" },
        { "new Intl.ListFormat('en', {type: 'or'})", "RangeError: got invalid value" },
        { "new Intl.ListFormat('en', null)", "TypeError: options must be object" },
        { "new Intl.ListFormat('en', 'x')", "TypeError: options must be object" },
        { "Intl.ListFormat()", "TypeError: Constructor requires 'new'" },
        { "Intl.ListFormat.prototype.format.call({}, [])", "TypeError: Method called on incompatible receiver" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(IntlListFormat, HugeInputsStayLinear)
{
    // 100,000 letters take 99,999 separators: 99,998 of ", " and one ", and ", so 100000 + 199996
    // + 6 = 300002 characters. The parts are 100000 + 99999 = 199999.
    const Case cases[] = {
        { "var l = Array(1e5).fill('a'), f = new Intl.ListFormat('en'); f.format(l).length + ' ' + f.formatToParts(l).length",
            "300002 199999" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

} // namespace
