// window.postMessage on a loaded page: the message event arrives later with
// a structured clone of the value, the sender's window and origin; the
// argument errors and the values that cannot be cloned throw at once.
#include "PageScriptTestSupport.h"

namespace {

using VexaTest::PageScriptFixture;
using VexaTest::waitUntil;

// Tests postMessage through two channels: what a listener receives is read back from the console
// log, and what the call itself returns or throws comes back through run.
class PostMessage : public PageScriptFixture {
protected:
    // The value of a script as text, or "Name: message" of what it threw.
    std::string run(const std::string& source)
    {
        // The source is placed inside String(...), so it must be a single expression; a call that
        // succeeds without a value gives "undefined". Catching the error here makes it the
        // script's result instead of an uncaught exception.
        return container->EvaluateJavaScript("(() => { try { return String(" + source
            + "); } catch (e) { return e.name + ': ' + e.message; } })()");
    }
};

TEST_F(PostMessage, TheEventArrivesAfterTheScriptWithTheSender)
{
    loadPage("<script>addEventListener('message', e => console.log(e instanceof MessageEvent, e.isTrusted,"
             " e.source === window, e.origin, JSON.stringify(e.data)));"
             "postMessage({ a: [1, { b: 'é' }] }, '*'); console.log('sync')</script>");
    // Two lines are expected: "sync" from the script itself, then the listener's line, since the
    // event is delivered only after the script has ended.
    ASSERT_TRUE(waitUntil([&] { return logged().size() >= 2; }));
    EXPECT_EQ(loggedText(), "sync,true true true file:// {\"a\":[1,{\"b\":\"é\"}]}");
}

// Each value is posted to the page itself; the check runs on the copy (d)
// in the listener.
TEST_F(PostMessage, CopiesKeepTheirShape)
{
    // The value is posted, check is an expression over the received copy d, and expected is the
    // text of its result.
    struct Case {
        const char* value;
        const char* check;
        const char* expected;
    };
    // Cycles and shared references survive, array holes stay holes, and extra properties on an
    // array are dropped. A regular expression, a symbol and a bigint arrive as undefined. Getters
    // are read while copying and become plain data properties, even ones not enumerable in the
    // source, while a class instance turns into a plain object. In the typed array case "228" is
    // offset 2, length 2 and buffer size 8 joined as text.
    const Case cases[] = {
        { "(() => { const o = {}; o.self = o; return o })()", "d.self === d", "true" },
        { "(() => { const o = { n: 1 }; return [o, o] })()", "d[0] === d[1] && d[0].n", "1" },
        { "[1, , 3]", "d.length + ':' + (1 in d) + ':' + d[2]", "3:false:3" },
        { "Object.assign([1], { x: 1 })", "d.length + ':' + d.x", "1:undefined" },
        { "(() => { const k = {}; return new Map([[k, 1], ['s', k]]) })()",
            "d.size + ':' + ([...d.keys()][0] === d.get('s'))", "2:true" },
        { "new Set([3, 1, 2])", "[...d].join()", "3,1,2" },
        { "[new Date(5), new Boolean(false), new Number(2), new String('s')]",
            "d.map(v => Object.prototype.toString.call(v) + v.valueOf()).join()",
            "[object Date]5,[object Boolean]false,[object Number]2,[object String]s" },
        { "[/x/, Symbol(), 1n, undefined, null, -1.5]", "d.map(v => typeof v + ' ' + v).join()",
            "undefined undefined,undefined undefined,undefined undefined,undefined undefined,object null,"
            "number -1.5" },
        { "new (class { constructor() { this.a = 1 } get b() { return 2 } })()",
            "(Object.getPrototypeOf(d) === Object.prototype) + JSON.stringify(d)", "true{\"a\":1}" },
        { "Object.defineProperty({}, 'g', { get() { return 7 } })",
            "JSON.stringify(Object.getOwnPropertyDescriptor(d, 'g'))",
            "{\"value\":7,\"writable\":true,\"enumerable\":true,\"configurable\":true}" },
        { "({ 0: 'a', x: 'b' })", "JSON.stringify(d)", "{\"0\":\"a\",\"x\":\"b\"}" },
        { "new Uint16Array(new ArrayBuffer(8), 2, 2)",
            "Object.prototype.toString.call(d) + d.byteOffset + d.length + d.buffer.byteLength",
            "[object Uint16Array]228" },
        { "new Uint8Array([1, 2]).buffer", "Object.prototype.toString.call(d) + new Uint8Array(d).join()",
            "[object ArrayBuffer]1,2" },
    };
    // The listener looks up window.check on delivery, so one page serves all cases while each
    // installs its own check.
    loadPage("<script>addEventListener('message', e => console.log(String(window.check(e.data))))</script>");
    size_t expectedCount = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The check is set in the same script, ahead of the post, so it is in place when the event
        // arrives.
        container->EvaluateJavaScript(std::string("window.check = d => ") + c.check + "; postMessage(" + c.value
            + ", '*')");
        // The log is not cleared between cases, so the wait is for a growing total and the last
        // line belongs to the current case.
        ++expectedCount;
        ASSERT_TRUE(waitUntil([&] { return logged().size() >= expectedCount; }));
        EXPECT_EQ(logged().back(), c.expected);
    }
}

