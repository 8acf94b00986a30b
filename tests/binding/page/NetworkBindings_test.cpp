// Page scripts over the loopback server: XMLHttpRequest with its handlers,
// events and every response type, written by the page into its document;
// Blob, File, FileReader, FormData and Headers as scripts see them; message
// channels; a window's child frames by index and the window event handlers
// of the window and the body.
#include "NetworkPageFixture.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using VexaDelegate::WebContainer;
using VexaTest::LoopbackServer;
using VexaTest::waitUntil;

// Runs scripts inside a loaded page and compares what they see as text. Each test loads its page
// first, because the scripts run in that page and their request paths, such as /echo, are relative
// to it. Immediate checks are rows for expectAll, a script beside the text of its final value or
// of the error it throws; checks that must wait go through runAsync, whose scripts assign result
// once they are done. On the server, /page answers with the header and body named in its query,
// and /echo answers with the request it received.
class NetworkBindings : public VexaTest::NetworkPageFixture { };

// The page's script fetches JSON through the handler attributes and writes
// the events it saw and the parsed value into the document.
TEST_F(NetworkBindings, PageScriptFetchesAndWritesTheResultIntoTheDocument)
{
    // The handlers are attached before open, so the state change that open itself makes is logged
    // as rs1. #out is written only by the loadend listener, the last event of a request, so the
    // text holds the whole sequence and not a part of it.
    std::string text = loadAndRead("xhr.html",
        "<p id=out></p><script>\n"
        "const log = [];\n"
        "const xhr = new XMLHttpRequest();\n"
        "xhr.onreadystatechange = () => log.push('rs' + xhr.readyState);\n"
        "xhr.onloadstart = e => log.push(e.type + (e instanceof ProgressEvent));\n"
        "xhr.addEventListener('loadend', e => {\n"
        "  log.push('loadend ' + e.loaded + '/' + e.total + ' ' + e.lengthComputable);\n"
        "  document.getElementById('out').textContent = log.join() + ' | ' + xhr.status + ' '\n"
        "    + JSON.stringify(xhr.response) + ' ' + (xhr.response === xhr.response);\n"
        "});\n"
        "xhr.onload = function (e) { log.push('load' + (this === xhr) + (e.target === xhr)); };\n"
        "xhr.open('GET', '/page?h=Content-Type:application/json&b=' + encodeURIComponent('{\"a\":[1,2]}'));\n"
        "xhr.responseType = 'json';\n"
        "xhr.send();\n"
        "</script>");
    // The word true after loadstart says the event is a ProgressEvent; the two after load say that
    // this and the event's target are both the request. 11/11 counts the bytes of {"a":[1,2]}. The
    // final true shows that the parsed object is kept, so reading response twice gives the same
    // one.
    EXPECT_EQ(text, "rs1,loadstarttrue,rs2,rs3,rs4,loadtruetrue,loadend 11/11 true | 200 {\"a\":[1,2]} true");
}

