// Page scripts over the loopback server: fetch() with its Request and
// Response objects, bodies read whole or chunk by chunk through a stream's
// reader, failed loads, and streams that scripts make themselves.
#include "NetworkPageFixture.h"

#include <string>

namespace {

// Runs scripts in a loaded page and compares the text they produce with an expected string, so
// every value crosses from script to C++ as joined or printed text. Each test loads a page first,
// because the scripts need its globals and a base address for paths such as '/echo'. Scripts that
// finish later store their answer in result, which runAsync hands back, while expectAll takes
// pairs of an expression and its expected value or error. Scripts within one test share the page,
// so a global set by an earlier one can serve a later one.
class FetchBindings : public VexaTest::NetworkPageFixture { };

// The page's script fetches JSON and posts text, and writes what it got into
// its document.
TEST_F(FetchBindings, PageScriptFetchesAndWritesTheResultIntoTheDocument)
{
    // The three requests form one promise chain, and the out element is filled only in its last
    // step, so a rejection anywhere before that leaves it empty. encodeURIComponent keeps the
    // quotes and braces of the JSON intact inside the query. The echoed request is lower-cased
    // before the header checks, since header names may arrive in any case, and the line breaks
    // around each header make the check match a whole line rather than part of another.
    std::string text = loadAndRead("fetch.html",
        "<p id=out></p><script>\n"
        "const log = [];\n"
        "const pending = fetch('/page?h=Content-Type:application/json&b=' + encodeURIComponent('{\"a\":[1,2]}'));\n"
        "log.push(pending instanceof Promise);\n"
        "pending.then(r => {\n"
        "  log.push(r instanceof Response, r.status, r.ok, r.statusText, r.type, r.headers.get('content-type'),\n"
        "    r.url.includes('/page?h='), r.bodyUsed);\n"
        "  return r.json();\n"
        "}).then(value => {\n"
        "  log.push(JSON.stringify(value));\n"
        "  return fetch(new Request('/echo', { method: 'POST', body: 'a=1', headers: { 'X-Test': 'yes' } }));\n"
        "}).then(r => r.text()).then(echo => {\n"
        "  const lower = echo.toLowerCase();\n"
        "  log.push(echo.startsWith('POST /echo'), lower.includes('\\r\\nx-test: yes\\r\\n'),\n"
        "    lower.includes('\\r\\ncontent-type: text/plain;charset=utf-8\\r\\n'), echo.endsWith('\\r\\n\\r\\na=1'));\n"
        "  return fetch('/status/404');\n"
        "}).then(r => {\n"
        "  log.push(r.status, r.ok, r.statusText);\n"
        "  document.getElementById('out').textContent = log.join();\n"
        "});\n"
        "</script>");
    // The first true is the Promise check, and the next eight values come from the first response,
    // with bodyUsed still false because it is logged before json() is called. The comma inside
    // {"a":[1,2]} belongs to the JSON, not to join(). Four checks of the echoed request follow,
    // then the 404, which resolves the fetch with ok false instead of rejecting it.
    EXPECT_EQ(text, "true,true,200,true,OK,default,application/json,true,false,{\"a\":[1,2]},true,true,true,true,"
                    "404,false,Not Found");
}

// A fetched body read through the reader: chunks of at most 64 KiB holding
// the server's pattern (byte i is i mod 251), then done; the body is used.
TEST_F(FetchBindings, StreamedBodyIsReadChunkByChunk)
{
    // The relative addresses below resolve against this page, so it must be loaded before either
    // script runs. The second script asks for at least two reads and not an exact count, since the
    // network may join or split what the server sends; only the byte total is fixed.
    loadBlankPage();
    // offset runs on across chunks, so a byte lost, repeated or moved at a chunk boundary breaks
    // the pattern from there on. If the first chunk holds 65536 bytes, for example, the next must
    // begin with 65536 mod 251, which is 25. The final read has an undefined value, which join()
    // turns into nothing, hence the two commas in a row in the expected text. The reader is never
    // released, so locked stays true after the end.
    EXPECT_EQ(runAsync("fetch('/bytes?n=150000').then(async r => {\n"
                       "  const reader = r.body.getReader();\n"
                       "  const sizes = [];\n"
                       "  let offset = 0, intact = true, last;\n"
                       "  for (;;) {\n"
                       "    last = await reader.read();\n"
                       "    if (last.done) break;\n"
                       "    if (!(last.value instanceof Uint8Array)) intact = false;\n"
                       "    for (const byte of last.value) if (byte !== offset++ % 251) intact = false;\n"
                       "    sizes.push(last.value.length);\n"
                       "  }\n"
                       "  result = [offset, intact, sizes.every(n => n > 0 && n <= 65536), last.value,\n"
                       "    r.bodyUsed, r.body.locked].join();\n"
                       "});"),
        "150000,true,true,,true,true");
    // A slow body arrives in several reads, each taken as it comes.
    EXPECT_EQ(runAsync("fetch('/stream?chunks=6&ms=30').then(async r => {\n"
                       "  const reader = r.body.getReader();\n"
                       "  let reads = 0, bytes = 0;\n"
                       "  for (let part = await reader.read(); !part.done; part = await reader.read()) {\n"
                       "    reads++; bytes += part.value.length;\n"
                       "  }\n"
                       "  result = bytes + ' ' + (reads >= 2);\n"
                       "});"),
        "6144 true");
}

// A load that fails before the headers rejects the fetch; one that fails
// within the body rejects the read that waits for the rest.
TEST_F(FetchBindings, NetworkErrorsReject)
{
    // The three scripts fail or stop at successively later points: before a response exists, while
    // its body is being read, and by the reader's own choice.
    loadBlankPage();
    // This relies on nothing listening on port 1 of the local machine. The instanceof result is
    // part of the text, so the kind of error is pinned along with its message: a plain Error here,
    // while the failed read in the next script gives a TypeError with the same message.
    EXPECT_EQ(runAsync("fetch('http://127.0.0.1:1/').then(() => result = 'resolved',\n"
                       "  e => result = (e instanceof TypeError) + ' ' + e.name + ': ' + e.message);"),
        "false Error: Failed to fetch");
    // The fetch itself must resolve here, because the try block surrounds only the reads and a
    // rejected fetch would never set result. How many chunks come before the failure doesn't
    // matter, as the loop reads until something ends it. An answer of 'done' would mean that a
    // body cut short had passed for a complete one.
    EXPECT_EQ(runAsync("fetch('/close-early').then(async r => {\n"
                       "  const reader = r.body.getReader();\n"
                       "  try {\n"
                       "    for (;;) if ((await reader.read()).done) { result = 'done'; return; }\n"
                       "  } catch (e) { result = e.name + ': ' + e.message; }\n"
                       "});"),
        "TypeError: Failed to fetch");
    // cancel() ends a transfer that still runs; later reads are done.
    EXPECT_EQ(runAsync("fetch('/bytes?n=10000000').then(async r => {\n"
                       "  const reader = r.body.getReader();\n"
                       "  await reader.read();\n"
                       "  const cancelled = await reader.cancel();\n"
                       "  const after = await reader.read();\n"
                       "  result = cancelled + ' ' + after.done;\n"
                       "});"),
        "undefined true");
}

// Request and Response as scripts build them: conversions, their errors and
// the objects' members.
TEST_F(FetchBindings, RequestAndResponseObjects)
{
    // The page's own address matters to the first row, where 'x' must resolve to an address ending
    // in /files/x.
    loadBlankPage();
    // In the first row null and empty strings both join as nothing, which explains the doubled
    // commas. With two bad members, mode and cache, the error names RequestMode, so mode is
    // checked first. The statuses 200 + 65536 and 302 + 65536 pin two different conversions: the
    // constructor sees 65736 and throws a RangeError, while redirect() keeps the low 16 bits and
    // gets 302. Status 204 is accepted with a null body and refused with a string. The getter
    // called on a plain object shows that members check their receiver.
    expectAll({
        { "const r = new Request('x'); [r.method, r.mode, r.credentials, r.cache, r.redirect, r.destination, "
          "r.referrer, r.url.endsWith('/files/x'), r.body, r.bodyUsed, r.headers === r.headers].join()",
            "GET,cors,same-origin,default,follow,,about:client,true,,false,true" },
        { "new Request('x', { method: 'post', body: 'b' }).headers.get('content-type')", "text/plain;charset=UTF-8" },
        { "new Request()", "TypeError: Failed to construct 'Request': needs 1 parameter, but only 0 present." },
        { "Request('x')", "TypeError: Constructor 'Request' requires 'new'" },
        { "new Request('x', 5)", "TypeError: Failed to generate RequestInit from non-object" },
        { "new Request('x', { mode: 'NAVIGATE', cache: 'bad' })",
            "TypeError: the provided value for RequestMode is not valid" },
        { "new Request('x', { body: 'a' })", "TypeError: Request cannot have a body" },
        { "new Request('x', { method: 'TRACE' })", "TypeError: " },
        { "new Request('x', { headers: [['a']] })", "TypeError: " },
        { "const a = new Request('x', { method: 'PUT', headers: [['a', '1']] }); const b = a.clone(); "
          "[b.method, b.headers.get('a'), new Request(a).url === a.url].join()",
            "PUT,1,true" },
        { "const r = new Response('hi'); [r.status, r.statusText, r.ok, r.type, r.headers.get('content-type'), "
          "r.body instanceof ReadableStream].join()",
            "200,OK,true,default,text/plain;charset=UTF-8,true" },
        { "new Response().body", "null" },
        { "new Response(null, { status: 204 }).ok", "true" },
        { "new Response('x', { status: 204 })", "TypeError: " },
        { "new Response('x', { status: 600 })", "RangeError: " },
        { "new Response('x', { status: 200 + 65536 })", "RangeError: " },
        { "new Response('x', { statusText: '\\u0100' })", "TypeError: " },
        { "new Response(new ArrayBuffer(2)).headers.get('content-type')", "" },
        { "new Response(5).status", "200" },
        { "const e = Response.error(); [e.type, e.status, e.ok].join()", "error,0,false" },
        { "Response.error().headers.append('a', 'b')", "TypeError: " },
        { "const r = Response.redirect('http://example.com/a', 302 + 65536); r.status + ' ' + r.headers.get('location')",
            "302 http://example.com/a" },
        { "Response.redirect('http://example.com/', 200)", "RangeError: " },
        { "Response.redirect('a')", "TypeError: " },
        { "Response.redirect()", "TypeError: Failed to execute 'redirect' on 'Response': needs 1 parameter, but only 0 present." },
        { "Object.prototype.toString.call(new Response()) + Object.prototype.toString.call(new Request('x'))",
            "[object Response][object Request]" },
        { "Object.getOwnPropertyDescriptor(Response.prototype, 'status').get.call({})", "TypeError: Illegal invocation" },
        { "fetch('/echo', { method: 'TRACE' })", "TypeError: " },
        { "fetch('/echo', { mode: 'x' })", "TypeError: the provided value for RequestMode is not valid" },
        { "[fetch.length, Request.length, Response.length, ReadableStream.length, ReadableStreamDefaultReader.length].join()",
            "1,1,0,0,1" },
    });
}

// The body operations' promises: each kind of result, a second consumption,
// bad JSON, and an ArrayBuffer body given back as itself.
TEST_F(FetchBindings, BodyPromises)
{
    // All cases run in this one page, including those that fetch from the server by a relative
    // path.
    loadBlankPage();
    // Pairs a script that stores its answer in result with that answer as text, so a number such
    // as 6 is expected as "6".
    struct AsyncCase {
        const char* source;
        const char* expected;
    };
    // The word with the accented letter has five characters but six bytes, since that letter takes
    // two in UTF-8; a count of 5 would mean that characters were measured. 'hi' read as a stream
    // likewise gives the bytes 104 and 105. An ArrayBuffer body returns as the same object,
    // whereas a Uint8Array body yields an ArrayBuffer of its two bytes. The clone is taken before
    // either body is read, and then both must deliver the full text.
    const AsyncCase cases[] = {
        { "new Response('h\\u00e9llo').arrayBuffer().then(b => result = b.byteLength)", "6" },
        { "new Response('h\\u00e9llo').blob().then(b => result = b.size + ' ' + b.type + ' ' + (b instanceof Blob))",
            "6 text/plain;charset=UTF-8 true" },
        { "new Response('[1]').json().then(v => result = Array.isArray(v) + ' ' + v[0])", "true 1" },
        { "new Response('{bad').json().then(() => result = 'resolved', e => result = e.name)", "SyntaxError" },
        { "const r = new Response('x'); r.text().then(t => r.text().then(() => result = 'twice',\n"
          "  e => result = t + ' ' + e.name + ': ' + e.message + ' ' + r.bodyUsed))",
            "x TypeError: Body is locked false" },
        { "const b = new ArrayBuffer(3); new Response(b).arrayBuffer().then(x => result = (x === b))", "true" },
        { "const v = new Uint8Array([104, 105]); new Response(v).arrayBuffer().then(x =>\n"
          "  result = (x instanceof ArrayBuffer) + ' ' + x.byteLength)",
            "true 2" },
        { "new Response(new Blob(['blob text'])).text().then(t => result = t)", "blob text" },
        { "const r = new Response('hi'); const reader = r.body.getReader();\n"
          "reader.read().then(p => reader.read().then(end => result = [p.value.join(' '), end.done, r.bodyUsed].join()))",
            "104 105,true,true" },
        { "new Response('x').formData().then(() => result = 'resolved', e => result = e.name)", "TypeError" },
        { "fetch('/page?b=').then(r => r.arrayBuffer()).then(b => result = b.byteLength)", "0" },
        { "fetch(new Request('/echo'), { method: 'POST' }).then(r => r.text()).then(t => result = t.split(' ')[0])",
            "GET" },
        { "fetch('/page?b=abc').then(r => { const c = r.clone(); return Promise.all([r.text(), c.text()]); })\n"
          "  .then(t => result = t.join())",
            "abc,abc" },
    };
    // The source is added to the failure message because the compared values alone don't tell
    // which case failed. EXPECT_EQ lets the remaining cases run after a mismatch.
    for (const AsyncCase& c : cases)
        EXPECT_EQ(runAsync(c.source), c.expected) << c.source;
}

// Streams that scripts make: the source's own start method gets the
// controller, whose chunks reach reads in order, pending or later.
TEST_F(FetchBindings, ScriptMadeStreams)
{
    // The scripts depend on their order: the first leaves its controller on window as c, and the
    // last table uses that to reach the controller's constructor.
    loadBlankPage();
    // start runs inside the ReadableStream constructor, which is why c can be used a few lines
    // later without waiting. 'early' is queued before a reader exists, so the first read takes it
    // from the queue. The second read finds the queue empty and waits until the object is
    // enqueued, which arrives as an object with its n readable, not as bytes or text.
    EXPECT_EQ(runAsync("const s = new ReadableStream({ start(c) { window.c = c; c.enqueue('early'); } });\n"
                       "const reader = s.getReader();\n"
                       "const first = reader.read();\n"
                       "const second = reader.read();\n"
                       "c.enqueue({ n: 1 }); c.enqueue(5); c.close();\n"
                       "Promise.all([first, second, reader.read()]).then(parts => result = [\n"
                       "  parts[0].value, parts[1].value.n, parts[2].done, parts[2].value,\n"
                       "  Object.prototype.toString.call(c), s.locked].join());"),
        "early,1,true,,[object ReadableStreamDefaultController],true");
    // An error fails the read that waits and those that come later.
    EXPECT_EQ(runAsync("let c; const s = new ReadableStream({ start(x) { c = x; } });\n"
                       "const reader = s.getReader(); const pending = reader.read(); c.error();\n"
                       "const names = e => e.name;\n"
                       "Promise.all([pending.catch(names), reader.read().catch(names)]).then(n => result = n.join());"),
        "TypeError,TypeError");
    // The stream has already failed when the constructor returns, so cancel() rejects instead of
    // ending it quietly. error() gets no argument, and the reason is then a TypeError made for the
    // script.
    EXPECT_EQ(runAsync("const s = new ReadableStream({ start(c) { c.error(); } });\n"
                       "s.cancel().then(() => result = 'cancelled', e => result = e.name + ': ' + e.message);"),
        "TypeError: ReadableStream is error");
    // Source keeps start on its prototype, so the object passed in has no start of its own and
    // called stays false. An exception thrown by start doesn't leave the constructor, and the
    // stream can still be given a reader. While that reader holds the lock a second getReader()
    // throws, and releaseLock() lets the next call succeed. The controller's type is not a global
    // name, so the table reaches it through c, and calling it with new is refused.
    expectAll({
        { "class Source { start() { window.called = true; } }; window.called = false; "
          "new ReadableStream(new Source()); called",
            "false" },
        { "const s = new ReadableStream({ start() { throw new Error('boom'); } }); s.getReader() !== null", "true" },
        { "const s = new ReadableStream(); const r = s.getReader(); let again; "
          "try { s.getReader(); } catch (e) { again = e.name; } r.releaseLock(); "
          "[again, s.getReader() === r, r.closed === r.closed].join()",
            "TypeError,true,true" },
        { "const s = new ReadableStream(); new ReadableStreamDefaultReader(s); s.locked", "false" },
        { "new ReadableStreamDefaultReader({})", "TypeError: Illegal invocation" },
        { "try { new ReadableStream(null); } catch (e) { e.name }", "TypeError" },
        { "new c.constructor()", "TypeError: " },
        { "typeof ReadableStreamDefaultController", "undefined" },
    });
}

} // namespace