TEST_F(PostMessage, ErrorsThrowAtOnce)
{
    struct Case {
        const char* source;
        const char* expected;
    };
    // Cases with a text after the error name must throw during the call. A throwing getter or
    // toString does not escape as its own error: its text names the value in the DataCloneError.
    // The list { length: 1 } promises an element it lacks, which fails before the origin's
    // toString runs. A DataView and a target of another origin are accepted without an error,
    // hence "undefined".
    const Case cases[] = {
        { "postMessage(1)",
            "TypeError: Failed to execute 'postMessage' on 'Window': needs 2 parameter, but only 1 "
            "present." },
        { "postMessage(1, '*', {})", "TypeError: Illegal invocation" },
        { "postMessage(1, 'x y')",
            "SyntaxError: Failed to execute 'postMessage' on 'Window': Invalid target origin "
            "'x y' in a call to 'postMessage'" },
        // The value that cannot be copied is named by its string conversion.
        { "postMessage(() => 1, '*')",
            "DataCloneError: Failed to execute 'postMessage' on 'Window': '() => 1' could not be "
            "cloned." },
        { "postMessage([new Error('e')], '*')",
            "DataCloneError: Failed to execute 'postMessage' on 'Window': 'Error: e' could not be "
            "cloned." },
        { "postMessage({ a: 1, b: Promise.resolve() }, '*')",
            "DataCloneError: Failed to execute 'postMessage' on 'Window': '[object Promise]' could "
            "not be cloned." },
        { "postMessage(document, '*')",
            "DataCloneError: Failed to execute 'postMessage' on 'Window': '[object HTMLDocument]' "
            "could not be cloned." },
        { "postMessage(Object.assign(function () {}, { toString() { throw new Error('text') } }), "
          "'*')",
            "DataCloneError: Failed to execute 'postMessage' on 'Window': 'Error: text' could not "
            "be cloned." },
        { "postMessage(new DataView(new ArrayBuffer(1)), '*')", "undefined" },
        { "postMessage({ get a() { throw new Error('getter') } }, '*')",
            "DataCloneError: Failed to execute 'postMessage' on 'Window': 'Error: getter' could "
            "not be cloned." },
        // The transfer list is read before the target origin is converted.
        { "postMessage(1, { toString() { throw new Error('origin') } }, { length: 1 })",
            "TypeError: Illegal invocation" },
        // A transferred ArrayBuffer is detached in the sender.
        { "(() => { const b = new ArrayBuffer(4); postMessage(b, '/', [b]); return b.byteLength "
          "})()",
            "0" },
        { "postMessage(1, 'http://other.example/', undefined)", "undefined" },
    };
    // One page without a message listener is enough, as only the outcome of the call is checked.
    loadPage("<body>");
    // The expectation does not stop the loop, so one failing case still lets the others run, and
    // each failure prints its source.
    for (const Case& c : cases)
        EXPECT_EQ(run(c.source), c.expected) << c.source;
}

} // namespace