// Each response type as a script value, from one page's requests.
TEST_F(NetworkBindings, ResponseTypesAsScriptValues)
{
    loadBlankPage();
    // Five bytes of body, the first being '[' with code 91; the array buffer and blob cases below
    // count on both.
    const std::string json = "/page?h=Content-Type:application/json&b=[1,2]";
    const std::string xml = "/page?h=Content-Type:application/xml&b=%3Ca%3E%3Cb%3Ex%3C/b%3E%3C/a%3E";
    // get is declared once as a global function, so the later scripts can call it. It resolves on
    // loadend, not load, and with the request itself, so a request that failed would still reach
    // its check instead of leaving the test waiting.
    container->EvaluateJavaScript(
        "function get(url, type) { return new Promise(done => { const x = new XMLHttpRequest();"
        " x.open('GET', url); x.responseType = type; x.onloadend = () => done(x); x.send(); }); }");
    // type is assigned to responseType, and check is a JavaScript expression over x, the finished
    // request, whose value as text must equal expected.
    struct TypeCase {
        std::string url;
        const char* type;
        const char* check;
        const char* expected;
    };
    // An empty type gives a string, even for XML. The body %7B decodes to a lone '{', which is not
    // valid JSON, so the response is null and no error is thrown. A buffer must be the same object
    // on each read, and the XML document must be the one responseXML gives. With a type such as
    // json, responseText throws InvalidStateError, whose legacy code is 11.
    const TypeCase cases[] = {
        { json, "", "typeof x.response + ' ' + x.response + ' ' + x.responseText", "string [1,2] [1,2]" },
        { json, "text", "x.response + ' ' + x.responseType", "[1,2] text" },
        { json, "json", "Array.isArray(x.response) + ' ' + x.response[1]", "true 2" },
        { "/page?h=Content-Type:application/json&b=%7B", "json", "x.response", "null" },
        { json, "arraybuffer",
            "(x.response instanceof ArrayBuffer) + ' ' + x.response.byteLength + ' ' + new Uint8Array(x.response)[0]"
            " + ' ' + (x.response === x.response)",
            "true 5 91 true" },
        { json, "blob", "(x.response instanceof Blob) + ' ' + x.response.size + ' ' + x.response.type",
            "true 5 application/json" },
        { xml, "document", "Object.prototype.toString.call(x.response) + ' ' + (x.response === x.responseXML)",
            "[object XMLDocument] true" },
        { xml, "", "x.response", "<a><b>x</b></a>" },
        { json, "json", "(() => { try { return x.responseText; } catch (e) { return e.name + ' ' + e.code; } })()",
            "InvalidStateError 11" },
    };
    for (const TypeCase& c : cases) {
        // c.check is pasted into the script as source, so it must be a single expression that can
        // stand on the right of an assignment.
        EXPECT_EQ(runAsync("get('" + c.url + "', '" + c.type + "').then(x => { result = " + c.check + "; });"),
            c.expected)
            << c.type << " " << c.url;
    }
    // The blob case above sees only size and type; this reads the bytes back, which takes a second
    // promise.
    EXPECT_EQ(runAsync("get('" + json + "', 'blob').then(x => x.response.text()).then(t => { result = t; });"),
        "[1,2]");
}

TEST_F(NetworkBindings, RequestSetUpAndItsErrors)
{
    loadBlankPage();
    // Many rows declare the same const x, so no row may lean on a name left by another. A row's
    // value is that of its last statement, which is why a bare e.name inside a catch block is
    // enough. The timeout is an unsigned 32-bit number, so -1 wraps to 4294967295. A handler
    // attribute keeps any object, callable or not, but turns a number into null. DONE is 4 on the
    // constructor and on an instance, and a new request's readyState is 0, so the sum is 8.
    expectAll({
        { "const x = new XMLHttpRequest(); x.open('GET', '/page?b=sync', false); x.send(); x.status + ' ' + x.responseText",
            "200 sync" },
        // Two strings and a non-boolean third: the asynchronous form.
        { "const x = new XMLHttpRequest(); x.open('GET', '/echo', 0); x.timeout = 5; x.timeout", "5" },
        { "const x = new XMLHttpRequest(); x.open('GET', '/echo', false); try { x.timeout = 5; } catch (e) { e.name }",
            "InvalidAccessError" },
        { "new XMLHttpRequest().open('GET')",
            "TypeError: Failed to execute '' on 'XMLHttpRequest': No function was found that matched the signature "
            "provided." },
        { "const x = new XMLHttpRequest(); x.open('GET', '/'); x.setRequestHeader('a')",
            "TypeError: Failed to execute 'setRequestHeader' on 'XMLHttpRequest': needs 2 parameter, but only 1 present." },
        { "const x = new XMLHttpRequest(); x.open('GET', '/'); x.setRequestHeader('a b', 'c')",
            "SyntaxError: SYNTAX_ERR" },
        { "try { new XMLHttpRequest().open('TRACE', '/'); } catch (e) { e.name + ' ' + e.code }", "SecurityError 18" },
        { "new XMLHttpRequest().send()", "InvalidStateError: InvalidStateError" },
        { "XMLHttpRequest()", "TypeError: Constructor 'XMLHttpRequest' requires 'new'" },
        { "new XMLHttpRequestUpload()", "TypeError: Illegal constructor" },
        { "const x = new XMLHttpRequest(); x.timeout = -1; x.timeout", "4294967295" },
        { "const x = new XMLHttpRequest(); const o = {}; x.onload = o; const kept = x.onload === o; x.onload = 5;"
          " kept + ' ' + x.onload",
            "true null" },
        { "const x = new XMLHttpRequest(); (x.upload === x.upload) + ' ' + (Object.getPrototypeOf(x.upload) ==="
          " XMLHttpRequestUpload.prototype) + ' ' + (x.upload instanceof XMLHttpRequestEventTarget)",
            "true true true" },
        { "const x = new XMLHttpRequest(); x.upload.onprogress = Math.max; x.upload.onprogress === Math.max",
            "true" },
        { "XMLHttpRequest.DONE + new XMLHttpRequest().DONE + new XMLHttpRequest().readyState", "8" },
        { "Object.getOwnPropertyDescriptor(XMLHttpRequest.prototype, 'onload')", "undefined" },
        { "new ProgressEvent('p', {loaded: 3, total: -1, lengthComputable: 1}).total + ' '"
          " + new ProgressEvent('p', {loaded: 3}).loaded",
            "0 3" },
    });
    // A body other than text goes as its string form.
    EXPECT_EQ(run("const x = new XMLHttpRequest(); x.open('POST', '/echo', false); x.send(42);"
                  " x.responseText.endsWith('\\r\\n\\r\\n42')"),
        "true");
}

