// The init and options dictionaries as page scripts hand them over: each
// member read once, in the dictionary's order and before any is converted,
// the defaults of missing members, and the errors of values of the wrong
// kind.
#include "NetworkPageFixture.h"

#include <string>

namespace {

class DictionaryConversions : public VexaTest::NetworkPageFixture { };

TEST_F(DictionaryConversions, MembersAreReadOnceInOrderThenConverted)
{
    loadBlankPage();
    // watched(values) answers each member through a getter that logs its
    // name; the values are listed in the reverse of the dictionary's order.
    run("globalThis.log = []; globalThis.watched = values => { const o = {};"
        " for (const n of Object.keys(values)) Object.defineProperty(o, n, { get() { log.push(n); return values[n]; } });"
        " return o; }");
    expectAll({
        { "log.length = 0; new Request('x', watched({ keepalive: undefined, integrity: undefined, redirect: undefined,"
          " cache: undefined, credentials: undefined, mode: undefined, referrerPolicy: undefined, referrer: undefined,"
          " body: undefined, headers: undefined, method: undefined })); log.join()",
            "method,headers,body,referrer,referrerPolicy,mode,credentials,cache,redirect,integrity,keepalive" },
        // A later member is read before an earlier one fails its check.
        { "log.length = 0; try { new Request('x', watched({ keepalive: true, mode: 'bad' })) }"
          " catch (e) { log.push(e.message) } log.join()",
            "mode,keepalive,the provided value for RequestMode is not valid" },
        { "log.length = 0; new Response('', watched({ headers: { a: '1' }, statusText: 'Fine', status: 201 }));"
          " log.join()",
            "status,statusText,headers" },
        { "log.length = 0; new File([], 'f', watched({ endings: 'native', type: 'a/b', lastModified: 5 })); log.join()",
            "lastModified,type,endings" },
        { "log.length = 0; new TextDecoder('utf-8', watched({ ignoreBOM: 1, fatal: 0 })); log.join()",
            "fatal,ignoreBOM" },
        { "log.length = 0; scrollTo(watched({ behavior: 'smooth', top: 0, left: 0 })); log.join()",
            "left,top,behavior" },
        { "log.length = 0; new IntersectionObserver(() => {}, watched({ threshold: 1, rootMargin: '1px', root: null }));"
          " log.join()",
            "root,rootMargin,threshold" },
    });
}

TEST_F(DictionaryConversions, DefaultsAndValuesOfTheWrongKind)
{
    loadBlankPage();
    expectAll({
        { "const r = new Response('', { status: 201, headers: { a: '1' } }); [r.status, r.statusText, r.headers.get('a')]"
          ".join()",
            "201,OK,1" },
        { "new Request('x', { method: 'POST', body: null }).body", "null" },
        { "new Blob([], { endings: 'bad' })", "TypeError: the provided value for EndingType is not valid" },
        { "[new Blob(['a'], { type: undefined }).type, new Blob(['a'], { endings: '' }).size].join()", ",1" },
        { "new File([], 'f', { lastModified: '7.9' }).lastModified", "7" },
        { "const d = new TextDecoder('utf-8', { fatal: 1 }); [d.fatal, d.ignoreBOM].join()", "true,false" },
        { "new TextDecoder().decode(undefined, 5)", "TypeError: Failed to generate TextDecodeOptions from non-object" },
        { "scroll({ behavior: 'fast' })", "TypeError: the provided value for ScrollBehavior is not valid" },
        { "document.body.scrollBy({ behavior: 'fast' })",
            "TypeError: the provided value for ScrollBehavior is not valid" },
        { "scrollTo({ left: NaN, behavior: '' })", "undefined" },
        // The threshold is a number or a sequence; a string is neither and
        // leaves the default.
        { "[0.5, [0, 1], '0.5'].map(t => new IntersectionObserver(() => {}, { threshold: t }).thresholds.join(' '))"
          ".join()",
            "0.5,0 1,0" },
        { "new ResizeObserver(() => {}).observe(document.body, { box: '' })", "undefined" },
        { "new ResizeObserver(() => {}).observe(document.body, 5)",
            "TypeError: Failed to generate ResizeObserverOptions from non-object" },
    });
}

} // namespace