TEST_F(NetworkBindings, BlobsFilesAndReaders)
{
    loadBlankPage();
    // Sizes are in UTF-8 bytes. 'a', '1', 'true' and 'xy' make 1 + 1 + 4 + 2 = 8; 'undefined' and
    // 'null' make 9 + 4 = 13; 'é' takes 2, the subarray from index 1 another 2 and the nested blob
    // 2, making 6. In slice a negative start counts from the end, an end before the start gives an
    // empty blob, NaN counts as 0 and an undefined end means the full size. slice lower-cases its
    // type and drops one that is not ASCII, while the constructor keeps 'Text/Plain' as given.
    expectAll({
        { "const b = new Blob(); b.size + '|' + b.type + '|'", "0||" },
        // Parts that are neither buffers nor blobs are taken as their strings.
        { "new Blob(['a', 1, true, {toString() { return 'xy' }}]).size", "8" },
        { "new Blob([Symbol()])", "TypeError: Cannot convert a Symbol value to a string" },
        { "new Blob([undefined, null]).size", "13" },
        { "new Blob(['é', new Uint8Array([1, 2, 3]).subarray(1), new Blob(['xy'])]).size", "6" },
        { "new Blob(null)", "TypeError: Illegal invocation" },
        { "new Blob([], 5)", "TypeError: Failed to generate BlobPropertyBag from non-object" },
        { "new Blob([], {endings: 'NATIVE'})", "TypeError: the provided value for EndingType is not valid" },
        { "new Blob([], {type: 'Text/Plain', endings: ''}).type", "Text/Plain" },
        { "const b = new Blob(['abcdef']); [b.slice(-2).size, b.slice(5, 2).size, b.slice(NaN, 3).size,"
          " b.slice(1, undefined, 'A/B').size, b.slice(0, 1, 'A/B').type, b.slice(0, 1, 'é').type].join()",
            "2,0,3,5,a/b," },
        { "Blob.prototype.slice.call({})", "TypeError: Illegal invocation" },
        { "const f = new File(['ab'], 'n.txt', {lastModified: 1.9, type: 't'});"
          " [f.name, f.lastModified, f.size, f.type, f instanceof Blob, File.length].join()",
            "n.txt,1,2,t,true,2" },
        { "new File(['a'])", "TypeError: Failed to construct 'File': needs 2 parameter, but only 1 present." },
        { "const r = new FileReader(); [r.result === '', r.readyState, FileReader.DONE].join()", "true,0,2" },
        { "new FileReader().readAsText(5)", "TypeError: Illegal invocation" },
        { "const r = new FileReader(); r.readAsText(new Blob(['a'])); try { r.readAsText(new Blob(['a'])); }"
          " catch (e) { e.name }",
            "InvalidStateError" },
    });
    // The é travels as two bytes and must come back as one character, so the reader has to decode
    // UTF-8 and not copy bytes.
    EXPECT_EQ(runAsync("const r = new FileReader(); r.onload = () => { result = typeof r.result + r.result; };"
                       " r.readAsText(new Blob(['h\\u00e9']));"),
        "stringhé");
    // The buffer is compared with a second read of r.result, which must give the same object and
    // not a fresh copy.
    EXPECT_EQ(runAsync("const r = new FileReader(); r.onloadend = () => { const a = r.result;"
                       " result = (a instanceof ArrayBuffer) + ' ' + new Uint8Array(a).join('.') + ' ' + (a === r.result); };"
                       " r.readAsArrayBuffer(new Blob([new Uint8Array([7, 8])]));"),
        "true 7.8 true");
    // Writing 0 into the returned buffer must not reach the blob: the second text() still gives
    // xyz, and the buffer's length, 3, ends the result.
    EXPECT_EQ(runAsync("const b = new Blob(['xyz']); Promise.all([b.text(), b.arrayBuffer()]).then(([t, a]) => {"
                       " new Uint8Array(a)[0] = 0; return b.text().then(again => { result = t + again + a.byteLength; }); });"),
        "xyzxyz3");
}

TEST_F(NetworkBindings, FormDataAndHeaders)
{
    loadBlankPage();
    // In the first row 'a' holds 1 and 3, so getAll and get give '1,3' and '1'; set then replaces
    // both values with 4, and deleting an absent name does nothing. Names in FormData are
    // case-sensitive, so 'A' finds nothing. Headers lower-cases names, trims values, sorts when
    // iterated and joins repeated names with ', '. A pair with one item throws, but an item that
    // is no list, such as 5, is skipped. entries() works on a snapshot, so a header deleted
    // afterwards is still listed.
    expectAll({
        { "const f = new FormData(); f.append('a', 1); f.append('b', 2); f.append('a', 3);"
          " const before = f.getAll('a').join() + f.get('a'); f.set('a', 4); f.delete('none');"
          " before + ' ' + f.getAll('a') + ' ' + f.get('A') + ' ' + f.getAll('x').length + f.has('b')",
            "1,31 4 null 0true" },
        { "new FormData(null)", "TypeError: Illegal invocation" },
        { "new FormData(document.body)", "TypeError: Illegal invocation" },
        { "new FormData().append('a')",
            "TypeError: Failed to execute 'append' on 'FormData': needs 2 parameter, but only 1 present." },
        { "Symbol.iterator in FormData.prototype", "false" },
        { "[new Headers().has('a'), new Headers(undefined).has('a'), new Headers(null).has('a'), new Headers(5).has('a')]"
          ".join()",
            "false,false,false,false" },
        { "const h = new Headers([['a', '1'], ['a', '2']]); h.append('a', 3); h.get('a')", "2, 3" },
        { "new Headers([['a']])", "TypeError: " },
        { "[...new Headers([5, ['b', '1']]).keys()].join()", "b" },
        { "[...new Headers({Zed: '1', Alpha: ' 2 '})].join('|')", "alpha,2|zed,1" },
        { "const h = new Headers({a: '1', b: '2'}); const it = h.entries(); h.delete('b'); [...it].length", "2" },
        { "new Headers().append('a b', 'c')", "TypeError: " },
        { "new Headers().append('a', 'x\\ny')", "TypeError: " },
        { "new Headers().get('nope')", "null" },
        { "const h = new Headers({a: '1'}); const seen = []; h.forEach(function (v, k, o) { seen.push(v, k, o === h,"
          " this === h); }); h.forEach(function () { seen.push(this); }, 'T'); seen.join()",
            "1,a,true,true,T" },
        { "new Headers().forEach()", "TypeError: Failed to execute 'forEach' on 'Headers'" },
        { "Headers.prototype[Symbol.iterator] === Headers.prototype.entries", "true" },
        { "new Headers(new Headers({a: '1'})).get('a')", "1" },
    });
}

// A FormData body goes as multipart/form-data, with a boundary and every
// entry (a file with its name and type), by fetch and by XMLHttpRequest; the
// loopback server's echo is the record of what it received.
TEST_F(NetworkBindings, FormDataBodiesGoAsMultipart)
{
    loadBlankPage();
    // Blobs are stored as files: a plain Blob gets the name 'blob', a File keeps its own name, and
    // a name given as the third argument replaces it while lastModified stays 7. That third
    // argument is accepted only when the value is a Blob.
    expectAll({
        { "const f = new FormData(); f.append('b', new Blob(['x'], {type: 'text/css'}));"
          " f.append('n', new File(['y'], 'y.txt', {lastModified: 7}), 'z.txt'); f.set('m', new File(['w'], 'w.bin'));"
          " const b = f.get('b'), n = f.getAll('n')[0], m = f.get('m');"
          " [b instanceof File, b.name, b.type, b.size, n.name, n.lastModified, m.name, f.get('none')].join()",
            "true,blob,text/css,1,z.txt,7,w.bin," },
        { "new FormData().append('a', 'x', 'n.txt')",
            "TypeError: Failed to execute 'append' on 'FormData': parameter 2 is not of type 'Blob'." },
    });
    // Each entry has something the encoder must treat specially: a quote in a field name, a bare
    // newline in a value, and a file whose text is not all ASCII.
    const std::string form = "const fd = new FormData(); fd.append('a', '1'); fd.append('q\"x', 'two\\nlines');"
                             " fd.append('f', new File(['hi\u00e9'], 'x.txt', {type: 'text/plain'}));";
    // Both requests send the same entries, so one expected body, differing only in its boundary,
    // serves for the two.
    const std::string sent[] = {
        runAsync(form + "fetch('/echo', {method: 'POST', body: fd}).then(r => r.text()).then(t => result = t);"),
        runAsync(form + "const x = new XMLHttpRequest(); x.open('POST', '/echo');"
                        " x.onload = () => result = x.responseText; x.send(fd);"),
    };
    for (const std::string& echo : sent) {
        // fetch's headers go with lower-case names.
        std::string lower = echo;
        // The lower-case copy is used only for the search. Lowering works byte by byte and keeps
        // the length, so an offset found in it also fits echo, from which the boundary is cut with
        // its case intact. The unsigned char parameter matters because the body has bytes above
        // 127, and std::tolower is undefined for negative values.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::string marker = "content-type: multipart/form-data; boundary=";
        size_t at = lower.find(marker);
        // This has to be an assertion that ends the test: the lines below do arithmetic on at,
        // which means nothing when the marker was not found.
        ASSERT_NE(at, std::string::npos) << echo;
        // The boundary runs from the end of the marker to the end of that header line, hence the
        // subtraction of both at and the marker's length.
        std::string boundary = echo.substr(at + marker.size(), echo.find("\r\n", at) - at - marker.size());
        EXPECT_EQ(boundary.size(), 36u) << boundary;
        // The quote in the name becomes %22 and the newline in the value becomes CRLF. Only the
        // file entry has a filename and a Content-Type line. Each part opens with two hyphens and
        // the boundary, and the last boundary also has two hyphens after it.
        std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
            + "--" + boundary + "\r\nContent-Disposition: form-data; name=\"q%22x\"\r\n\r\ntwo\r\nlines\r\n"
            + "--" + boundary + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.txt\"\r\n"
            + "Content-Type: text/plain\r\n\r\nhi\u00e9\r\n--" + boundary + "--\r\n";
        // Searched in echo itself and not in the lower-case copy, so both requests must send this
        // header in exactly this case. The length is in bytes, so the é counts as two.
        EXPECT_NE(echo.find("Content-Length: " + std::to_string(expected.size()) + "\r\n"), std::string::npos) << echo;
        size_t body = echo.find("\r\n\r\n");
        ASSERT_NE(body, std::string::npos);
        // The parts contain blank lines of their own, so the first one in the echo is the end of
        // the request headers; adding 4 steps over its CRLF CRLF.
        EXPECT_EQ(echo.substr(body + 4), expected);
    }
}

TEST_F(NetworkBindings, MessageChannels)
{
    loadBlankPage();
    // The second argument may be a list or an options object. A length of -3 counts as an empty
    // list, while a length of 1 with no item at index 0 fails on the undefined item; inside
    // transfer the same rules hold, and neither 5 nor null is a list. A port cannot be sent
    // through itself, and a function cannot be cloned, so both give DataCloneError.
    expectAll({
        { "const c = new MessageChannel(1, 2); (c.port1 === c.port1) + ' ' + (c.port1 instanceof EventTarget)"
          " + ' ' + (MessageChannel.prototype instanceof EventTarget)",
            "true true false" },
        { "MessageChannel()", "TypeError: Constructor 'MessageChannel' requires 'new'" },
        { "new MessagePort()", "TypeError: Illegal constructor" },
        { "new MessageChannel().port1.postMessage('x', null)", "TypeError: Illegal invocation" },
        { "new MessageChannel().port1.postMessage('x', {length: -3})", "undefined" },
        { "new MessageChannel().port1.postMessage('x', {length: 1})", "TypeError: cannot convert undefined into object" },
        // The options form: its "transfer" member is the list.
        { "const c = new MessageChannel(); try { c.port1.postMessage(1, {transfer: [c.port1]}); } catch (e) { e.name }",
            "DataCloneError" },
        { "new MessageChannel().port1.postMessage('x', {transfer: 5})", "TypeError: Illegal invocation" },
        { "new MessageChannel().port1.postMessage('x', {transfer: null})", "TypeError: Illegal invocation" },
        { "new MessageChannel().port1.postMessage('x', {transfer: {length: 1}})",
            "TypeError: cannot convert undefined into object" },
        { "const c = new MessageChannel(); try { c.port1.postMessage(1, [c.port1]); } catch (e) { e.name + ' ' + e.code }",
            "DataCloneError 25" },
        { "try { new MessageChannel().port1.postMessage(() => 1); } catch (e) { e.name }", "DataCloneError" },
        { "new MessageChannel().port1.postMessage()",
            "TypeError: Failed to execute 'postMessage' on 'MessagePort': needs 1 parameter, but only 0 present." },
    });
    // Queued until start, in order; a listener alone does not start the
    // port; the partner in the transfer list and a closed channel drop
    // messages.
    EXPECT_EQ(runAsync("const c = new MessageChannel(); const got = [];"
                       " c.port2.addEventListener('message', e => { got.push(e.data.n);"
                       "   if (e.data.n === 9) result = got.join() + ' ' + (e.target === c.port2) + e.isTrusted; });"
                       " c.port1.postMessage({n: 1}); c.port1.postMessage({n: 2}, [c.port2]); c.port1.postMessage({n: 3});"
                       " setTimeout(() => { got.push('start'); c.port2.start(); c.port1.postMessage({n: 9}); }, 20);"),
        "start,1,3,9 truetrue");
    // Messages are delivered in the order they were posted: once a later
    // channel's message arrives, 'a' is there; the timer then leaves room
    // for a dropped message that would wrongly still arrive. (A timer alone
    // may fire first on a loaded machine: timers run before delivery.)
    EXPECT_EQ(runAsync("const c = new MessageChannel(); const got = []; c.port1.onmessage = e => got.push(e.data);"
                       " c.port2.postMessage('a'); c.port1.close(); c.port2.postMessage('b'); c.port1.postMessage('c');"
                       " const d = new MessageChannel(); d.port2.onmessage = () => setTimeout(() => {"
                       "   result = got.join() + '|' + c.port1.onmessage.name; }, 20);"
                       " d.port1.postMessage(0);"),
        "a|");
    // A port given in the options' transfer list travels with the message.
    EXPECT_EQ(runAsync("const c = new MessageChannel(), d = new MessageChannel();"
                       " d.port2.onmessage = e => { result = String(e.data instanceof MessagePort && e.data !== c.port1); };"
                       " d.port1.postMessage(c.port1, {transfer: [c.port1]});"),
        "true");
}

// The result reads in order of time. The first post fails on the function f, the second succeeds,
// and the third fails because c.port1 is now detached; all three run before the receiving handler.
// In that handler, setting onmessage on the copy also starts it, which releases 'queued'. 'after',
// posted by the old partner, then reaches the copy and completes the result.
TEST_F(NetworkBindings, PortsTravelInTransferLists)
{
    loadBlankPage();
    // A failed clone leaves the port as it was; a transferred port is
    // detached (it no longer clones) and its copy, the same object wherever
    // the message names it, takes over its queued messages and partner.
    EXPECT_EQ(runAsync("const c = new MessageChannel(), d = new MessageChannel(), got = [];"
                       " c.port2.postMessage('queued');"
                       " try { d.port1.postMessage({p: c.port1, f: () => 1}, [c.port1]); } catch (e) { got.push(e.name); }"
                       " d.port1.postMessage({port: c.port1, again: c.port1}, [c.port1]);"
                       " try { d.port1.postMessage(c.port1, [c.port1]); } catch (e) { got.push(e.name); }"
                       " d.port2.onmessage = e => { const p = e.data.port;"
                       "   got.push((p === e.data.again) + ' ' + (p !== c.port1) + ' ' + (p instanceof MessagePort));"
                       "   p.onmessage = f => { got.push(f.data); if (f.data === 'after') result = got.join('|'); };"
                       "   c.port2.postMessage('after'); };"),
        "DataCloneError|DataCloneError|true true true|queued|after");
}

TEST_F(NetworkBindings, ChildFramesByIndexAndWindowHandlers)
{
    // Must be written before the page loads, since the iframe asks the server for it by its
    // relative name.
    writeFile("child.html", "<p>child</p>");
    // The body's onload attribute and the script's onmessage both append to #out, so neither
    // erases what the other wrote.
    std::string text = loadAndRead("frames.html",
        "<body onload=\"document.getElementById('out').textContent += 'load '\">"
        "<p id=out></p><iframe src=child.html></iframe><script>\n"
        "onmessage = e => { document.getElementById('out').textContent += 'message ' + e.data + ' '; };\n"
        "postMessage('hi', '*');\n"
        "</script>");
    ASSERT_TRUE(waitUntil([&] { return run("document.getElementById('out').textContent").find("load") != std::string::npos; }));
    // The test on window[0] comes first because it is undefined until the child frame exists, and
    // reading document from it would throw.
    ASSERT_TRUE(waitUntil([&] { return run("window[0] && window[0].document.body !== null") == "true"; }));
    // The load and message texts may come in either order, so the first row sorts the words; the
    // trailing space adds an empty word, which sorts first and gives the leading comma. An
    // undefined window[1] joins as nothing, hence 'true,,1', where length is the number of child
    // frames. Handlers set on the body are the window's own, so each can be read through the
    // other, and one that was not set reads as null. The rows share one page, so a handler set by
    // one row is still there for the next.
    expectAll({
        { "document.getElementById('out').textContent.split(' ').sort().join()", ",hi,load,message" },
        { "window[0] === frames[0] && window[0] !== window && window[0].parent === window", "true" },
        { "window[0].document.body.textContent", "child" },
        { "[0 in window, window[1], length].join()", "true,,1" },
        { "typeof document.body.onload + (document.body.onload === onload)", "functiontrue" },
        { "const f = () => 1; document.body.onmessage = f; (onmessage === f) + ' ' + document.body.onunload", "true null" },
        { "onerror = 5; onerror", "null" },
        { "const o = {}; window.onclick = o; onclick === o", "true" },
    });
}

} // namespace
