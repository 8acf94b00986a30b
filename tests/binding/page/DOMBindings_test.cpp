// The DOM as page scripts see it, run on a loaded page: interface objects
// and their prototype chains, the window globals and named lookup, the full
// units (events, exceptions, nodes, character data, documents, fragments,
// shadow roots, traversal, ranges, elements and collections, and the first
// members of Window), the shape of each full unit, and a sweep over every
// generated member.
#include "core/dom/CustomElementReactionScope.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "support/EngineThread.h"
#include "support/ScriptCases.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using VexaDelegate::WebContainer;
using VexaTest::waitUntil;

// The text before the first element has five characters, which a case reads as
// document.body.firstChild.length. There is no doctype, so cases expect document.doctype to be
// null and compatMode to be BackCompat, and the html and head elements come from the parser. The
// ids x and p1 are read as window globals, while twice sits on two elements so that its global is
// an HTMLCollection. Ranges and tree walks count on x holding one p with the text a:
// selectNodeContents(x) must end at offset 1. New markup here changes expected values in several
// tests.
const char* const page = "<body>hello<div id=x><p id=p1>a</p></div><span id=twice></span><i id=twice></i>";

// GoogleTest makes a new fixture object for each TEST_F, so a test starts the engine, makes a
// container and loads the page anew, and tears all of it down after. What a case does to globals,
// prototypes or the tree ends with its test, but not with the case: the cases of one test share a
// page and see what earlier ones left. A case that deletes an interface object or leaves a
// property behind has to stand after those that still need the first state.
class DOMBindings : public ::testing::Test {
protected:
    // The steps build on one another: the engine gets its data folder before a container is made,
    // the container exists before the page is loaded into it, and the wait for the page comes
    // last. A failed ASSERT here is a fatal failure in set-up, on which GoogleTest skips the test
    // body, so no case runs on a page that never came.
    void SetUp() override
    {
        const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-dom-bindings");
        // An empty name is taken as a failure to make the folder. It is checked before the next
        // step, which would otherwise pass the empty string to the engine as its data folder.
        ASSERT_FALSE(dataFolder.empty());
        VexaDelegate::Vexa::Initialize(dataFolder.c_str());
        // Cases read these values back: screen.width is expected to be 64, screen.height 48 and
        // devicePixelRatio 1. The width also matters to MediaQueryLists, whose query (min-width:
        // 60px) has to match at 64 and stop matching when that test narrows the container to 40. A
        // new size here needs new numbers there.
        container = WebContainer::Create(64, 48, 1, "DejaVu Sans", "en-US", "UTC");
        // The string is taken as an HTML document of its own: later cases expect
        // document.contentType to be text/html, characterSet to be UTF-8 and the document to be an
        // HTMLDocument.
        container->LoadData(page);
        // The page need not be there when LoadData returns, so it is polled until the parser has
        // made x. A script's result comes back as text, which is why the comparison is with the
        // word true. The probe uses getElementById and not the global x, because reading a global
        // that no element carries yet throws a ReferenceError, while getElementById answers null.
        ASSERT_TRUE(waitUntil([&] { return container->EvaluateJavaScript("document.getElementById('x') !== null") == "true"; }));
    }
    // Undoes SetUp in reverse order: first the container, then the engine it lives in. GoogleTest
    // calls this after the body whether or not its expectations held, so a failed case leaves
    // nothing running for the next test.
    void TearDown() override
    {
        // The container came from WebContainer::Create and is given back through its own Destroy,
        // not through delete.
        container->Destroy();
        // Pairs with the Initialize of SetUp. The next test initialises the engine again with
        // another folder, so a test has to leave through here for the two calls to stay balanced.
        VexaDelegate::Vexa::Finalize();
    }

    // The value of a script as text, or "Name: message" of what it threw.
    std::string run(const std::string& source)
    {
        // What counts is the value of the script's last expression statement, turned into text:
        // null gives "null", and an array gives its items joined by commas. In a join, null and
        // undefined become empty, so [null, 'SecurityError'] reads ",SecurityError"; cases that
        // must tell the two apart map String over the array first. Names declared with const or
        // let do not outlive their script, as many cases declare the same ones again; what a later
        // script needs is put on window or found by an element's id.
        return VexaTest::runScript(container, source);
    }
    using Case = VexaTest::ScriptCase;
    // For cases written as literals. They run in order on the one page of the test, and some lists
    // depend on that: the first case of GlobalsAndPrototypeChains assigns HTMLBodyElement = 5 and
    // the second expects to read 5 from window.
    void expectAll(const std::vector<Case>& cases) { VexaTest::expectScriptCases(container, cases); }
    // Cases whose scripts are built at run time.
    void expectEach(const std::vector<std::pair<std::string, std::string>>& cases)
    {
        // Runs the pairs in order on the same page. EXPECT_EQ lets the loop go on after a
        // mismatch, so one run shows all the failing cases, and the streamed script tells which
        // one it was, since the line number would be the same for all of them.
        for (const auto& c : cases)
            EXPECT_EQ(run(c.first), c.second) << c.first;
    }

    // Null until SetUp has made the container, and valid until TearDown destroys it. The scripts
    // of a test all go through this one container, so they share its window, its document and its
    // size.
    WebContainer* container { nullptr };
};

// The order of the cases is part of the test. The first has to assign HTMLBodyElement before
// anything reads it, and the second reads the 5 that the first left. Comment and Blob are deleted
// from window by later cases, so cases that need those globals must come before the deletion.
// Deleting the global does not harm the wrappers: createComment still gives a node that is an
// instance of the constructor saved beforehand.
TEST_F(DOMBindings, GlobalsAndPrototypeChains)
{
    // Interfaces that scripts cannot construct answer "Illegal constructor" with and without new,
    // as HTMLDivElement does. The named lookup gives the element itself when one element has the
    // id (x, p1) and an HTMLCollection when two share it (twice). A name that nothing carries
    // gives "undefined" to typeof but throws a ReferenceError when read. Interface globals are own
    // properties of window that are not enumerable: Object.keys leaves Blob out while
    // getOwnPropertyNames lists it. The expected "true,true,true,0," ends in a comma because
    // frameElement is null and join writes null as nothing.
    expectAll({
        // An assignment before any read makes the interface object first;
        // wrappers keep its prototype.
        { "HTMLBodyElement = 5; Object.prototype.toString.call(document.body)", "[object HTMLBodyElement]" },
        { "window.HTMLBodyElement", "5" },
        // The first read makes an interface global the data property it
        // showed, in its place; assignments and deletions go on as before.
        { "var names = Object.getOwnPropertyNames(window), at = names.indexOf('Text'), first = Text;"
          " var d = Object.getOwnPropertyDescriptor(window, 'Text');"
          " [Text === first, Object.getOwnPropertyNames(window).indexOf('Text') === at, d.value === first,"
          " d.writable, d.enumerable, d.configurable, document.createTextNode('t') instanceof first].join()",
            "true,true,true,true,false,true,true" },
        { "var c = Comment; Comment = 1; var after = Comment; delete window.Comment;"
          " [after, typeof Comment, document.createComment('c') instanceof c].join()",
            "1,undefined,true" },
        { "document.createElement('div') instanceof HTMLElement", "true" },
        { "document.createElement('div') instanceof Node && document instanceof HTMLDocument", "true" },
        { "new HTMLDivElement()", "TypeError: Illegal constructor" },
        { "HTMLDivElement()", "TypeError: Illegal constructor" },
        { "Object.getPrototypeOf(HTMLDivElement) === HTMLElement", "true" },
        { "Object.getPrototypeOf(Node.prototype) === EventTarget.prototype", "true" },
        { "Object.getPrototypeOf(EventTarget.prototype) === Object.prototype", "true" },
        { "Object.getPrototypeOf(DOMException.prototype) === Error.prototype", "true" },
        { "Object.getPrototypeOf(Image) === HTMLImageElement", "true" },
        { "Object.getPrototypeOf(Image.prototype) === HTMLImageElement.prototype", "true" },
        { "typeof Blob + (Blob === Blob)", "functiontrue" },
        { "Object.keys(window).includes('Blob')", "false" },
        { "Object.getOwnPropertyNames(window).includes('Blob')", "true" },
        { "delete window.Blob; typeof Blob", "undefined" },
        { "typeof Geolocation + typeof PositionError", "undefinedundefined" },
        { "self === window && document.defaultView === window && this === window && window.window === window",
            "true" },
        { "Object.getPrototypeOf(window) === Window.prototype && window instanceof EventTarget", "true" },
        // A top window with no inline frames.
        { "[frames === window, parent === window, top === window, length, frameElement].join()",
            "true,true,true,0," },
        { "performance === performance && performance instanceof Performance && performance instanceof EventTarget",
            "true" },
        { "Object.prototype.toString.call(window)", "[object Window]" },
        { "x === document.getElementById('x') && p1.textContent", "a" },
        { "Object.prototype.toString.call(twice)", "[object HTMLCollection]" },
        { "typeof nowhere", "undefined" },
        { "(() => { try { nowhere; } catch (e) { return e.name; } })()", "ReferenceError" },
        { "document.body.firstChild.length", "5" },
        { "document.getElementById('none')", "null" },
        { "typeof innerWidth + typeof window.innerHeight", "numbernumber" },
    });
}

// Covers listeners and dispatch first, then the constructors, dictionaries and init methods of the
// events. In the capture case the first removal names no capture flag, so it does not match the
// listener and the first dispatch counts 1; the second removal matches, and the count stays 1. In
// the passive case preventDefault has no effect, so dispatchEvent answers true and
// defaultPrevented stays false. In the error case two dispatches must give exactly two error
// events; a third would mean that the error listener's own throw was reported to it again.
TEST_F(DOMBindings, EventTargetAndEvents)
{
    // Conversions with side effects are watched through logs, because their order is visible to a
    // page. For new Event the getter of bubbles runs before the type's toString, giving
    // "bubbles,type"; initMessageEvent converts id, then origin, then type. The ports array is new
    // on each read: after p.push(1) a fresh e.ports still has 2 items. A length of -1 or NaN, or
    // none, gives no ports, but null or a string for ports is refused. Event time stamps are
    // expected to be whole numbers above 1e12, so they count from the epoch and not from the
    // page's start.
    expectAll({
        { "class X extends EventTarget {}; Object.getPrototypeOf(new X()) === X.prototype", "true" },
        { "class E extends Event {}; const e = new E('x'); (e instanceof E) + e.type", "truex" },
        { "function F() {} F.prototype = 5; Object.getPrototypeOf(Reflect.construct(Event, ['x'], F))", "null" },
        { "let n = 0; const t = new EventTarget(); t.addEventListener('a', () => n++, {once: true});"
          "t.dispatchEvent(new Event('a')); t.dispatchEvent(new Event('a')); n",
            "1" },
        { "let n = 0; const f = () => n++; const t = new EventTarget(); t.addEventListener('a', f, {capture: true});"
          "t.removeEventListener('a', f); t.dispatchEvent(new Event('a'));"
          "t.removeEventListener('a', f, {capture: true}); t.dispatchEvent(new Event('a')); n",
            "1" },
        { "const t = new EventTarget(); t.addEventListener('a', e => e.preventDefault(), {passive: true});"
          "const e = new Event('a', {cancelable: true}); t.dispatchEvent(e) + ' ' + e.defaultPrevented",
            "true false" },
        { "const t = new EventTarget(); t.addEventListener('a', e => e.preventDefault());"
          "t.dispatchEvent(new Event('a', {cancelable: true}))",
            "false" },
        { "let hit = 0; addEventListener('q', () => hit++); dispatchEvent(new Event('q')); hit", "1" },
        // A throwing error listener sees the listener's error once; its own
        // throw is only logged, not reported to itself again.
        { "let errors = 0; addEventListener('error', () => { errors++; throw 2; });"
          "const t = new EventTarget(); t.addEventListener('x', () => { throw 1; });"
          "t.dispatchEvent(new Event('x')); t.dispatchEvent(new Event('x')); errors",
            "2" },
        { "new EventTarget().dispatchEvent({})", "TypeError: Illegal invocation" },
        { "Event.prototype.stopPropagation.call(undefined)", "TypeError: Illegal invocation" },
        { "Event('x')", "TypeError: Constructor 'Event' requires 'new'" },
        { "new Event('x', 5)", "TypeError: Failed to generate EventInit from non-object" },
        { "new Event('x', null).bubbles", "false" },
        { "const e = new Event('x'); e.cancelBubble = true; e.cancelBubble = false; e.cancelBubble", "true" },
        { "Object.getOwnPropertyNames(new Event('x')) + ('isTrusted' in Event.prototype)", "isTrustedfalse" },
        { "const e = new Event('x'); e.isTrusted + ' ' + Number.isInteger(e.timeStamp) + ' ' + (e.timeStamp > 1e12)",
            "false true true" },
        { "const e = new Event('x', {bubbles: true}); e.initEvent('y'); e.type + e.bubbles + e.cancelable",
            "yfalsefalse" },
        { "new CustomEvent('x').detail + ' ' + new CustomEvent('x', {}).detail", "null null" },
        { "new CustomEvent('x', {detail: undefined}).detail + ' ' + new CustomEvent('x', {detail: 5}).detail",
            "null 5" },
        { "const e = new CustomEvent('x', {detail: 1}); e.initCustomEvent('y'); e.type + e.detail", "ynull" },
        { "new CustomEvent('x') instanceof Event && !(new Event('x') instanceof CustomEvent)", "true" },
        { "Object.prototype.toString.call(new CustomEvent('x'))", "[object CustomEvent]" },
        { "const e = new MessageEvent('x'); [e.data, e.origin, e.lastEventId, e.source].map(String).join()",
            "null,,,null" },
        { "const e = new MessageEvent('m', {data: [1], origin: 'o', lastEventId: 'i', bubbles: true});"
          "[e.data[0], e.origin, e.lastEventId, e.bubbles, e.isTrusted].join()",
            "1,o,i,true,false" },
        // Each read of ports is a new, ordinary array of the given ports.
        { "const c = new MessageChannel(); const e = new MessageEvent('m', {ports: [c.port1, c.port2]});"
          "const p = e.ports; p.push(1);"
          "[p[0] === c.port1, p[1] === c.port2, p !== e.ports, Array.isArray(p), Object.isFrozen(p),"
          " e.ports.length, new MessageEvent('m').ports.length].join()",
            "true,true,true,true,false,2,0" },
        { "[{length: -1}, {length: NaN}, {}, undefined].map(ports => new MessageEvent('m', {ports}).ports.length)"
          ".join()",
            "0,0,0,0" },
        // A source is a window (scripts get its proxy, also when the global
        // object itself was given) or a port; undefined and null are none
        // (null), anything else a source of no kind (undefined), not an error.
        { "const c = new MessageChannel(); [window, globalThis, c.port1, undefined, null, 5, 's', {}, document]"
          ".map(source => { const s = new MessageEvent('m', {source}).source;"
          " return s === window ? 'w' : s === c.port1 ? 'p' : String(s); }).join()",
            "w,w,p,null,null,undefined,undefined,undefined,undefined" },
        { "[new MessageEvent('m', {}).source, new MessageEvent('m', {source: {get x() { throw 1; }}}).source]"
          ".map(String).join()",
            "null,undefined" },
        // initMessageEvent sets what initEvent sets, then data, origin, last
        // event id and source; ports and composed stay.
        { "const c = new MessageChannel();"
          "const e = new MessageEvent('m', {data: 1, origin: 'o', lastEventId: 'i', source: c.port1,"
          " ports: [c.port2], bubbles: true, cancelable: true, composed: true});"
          "const r = e.initMessageEvent('x', undefined, undefined, undefined, undefined, undefined, undefined, 'ignored');"
          "[r, e.type, e.bubbles, e.cancelable, e.composed, e.data, e.origin === '', e.lastEventId === '', e.source,"
          " e.ports[0] === c.port2, MessageEvent.prototype.initMessageEvent.length].map(String).join()",
            "undefined,x,false,false,true,null,true,true,null,true,1" },
        { "const e = new MessageEvent('m'); e.initMessageEvent('y', 1, 0, [2], 'o', 'i', window);"
          "[e.type, e.bubbles, e.cancelable, e.data[0], e.origin, e.lastEventId, e.source === window,"
          " (e.initMessageEvent('z', 0, 0, 0, '', '', 7), String(e.source))].join()",
            "y,true,false,2,o,i,true,undefined" },
        // The arguments are converted from the last to the first.
        { "const log = []; const t = n => ({toString() { log.push(n); return n; }});"
          "new MessageEvent('m').initMessageEvent(t('type'), true, false, null, t('origin'), t('id')); log.join()",
            "id,origin,type" },
        { "new MessageEvent('m').initMessageEvent()",
            "TypeError: Failed to execute 'initMessageEvent' on 'MessageEvent': needs 1 parameter, but only 0 present." },
        { "MessageEvent.prototype.initMessageEvent.call(new Event('x'), 'y')", "TypeError: Illegal invocation" },
        { "new MessageEvent('m', {ports: null})", "TypeError: Illegal invocation" },
        { "new MessageEvent('m', {ports: 'ab'})", "TypeError: Illegal invocation" },
        // The conversion stops at the first element that is not a port.
        { "const c = new MessageChannel(); const log = [];"
          "const ports = {length: 3, get 0() { log.push(0); return c.port1; }, get 1() { log.push(1); return 5; },"
          " get 2() { log.push(2); return c.port2; }};"
          "try { new MessageEvent('m', {ports}); } catch (e) { log.push(e.message); } log.join()",
            "0,1,Illegal invocation" },
        // Dictionary members are all read before any is converted.
        { "const log = []; new Event({toString() { log.push('type'); return 't'; }},"
          "{get bubbles() { log.push('bubbles'); return 1; }}); log.join()",
            "bubbles,type" },
    });
}

// Exceptions thrown by the engine carry their legacy number: appending an element to itself gives
// HierarchyRequestError with code 3, and a bad element name gives InvalidCharacterError with code
// 5. One that a script constructs has code 0 even when it is named NotFoundError. Constants such
// as NOT_FOUND_ERR, which is 8, sit on both the constructor and the prototype.
TEST_F(DOMBindings, DOMExceptions)
{
    // Most scripts here catch the exception and let the catch block's last expression be the
    // result; without the catch, run would give only name and message and the code would go
    // unseen. The default name is Error, but an empty string passed as name turns into
    // DOMException, so the two must not be treated alike. The default message is empty, which is
    // the gap in "Error||0|true".
    expectAll({
        { "const e = document.createElement('p'); try { e.appendChild(e) } catch (x) {"
          "[x instanceof DOMException, x.name, x.code, x.message].join('|') }",
            "true|HierarchyRequestError|3|Node is a host-including inclusive ancestor of parent." },
        { "try { document.createElement('a b') } catch (x) { x.name + ' ' + x.code }", "InvalidCharacterError 5" },
        { "try { document.body.removeChild(document.createElement('p')) } catch (x) { x.name + ': ' + x.message }",
            "NotFoundError: Child's parent is not parent." },
        { "const e = new DOMException(); [e.name, e.message, e.code, e instanceof Error].join('|')", "Error||0|true" },
        { "String(new DOMException('m', 'X')) + ' ' + new DOMException('m', '').name", "X: m DOMException" },
        { "new DOMException('m', 'NotFoundError').code", "0" },
        { "DOMException.NOT_FOUND_ERR + ' ' + DOMException.prototype.NOT_FOUND_ERR + ' ' + ('VALIDATION_ERR' in DOMException)",
            "8 8 false" },
        { "DOMException('m')", "TypeError: Constructor 'DOMException' requires 'new'" },
    });
}

// Child lists are live and kept: e.childNodes is the same object on each read, and its length
// follows the tree. The case that appends a b element to x compares lengths before and after
// instead of naming a number, and the added element stays in x for the rest of this test, so later
// cases on x.childNodes avoid fixed counts.
TEST_F(DOMBindings, NodesAndNodeLists)
{
    // An index of a list claims to be writable in its descriptor, yet assigning to it changes
    // nothing and delete answers false. NodeList's forEach ignores its second argument: self is
    // the list and not the object o, unlike URLSearchParams, where another test expects the given
    // object. The 34 is ELEMENT_NODE twice, 1 + 1, plus 32 for the last position flag. Setting
    // textContent to the text it already has keeps the same Text node, so a reference held by a
    // script remains good. insertBefore takes undefined as "at the end", while
    // compareDocumentPosition refuses null.
    expectAll({
        { "const e = document.createElement('p'); e.childNodes === e.childNodes", "true" },
        { "const l = x.childNodes; const n = l.length; x.appendChild(document.createElement('b')); l.length - n", "1" },
        { "const l = document.body.childNodes; l[0] === document.body.firstChild && l[l.length] === undefined",
            "true" },
        // An entry stays: its deletion fails.
        { "const l = x.childNodes; const first = l[0]; l[0] = 5; (l[0] === first) + ' ' + delete l[0] + ' ' + (l[0] === first)",
            "true false true" },
        { "JSON.stringify(Object.getOwnPropertyDescriptor(x.childNodes, 0), ['writable', 'enumerable', 'configurable'])",
            "{\"writable\":true,\"enumerable\":false,\"configurable\":false}" },
        { "[...document.body.childNodes].length === document.body.childNodes.length", "true" },
        { "const e = document.createElement('div'); e.appendChild(document.createElement('p'));"
          "e.appendChild(document.createElement('b')); const seen = [];"
          "e.childNodes.forEach((n, i, l) => seen.push(n.nodeName, i, l === e.childNodes)); seen.join()",
            "P,0,true,B,1,true" },
        { "const o = {}; let self; x.childNodes.forEach(function () { self = this; }, o, 1); self === x.childNodes",
            "true" },
        { "x.childNodes.forEach(5)", "TypeError: Failed to execute 'forEach' on 'NodeList'" },
        { "NodeList.prototype[Symbol.iterator] === NodeList.prototype.values", "true" },
        { "x.childNodes.item(-1)", "null" },
        { "const e = document.createElement('p'); e.contains(e) + ' ' + e.contains(null) + ' ' + e.contains(undefined)",
            "true false false" },
        { "document.body.contains()", "TypeError: Failed to execute 'contains' on 'Node': needs 1 parameter, but only 0 present." },
        { "document.body.compareDocumentPosition(null)", "TypeError: Illegal invocation" },
        { "const e = document.createElement('p'); e.insertBefore(document.createElement('i'), undefined); e.firstChild.nodeName",
            "I" },
        { "document.body.getRootNode(5)", "TypeError: Failed to generate GetRootNodeOptions from non-object" },
        { "document.body.getRootNode(null) === document && document.body.getRootNode() === document", "true" },
        { "const e = document.createElement('p'); e.textContent = 'a'; const t = e.firstChild; e.textContent = 'a';"
          "(e.firstChild === t) + ' ' + e.textContent",
            "true a" },
        { "const e = document.createElement('p'); e.textContent = 'a'; e.textContent = null; e.childNodes.length", "0" },
        { "document.ownerDocument + ' ' + (document.createElement('p').ownerDocument === document)", "null true" },
        { "Node.ELEMENT_NODE + document.ELEMENT_NODE + Node.DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC", "34" },
        { "Node.ELEMENT_NODE = 7; Node.ELEMENT_NODE", "1" },
        { "document.createElement('p').getRootNode.call(document.createElement('p').childNodes)",
            "TypeError: Illegal invocation" },
    });
}

// The scripts are joined from a prefix and a body at run time, so they go through expectEach. Many
// of them throw on purpose, some from inside calls that change the tree or an attribute. The check
// of the reaction scope after the list looks for what such calls may have left open, so it has to
// stay behind the last throwing case.
TEST_F(DOMBindings, ElementsAndAttributes)
{
    // Declares el as a new p with no parent, and several expectations rest on its being detached:
    // setting outerHTML leaves it as it is, insertAdjacentElement with beforebegin answers null,
    // and remove does nothing. The const can be declared again in each script because it does not
    // outlive the script before.
    const char* make = "const el = document.createElement('p');";
    // Gives a new string, so a case owns its full script and gets an element that no other case
    // has touched. Cases that need no such element, or more than one kind, are written without it.
    auto with = [&](const char* body) { return std::string(make) + body; };
    // The append case shows the order of insertions. After append there is a and a b element;
    // prepend puts 1 and an i element in front; before(null) on the b element adds the text null;
    // after(undefined) on the i element adds the text undefined. The result is
    // 1<i></i>undefinedanull<b></b>. For the live collection the lengths go 1, then 2 once the i
    // element is nested, then 1 after its removal, on the same object before and after el joins
    // the body. In the attribute map names work as keys but Object.keys lists the indexes only,
    // "0+1".
    expectEach({
        { with("const l = el.classList; el.classList = 'x y'; [el.className, el.classList === l, l.length].join()"),
            "x y,true,2" },
        { with("el.dataset.key = 1; const had = 'key' in el.dataset; const value = el.getAttribute('data-key');"
               "delete el.dataset.key; [had, value, el.hasAttribute('data-key'), 'key' in el.dataset].join()"),
            "true,1,false,false" },
        { with("el.setAttribute('class', 'c'); el.id = 'i'; const a = el.attributes;"
               "[a[0].name, a.class.value, a.length, a.id === el.getAttributeNode('id'), a[0] === a.item(0)].join()"),
            "class,c,2,true,true" },
        { with("[el.toggleAttribute('hidden'), el.hidden, el.toggleAttribute('hidden', true),"
               " el.toggleAttribute('x', false), el.hasAttribute('x'), el.toggleAttribute('hidden', undefined)].join()"),
            "true,true,true,false,false,false" },
        { "new Image(3, 4).width + ' ' + new Image(3, 4).height + ' ' + new Image().hasAttribute('width')",
            "3 4 false" },
        { "const o = new Option('t', 'v', true); [o.value, o.textContent, o.hasAttribute('selected'),"
          " new Option(' a  b ').value].join()",
            "v,t,true,a b" },
        { "const i = new Image(); [Object.getPrototypeOf(i) === Image.prototype, i instanceof HTMLImageElement,"
          " i.tagName, Image.length, Option.length, Image.name].join()",
            "true,true,IMG,2,4,Image" },
        { "Image()", "TypeError: Constructor 'HTMLImageElement' requires 'new'" },
        { with("try { el.setAttribute('1', 'x') } catch (e) { [e instanceof DOMException, e.name, e.code].join() }"),
            "true,InvalidCharacterError,5" },
        // The value is converted before the name, whose error comes after.
        { with("el.setAttribute('1', {toString() { throw new Error('value') }})"), "Error: value" },
        { with("el.style.cssFloat = 'left'; [el.style.getPropertyValue('float'), el.style.cssFloat,"
               " el.getAttribute('style')].join('|')"),
            "left|left|float: left;" },
        { with("el.style.cssFloat = 'left'; el.style.cssFloat = null; el.style.length"), "0" },
        // Namespaces, names and markup.
        { with("[el.namespaceURI, el.prefix, el.localName, el.tagName, el.slot === '', el.id === ''].join()"),
            "http://www.w3.org/1999/xhtml,,p,P,true,true" },
        { with("el.innerHTML = '<b>x</b><i></i>'; const n = el.childElementCount; el.innerHTML = null;"
               "[n, el.childNodes.length, el.outerHTML].join()"),
            "2,0,<p></p>" },
        { with("el.outerHTML = 'x'; el.outerHTML"), "<p></p>" },
        { "try { document.body.parentNode.outerHTML = 'x' } catch (e) { e.name + ': ' + e.message }",
            "NoModificationAllowedError: Parent can not be document" },
        { with("el.setAttribute('b', '1'); el.setAttributeNS('urn:x', 'q:a', '2');"
               "[el.getAttributeNames().join('+'), el.getAttributeNS('urn:x', 'a'), el.hasAttributeNS(null, 'b'),"
               " el.hasAttributes(), document.createElement('i').getAttributeNames().length].join()"),
            "b+q:a,2,true,true,0" },
        { with("el.setAttribute('a', 'b'); const attr = el.getAttributeNode('a'); el.removeAttributeNode(attr);"
               "[attr.ownerElement, attr.value, el.hasAttribute('a')].join()"),
            ",b,false" },
        { with("el.setAttributeNode(null)"), "TypeError: Illegal invocation" },
        { with("const other = document.createElement('i'); other.setAttribute('a', 'b');"
               "try { el.setAttributeNode(other.getAttributeNode('a')) } catch (e) { e.name }"),
            "InUseAttributeError" },
        // Selectors, insertion and the child-node operations.
        { with("el.innerHTML = '<b class=k><i></i></b>'; const i = el.querySelector('i');"
               "[i.closest('b') === el.firstChild, el.matches('p'), el.querySelectorAll('.k, i').length,"
               " el.getElementsByTagName('i').length, el.getElementsByClassName('k')[0] === el.firstChild].join()"),
            "true,true,2,1,true" },
        // A tag-name collection is the same object on each call and follows
        // the changes below its root, before and after the root joins the
        // document.
        { with("const all = el.getElementsByTagName('*'); el.innerHTML = '<b></b>'; const before = all.length;"
               "el.firstChild.appendChild(document.createElement('i')); const detached = all.length;"
               "document.body.appendChild(el); el.firstChild.firstChild.remove();"
               "[all === el.getElementsByTagName('*'), before, detached, all.length, all[0].localName].join()"),
            "true,1,2,1,b" },
        { with("el.querySelector('')"),
            "SyntaxError: Failed to execute 'querySelector' on 'Document': The provided selector is empty." },
        { with("[el.insertAdjacentElement('beforebegin', document.createElement('i')), el.childNodes.length].join()"),
            ",0" },
        { with("el.insertAdjacentHTML('BeforeEnd', '<b>1</b>'); el.insertAdjacentText('afterbegin', 't');"
               "el.innerHTML"),
            "t<b>1</b>" },
        { with("el.append('a', document.createElement('b')); el.prepend(1, document.createElement('i'));"
               "el.lastChild.before(null); el.children[0].after(undefined); el.innerHTML"),
            "1<i></i>undefinedanull<b></b>" },
        { with("el.append(document.createElement('i')); try { el.firstChild.before(el) } catch (e) { e.name }"),
            "HierarchyRequestError" },
        { with("el.remove(); el.append(document.createElement('i'), document.createElement('b'));"
               "el.firstChild.replaceWith('r'); el.lastChild.remove(); el.innerHTML"),
            "r" },
        { "with (document.createElement('p')) { typeof append + typeof remove + typeof slot + typeof matches }",
            "undefinedundefinedundefinedfunction" },
        { "Element()", "TypeError: Illegal constructor" },
        // An element of a namespace without classes of its own is a plain
        // Element.
        { with("el.innerHTML = '<math></math>'; const m = el.firstChild;"
               "[Object.getPrototypeOf(m) === Element.prototype, m.namespaceURI, m.tagName].join()"),
            "true,http://www.w3.org/1998/Math/MathML,math" },
        // Attr nodes and the attribute map.
        { with("el.setAttribute('a', 'b'); const attr = el.attributes[0]; attr.value = 'c';"
               "[el.getAttribute('a'), attr.specified, attr.namespaceURI, attr.prefix, attr.name, attr.localName,"
               " attr.ownerElement === el].join()"),
            "c,true,,,a,a,true" },
        { with("el.setAttribute('length', 'x'); el.setAttribute('id', 'i'); const a = el.attributes;"
               "[a.length, typeof a.item, a.id.value, a.nope, Object.keys(a).join('+'), a.item(-1)].join()"),
            "2,function,i,,0+1," },
        { with("el.setAttribute('a', 'b'); const a = el.attributes; const d = Object.getOwnPropertyDescriptor(a, 0);"
               "[d.writable, d.enumerable, d.configurable, delete a[0], el.hasAttribute('a')].join()"),
            "true,false,false,false,true" },
        { with("el.attributes.removeNamedItem('x')"), "NotFoundError: The object can not be found here." },
        { with("el.attributes.setNamedItem({})"), "TypeError: Illegal invocation" },
        { with("el.setAttribute('a', 'b'); for (const x of el.attributes) {}"),
            "TypeError: object is not iterable" },
        { "document.createElement('div').attributes.getNamedItemNS('x')",
            "TypeError: Failed to execute 'getNamedItemNS' on 'NamedNodeMap': needs 2 parameter, but only 1 present." },
    });
    // The reaction scopes of the throwing calls above were all closed.
    EXPECT_EQ(Quendril::CustomElementReactionScope::current(), nullptr);
}

// Covers the two objects through which scripts see one attribute as a set and data- attributes as
// properties. Both write through to the element, so the cases check className or getAttribute next
// to the object's own answers.
TEST_F(DOMBindings, TokenListsAndStringMaps)
{
    // Starts with the two tokens a and b, so index 0 is a, index 1 is b and index 5 is past the
    // end: the indexed read gives undefined there, and item(9) gives null. Both show as empty in a
    // joined result.
    const char* make = "const el = document.createElement('p'); el.className = 'a b';";
    // The prefix runs again in each script that goes through here, so a case that rewrites the
    // class attribute has no effect on the one after it.
    auto with = [&](const char* body) { return std::string(make) + body; };
    // The toggle case goes from "a b" to "a b c" with true, as a force of undefined counts as
    // none; then toggle('a', 0) takes 0 as false and removes a; then replace turns b into d,
    // leaving "d c". When one argument of add throws during its conversion nothing is added, so
    // all arguments are converted before the list changes. The calls with a length of 2 ** 31 - 1
    // must fail with a RangeError at once instead of reading that many items. On dataset a name
    // the prototype has, such as toString, reads as the prototype's although Object.keys lists it.
    expectEach({
        { with("[el.classList[0], el.classList[5], el.classList.length, String(el.classList),"
               " el.classList.item(1), el.classList.item(9)].join()"),
            "a,,2,a b,b," },
        { with("try { el.classList.add('c', {toString() { throw 1 }}) } catch (e) {} el.className"), "a b" },
        { with("el.classList.contains('')"),
            "SyntaxError: The string did not match the expected pattern." },
        { with("el.classList.supports('x')"), "TypeError: DOMTokenList has no supported tokens." },
        { with("[el.classList.toggle('c', undefined), el.classList.toggle('a', 0), el.classList.replace('b', 'd'),"
               " el.className].join()"),
            "true,false,true,d c" },
        { with("const l = el.classList; const first = l[0]; l[0] = 'x';"
               "(l[0] === first) + ' ' + JSON.stringify(Object.getOwnPropertyDescriptor(l, 0))"),
            "true {\"value\":\"a\",\"writable\":true,\"enumerable\":false,\"configurable\":false}" },
        { with("const seen = []; el.classList.forEach(function (t, i, l) { seen.push(t, i, l === this) });"
               "[...seen, [...el.classList.entries()].join('|')].join()"),
            "a,0,true,b,1,true,0,a|1,b" },
        { with("el.classList.add.apply(el.classList, {length: 2 ** 31 - 1})"),
            "RangeError: Function.prototype.apply: too many arguments" },
        { "document.body.className = 'q'; (() => { 'use strict'; try { delete document.body.classList[0];"
          " return 'deleted'; } catch (e) { return e.name + ' ' + document.body.classList[0]; } })()",
            "TypeError q" },
        { "new MessageEvent('m', {ports: {length: 2 ** 31 - 1}})",
            "RangeError: The sequence has more than 1048576 elements." },
        // dataset: the prototype's names win; invalid names throw.
        { with("el.setAttribute('data-to-string', 'x'); el.dataset.fooBar = 'y';"
               "[el.dataset.toString === Object.prototype.toString, el.dataset.toString2, el.getAttribute('data-foo-bar'),"
               " Object.keys(el.dataset).join('+')].join()"),
            "true,,y,toString+fooBar" },
        { with("try { el.dataset['a-b'] = 1 } catch (e) { e.name }"), "SyntaxError" },
        { with("delete el.dataset.none"), "true" },
    });
}

// Covers the members that every HTML element shares and the inline style declaration. The cases
// tell the property from its content attribute: an invalid value may be refused with an error, as
// contentEditable does for an empty string, or simply read back as empty, as dir does after being
// set to up.
TEST_F(DOMBindings, HTMLElementsAndInlineStyle)
{
    // A new div without parent or layout, so offsetParent is null, the offsets are 0, and tabIndex
    // starts at -1 until it is set to 0.
    const char* make = "const el = document.createElement('div');";
    // Gives each script that uses it a div of its own, so a style or handler set by one case is
    // gone in the next. The cases written without it work on interface objects, on the body or on
    // an element they make themselves.
    auto with = [&](const char* body) { return std::string(make) + body; };
    // Setting innerText to an x and a line feed gives three children: the text x, a BR and an
    // empty text after it. In the style case only color is set, so index 0 is color, the length is
    // 1, an unset property such as margin reads as an empty string, and an unknown name such as
    // fooBar as undefined. Background-Color with capitals is unknown too, while background-color
    // and backgroundColor are the same property. HTMLElement needs new, but new on it, or on a
    // subclass that was never defined as a custom element, is an illegal invocation.
    expectEach({
        // Set in any case, the attribute holds the lower-case keyword.
        { with("el.contentEditable = 'TRUE'; const a = [el.getAttribute('contenteditable'), el.contentEditable];"
               "el.setAttribute('contenteditable', 'no'); [...a, el.contentEditable].join()"),
            "true,true,inherit" },
        { with("try { el.contentEditable = '' } catch (e) { e.name }"), "SyntaxError" },
        { with("el.innerText = 'x\\n'; [el.childNodes.length, el.lastChild.nodeType, el.lastChild.length, el.children[0].tagName].join()"),
            "3,3,0,BR" },
        { with("el.innerText = null; el.childNodes.length + ' ' + (el.innerText = undefined, el.textContent)"),
            "0 undefined" },
        { with("el.dir = 'LTR'; const a = el.dir; el.dir = 'up'; [a, el.dir].join()"), "ltr," },
        { with("const before = el.tabIndex; el.tabIndex = 0; [before, el.tabIndex, el.getAttribute('tabindex')].join()"),
            "-1,0,0" },
        { with("el.onclick = 5; const a = el.onclick; const o = {}; el.onclick = o; [a, el.onclick === o].join()"),
            ",true" },
        { with("el.title = 't'; el.lang = 'en'; el.hidden = true; el.hidden = false;"
               "[el.getAttribute('title'), el.lang, el.hasAttribute('hidden')].join()"),
            "t,en,false" },
        { with("const s = el.style; el.style = 'color: red'; [el.style === s, s.color, el.dataset === el.dataset].join()"),
            "true,red,true" },
        { with("[el.offsetParent, el.offsetTop, el.offsetLeft, el.offsetWidth, el.offsetHeight].join()"), ",0,0,0,0" },
        { with("el.focus(); el.blur(); el.click()"), "undefined" },
        { "HTMLElement()", "TypeError: Constructor 'HTMLElement' requires 'new'" },
        { "new HTMLElement()", "TypeError: Illegal invocation" },
        { "class X extends HTMLElement {} new X()", "TypeError: Illegal invocation" },
        { "Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'title').get.call(document.body.firstChild)",
            "TypeError: Illegal invocation" },
        { "Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'title').get.call(document.createElement('div'))", "" },
        { "[HTMLElement.length, HTMLElement.name, Object.getOwnPropertyDescriptor(HTMLElement, 'prototype').writable].join()",
            "0,HTMLElement,false" },
        // The inline declaration's indexed and named properties.
        { with("el.style.color = 'red'; const s = el.style; [s[0], s[1], s.length, s.item(1), s.margin, s.fooBar,"
               " s['background-color'] === s.backgroundColor, s['Background-Color']].join('|')"),
            "color||1||||true|" },
        { with("const s = el.style; s.color = 'blue'; const text = s.cssText; s.color = null;"
               "[text, s.length, s.foo = 1, s.foo, delete s.foo, 'foo' in s].join()"),
            "color: blue;,0,1,1,true,false" },
        { with("const s = el.style; s.color = 'red'; [delete s.color, s.color].join()"), "true,red" },
        { with("const s = el.style; s.setProperty('color', 'red'); const a = s.getPropertyPriority('color');"
               "s.setProperty('color', 'red', null); const b = s.getPropertyPriority('color');"
               "s.setProperty('color', 'red', 'IMPORTANT'); [a, b, s.getPropertyPriority('color')].join()"),
            ",,important" },
        { with("el.style.color = 'red'; const k = Object.keys(el.style); [k[0], k[1], k.length > 200].join()"),
            "0,color,true" },
        { with("el.style.setProperty('color')"),
            "TypeError: Failed to execute 'setProperty' on 'CSSStyleDeclaration': needs 2 parameter, but only 1 present." },
        { "document.body.style.parentRule", "null" },
    });
}

// The HTML element interfaces: forms and their controls, the two
// collections, the reflected attributes of the other elements, and the
// members whose natives are still missing (they log and answer defaults).
TEST_F(DOMBindings, HTMLElementInterfaces)
{
    // The options case can be followed by count: from two options, o[5] fills up to 6, o[1] = null
    // leaves 5, the failed o[0] = 'x' changes nothing, add at index 1 makes 6 with c there,
    // removing -1 and 99 does nothing, and remove(0) leaves 5 with f last at index 4. Lengths of
    // -1 or 100001 and an index of 200000 are refused, so the select keeps its one option until
    // length is set to 3. A canvas width of -1 is stored as the default 300, while a height
    // attribute of -5 stays and reads as 150.
    expectAll({
        // A form's controls by name and index; the select's choice; its data.
        // Deleting a control's name answers false and keeps it, as deleting
        // any collection's item does.
        { "const d = document.createElement('div'); d.innerHTML = '<form><input name=q value=a><select name=s>"
          "<option>x<option selected>y</select><input name=submit></form>'; const f = d.firstChild;"
          "[f.elements.q.value, f.s.selectedIndex, new FormData(f).get('s'), f.length, f[0] === f.elements[0],"
          " f.elements instanceof HTMLFormControlsCollection, f.elements === f.elements, typeof f.submit,"
          " f.elements.namedItem('s') === f.s, Object.keys(f).join('+'), delete f.q, f.q === f.elements[0]].join()",
            "a,1,y,3,true,true,true,function,true,0+1+2,false,true" },
        { "const i = document.createElement('input'); i.setAttribute('value', 'a'); i.value = 'x';"
          "[i.value, i.getAttribute('value'), i.defaultValue, i.type, (i.value = null, i.value === '')].join()",
            "x,a,a,text,true" },
        { "const s = document.createElement('select'); s.innerHTML = '<option>a<option>b';"
          "s.options.add(new Option('z')); [s.length, s.options.length, s[2].text, s.options[2] === s[2],"
          " s.options instanceof HTMLOptionsCollection, s.options === s.options, s.type].join()",
            "3,3,z,true,true,true,select-one" },
        { "[document.createElement('img').width, document.createElement('img').complete,"
          " document.createElement('div') instanceof HTMLDivElement,"
          " document.createElement('frame') instanceof HTMLFrameElement].join()",
            "0,false,true,false" },
        // Mends: a length far past the end is refused; a script's value sets
        // fire no change; the range step and number values; the canvas size.
        { "const s = document.createElement('select'); s.innerHTML = '<option>a'; s.options.length = -1;"
          "s.length = 100001; s[200000] = new Option(); [s.length, (s.length = 3, s.length)].join()",
            "1,3" },
        { "const s = document.createElement('select'); s.innerHTML = '<option>a<option>b'; let n = 0;"
          "s.addEventListener('change', () => { ++n; s.value = 'a'; }); s.value = 'b'; [n, s.value].join()",
            "0,b" },
        { "const i = document.createElement('input'); i.type = 'range'; i.setAttribute('step', '0');"
          "i.setAttribute('value', '3'); const n = document.createElement('input'); n.type = 'number';"
          "n.value = '-5'; [i.value, n.value].join()",
            "3,-5" },
        { "const c = document.createElement('canvas'); c.width = -1; const w = c.width;"
          "c.setAttribute('height', '-5'); [w, c.getAttribute('width'), c.height].join()",
            "300,300,150" },
        // The options collection and the select: indexed assignment, add,
        // remove, the selection.
        { "const s = document.createElement('select'); s.innerHTML = '<option>a<option>b'; const o = s.options;"
          "o[5] = new Option('f'); const a = o.length; o[1] = null; const b = o.length;"
          "let e; try { o[0] = 'x'; } catch (x) { e = x.message; } o.add(new Option('c'), 1);"
          "let h; try { o.add('x'); } catch (x) { h = x.name + ' ' + x.message; }"
          "o.remove(-1); o.remove(99); o.selectedIndex = 99; const t = s[1].text; s.remove(0);"
          "[a, b, e, t, h, o.length, s[4] && s[4].text, delete s[0], s.foo].join('|')",
            "6|5|Illegal invocation|c|HierarchyRequestError Node is null.|5|f|false|" },
        { "const s = document.createElement('select'); s.innerHTML = '<option>a<option value=v disabled>b';"
          "s.selectedIndex = -1; const a = [s.selectedIndex, s.value]; s.size = 0; s.size = 3;"
          "s.setAttribute('multiple', ''); [...a, s.getAttribute('size'), s.type, s.namedItem('x'),"
          " s.selectedOptions === s.selectedOptions].join()",
            "-1,,3,select-multiple,,true" },
        { "const p = document.createElement('p'); const s = document.createElement('select'); p.append(s);"
          "s.remove(); [p.childNodes.length, Option.length, Object.getPrototypeOf(new Option()) === Option.prototype,"
          " new Option() instanceof HTMLOptionElement].join()",
            "0,4,true,true" },
        { "const o = new Option('a', 'b', true, false); const g = document.createElement('optgroup');"
          "[o.text, o.value, o.defaultSelected, o.selected, o.index, o.label, 'label' in g,"
          " (o.disabled = true, o.selected = true, o.selected)].join()",
            "a,b,true,false,0,a,false,false" },
        // Buttons, labels, field sets, outputs, text areas and limits.
        { "const d = document.createElement('div');"
          "d.innerHTML = '<form><fieldset><legend>l</legend><button type=BUTTON></button></fieldset>"
          "<label for=none><input id=n></label><label><input type=hidden><textarea>t</textarea></label></form>';"
          "const [f, fs, lg, b] = [d.firstChild, d.querySelector('fieldset'), d.querySelector('legend'),"
          " d.querySelector('button')]; const [l1, l2] = d.querySelectorAll('label');"
          "[b.type, (b.setAttribute('type', 'x'), b.type), fs.type, lg.form === f, l1.control, l2.control.type,"
          " l2.form === f, f.length].join()",
            "button,submit,fieldset,true,,textarea,true,5" },
        { "const t = document.createElement('textarea'); t.textContent = 'ab'; const a = [t.cols, t.rows, t.value];"
          "t.cols = -1; t.value = null; [...a, t.getAttribute('cols'), t.cols, t.value === '', t.defaultValue,"
          " t.textLength, t.type].join()",
            "20,2,ab,-1,20,true,ab,0,textarea" },
        { "const i = document.createElement('input'); let e; try { i.maxLength = -1; } catch (x) { e = x instanceof"
          " DOMException; } i.setAttribute('minlength', '5'); let f; try { i.maxLength = 2; } catch (x) { f = x.message; }"
          "let g; try { i.size = 0; } catch (x) { g = x.name; } i.size = -3;"
          "[e, f, g, i.getAttribute('size'), i.size, i.maxLength, i.labels.length].join('|')",
            "true|Failed to set the 'maxLength' property on 'HTMLFormControl': The value provided (2) is less than "
            "the minimum boundary (5).|IndexSizeError|20|20|-1|0" },
        { "const i = document.createElement('input'); i.setAttribute('type', 'hidden'); const o ="
          " document.createElement('output'); o.htmlFor = 'a b'; o.defaultValue = 'd';"
          "[i.labels, o.getAttribute('for'), o.htmlFor === o.htmlFor, o.htmlFor.length, o.value, o.type].join()",
            ",a b,true,2,d," },
        // Reflection of the other elements: strings, booleans, integers,
        // URLs, nullable strings and the referrer policy.
        { "const [li, ol, hr, div] = ['li', 'ol', 'hr', 'div'].map(t => document.createElement(t));"
          "const a = [li.value, ol.start, hr.noShade]; li.setAttribute('value', '12ab'); ol.reversed = true;"
          "hr.noShade = 'x'; div.align = null;"
          "[...a, li.value, ol.getAttribute('reversed'), hr.getAttribute('noshade'), div.getAttribute('align'),"
          " 'align' in document.createElement('p')].join()",
            "0,1,false,12,,,null,false" },
        { "const [img, a, td, ob] = ['img', 'a', 'td', 'object'].map(t => document.createElement(t));"
          "img.src = 'http://h/p.png'; a.href = ' http://h/x'; const c = img.crossOrigin;"
          "img.crossOrigin = 'anonymous'; img.referrerPolicy = 'No-Referrer'; img.referrerPolicy = 'bogus';"
          "td.noWrap = 1; ob.declare = 0; a.text = 't';"
          "[img.src, a.href, c, img.crossOrigin, img.referrerPolicy, td.getAttribute('nowrap'), td.colSpan,"
          " ob.hasAttribute('declare'), a.textContent, (img.crossOrigin = null, img.hasAttribute('crossorigin'))].join()",
            "http://h/p.png,http://h/x,,anonymous,No-Referrer,,1,false,t,false" },
        { "const [t, m, ti, f] = ['template', 'meta', 'title', 'iframe'].map(x => document.createElement(x));"
          "t.innerHTML = '<b>b</b>'; m.name = 'n'; ti.text = 'x'; f.width = 100;"
          "[t.content.firstChild.tagName, t.content === t.content, m.name, m.hasAttribute('name'), ti.textContent,"
          " f.width === '100', f.contentDocument, f.contentWindow].join()",
            "B,true,n,false,x,true,," },
        // A script's text is its own Text children; setting it keeps the
        // other children when the first is text.
        { "const s = document.createElement('script'); s.append('a', new Comment('c'), document.createElement('b'), 'd');"
          "s.lastChild.previousSibling.textContent = 'x'; const t = s.text; s.text = 'z';"
          "const u = document.createElement('script'); u.append(new Comment('c')); u.text = 'y';"
          "s.setAttribute('nonce', 'n'); const n = s.nonce; s.nonce = 'm';"
          "[t, s.childNodes.length, s.firstChild.data, u.childNodes.length, u.firstChild.data, n, s.nonce,"
          " s.getAttribute('nonce'), (s.crossOrigin = '', s.crossOrigin)].join()",
            "ad,4,z,1,y,n,m,n,anonymous" },
        { "const t = document.createElement('template'); const a = t.shadowRootMode; t.shadowRootMode = 'Open';"
          "const b = t.shadowRootMode; t.setAttribute('shadowrootmode', 'closed');"
          "const s = document.createElement('script'); const l = document.createElement('link');"
          "l.href = 'http://h/a/b.css'; l.relList = 'a b'; const d = l.disabled; l.disabled = 1;"
          "[a, b, t.shadowRootMode, s.src, l.href, l.rel, l.relList === l.relList, l.relList.length, d,"
          " l.getAttribute('disabled'), (l.disabled = false, l.hasAttribute('disabled'))].join()",
            ",,closed,,http://h/a/b.css,a b,true,2,false,,false" },
        // The slot's assigned nodes, flattened on request.
        { "const host = document.createElement('div'); host.innerHTML = '<i>a</i>text';"
          "const root = host.attachShadow({mode: 'open'});"
          "const slot = root.appendChild(document.createElement('slot')); [slot.assignedNodes().length, slot.assignedElements().length,"
          " slot.assignedNodes({flatten: true}).length, slot.assignedElements()[0].tagName].join()",
            "2,1,2,I" },
    });
}

// An iframe's document reaches only scripts that may reach its origin (a
// data: URL's is opaque); its window proxy reaches every script and makes
// its own cross-origin checks.
TEST_F(DOMBindings, FrameDocumentsAcrossOrigins)
{
    // The const is gone when this script ends. The scripts below find the frame as other because
    // its id makes it a window global, so the id must stay equal to the name they use.
    run("const other = document.createElement('iframe'); other.id = 'other';"
        "other.src = 'data:text/html,<p>o</p>'; document.body.append(other)");
    // The frame's window is not assumed to be there as soon as the element is appended. The second
    // half of the condition matters: without it, a contentWindow and a window[0] that are both
    // still undefined would pass as equal. An ASSERT ends the test here, as the checks below need
    // a frame.
    ASSERT_TRUE(waitUntil([&] { return run("other.contentWindow === window[0] && window[0] !== undefined") == "true"; }));
    // Two ways to the same document give two answers: contentDocument is null, which join writes
    // as nothing before the comma, and going through the window proxy throws, which the inner
    // function turns into the error's name.
    EXPECT_EQ(run("[other.contentDocument, (() => { try { return other.contentWindow.document; }"
                  " catch (e) { return e.name; } })()].join()"),
        ",SecurityError");
}

// Each full unit's interface object and prototype, as their interfaces
// declare them: the length, the parent interface, and the prototype's own
// property names in order (then the interface object's own constants).
TEST_F(DOMBindings, ShapeOfEachFullUnit)
{
    // One row per interface object. Together the two fields describe what the loop below reads
    // from the live page, so a member that is added, dropped or moved in an interface needs its
    // row changed with it.
    struct Shape {
        // Used both as a script expression and as the expected Symbol.toStringTag, so it has to be
        // a global of the page and spelled exactly like the tag.
        const char* interface;
        // The constructor's length, then the parent's tag or none, then the prototype's own
        // string-keyed names, parted by single spaces. "0 CharacterData constructor" for Comment
        // means length 0, a parent prototype tagged CharacterData, and no member but constructor.
        const char* expected;
    };
    // Names are compared in the order in which the prototype holds them, so moving a member fails
    // as well as losing one. Symbol keys such as Symbol.iterator or Symbol.unscopables do not
    // show, because getOwnPropertyNames lists strings only. Window's row has only constructor, as
    // its members are own properties of the global object, and Location's only toString beside it,
    // as its other members sit on the wrapper. DOMException counts as having no parent interface
    // although its prototype inherits from Error.prototype.
    const Shape shapes[] = {
        { "EventTarget", "0 none constructor,addEventListener,removeEventListener,dispatchEvent" },
        { "Event",
            "1 none constructor,NONE,CAPTURING_PHASE,AT_TARGET,BUBBLING_PHASE,type,target,srcElement,currentTarget,"
            "eventPhase,cancelBubble,bubbles,cancelable,defaultPrevented,composed,timeStamp,stopPropagation,"
            "stopImmediatePropagation,preventDefault,initEvent" },
        { "CustomEvent", "1 Event constructor,detail,initCustomEvent" },
        { "MessageEvent", "1 Event constructor,data,origin,lastEventId,source,ports,initMessageEvent" },
        { "DOMException",
            "0 none constructor,INDEX_SIZE_ERR,HIERARCHY_REQUEST_ERR,WRONG_DOCUMENT_ERR,INVALID_CHARACTER_ERR,"
            "NO_MODIFICATION_ALLOWED_ERR,NOT_FOUND_ERR,NOT_SUPPORTED_ERR,INUSE_ATTRIBUTE_ERR,INVALID_STATE_ERR,"
            "SYNTAX_ERR,INVALID_MODIFICATION_ERR,NAMESPACE_ERR,INVALID_ACCESS_ERR,SECURITY_ERR,NETWORK_ERR,ABORT_ERR,"
            "URL_MISMATCH_ERR,QUOTA_EXCEEDED_ERR,TIMEOUT_ERR,INVALID_NODE_TYPE_ERR,DATA_CLONE_ERR,code,name,message" },
        { "Node",
            "0 EventTarget constructor,ELEMENT_NODE,ATTRIBUTE_NODE,TEXT_NODE,CDATA_SECTION_NODE,ENTITY_REFERENCE_NODE,"
            "ENTITY_NODE,PROCESSING_INSTRUCTION_NODE,COMMENT_NODE,DOCUMENT_NODE,DOCUMENT_TYPE_NODE,"
            "DOCUMENT_FRAGMENT_NODE,NOTATION_NODE,DOCUMENT_POSITION_DISCONNECTED,DOCUMENT_POSITION_PRECEDING,"
            "DOCUMENT_POSITION_FOLLOWING,DOCUMENT_POSITION_CONTAINS,DOCUMENT_POSITION_CONTAINED_BY,"
            "DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC,nodeType,nodeName,baseURI,isConnected,ownerDocument,"
            "parentNode,parentElement,childNodes,firstChild,lastChild,previousSibling,nextSibling,nodeValue,"
            "textContent,getRootNode,hasChildNodes,normalize,cloneNode,isEqualNode,isSameNode,"
            "compareDocumentPosition,contains,lookupPrefix,lookupNamespaceURI,isDefaultNamespace,insertBefore,"
            "appendChild,replaceChild,removeChild" },
        { "NodeList", "0 none constructor,entries,keys,values,forEach,length,item" },
        { "CharacterData",
            "0 Node constructor,data,length,previousElementSibling,nextElementSibling,substringData,appendData,"
            "insertData,deleteData,replaceData,before,after,replaceWith,remove" },
        { "Text", "0 CharacterData constructor,wholeText,splitText" },
        { "Comment", "0 CharacterData constructor" },
        { "CDATASection", "0 Text constructor" },
        { "ProcessingInstruction", "0 CharacterData constructor,target" },
        { "Document",
            "0 Node constructor,implementation,URL,documentURI,origin,compatMode,characterSet,charset,inputEncoding,"
            "contentType,doctype,documentElement,domain,referrer,cookie,readyState,title,dir,body,head,images,links,"
            "forms,scripts,currentScript,defaultView,activeElement,designMode,onreadystatechange,hidden,"
            "visibilityState,scrollingElement,styleSheets,fgColor,linkColor,vlinkColor,alinkColor,bgColor,anchors,onabort,"
            "onblur,onchange,onclick,onerror,onfocus,oninput,onkeydown,onkeypress,onkeyup,onload,onloadstart,"
            "onmousedown,onmouseenter,onmouseleave,onmousemove,onmouseout,onmouseover,onmouseup,onprogress,onresize,"
            "onscroll,onsubmit,onpointerdown,onpointermove,onpointerup,children,firstElementChild,lastElementChild,"
            "childElementCount,getElementsByTagName,getElementsByTagNameNS,getElementsByClassName,createElement,"
            "createElementNS,createDocumentFragment,createTextNode,createCDATASection,createComment,"
            "createProcessingInstruction,importNode,adoptNode,createAttribute,createAttributeNS,createEvent,"
            "createRange,createNodeIterator,createTreeWalker,getElementsByName,open,close,write,writeln,"
            "elementFromPoint,clear,captureEvents,releaseEvents,getElementById,prepend,append,querySelector,"
            "querySelectorAll" },
        { "HTMLDocument", "0 Document constructor" },
        { "XMLDocument", "0 Document constructor" },
        { "DocumentFragment",
            "0 Node constructor,children,firstElementChild,lastElementChild,childElementCount,getElementById,prepend,"
            "append,querySelector,querySelectorAll" },
        { "DocumentType", "0 Node constructor,name,publicId,systemId,before,after,replaceWith,remove" },
        { "ShadowRoot",
            "0 DocumentFragment constructor,mode,delegatesFocus,slotAssignment,clonable,serializable,host,"
            "onslotchange" },
        { "NodeFilter",
            "0 none constructor,FILTER_ACCEPT,FILTER_REJECT,FILTER_SKIP,SHOW_ALL,SHOW_ELEMENT,SHOW_ATTRIBUTE,"
            "SHOW_TEXT,SHOW_CDATA_SECTION,SHOW_ENTITY_REFERENCE,SHOW_ENTITY,SHOW_PROCESSING_INSTRUCTION,SHOW_COMMENT,"
            "SHOW_DOCUMENT,SHOW_DOCUMENT_TYPE,SHOW_DOCUMENT_FRAGMENT,SHOW_NOTATION" },
        { "NodeIterator",
            "0 none constructor,root,referenceNode,pointerBeforeReferenceNode,whatToShow,filter,nextNode,"
            "previousNode" },
        { "TreeWalker",
            "0 none constructor,root,whatToShow,filter,currentNode,parentNode,firstChild,lastChild,previousSibling,"
            "nextSibling,previousNode,nextNode" },
        { "DOMImplementation", "0 none constructor,createDocumentType,createDocument,createHTMLDocument,hasFeature" },
        { "DOMParser", "0 none constructor,parseFromString" },
        { "Range",
            "0 none constructor,START_TO_START,START_TO_END,END_TO_END,END_TO_START,startContainer,startOffset,"
            "endContainer,endOffset,collapsed,commonAncestorContainer,setStart,setEnd,setStartBefore,setStartAfter,"
            "setEndBefore,setEndAfter,collapse,selectNode,selectNodeContents,compareBoundaryPoints,deleteContents,"
            "extractContents,cloneContents,insertNode,surroundContents,cloneRange,detach,isPointInRange,comparePoint,"
            "intersectsNode,toString,getClientRects,getBoundingClientRect" },
        { "Window", "0 EventTarget constructor" },
        { "HTMLBodyElement",
            "0 HTMLElement constructor,onblur,onerror,onfocus,onload,onresize,aLink,bgColor,background,link,text,vLink,"
            "onmessage,onmessageerror,onunload" },
        { "XMLHttpRequestEventTarget",
            "0 EventTarget constructor,onloadstart,onprogress,onabort,onerror,onload,ontimeout,onloadend" },
        { "XMLHttpRequest",
            "0 XMLHttpRequestEventTarget constructor,UNSENT,OPENED,HEADERS_RECEIVED,LOADING,DONE,onreadystatechange,"
            "readyState,timeout,withCredentials,upload,status,statusText,responseType,response,responseText,"
            "responseXML,open,setRequestHeader,send,abort,getResponseHeader,getAllResponseHeaders,overrideMimeType" },
        { "XMLHttpRequestUpload", "0 XMLHttpRequestEventTarget constructor" },
        { "Element",
            "0 Node constructor,namespaceURI,prefix,localName,tagName,id,className,classList,slot,attributes,"
            "shadowRoot,innerHTML,outerHTML,children,firstElementChild,lastElementChild,childElementCount,"
            "previousElementSibling,nextElementSibling,assignedSlot,scrollTop,scrollLeft,scrollWidth,scrollHeight,"
            "clientTop,clientLeft,clientWidth,clientHeight,hasAttributes,getAttributeNames,getAttribute,"
            "getAttributeNS,setAttribute,setAttributeNS,removeAttribute,removeAttributeNS,toggleAttribute,"
            "hasAttribute,hasAttributeNS,getAttributeNode,getAttributeNodeNS,setAttributeNode,setAttributeNodeNS,"
            "removeAttributeNode,attachShadow,closest,matches,getElementsByTagName,getElementsByTagNameNS,"
            "getElementsByClassName,insertAdjacentElement,insertAdjacentText,insertAdjacentHTML,prepend,append,"
            "querySelector,querySelectorAll,before,after,replaceWith,remove,getClientRects,getBoundingClientRect,"
            "scrollIntoView,scroll,scrollTo,scrollBy,setPointerCapture,releasePointerCapture,hasPointerCapture,"
            "animate" },
        { "Attr", "0 Node constructor,namespaceURI,prefix,localName,name,value,ownerElement,specified" },
        { "NamedNodeMap",
            "0 none constructor,length,item,getNamedItem,getNamedItemNS,setNamedItem,setNamedItemNS,removeNamedItem,"
            "removeNamedItemNS" },
        { "DOMTokenList",
            "0 none constructor,entries,keys,values,forEach,length,value,item,contains,add,remove,toggle,replace,"
            "supports,toString" },
        { "DOMStringMap", "0 none constructor" },
        { "DOMStringList", "0 none constructor,length,item,contains" },
        { "HTMLCollection", "0 none constructor,entries,keys,values,forEach,length,item,namedItem" },
        { "CSSStyleDeclaration",
            "0 none constructor,cssText,length,parentRule,cssFloat,item,getPropertyValue,getPropertyPriority,"
            "setProperty,removeProperty" },
        { "HTMLElement",
            "0 Element constructor,title,lang,dir,dataset,hidden,tabIndex,innerText,offsetParent,offsetTop,"
            "offsetLeft,offsetWidth,offsetHeight,onabort,onblur,onchange,onclick,onerror,onfocus,oninput,onkeydown,"
            "onkeypress,onkeyup,onload,onloadstart,onmousedown,onmouseenter,onmouseleave,onmousemove,onmouseout,"
            "onmouseover,onmouseup,onprogress,onresize,onscroll,onsubmit,onpointerdown,onpointermove,onpointerup,"
            "contentEditable,isContentEditable,style,click,focus,blur" },
        { "ProgressEvent", "1 Event constructor,lengthComputable,loaded,total" },
        { "Blob", "0 none constructor,size,type,slice,text,arrayBuffer" },
        { "File", "2 Blob constructor,name,lastModified" },
        { "FileReader",
            "0 EventTarget constructor,EMPTY,LOADING,DONE,readyState,result,onloadstart,onprogress,onload,onabort,"
            "onerror,onloadend,readAsArrayBuffer,readAsText,abort" },
        { "FormData", "0 none constructor,append,set,has,delete,get,getAll" },
        { "Headers", "0 none constructor,entries,keys,values,forEach,append,delete,get,has,set" },
        { "MessageChannel", "0 none constructor,port1,port2" },
        { "MessagePort", "0 EventTarget constructor,onmessage,onmessageerror,postMessage,start,close" },
        { "UIEvent", "1 Event constructor,view,detail,which" },
        { "MouseEvent",
            "1 UIEvent constructor,screenX,screenY,clientX,clientY,pageX,pageY,ctrlKey,shiftKey,altKey,metaKey,"
            "button,buttons,relatedTarget,initMouseEvent" },
        { "KeyboardEvent",
            "1 UIEvent constructor,DOM_KEY_LOCATION_STANDARD,DOM_KEY_LOCATION_LEFT,DOM_KEY_LOCATION_RIGHT,"
            "DOM_KEY_LOCATION_NUMPAD,key,code,ctrlKey,shiftKey,altKey,metaKey,repeat,charCode,keyCode" },
        { "ErrorEvent", "1 Event constructor,message,filename,lineno,colno,error" },
        { "TouchList", "0 none constructor,length,item" },
        { "DOMRectReadOnly", "0 none constructor,x,y,width,height,top,right,bottom,left,toJSON" },
        { "DOMRect", "0 DOMRectReadOnly constructor,x,y,width,height" },
        { "MutationObserver", "1 none constructor,observe,disconnect,takeRecords" },
        { "MutationRecord",
            "0 none constructor,type,target,addedNodes,removedNodes,previousSibling,nextSibling,attributeName,"
            "attributeNamespace,oldValue" },
        { "CustomElementRegistry", "0 none constructor,define,get,getName,whenDefined,upgrade" },
        { "Animation", "0 EventTarget constructor" },
        { "ResizeObserverSize", "0 none constructor" },
        { "Location", "0 none constructor,toString" },
        { "History", "0 none constructor,length,state,go,back,forward,pushState,replaceState" },
        { "Navigator",
            "0 none constructor,geolocation,appCodeName,appName,appVersion,platform,product,userAgent,vendor,"
            "vendorSub,language,onLine,cookieEnabled,javaEnabled" },
        { "Screen", "0 none constructor,availWidth,availHeight,width,height,colorDepth,pixelDepth" },
        { "Storage", "0 none constructor,length,key,getItem,setItem,removeItem,clear" },
        { "Crypto", "0 none constructor,getRandomValues" },
        { "Performance", "0 EventTarget constructor,timeOrigin,timing,now,getEntriesByType" },
        { "PerformanceResourceTiming",
            "0 none constructor,domContentLoadedEventEnd,domContentLoadedEventStart,domainLookupEnd,"
            "domainLookupStart,fetchStart,loadEventEnd,loadEventStart,navigationStart,requestStart,responseEnd,"
            "responseStart" },
        { "EventSource",
            "1 EventTarget constructor,CONNECTING,OPEN,CLOSED,url,withCredentials,readyState,onopen,onmessage,"
            "onerror,close" },
        { "MediaQueryList", "0 EventTarget constructor,media,matches,onchange,addListener,removeListener" },
        { "URL",
            "1 none constructor,href,origin,protocol,username,password,host,hostname,port,pathname,search,"
            "searchParams,hash,toString" },
        { "URLSearchParams",
            "0 none constructor,entries,keys,values,forEach,append,delete,get,getAll,has,set,sort,toString" },
        { "TextDecoder", "0 none constructor,encoding,fatal,ignoreBOM,decode" },
        { "TextEncoder", "0 none constructor,encoding,encode" },
        { "HTMLFormControlsCollection", "0 HTMLCollection constructor,namedItem" },
        { "HTMLOptionsCollection", "0 HTMLCollection constructor,length,selectedIndex,add,remove" },
        { "HTMLSelectElement",
            "0 HTMLElement constructor,disabled,form,multiple,name,required,size,type,options,length,"
            "selectedOptions,selectedIndex,value,labels,item,namedItem,add,remove" },
        { "HTMLOptionElement", "0 HTMLElement constructor,disabled,form,label,defaultSelected,selected,value,text,index" },
        { "HTMLFormElement",
            "0 HTMLElement constructor,action,enctype,encoding,method,name,target,elements,length,submit,reset" },
        { "HTMLInputElement",
            "0 HTMLElement constructor,autofocus,defaultChecked,checked,disabled,form,formAction,formEnctype,"
            "formMethod,formTarget,max,maxLength,min,minLength,multiple,name,placeholder,required,size,step,type,"
            "defaultValue,value,labels,align,useMap" },
        { "HTMLTextAreaElement",
            "0 HTMLElement constructor,autofocus,cols,dirName,disabled,form,maxLength,minLength,name,placeholder,"
            "readOnly,required,rows,type,defaultValue,value,textLength,labels" },
        { "HTMLOutputElement", "0 HTMLElement constructor,htmlFor,form,name,type,defaultValue,value,labels" },
        { "HTMLTableElement",
            "0 HTMLElement constructor,caption,tHead,tFoot,tBodies,rows,align,border,frame,rules,summary,width,"
            "bgColor,cellPadding,cellSpacing,createCaption,deleteCaption,createTHead,deleteTHead,createTFoot,"
            "deleteTFoot,createTBody,insertRow,deleteRow" },
        { "HTMLTableRowElement",
            "0 HTMLElement constructor,rowIndex,sectionRowIndex,cells,align,ch,chOff,vAlign,bgColor,insertCell,"
            "deleteCell" },
        { "HTMLTHElement", "0 HTMLTableCellElement constructor" },
        { "HTMLAnchorElement",
            "0 HTMLElement constructor,target,rel,relList,hreflang,type,text,referrerPolicy,coords,charset,name,"
            "rev,shape,href,origin,protocol,username,password,host,hostname,port,pathname,search,hash" },
        { "HTMLSlotElement", "0 HTMLElement constructor,name,assignedNodes,assignedElements" },
        { "HTMLCanvasElement", "0 HTMLElement constructor,width,height,toDataURL,getContext" },
        { "HTMLIFrameElement",
            "0 HTMLElement constructor,src,srcdoc,name,width,height,contentDocument,contentWindow,referrerPolicy,"
            "scrolling" },
        { "HTMLFrameElement", "0 HTMLElement constructor" },
        { "HTMLHRElement", "0 HTMLElement constructor,align,color,noShade,size,width" },
    };
    // Each row costs two scripts, one for the shape and one for the tag. A mismatch does not stop
    // the loop, so the differences of all rows show in a single run.
    for (const Shape& shape : shapes) {
        // A std::string, because the script is built with + from it and the result of the second
        // check is compared with it.
        std::string name = shape.interface;
        // Builds one expression that yields the three parts of a row. Object.prototype and
        // Error.prototype are tested for first because neither has a Symbol.toStringTag: reading
        // it there would put undefined where the rows say none. The names come last as an array,
        // which joining to a string turns into a list with commas. For Text this reads "0
        // CharacterData constructor,wholeText,splitText".
        std::string source = name + ".length + ' ' + (Object.getPrototypeOf(" + name
            + ".prototype) === Object.prototype || Object.getPrototypeOf(" + name
            + ".prototype) === Error.prototype ? 'none' : Object.getPrototypeOf(" + name
            + ".prototype)[Symbol.toStringTag]) + ' ' + Object.getOwnPropertyNames(" + name + ".prototype)";
        // Compares the whole line at once; the interface's name is streamed because the line
        // number is the same for all rows.
        EXPECT_EQ(run(source), shape.expected) << name;
        // Checks the tag on the prototype itself. The shape above reads the parent's tag, so a
        // wrong tag on Node, for example, would also show in the rows of CharacterData, Document
        // and Element.
        EXPECT_EQ(run(name + ".prototype[Symbol.toStringTag]"), name);
    }
    // These look at the property descriptors that the names alone do not show. JSON.stringify
    // leaves out functions and undefined, so the accessor for type shows enumerable and
    // configurable only. Constants are neither writable nor configurable, operations are both. In
    // the append case the arguments become five children, the texts 1, null, o and undefined and
    // the i element, so the text reads 1nulloundefined; the length stays 0 although five were
    // passed. HTMLDivElement.prototype has two symbol keys, of which the neighbouring cases read
    // Symbol.toStringTag and Symbol.unscopables on other prototypes.
    expectAll({
        { "JSON.stringify(Object.getOwnPropertyDescriptor(Event.prototype, 'type'))",
            "{\"enumerable\":true,\"configurable\":true}" },
        { "const d = Object.getOwnPropertyDescriptor(Event, 'NONE'); [d.value, d.writable, d.enumerable, d.configurable]",
            "0,false,true,false" },
        { "const d = Object.getOwnPropertyDescriptor(Event.prototype, Symbol.toStringTag); [d.writable, d.enumerable, d.configurable]",
            "false,false,true" },
        { "const d = Object.getOwnPropertyDescriptor(Node.prototype, 'appendChild'); [d.writable, d.enumerable, d.configurable, d.value.length]",
            "true,true,true,1" },
        { "const d = Object.getOwnPropertyDescriptor(new Event('x'), 'isTrusted'); [typeof d.get, d.set, d.enumerable, d.configurable]",
            "function,,true,false" },
        // The unforgeable accessors are made once per realm: every wrapper
        // of the realm shares them, and each still reads its own receiver.
        { "const get = (o, n) => Object.getOwnPropertyDescriptor(o, n).get;"
          "const a = get(new Event('x'), 'isTrusted'), b = get(new MouseEvent('y'), 'isTrusted');"
          "const other = document.implementation.createHTMLDocument('');"
          "[a === b, a.length, a.call(new CustomEvent('z')), get(document, 'location') === get(other, 'location'),"
          " get(document, 'location').call(other), get(other, 'location').call(document) === location].join()",
            "true,0,false,true,,true" },
        // window, document, location and top come last and stay.
        { "Object.getOwnPropertyNames(window).filter(n => ['window', 'document', 'innerWidth', 'innerHeight',"
          " 'postMessage', 'location', 'top'].includes(n))",
            "innerWidth,innerHeight,postMessage,window,document,location,top" },
        { "const d = Object.getOwnPropertyDescriptor(window, 'postMessage'); [d.writable, d.enumerable, d.configurable, d.value.length]",
            "true,true,true,2" },
        // A member whose argument is a union (every value becomes a node or a
        // string), and an overloaded one (a dispatcher of length 0 that picks
        // a form by the count and types of the arguments).
        { "const p = document.createElement('p'); const f = Element.prototype.append;"
          "f.call(p, 1, null, document.createElement('i'), {toString() { return 'o'; }}, undefined);"
          "[f.name, f.length, p.childNodes.length, p.textContent].join()",
            "append,0,5,1nulloundefined" },
        { "const f = XMLHttpRequest.prototype.open; const x = new XMLHttpRequest();"
          "let error; try { f.call(x, 'GET'); } catch (e) { error = e.message; }"
          "f.call(x, 'GET', 'data:,a', undefined); [f.name, f.length, error, x.readyState].join()",
            "open,0,Failed to execute '' on 'XMLHttpRequest': No function was found that matched the signature "
            "provided.,1" },
        { "Object.getOwnPropertySymbols(HTMLDivElement.prototype).length", "2" },
        // Interfaces without members yet still sit in their place in the
        // chain: the header cell and the head and foot sections.
        { "[Object.getPrototypeOf(HTMLTHElement.prototype) === HTMLTableCellElement.prototype,"
          " Object.getPrototypeOf(HTMLTHeadElement) === HTMLTableSectionElement,"
          " document.createElement('th') instanceof HTMLTableCellElement,"
          " document.createElement('td') instanceof HTMLTableCellElement,"
          " document.createElement('tfoot') instanceof HTMLTableSectionElement,"
          " document.createElement('tbody') instanceof HTMLTableSectionElement].join()",
            "true,true,true,true,true,true" },
        { "HTMLCollection.prototype.hasOwnProperty(Symbol.unscopables)", "false" },
        // Each element interface's own object is empty and inherits its
        // ancestors' names.
        { "const d = Object.getOwnPropertyDescriptor(HTMLBRElement.prototype, Symbol.unscopables);"
          "[d.writable, d.enumerable, d.configurable, Object.getOwnPropertyNames(d.value).length,"
          " Object.getPrototypeOf(d.value) === HTMLElement.prototype[Symbol.unscopables], d.value.append].join()",
            "false,false,true,0,true,true" },
        { "Object.keys(Element.prototype[Symbol.unscopables]).join()",
            "slot,prepend,append,before,after,replaceWith,remove" },
        { "DOMStringList.prototype.item.call(document.body.classList, 0)", "TypeError: Illegal invocation" },
    });
}

// Covers text-like nodes and the iterators that walk them. Offsets count UTF-16 units, and a count
// that runs past the end is cut to the end, but an offset past the end or below zero is an
// IndexSizeError.
TEST_F(DOMBindings, CharacterDataAndTraversal)
{
    // The escaped character outside the basic plane takes two units, so the text has length 4 and
    // substringData(1, 99) gives the 3 that remain. The edits run q, qr, pqr, pQr. Splitting the
    // text a at 1 leaves an empty node, so p then has three children. A filter's answer must be a
    // number to accept: 1.9 is cut to 1 and accepts, the string '1' does not, and 3 skips p1 but
    // goes on to its text. When a filter throws, the error passes through and the walker or
    // iterator stays where it was. A walker called again from its own filter throws
    // InvalidStateError.
    expectAll({
        { "new Text('ab').splitText(1).data", "b" },
        { "[new Text().data === '', new Text(null).data, new Text(undefined).data === '', new Comment('x').nodeType,"
          " new Text('a').ownerDocument === document].join()",
            "true,null,true,8,true" },
        { "class T extends Text {}; const t = new T('a'); [t instanceof T, t.data, t.nodeType].join()", "true,a,3" },
        { "Text('a')", "TypeError: Constructor 'Text' requires 'new'" },
        { "new CDATASection()", "TypeError: Illegal constructor" },
        { "const t = new Text('a\\u{1F600}b'); [t.length, t.substringData(1, 99).length].join()", "4,3" },
        { "const t = new Text('abc'); t.data = null; t.data === '' && (t.data = undefined, t.data)", "undefined" },
        { "new Text('abc').substringData(99, 1)", "IndexSizeError: The index is not in the allowed range." },
        { "new Text('abc').deleteData(-1, 1)", "IndexSizeError: The index is not in the allowed range." },
        { "const t = document.createTextNode('q'); t.appendData('r'); t.insertData(0, 'p'); t.replaceData(1, 1, 'Q');"
          " t.data",
            "pQr" },
        { "const p = document.createElement('p'); p.append('a', 'b'); [p.firstChild.wholeText,"
          " p.firstChild.splitText(1).data, p.childNodes.length].join()",
            "ab,,3" },
        { "const p = document.createElement('p'); const t = p.appendChild(new Text('x')); t.before(5, {});"
          " t.after('z'); p.textContent",
            "5[object Object]xz" },
        { "Object.keys(CharacterData.prototype[Symbol.unscopables]).join()", "before,after,replaceWith,remove" },
        { "document.createProcessingInstruction('t', 'd').target", "t" },
        // Traversal: constants, filters by function and by object, their
        // this, answers that are not accept, and exceptions passing through.
        { "[NodeFilter.SHOW_ALL, NodeFilter.FILTER_SKIP, typeof NodeIterator.prototype.detach].join()",
            "4294967295,3,undefined" },
        { "new NodeFilter()", "TypeError: Illegal constructor" },
        { "const f = {}; [document.createNodeIterator(document).filter, document.createNodeIterator(document, 1, f).filter === f,"
          " document.createNodeIterator(document, 1, 5).filter, document.createNodeIterator(document).whatToShow,"
          " document.createNodeIterator(document, -1).whatToShow].join()",
            ",true,5,4294967295,4294967295" },
        { "document.createNodeIterator(null)", "TypeError: Illegal invocation" },
        { "let self; const i = document.createNodeIterator(x, NodeFilter.SHOW_ELEMENT, function () { self = this; return 1; });"
          " i.nextNode(); self === window",
            "true" },
        { "const w = document.createTreeWalker(x, NodeFilter.SHOW_ELEMENT, { acceptNode(n) { throw new Error('no ' + n.id); } });"
          " let m; try { w.nextNode(); } catch (e) { m = e.message; } [m, w.currentNode === x].join()",
            "no p1,true" },
        { "const i = document.createNodeIterator(x, NodeFilter.SHOW_ELEMENT, () => { throw 7; });"
          " let m; try { i.nextNode(); } catch (e) { m = e; } [m, i.referenceNode === x].join()",
            "7,true" },
        { "const w = document.createTreeWalker(x, NodeFilter.SHOW_ALL, n => '1'); w.nextNode()", "null" },
        { "const w = document.createTreeWalker(x, NodeFilter.SHOW_ALL, n => n.nodeType === 1 ? 3 : 1.9);"
          " w.nextNode().data",
            "a" },
        { "const w = document.createTreeWalker(x, NodeFilter.SHOW_ALL, { acceptNode() {} }); w.nextNode()",
            "TypeError: " },
        { "const w = document.createTreeWalker(x, NodeFilter.SHOW_ALL, () => w.nextNode()); w.nextNode()",
            "InvalidStateError: InvalidStateError" },
        { "document.createTreeWalker(x).currentNode = null", "TypeError: Illegal invocation" },
        { "const w = document.createTreeWalker(x); w.currentNode = document.body; w.currentNode === document.body",
            "true" },
    });
}

// Warm sites that read nodes by a computed name, tags through
// Object.prototype.toString and the window's interface objects keep
// answering right as the prototypes and globals change under them: a walk
// up the tree meets wrappers of several kinds (one structure, other
// prototypes), a getter defined on HTMLElement.prototype shadows Node's for
// elements only, a tag defined on one prototype names its elements only,
// and an interface global assigned or deleted is read as it now is.
TEST_F(DOMBindings, WarmReadsFollowPrototypesAndGlobals)
{
    // Each script defines its read in a small function and calls it in a loop of five or ten, so
    // that one site has answered before the prototype or global changes. The order of the cases
    // counts: the third leaves p1 with an own parentNode of 'own' that cannot be deleted, since
    // defineProperty makes it non-configurable by default, so reads of p1's real parent come
    // before it. Changes to HTMLElement.prototype, Element.prototype and the document are taken
    // back inside their scripts, but Node stays deleted after the last case.
    expectAll({
        { "function up(n, k){ var names = []; while ((n = n[k])) names.push(n.nodeName); return names.join() }"
          " var r; for (var i = 0; i < 5; i++) r = up(p1.firstChild, 'parentNode'); r",
            "P,DIV,BODY,HTML,#document" },
        { "function read(n, k){ return n[k] } for (var i = 0; i < 10; i++) read(p1, 'parentNode');"
          " Object.defineProperty(HTMLElement.prototype, 'parentNode', { get() { return 'mine' }, configurable: true });"
          " var r = read(p1, 'parentNode') + ',' + read(p1.firstChild, 'parentNode').id;"
          " delete HTMLElement.prototype.parentNode; r + ',' + read(p1, 'parentNode').id",
            "mine,p1,x" },
        // A named read of an inherited getter, warm on a wrapper, sees a
        // shadowing getter come and go, the wrapper's own prototype
        // swapped (for an element prototype, then a plain object) and an
        // own property of the wrapper.
        { "function pn(n){ return n.parentNode } for (var i = 0; i < 10; i++) pn(p1);"
          " Object.defineProperty(Element.prototype, 'parentNode', { get() { return 'el' }, configurable: true });"
          " var r = pn(p1); delete Element.prototype.parentNode; r += ',' + pn(p1).id;"
          " var q = document.createElement('p'); x.appendChild(q); for (var i = 0; i < 10; i++) pn(q);"
          " Object.setPrototypeOf(q, HTMLSpanElement.prototype); r += ',' + pn(q).id;"
          " Object.setPrototypeOf(q, { parentNode: 'plain' }); r += ',' + pn(q) + ',' + pn(p1).id;"
          " Object.defineProperty(p1, 'parentNode', { value: 'own' }); r + ',' + pn(p1)",
            "el,x,x,plain,x,own" },
        // The same for a method read on the document, a host object whose
        // own names come after its prototypes' (the read is cached from the
        // document itself): an own property, a swapped prototype.
        { "var P = Object.getPrototypeOf(document); function gid(d){ return d.getElementById }"
          " for (var i = 0; i < 10; i++) gid(document); var orig = gid(document);"
          " document.getElementById = 'own'; var r = gid(document); delete document.getElementById;"
          " r += ',' + (gid(document) === orig); Object.setPrototypeOf(document, { getElementById: 'swapped' });"
          " r += ',' + gid(document); Object.setPrototypeOf(document, P); r + ',' + (gid(document) === orig)",
            "own,true,swapped,true" },
        // The same through keyed reads of the document, and a name only its
        // named elements have, before and after such an element comes.
        { "var P = Object.getPrototypeOf(document); function gk(d, k){ return d[k] } var g = 'getElementById';"
          " for (var i = 0; i < 10; i++) gk(document, g); var orig = gk(document, g);"
          " document.getElementById = 'own'; var r = gk(document, g); delete document.getElementById;"
          " r += ',' + (gk(document, g) === orig); Object.setPrototypeOf(document, { getElementById: 'swapped' });"
          " r += ',' + gk(document, g); Object.setPrototypeOf(document, P);"
          " r += ',' + (gk(document, g) === orig) + ',' + gk(document, 'parentNode');"
          " for (var i = 0; i < 10; i++) gk(document, 'pic'); r += ',' + gk(document, 'pic');"
          " var im = document.createElement('img'); im.name = 'pic'; x.appendChild(im);"
          " r += ',' + (gk(document, 'pic') === im); x.removeChild(im); r + ',' + gk(document, 'pic')",
            "own,true,swapped,true,null,undefined,true,undefined" },
        { "var t; for (var i = 0; i < 5; i++) t = Object.prototype.toString.call(p1);"
          " Object.defineProperty(HTMLParagraphElement.prototype, Symbol.toStringTag, { value: 'Para', configurable: true });"
          " t + Object.prototype.toString.call(p1) + Object.prototype.toString.call(x)",
            "[object HTMLParagraphElement][object Para][object HTMLDivElement]" },
        { "function readNode(){ return Node } for (var i = 0; i < 10; i++) readNode();"
          " var r = (readNode() === Node && typeof readNode()); Node = 7; r += ',' + readNode(); delete window.Node;"
          " try { readNode(); r += ',present' } catch (e) { r += ',' + e.name } r",
            "function,7,ReferenceError" },
    });
}

// A warm getter read whose receiver the getter refuses (a plain object on a
// wrapper's prototype chain, a wrapper's prototype swapped for another
// interface's) throws from the getter's own native frame: the error, its
// message and a stack that starts at the getter and goes on at the read.
// A detached node and a swapped prototype of the same kind still answer.
TEST_F(DOMBindings, WarmGetterReadsThrowFromTheGetter)
{
    // Defines top, which sums up an error in one line: its name, its message, the first line of
    // its stack, whether the second line starts with "at ", and whether the third contains the
    // text of the read. The frames after the getter's depend on how the script was run, so they
    // are tested for these marks and not compared whole.
    const char* stackOf = "function top(e, read){ var s = e.stack.split('\\n');"
                          " return e.name + ':' + e.message + ':' + s[0] + ':' + (s[1].indexOf('at ') == 0) + ':' + (s[2].indexOf(read) >= 0) }";
    // Puts the helper in front of a case, as functions are not relied on to come from an earlier
    // script. The body starts with a space, so the two texts do not run together.
    auto script = [&](const char* body) { return std::string(stackOf) + body; };
    // The refused receivers inherit the getter without being nodes: an object made from
    // HTMLParagraphElement.prototype, a plain object whose prototype becomes Text.prototype, and
    // an object whose prototype is the wrapper p1 itself. Ten good reads come first, so the
    // failing one goes through a warm site. A 'no throw' result would mean that the getter took a
    // receiver it must refuse. The fourth case is the counterpart: a removed node answers null,
    // and with the prototype of a span it still finds its parent x.
    expectEach({
        { script(" function pn(n){ return n.parentNode } for (var i = 0; i < 10; i++) pn(p1);"
                 " try { pn(Object.create(HTMLParagraphElement.prototype)); 'no throw' } catch (e) { top(e, 'n.parentNode') }"),
            "TypeError:Illegal invocation:at function () { [native function] } :true:true" },
        { script(" function pn(n){ return n.parentNode } var t = document.createTextNode('a');"
                 " for (var i = 0; i < 10; i++) pn(t); var o = {}; Object.setPrototypeOf(o, Text.prototype);"
                 " try { pn(o); 'no throw' } catch (e) { top(e, 'n.parentNode') }"),
            "TypeError:Illegal invocation:at function () { [native function] } :true:true" },
        { script(" function nt(n){ return n.nodeType } for (var i = 0; i < 10; i++) nt(p1);"
                 " try { nt(Object.create(p1)); 'no throw' } catch (e) { top(e, 'n.nodeType') }"),
            "TypeError:Illegal invocation:at function () { [native function] } :true:true" },
        { script(" function pn(n){ return n.parentNode } var q = document.createElement('p'); x.appendChild(q);"
                 " for (var i = 0; i < 10; i++) pn(q); x.removeChild(q); var r = String(pn(q));"
                 " Object.setPrototypeOf(q, HTMLSpanElement.prototype); x.appendChild(q); r + ',' + pn(q).id"),
            "null,x" },
        // A method that takes an argument, installed as a getter, is called
        // without one on a warm read too, and refuses it.
        { "Object.defineProperty(document, 'tn', { get: document.createTextNode, configurable: true });"
          " function tn(d){ try { return d.tn } catch (e) { return e.message } }"
          " for (var i = 0; i < 10; i++) tn(document); var r = tn(document); delete document.tn; r",
            "Failed to execute 'createTextNode' on 'Document': needs 1 parameter, but only 0 present." },
    });
}

// Covers documents, ranges, fragments and shadow roots, and names on the document that elements
// provide. Several cases leave state on the shared document. The one that reads readyState,
// designMode and an empty title stands before those that change the title and switch designMode,
// and has to stay there.
TEST_F(DOMBindings, DocumentsFragmentsAndRanges)
{
    // The range over ab<b>cd</b>ef from offset 1 to offset 1 of the last text clones to
    // b<b>cd</b>e and leaves p alone; extracting gives the same three nodes and leaves af. The
    // parse error's excerpt holds the > and seven two-byte letters, 15 of its 16 bytes, as an
    // eighth letter would need 17. In the warm cases slice(10) drops all but the last two of the
    // twelve warm-up answers, so the list stays short. A compareBoundaryPoints kind of 65536 is
    // refused and not wrapped to 0, which would be START_TO_START.
    expectAll({
        { "document.createAttribute('x onclick')", "InvalidCharacterError: The string contains invalid characters." },
        { "const t = document.body.appendChild(new Text('abcdef')), r = document.createRange(); r.setStart(t, 5);"
          " t.data = 'a'; r.cloneRange().toString()",
            "" },
        { "const a = document.createElement('p'); a.textContent = 'abc'; document.body.append(a);"
          " const r = new Range(); r.setStart(a.firstChild, 1); r.setEnd(document.body, document.body.childNodes.length);"
          " a.remove(); [r.commonAncestorContainer === document.body, r.startContainer === document.body].join()",
            "true,true" },
        { "[Range.START_TO_END, Range.prototype.START_TO_END, Range.length].join()", "1,1,0" },
        { "const p = document.createElement('p'); p.innerHTML = 'ab<b>cd</b>ef'; const r = new Range();"
          " r.setStart(p.firstChild, 1); r.setEnd(p.lastChild, 1); const f = r.cloneContents();"
          " const g = document.createElement('i'); g.append(f);"
          " [g.innerHTML, p.innerHTML, r.startOffset, r.extractContents().childNodes.length, p.innerHTML].join()",
            "b<b>cd</b>e,ab<b>cd</b>ef,1,3,af" },
        { "const r = new Range(); [r.collapsed, r.commonAncestorContainer === document, r.startContainer === document].join()",
            "true,true,true" },
        { "new Range().setStart(new Text('ab'), 3)", "IndexSizeError: The index is not in the allowed range." },
        { "new Range().compareBoundaryPoints(65536, new Range())", "NotSupportedError: The operation is not supported." },
        { "new Range().compareBoundaryPoints(0, {})", "TypeError: Illegal invocation" },
        { "const r = document.createRange(); r.selectNodeContents(x); [r.toString(), String(r), r.endOffset].join()",
            "a,a,1" },
        // Documents made by script: a parse runs no script; XML parses keep
        // CDATA sections; errors give an error document.
        { "window.ran = 0; const d = new DOMParser().parseFromString('<p>a</p><script>window.ran = 1</script>', 'text/html');"
          " [d.querySelectorAll('p').length, window.ran, d instanceof HTMLDocument, d.URL === document.URL].join()",
            "1,0,true,true" },
        { "const d = new DOMParser().parseFromString('<a><![CDATA[x]]></a>', 'text/xml');"
          " [Object.prototype.toString.call(d), d.documentElement.firstChild.nodeName, d.documentElement.firstChild.nodeType,"
          " typeof Object.getOwnPropertyDescriptor(d, 'location').get].join()",
            "[object XMLDocument],#cdata-section,3,function" },
        { "new DOMParser().parseFromString('<a>', 'TEXT/HTML')", "TypeError: the provided value for SupportedType is not valid" },
        // The excerpt after the error stops before a character it would cut
        // (seven of the nine two-byte ones fit in 16 bytes), and at the end.
        { "['<a></b>\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9', '<a><'].map(t =>"
          " new DOMParser().parseFromString(t, 'text/xml').body.textContent).join('|')",
            "invalid closing tag name where -> >\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9|expected element name where -> " },
        { "DOMParser()", "TypeError: Constructor 'DOMParser' requires 'new'" },
        { "const i = document.implementation; const d = i.createHTMLDocument('');"
          " [i === document.implementation, d.title === '', d.doctype.name, d.body.nodeName, d.URL, i.hasFeature(),"
          " i.createDocument(null, '').childNodes.length, i.createDocumentType('a:b', 'p', 's').publicId].join()",
            "true,true,html,BODY,about:blank,true,0,p" },
        { "document.implementation.createDocumentType('a:b:c', '', '')",
            "InvalidCharacterError: The string contains invalid characters." },
        { "const f = document.createDocumentFragment(); f.append('a', document.createElement('b')); f.lastChild.id = 'q';"
          " [f.childNodes.length, f.getElementById('q') === f.lastChild, f.getElementById(''), f.children.length].join()",
            "2,true,,1" },
        { "new DocumentFragment()", "TypeError: Illegal constructor" },
        { "const h = document.createElement('div'); const s = h.attachShadow({mode: 'open'});"
          " [s.mode, s.host === h, h.shadowRoot === s, s.slotAssignment, s.delegatesFocus, s.clonable, s.onslotchange,"
          " s instanceof DocumentFragment, h.assignedSlot].join()",
            "open,true,true,named,false,false,,true," },
        { "const h = document.createElement('div'); h.attachShadow({mode: 'closed', slotAssignment: ''}); h.shadowRoot",
            "null" },
        { "document.createElement('div').attachShadow({})",
            "TypeError: the provided value for ShadowRootMode is not valid" },
        { "document.createElement('div').attachShadow(5)", "TypeError: Failed to generate ShadowRootInit from non-object" },
        // Document state and collections.
        { "[document.readyState, document.compatMode, document.characterSet, document.contentType,"
          " document.visibilityState, document.hidden, document.designMode, document.doctype,"
          " document.documentElement.nodeName, document.head.nodeName, document.title].join()",
            "complete,BackCompat,UTF-8,text/html,visible,false,off,,HTML,HEAD," },
        { "document.designMode = 'ON'; const a = document.designMode; document.designMode = 'on';"
          " const b = document.designMode; document.designMode = 'off'; a + b",
            "offon" },
        { "document.title = 'x  y'; document.title + document.querySelector('head > title').textContent", "x yx  y" },
        { "document.bgColor = 'red'; [document.bgColor, document.body.getAttribute('bgcolor')].join()", "red,red" },
        { "document.fgColor = null; document.body.getAttribute('text')", "" },
        { "document.onclick = {}; const a = typeof document.onclick; document.onclick = 'x'; a + document.onclick",
            "objectnull" },
        { "const d = Object.getOwnPropertyDescriptor(document, 'location');"
          " [typeof d.get, typeof d.set, d.enumerable, d.configurable, 'location' in Document.prototype,"
          " delete document.location].join()",
            "function,function,true,false,false,false" },
        { "document.body = document.createElement('div')", "HierarchyRequestError: Failed to set the 'body' property on "
          "'Document': parameter 1 ('body') must be either a 'HTMLBodyElement' or 'HTMLFrameSetElement' element." },
        { "[document.createEvent('Events') instanceof Event, document.createEvent('CustomEvent').detail,"
          " document.createEvent('HTMLEvents').type === ''].join()",
            "true,,true" },
        { "document.createEvent('Foo')", "NotSupportedError: The operation is not supported." },
        // Made without a type: dispatching throws until initEvent gives it one.
        { "document.createEvent('MouseEvents').type + document.dispatchEvent(document.createEvent('Event'))",
            "InvalidStateError: The object is in an invalid state." },
        { "const e = document.createEvent('UIEvents'); e.initEvent('x', false, true); let n = 0;"
          " document.addEventListener('x', () => n++); [document.dispatchEvent(e), n, e.type].join()",
            "true,1,x" },
        { "[document.clear(), document.captureEvents(), document.releaseEvents()].join()", ",," },
        { "document.elementFromPoint(0)", "TypeError: Failed to execute 'elementFromPoint' on 'Document': needs 2 "
          "parameter, but only 1 present." },
        { "document.append('x')", "HierarchyRequestError: Either node is a Text node and parent is a document, or node "
          "is a doctype and parent is not a document." },
        { "document.createCDATASection('x')", "NotSupportedError: This operation is not supported for HTML documents." },
        { "document.importNode(document)", "NotSupportedError: The operation is not supported." },
        { "document.open('a', 'b', 'c')", "null" },
        { "new DOMParser().parseFromString('<a/>', 'text/xml').open()", "InvalidStateError: The object is in an invalid state." },
        // Named properties: an element named "location" never hides the
        // wrapper's own accessor; prototype names come first.
        { "const i = document.createElement('img'); i.setAttribute('name', 'logo'); document.body.append(i);"
          " [document.logo === i, document.images.logo === i, Object.keys(document).includes('logo')].join()",
            "true,true,false" },
        // A read site that met a name on the prototype or nowhere (warmed
        // up by a loop) still sees the element that comes to carry it.
        { "const read = () => [typeof document.later, typeof document.images.length, document.images.later];"
          " const seen = []; for (let n = 0; n < 12; n++) seen.push(read().join('/'));"
          " const i = document.createElement('img'); i.setAttribute('name', 'later'); document.body.append(i);"
          " seen.push(read()[0], read()[2] === i); i.remove(); seen.push(read().join('/')); seen.slice(10).join()",
            "undefined/number/,undefined/number/,object,true,undefined/number/" },
        // A warmed-up read of a method keeps finding the method while an
        // element carries its name; once no prototype has the name, the
        // element answers; a name on no prototype goes to the elements of
        // each document the site reads.
        { "const get = d => d.getElementById, own = d => d.ownName; const seen = [];"
          " for (let n = 0; n < 12; n++) seen.push(get(document) === Document.prototype.getElementById);"
          " const i = document.createElement('img'); i.setAttribute('name', 'getElementById'); document.body.append(i);"
          " seen.push(get(document) === Document.prototype.getElementById);"
          " const method = Document.prototype.getElementById; delete Document.prototype.getElementById;"
          " seen.push(get(document) === i); Document.prototype.getElementById = method;"
          " seen.push(get(document) === method);"
          " const other = document.implementation.createHTMLDocument('');"
          " other.body.innerHTML = '<img name=getElementById><form id=ownName></form>';"
          " seen.push(get(other) === method, get(document) === method);"
          " document.ownName = 'expando'; const j = document.createElement('img'); j.setAttribute('name', 'ownName');"
          " for (let n = 0; n < 12; n++) seen.push(own(document) + '/' + own(other).localName);"
          " document.body.append(j); seen.push(own(document) === j, own(other).localName);"
          " j.remove(); i.remove(); seen.push(own(document)); seen.slice(10).join()",
            "true,true,true,true,true,true,true,expando/form,expando/form,expando/form,expando/form,expando/form,"
            "expando/form,expando/form,expando/form,expando/form,expando/form,expando/form,expando/form,true,form,"
            "expando" },
        { "const i = document.createElement('img'); i.setAttribute('name', 'location'); document.body.append(i);"
          " const j = document.createElement('img'); j.setAttribute('name', 'title'); document.body.append(j);"
          " [document.location === location, typeof document.title,"
          " new DOMParser().parseFromString('<a/>', 'text/xml').location].join()",
            "true,string," },
        { "[HTMLHtmlElement.prototype.hasOwnProperty('version'), document.head instanceof HTMLHeadElement,"
          " document.createElement('foo') instanceof HTMLUnknownElement].join()",
            "true,true,true" },
        // The body's legacy attributes reflect their lower-case content
        // attributes; an absent one reads as the empty string.
        { "const b = document.createElement('body'); const before = b.bgColor; b.bgColor = 'red'; b.vLink = null; b.text = 7;"
          " [JSON.stringify(before), b.getAttribute('bgcolor'), b.getAttribute('vlink'), b.getAttribute('text'),"
          " JSON.stringify(b.aLink), b.hasAttribute('alink')].join()",
            "\"\",red,null,7,\"\",false" },
    });
}

// The event family, element geometry and scrolling, the geometry values,
// the observers and the custom element registry.
// The window's own members and the browser objects it hands out.
TEST_F(DOMBindings, WindowAndBrowserObjects)
{
    // Some cases need earlier ones: history.state is read as null before the first pushState, and
    // storage cases that count items clear them first, because an earlier case stored k. Each read
    // of localStorage gives a new object, and each read of history.state a new copy, while screen,
    // crypto, history and navigator stay the same. An item named getItem is stored but does not
    // hide the method. Random values are filled for 65536 bytes and refused for 65537. The
    // arguments of scroll are converted from the last to the first, hence "b,a".
    expectAll({
        // Latin-1 both ways; other text and malformed Base64 are refused.
        { "btoa('\u00e9') + ' ' + (atob('6Q==') === '\u00e9') + ' ' + atob(' YW Jj ')", "6Q== true abc" },
        { "btoa('\u20ac')", "InvalidCharacterError: The string to be encoded contains characters outside of the Latin1 range." },
        { "try { atob('a') } catch (e) { e.name + ' ' + e.code }", "InvalidCharacterError 5" },
        { "atob()", "TypeError: Failed to execute 'atob' on 'Window': needs 1 parameter, but only 0 present." },
        // Window members are own properties of the global object; its
        // receiver rules: undefined means the caller's window, primitives
        // are wrapped and refused.
        { "Window.prototype.hasOwnProperty('alert') || Window.prototype.hasOwnProperty('innerWidth')", "false" },
        { "const d = Object.getOwnPropertyDescriptor(window, 'innerWidth'); [typeof d.get, typeof d.set, d.enumerable, d.configurable, d.get.call(undefined) === innerWidth].join()",
            "function,function,true,true,true" },
        { "Object.getOwnPropertyDescriptor(window, 'innerWidth').get.call(5)", "TypeError: Illegal invocation" },
        { "const d = Object.getOwnPropertyDescriptor(window, 'document'); [d.enumerable, d.configurable, delete window.document].join()",
            "true,false,false" },
        { "name = 'n'; [name, window.name].join()", "n,n" },
        { "[typeof scrollX, pageXOffset === scrollX, pageYOffset === scrollY, devicePixelRatio].join()", "number,true,true,1" },
        { "[localStorage === localStorage, screen === screen, performance === performance, crypto === crypto,"
          " history === history, navigator === navigator].join()",
            "false,true,true,true,true,true" },
        { "onclick = 'x'; const o = {}; const before = onclick; onclick = o; [before, onclick === o].join()", ",true" },
        { "[focus(), blur(), alert()].join()", ",," },
        { "scroll(10)", "TypeError: Failed to generate ScrollToOptions from non-object" },
        { "const log = []; scroll({valueOf() { log.push('a'); return 0; }}, {valueOf() { log.push('b'); return 0; }}); log.join()",
            "b,a" },
        { "scrollBy(); scrollBy({}); scrollTo({left: 0}); [scrollX, scrollY].join()", "0,0" },
        { "getComputedStyle(document.body, '::before') instanceof CSSStyleDeclaration", "true" },
        { "getComputedStyle(5)", "TypeError: Illegal invocation" },
        { "getComputedStyle(document.body).display", "block" },
        { "createImageBitmap()", "TypeError: Failed to execute '' on 'Window': No function was found that matched the signature provided." },
        // structuredClone and its options.
        { "const a = {x: [1]}; const b = structuredClone(a); [a !== b, b.x[0]].join()", "true,1" },
        { "structuredClone(1, 5)", "TypeError: Failed to generate StructuredSerializeOptions from non-object" },
        { "structuredClone(1, {transfer: null})", "TypeError: Illegal invocation" },
        { "structuredClone(1, {transfer: 5})", "TypeError: Illegal invocation" },
        { "[structuredClone(2, null), structuredClone(3, {}), structuredClone(4, {transfer: {length: -1}})].join()", "2,3,4" },
        { "structuredClone(() => 1)", "DataCloneError: '() => 1' could not be cloned." },
        { "scroll(undefined, 5); scrollX", "0" },
        // Location: unforgeable members on each wrapper, toString on the
        // prototype.
        { "Object.getOwnPropertyNames(location).join()",
            "href,origin,protocol,host,hostname,port,pathname,search,hash,assign,replace,reload" },
        { "[Object.getOwnPropertyDescriptor(location, 'href').configurable, delete location.href,"
          " Location.prototype.hasOwnProperty('href'), Location.prototype.toString.call(location) === location.href].join()",
            "false,false,false,true" },
        { "const f = location.assign; location.assign = 5; location.assign === f", "true" },
        { "location.assign()", "TypeError: Failed to execute 'assign' on 'Location': needs 1 parameter, but only 0 present." },
        { "Location.prototype.toString.call({})", "TypeError: Illegal invocation" },
        // History, Navigator, Screen.
        { "history.state === null", "true" },
        { "history.pushState({a: 1}, '');"
          "[history.length > 0, history.state.a, history.state !== history.state].join()",
            "true,1,true" },
        { "history.pushState({})", "TypeError: Failed to execute 'pushState' on 'History': needs 2 parameter, but only 1 present." },
        { "history.pushState(1, '', 'http://elsewhere.test/')", "SecurityError: Invalid URL" },
        { "[navigator.appCodeName, navigator.appName, navigator.product, navigator.vendorSub === '', navigator.onLine,"
          " navigator.cookieEnabled, navigator.javaEnabled(1, 2), navigator.appVersion === navigator.userAgent,"
          " navigator.geolocation === navigator.geolocation].join()",
            "Mozilla,Netscape,Gecko,true,true,true,false,true,true" },
        { "[screen.width, screen.availWidth, screen.height, screen.colorDepth, screen.pixelDepth].join()", "64,64,48,24,24" },
        // Storage: items are named properties; names on the prototype chain
        // stay the prototype's.
        { "localStorage.k = 1; localStorage.getItem('k')", "1" },
        { "localStorage.clear(); localStorage.setItem('a', '1');"
          "const d = Object.getOwnPropertyDescriptor(localStorage, 'a');"
          "[localStorage.a, 'a' in localStorage, d.writable, d.enumerable, d.configurable, Object.keys(localStorage),"
          " delete localStorage.a, localStorage.getItem('a'), localStorage.length].join()",
            "1,true,true,false,false,a,true,,0" },
        { "localStorage.getItem = 5; [typeof localStorage.getItem, localStorage.getItem('getItem')].join()", "function,5" },
        { "localStorage.clear(); localStorage[1] = 2; [localStorage.key(0), localStorage.key(-1)].join()", "1," },
        { "localStorage.setItem('a')", "TypeError: Failed to execute 'setItem' on 'Storage': needs 2 parameter, but only 1 present." },
        // Crypto.
        { "const a = new Uint8Array(65536); crypto.getRandomValues(a) === a", "true" },
        { "try { crypto.getRandomValues(new Uint8Array(65537)) } catch (e) { e.name }", "QuotaExceededError" },
        { "try { crypto.getRandomValues(new Float32Array(4)) } catch (e) { e.name }", "TypeMismatchError" },
        { "crypto.getRandomValues([1, 2])", "TypeError: Illegal invocation" },
        // Performance.
        { "const t = performance.now(); [typeof t, performance.now() >= t, performance.timeOrigin > 1e12,"
          " performance.getEntriesByType('resource').length].join()",
            "number,true,true,0" },
        { "const t = performance.timing; [t === performance.timing, t.fetchStart === t.navigationStart,"
          " t.responseStart === t.domainLookupEnd, t instanceof PerformanceResourceTiming,"
          " Object.getPrototypeOf(PerformanceResourceTiming.prototype) === Object.prototype].join()",
            "true,true,true,true,true" },
        { "new PerformanceResourceTiming()", "TypeError: Illegal constructor" },
        // EventSource's init converts before its URL.
        { "new EventSource()", "TypeError: Failed to construct 'EventSource': needs 1 parameter, but only 0 present." },
        { "new EventSource('x', 5)", "TypeError: Failed to generate EventSourceInit from non-object" },
        { "[EventSource.CONNECTING, EventSource.OPEN, EventSource.CLOSED, Object.getPrototypeOf(EventSource) === EventTarget].join()",
            "0,1,2,true" },
        { "[typeof Geolocation, typeof PositionError, typeof Coordinates].join()", "undefined,undefined,undefined" },
        { "navigator.geolocation.watchPosition(() => {})", "0" },
    });
    // A position error reaches the error callback with its constants.
    run("navigator.geolocation.getCurrentPosition(null, e => { window.errors = [e.code, e.message, e.TIMEOUT]; }, {timeout: 0});"
        "navigator.geolocation.getCurrentPosition(null, e => { window.unavailable = [e.code, e.message]; })");
    // Both callbacks come after the script has returned, and in no promised order, so each writes
    // its own global and the wait polls until both are there. A timeout of 0 gives code 3, which
    // is also the value of e.TIMEOUT on the error; the request without options gives code 2. On
    // failure the same script runs once more to show what had arrived.
    EXPECT_TRUE(waitUntil([&] { return run("String(window.errors) + ' ' + window.unavailable") == "3,Timeout expired,3 2,Position unavailable"; }))
        << run("String(window.errors) + ' ' + window.unavailable");
}

// URLs and their search parameters, and the text encoders.
TEST_F(DOMBindings, URLsAndEncoding)
{
    // The search parameters and their URL are tied both ways: appending b=2 changes u.search to
    // ?a=1&b=2, and setting u.search to ?z=3 lets the same object answer z. In the forEach case
    // visiting a appends n1, visiting n1 appends n2, and with three entries seen nothing more is
    // added, so the loop ends. Sorting, setting b to x and deleting a leaves b=x. The encoder
    // writes the accented letter as the two bytes 195 and 169, and a number is first turned into
    // text, so 1 gives byte 49. As elsewhere, the later argument is converted first.
    expectAll({
        { "new URL('x')", "TypeError: Invalid URL" },
        { "URL('x')", "TypeError: Constructor 'URL' requires 'new'" },
        { "new URL()", "TypeError: Failed to construct 'URL': needs 1 parameter, but only 0 present." },
        { "const u = new URL('b/c?x=1#h', 'http://e.test/a/');"
          "[u.href, u.origin, u.protocol, u.host, u.pathname, u.search, u.hash, String(u) === u.href].join()",
            "http://e.test/a/b/c?x=1#h,http://e.test,http:,e.test,/a/b/c,?x=1,#h,true" },
        // A base of undefined takes the one-argument form; the base is
        // converted before the URL.
        { "new URL('http://e.test/', undefined).href", "http://e.test/" },
        { "const log = []; new URL({toString() { log.push('u'); return 'http://e.test/'; }},"
          " {toString() { log.push('b'); return 'http://b.test/'; }}); log.join()",
            "b,u" },
        { "const u = new URL('http://e.test/'); u.port = 81; u.port", "81" },
        { "const u = new URL('http://e.test/?a=1'); const s = u.searchParams; s.append('b', '2');"
          "[s === u.searchParams, u.search, (u.search = '?z=3', s.get('z'))].join()",
            "true,?a=1&b=2,3" },
        { "URL.createObjectURL()", "TypeError: Failed to execute '' on 'URL': No function was found that matched the signature provided." },
        { "URL.createObjectURL({})", "TypeError: Failed to execute '' on 'URL': No function was found that matched the signature provided." },
        { "const b = new Blob(['x']); const a = URL.createObjectURL(b); [a.startsWith('blob:'), a === URL.createObjectURL(b),"
          " URL.revokeObjectURL(a), URL.revokeObjectURL('nothing')].join()",
            "true,true,," },
        { "URL.prototype.hasOwnProperty('toJSON') || Object.getOwnPropertyDescriptor(URL.prototype, 'origin').set", "undefined" },
        // URLSearchParams.
        { "const p = new URLSearchParams('?a=1&b=2&a=3');"
          "[p.get('a'), p.get('z'), p.getAll('a').join('+'), p.getAll('z').length, p.has('b'), p.has('z'), String(p)].join()",
            "1,,1+3,0,true,false,a=1&b=2&a=3" },
        { "new URLSearchParams([['a', '1'], ['b', '2']]).toString() + ' ' + new URLSearchParams({a: 1, 'b c': 'd'}).toString()", "a=1&b=2 a=1&b+c=d" },
        { "new URLSearchParams([['a']])", "TypeError: Pair does not contain exactly two items" },
        { "const p = new URLSearchParams('b=1&a=2&b=0'); p.sort(); p.set('b', 'x'); p.delete('a'); String(p)", "b=x" },
        { "new URLSearchParams().append('a')",
            "TypeError: Failed to execute 'append' on 'URLSearchParams': needs 2 parameter, but only 1 present." },
        { "const log = []; new URLSearchParams().set({toString() { log.push('n'); return 'n'; }},"
          " {toString() { log.push('v'); return 'v'; }}); log.join()",
            "v,n" },
        // Iteration walks the live list: pairs appended during forEach are
        // visited.
        { "const p = new URLSearchParams('a=1'); const seen = [];"
          "p.forEach(function (v, k, o) { seen.push(k + v + (o === p) + (this === p)); if (seen.length < 3) p.append('n', seen.length); });"
          "seen.join()",
            "a1truetrue,n1truetrue,n2truetrue" },
        { "const p = new URLSearchParams('a=1&b=2'); const t = {}; let self;"
          "p.forEach(function () { self = this; }, t); [self === t, JSON.stringify([...p]), JSON.stringify([...p.entries()]),"
          " [...p.values()].join(), URLSearchParams.prototype[Symbol.iterator] === URLSearchParams.prototype.entries].join()",
            "true,[[\"a\",\"1\"],[\"b\",\"2\"]],[[\"a\",\"1\"],[\"b\",\"2\"]],1,2,true" },
        { "new URLSearchParams().forEach()", "TypeError: Failed to execute 'forEach' on 'URLSearchParams'" },
        // TextDecoder and TextEncoder.
        { "const d = new TextDecoder(); [d.encoding, d.fatal, d.ignoreBOM, d.decode(), d.decode(undefined, {})].join()",
            "utf-8,false,false,," },
        { "const b = new Uint8Array([0x61, 0xc3, 0xa9, 0x62]); new TextDecoder().decode(b.subarray(1, 3)) === '\u00e9'", "true" },
        { "new TextDecoder('utf-8', {fatal: true}).decode(new Uint8Array([0xff]))", "TypeError: failed to decode buffer" },
        { "new TextDecoder('no-such-encoding')", "RangeError: The encoding is you provided is not exists" },
        { "new TextDecoder('utf-8', 5)", "TypeError: Failed to generate TextDecoderOptions from non-object" },
        { "const log = []; new TextDecoder({toString() { log.push('label'); return 'utf-8'; }},"
          " {get fatal() { log.push('fatal'); }, get ignoreBOM() { log.push('bom'); }}); log.join()",
            "fatal,bom,label" },
        { "new TextDecoder().decode('abc').length", "TypeError: Failed to execute 'decode' on 'TextDecoder': the input is not an ArrayBuffer or a view" },
        { "const e = new TextEncoder(); const a = e.encode('\u00e9'); [e.encoding, a instanceof Uint8Array, a.length, a[0], a[1],"
          " e.encode().length, e.encode(1)[0]].join()",
            "utf-8,true,2,195,169,0,49" },
        { "new TextDecoder().decode(new TextEncoder().encode('\u20ac').buffer)", "\u20ac" },
    });
}

// matchMedia's lists: live answers, and "change" as MediaQueryListEvents to
// onchange, addListener and addEventListener alike.
TEST_F(DOMBindings, MediaQueryLists)
{
    // These check one list at a time, before any change of size. At the container's width of 64
    // the 1px minimum matches. A handler that is not callable, such as 5, reads back as null,
    // which join shows as an empty string, and addListener accepts null without an error.
    expectAll({
        { "const l = matchMedia('(min-width: 1px)'); [l.matches, l.media, l instanceof EventTarget,"
          " Object.getPrototypeOf(MediaQueryList) === EventTarget].join()",
            "true,(min-width: 1px),true,true" },
        { "matchMedia()", "TypeError: Failed to execute 'matchMedia' on 'Window': needs 1 parameter, but only 0 present." },
        { "const l = matchMedia('all'); l.onchange = 5; l.addListener(null); [l.onchange].join()", "" },
        { "const l = matchMedia('all'); const f = () => {}; l.onchange = f; l.onchange === f", "true" },
    });
    // The log and the list are put on window because later scripts read them. The minimum of 60
    // lies between the container's width of 64 and the 40 it is given next, so the answer changes
    // from true to false exactly once. The listener that logs gone is added and removed again, and
    // must leave no trace in the log.
    run("window.seen = []; window.wide = matchMedia('(min-width: 60px)');"
        "wide.onchange = e => seen.push('on:' + e.matches + ':' + (e instanceof MediaQueryListEvent) + ':' + e.media);"
        "wide.addListener(e => seen.push('old:' + e.matches));"
        "const f = e => seen.push('gone'); wide.addListener(f); wide.removeListener(f);"
        "wide.addEventListener('change', e => seen.push('new:' + e.type));");
    // Only the width changes; the height stays at the 48 the container was made with, so nothing
    // but the width can account for the change event.
    container->ResizeTo(40, 48);
    // The events come some time after the resize, so the log is polled. Comparing the whole string
    // checks three things at once: each of the three ways to listen was called, once and not
    // twice, and in the order in which they were registered. An entry from the removed listener
    // would keep the wait from ever succeeding.
    EXPECT_TRUE(waitUntil([&] { return run("seen.join()") == "on:false:true:(min-width: 60px),old:false,new:change"; }))
        << run("seen.join()");
    // The same list object, made when the query still matched, must answer with the new state
    // without another call of matchMedia.
    EXPECT_EQ(run("wide.matches"), "false");
}

// The custom element cases define real names in the page's registry, and a definition lasts as
// long as the page. Each therefore uses a name of its own, x-a, x-b and so on; a new case must
// take a free one. Observers made here may deliver later than their case, so the cases take their
// records with takeRecords instead of waiting for the callback.
TEST_F(DOMBindings, EventsGeometryObserversAndCustomElements)
{
    // Numbers are converted by the member's type: a clientX of 7.9 gives 7 and 1e10 is held at
    // 2147483647, lineno -1 wraps to 4294967295, and an elapsedTime of 0.1 comes back as the
    // nearest single-precision number. A rectangle with width -5 from x 10 has left 5 and right
    // 10. In the reaction case the letters must come before the number that follows each call: c
    // before 1 shows that connectedCallback ran inside appendChild, not after the script. A host's
    // insertion gives "1,ctrue,2,d", as the element in its shadow tree hears nothing before.
    expectAll({
        // UI events: constructors, dictionaries, the shared which and the
        // brand of the family.
        { "const e = new MouseEvent('click', {clientX: 7.9, clientY: 1e10, screenX: -1.5, bubbles: true, buttons: 2});"
          " [e.clientX, e.clientY, e.screenX, e.pageX, e.bubbles, e.which, e instanceof UIEvent].join()",
            "7,2147483647,-1,0,true,2,true" },
        { "new MouseEvent('click', {screenX: NaN})",
            "TypeError: Failed to set the 'screenX' property on 'MouseEventInit': The provided double value is "
            "non-finite" },
        { "const e = new MouseEvent('x'); e.initMouseEvent('mousedown', true, true, null, 2, 10, 20, 30, 40, true,"
          " false, true, false, 1, null); [e.type, e.detail, e.screenX, e.clientY, e.ctrlKey, e.shiftKey, e.altKey,"
          " e.button].join()",
            "mousedown,2,10,40,true,true,false,1" },
        { "const e = new KeyboardEvent('keydown', {key: 'a', keyCode: 65, charCode: 97, which: 13, ctrlKey: true});"
          " [e.key, e.code, e.keyCode, e.charCode, e.which, e.ctrlKey, KeyboardEvent.DOM_KEY_LOCATION_NUMPAD,"
          " 'location' in e].join()",
            "a,,65,97,13,true,3,false" },
        { "const e = new UIEvent('x', {detail: 5, which: 7}); [e.detail, e.which, e.view].join()", "5,7," },
        { "new UIEvent('x', {view: {}})", "TypeError: Illegal invocation" },
        { "new FocusEvent('focus', {relatedTarget: document.body}).relatedTarget === document.body", "true" },
        { "[new InputEvent('input').data, new InputEvent('input', {data: 'd', inputType: 'insertText'}).inputType,"
          " new CompositionEvent('c', {data: 'z'}).data].join()",
            ",insertText,z" },
        { "const p = new PointerEvent('pointerdown', {pointerId: 3, pointerType: 'pen'});"
          " [p.pointerId, p.pointerType, p instanceof MouseEvent, Object.prototype.toString.call(p)].join()",
            "3,pen,true,[object PointerEvent]" },
        { "const t = new Touch({target: document.body, clientX: 5.5}); [t.clientX, t.target === document.body].join()",
            "5.5,true" },
        { "new Touch({})", "TypeError: Illegal invocation" },
        { "const e = document.createEvent('TouchEvent'); [e.touches.length, e instanceof UIEvent].join()", "0,true" },
        { "new TouchEvent('touchstart')", "TypeError: Illegal constructor" },
        { "class K extends KeyboardEvent {} const k = new K('keyup', {keyCode: 9});"
          " [Object.getPrototypeOf(k) === K.prototype, k.keyCode].join()",
            "true,9" },
        // Plain event records.
        { "const e = new ErrorEvent('error', {message: 'm', lineno: -1, colno: 2.9, error: null});"
          " [e.message, e.filename, e.lineno, e.colno, e.error, new ErrorEvent('error').error].join()",
            "m,,4294967295,2,," },
        { "new PopStateEvent('popstate', {state: {a: 1}}).state.a", "1" },
        { "[new PopStateEvent('popstate').state, new PopStateEvent('popstate', {}).state].join()", "," },
        { "const c = new CloseEvent('close', {code: 70000, reason: 'r', wasClean: true});"
          " [c.code, c.reason, c.wasClean, new CloseEvent('close', {code: -1}).code].join()",
            "70000,r,true,4294967295" },
        { "new CloseEvent('close', 5)", "TypeError: Failed to generate CloseEventInit from non-object" },
        { "[new SecurityPolicyViolationEvent('securitypolicyviolation').bubbles,"
          " new SecurityPolicyViolationEvent('s', {blockedURI: 'u'}).blockedURI].join()",
            "true,u" },
        { "[new AnimationEvent('animationend', {animationName: 'n', elapsedTime: 2}).elapsedTime,"
          " 'pseudoElement' in AnimationEvent.prototype, new TransitionEvent('t', {elapsedTime: 0.1}).elapsedTime,"
          " new MediaQueryListEvent('change', {media: 'm', matches: 1}).matches].join()",
            "2,false,0.10000000149011612,true" },
        { "new AnimationEvent('a', {elapsedTime: Infinity})",
            "TypeError: Failed to set the 'elapsedTime' property on 'AnimationEventInit': The provided double value "
            "is non-finite" },
        // Geometry values.
        { "const r = DOMRect.fromRect({width: 2}); [r.right, r instanceof DOMRectReadOnly].join()", "2,true" },
        { "const r = new DOMRect(10, 20, -5, -10); [r.left, r.right, r.top, r.bottom].join()", "5,10,10,20" },
        { "Object.keys(new DOMRect(1, 2, 3, 4).toJSON()).join()", "x,y,width,height,top,right,bottom,left" },
        { "const p = new DOMPoint(1, 2); p.w = Infinity; [p.x, p.y, p.z, p.w, DOMPoint.fromPoint({x: 4}).x].join()",
            "1,2,0,Infinity,4" },
        { "Object.getOwnPropertyDescriptor(DOMPoint.prototype, 'x').set.call(new DOMPointReadOnly(), 1)",
            "TypeError: Illegal invocation" },
        { "const q = new DOMQuad({}, {}, {}, {x: 1}); [q.p1 === q.p1, q.p4.x, q.getBounds().width,"
          " DOMQuad.fromRect({x: 1, width: 2, height: 3}).p3.y].join()",
            "true,1,1,3" },
        { "new DOMQuad(1, 2, 3, 4)", "TypeError: Failed to generate DOMPointInit from non-object" },
        { "const m = new DOMMatrix().translate(5, 6); [m.e, m.f, m.is2D, m.isIdentity, new DOMMatrix().isIdentity,"
          " String(new DOMMatrix([1, 2, 3, 4, 5, 6]))].join()",
            "5,6,true,false,true,matrix(1, 2, 3, 4, 5, 6)" },
        { "const m = new DOMMatrix(); [m.translateSelf(1) === m, m.e, m.scale(2).a, m.scale(2).d,"
          " m.scale(2, 3).d, Math.round(new DOMMatrix().rotate(90).b)].join()",
            "true,1,2,2,3,1" },
        { "new DOMMatrix(new Array(2 ** 31 - 1))", "TypeError: Failed to construct DOMMatrix" },
        { "new DOMMatrix([1, 2, 3])", "TypeError: Failed to construct DOMMatrix" },
        { "DOMMatrix.fromFloat32Array([1, 2, 3, 4, 5, 6])", "TypeError: Illegal invocation" },
        { "[DOMMatrix.fromFloat64Array(new Float64Array(16)).m44, DOMMatrixReadOnly.fromMatrix({e: 3}).e,"
          " new DOMMatrix('translate(2px, 3px)').f, DOMMatrix.fromMatrix(null).isIdentity].join()",
            "0,3,3,true" },
        { "new DOMMatrix().multiply({a: 1, m11: 2})", "TypeError: init.a and init.m11 do not match" },
        { "Object.getPrototypeOf(DOMMatrix.prototype) === DOMMatrixReadOnly.prototype"
          " && Object.keys(new DOMMatrix().toJSON()).includes('m44')",
            "true" },
        // Element geometry and scrolling.
        { "const d = document.createElement('div'); d.style.cssText = 'position:absolute;left:10px;top:20px;"
          "width:30px;height:40px'; document.body.append(d); const r = d.getBoundingClientRect();"
          " const l = d.getClientRects(); [r.x, r.y, r.width, r.height, l.length, l[0].bottom, l.item(1),"
          " d.clientWidth, d.scrollWidth].join()",
            "10,20,30,40,1,60,,30,30" },
        { "const d = document.createElement('div'); d.style.cssText = 'overflow:scroll;width:20px;height:20px';"
          " d.innerHTML = '<div style=\"height:100px;width:100px\"></div>'; document.body.append(d);"
          " d.scrollTop = 30; const a = d.scrollTop; d.scrollTop = NaN; const b = d.scrollTop;"
          " d.scrollTo(5, Infinity); const c = [d.scrollLeft, d.scrollTop > 0].join(' ');"
          " d.scroll({left: NaN}); d.scrollBy(NaN, 0); [a, b, c, d.scrollLeft].join()",
            "30,0,5 true,0" },
        { "document.body.scroll(1)", "TypeError: Failed to generate ScrollToOptions from non-object" },
        { "document.body.scrollIntoView({block: 'top'})",
            "TypeError: the provided value for ScrollLogicalPosition is not valid" },
        { "[document.body.scrollIntoView(), document.body.scrollIntoView({inline: 'start'}),"
          " document.body.hasPointerCapture(1)].join()",
            ",,false" },
        { "const s = document.createElement('span'); s.innerHTML = 'a<br>b'; document.body.append(s);"
          " const l = s.getClientRects(); [Object.keys(l).join(' '), l.length, l[1] === l.item(1),"
          " document.createElement('p').getClientRects().length].join()",
            "0 1,2,true,0" },
        // Observers.
        { "new MutationObserver(42)",
            "TypeError: Failed to construct 'MutationObserver': The callback provided as parameter 1 is not a "
            "function." },
        { "const o = new MutationObserver(() => {}); o.observe(document.body, {attributeFilter: ['id']});"
          " document.body.id = 'b'; document.body.removeAttribute('id'); const r = o.takeRecords();"
          " [r.length, r[0].type, r[0].attributeName, r[0].target === document.body, r[0].addedNodes.length,"
          " r[0].addedNodes === r[0].addedNodes, o.takeRecords().length].join()",
            "2,attributes,id,true,0,true,0" },
        { "new MutationObserver(() => {}).observe(document.body, {subtree: true})",
            "TypeError: Invalid MutationObserverInit: The options object must set at least one of 'attributes', "
            "'characterData', or 'childList' to true." },
        { "new MutationObserver(() => {}).observe(null, 5)",
            "TypeError: Failed to generate MutationObserverInit from non-object" },
        { "new MutationRecord()", "TypeError: Illegal constructor" },
        { "new IntersectionObserver(() => {}, {root: 5})",
            "TypeError: Failed to read the 'root' property from 'IntersectionObserverInit': The provided value is not "
            "of type '(Document or Element)'." },
        { "new IntersectionObserver(5)",
            "TypeError: Failed to construct 'IntersectionObserver': The callback provided as parameter 1 is not a "
            "function." },
        { "const o = new IntersectionObserver(() => {}, {threshold: [1, 0.5], root: null});"
          " [o.thresholds.join(' '), o.root, o.thresholds !== o.thresholds, o.takeRecords().length].join()",
            "1 0.5,,true,0" },
        { "new IntersectionObserver(() => {}).observe(document)", "TypeError: Illegal invocation" },
        { "new ResizeObserver(null)",
            "TypeError: Failed to construct 'ResizeObserver': The callback provided as parameter 1 is not a "
            "function." },
        { "new ResizeObserver(() => {}).observe(42, {box: 'x'})",
            "TypeError: the provided value for ResizeObserverBoxOptions is not valid" },
        // The custom element registry.
        { "customElements.define('x-a', class extends HTMLElement { connectedCallback() { this.textContent = 'c' } });"
          " const e = document.createElement('x-a'); document.body.append(e); e.textContent", "c" },
        { "class B extends HTMLElement { constructor() { super(); this.made = true; } }"
          " const early = document.createElement('x-b'); document.body.append(early);"
          " customElements.define('x-b', B);"
          " [early.made, early instanceof B, customElements.get('x-b') === B, customElements.getName(B),"
          " customElements.get('x-none'), customElements === window.customElements].join()",
            "true,true,true,x-b,,true" },
        { "class N extends HTMLElement { constructor() { super(); this.n = 1; } connectedCallback() { this.c = 1 } }"
          " customElements.define('x-n', N); const n = new N(); document.body.append(n);"
          " [n.localName, n instanceof N, n.n, n.c, n.isConnected].join()",
            "x-n,true,1,1,true" },
        // The tree mutators run the reactions they queue before they return.
        { "const calls = []; customElements.define('x-r', class extends HTMLElement {"
          " connectedCallback() { calls.push('c') } disconnectedCallback() { calls.push('d') } });"
          " const r = document.createElement('x-r'); const box = document.createElement('div');"
          " document.body.appendChild(r); calls.push(1); r.remove(); calls.push(2);"
          " document.body.insertBefore(r, null); calls.push(3); document.body.removeChild(r); calls.push(4);"
          " document.body.appendChild(box); box.appendChild(r); calls.push(5); box.textContent = ''; calls.push(6);"
          " box.appendChild(r); box.replaceChild(document.createElement('p'), r); calls.join()",
            "c,1,d,2,c,3,d,4,c,5,d,6,c,d" },
        // Custom elements inside a shadow tree hear of their host's insertion and removal.
        { "const calls = []; customElements.define('x-q', class extends HTMLElement {"
          " connectedCallback() { calls.push('c' + this.isConnected) } disconnectedCallback() { calls.push('d') } });"
          " const host = document.createElement('div'); host.attachShadow({mode: 'open'})"
          ".appendChild(document.createElement('x-q')); calls.push(1); document.body.appendChild(host);"
          " calls.push(2); host.remove(); calls.join()",
            "1,ctrue,2,d" },
        { "customElements.define('x-c', () => {})", "TypeError: constructor is not constructible" },
        { "customElements.define('xc', class extends HTMLElement {})", "SyntaxError: Invalid custom element name" },
        { "class D extends HTMLElement {} customElements.define('x-d', D); customElements.define('x-e', D)",
            "NotSupportedError: Same constructor already exists" },
        { "customElements.define('x-f', class extends HTMLElement { attributeChangedCallback() {} static get"
          " observedAttributes() { customElements.define('x-g', class extends HTMLElement {}); return []; } })",
            "NotSupportedError: element definition is already running" },
        { "customElements.define('x-h', class extends HTMLElement {}); customElements.whenDefined('x-i')"
          " === customElements.whenDefined('x-i')",
            "true" },
        { "customElements.upgrade(5)", "TypeError: Illegal invocation" },
        { "class S extends HTMLElement { static get disabledFeatures() { return ['shadow'] } }"
          " customElements.define('x-s', S); document.createElement('x-s').attachShadow({mode: 'open'})",
            "NotSupportedError: Invalid element to attach shadow(disableShadow is true)" },
        { "customElements.define('x-t', class extends HTMLElement { static get disabledFeatures() {"
          " return ['internals'] } }); document.createElement('x-t').attachShadow({mode: 'open'}) instanceof ShadowRoot",
            "true" },
        // Element.animate and its options: every member is read before any
        // is converted; delay comes before fill, fill before iterationStart.
        { "const d = document.createElement('div'); document.body.append(d);"
          " const a = d.animate([{opacity: 0}, {opacity: 1}], {duration: 10, iterations: Infinity});"
          " [Object.prototype.toString.call(a), a instanceof EventTarget, a !== d.animate([]),"
          " d.animate(undefined, null) instanceof Animation].join()",
            "[object Animation],true,true,true" },
        { "document.body.animate([], 5)", "TypeError: Failed to generate KeyframeAnimationOptions from non-object" },
        { "document.body.animate([], {fill: 'forward'})", "TypeError: the provided value for FillMode is not valid" },
        { "document.body.animate([], {direction: 'back'})",
            "TypeError: the provided value for PlaybackDirection is not valid" },
        { "document.body.animate([], {delay: NaN, fill: 'bad'})",
            "TypeError: Failed to set the '' property on 'KeyframeAnimationOptions': The provided double value is "
            "non-finite" },
        { "document.body.animate([], {fill: 'bad', iterationStart: Infinity})",
            "TypeError: the provided value for FillMode is not valid" },
        { "let read = false; try { document.body.animate([], {delay: Infinity, get easing() { read = true; }}) }"
          " catch (e) {} read",
            "true" },
        { "document.body.animate([], {fill: '', direction: '', iterations: Infinity}) instanceof Animation", "true" },
        // The dictionary takes a NaN duration; the element refuses it.
        { "document.body.animate([], {duration: NaN})", "InvalidNodeTypeError: duration must be non-negative or auto." },
        { "document.body.animate([{opacity: '1'}], {iterationStart: -1})",
            "InvalidNodeTypeError: iterationStart must be non-negative." },
        { "document.body.animate([{opacity: '1'}], {easing: 'a, b'})", "TypeError: Invalid easing." },
        { "document.body.animate()", "TypeError: Failed to execute 'animate' on 'Element': needs 1 parameter, but only 0 present." },
        { "document.body.animate(5, {})", "TypeError: Illegal invocation" },
        { "const log = []; const k = {get length() { log.push('length'); return 1; }};"
          " document.body.animate(k, {get id() { log.push('id'); }}); log.join()",
            "id,length" },
        { "new Animation()", "TypeError: Illegal constructor" },
        { "new ResizeObserverSize()", "TypeError: Illegal constructor" },
    });
    // A started animation shows its keyframes (camel-case and CSS names
    // taken, the empty keyframe dropped); without options nothing starts.
    run("window.still = document.createElement('div'); window.moved = document.createElement('div');"
        " document.body.append(still, moved);"
        " still.animate([{marginLeft: '9px'}, {marginLeft: '9px'}]);"
        " moved.animate([{marginLeft: '7px', opacity: 0}, {}, {'margin-left': '7px', opacity: 0}],"
        " {duration: 1e9})");
    // Measures how far moved stands to the right of still. Both keyframes that count give moved a
    // margin of 7px and the duration is 1e9 milliseconds, so the answer is 7 whenever it is taken.
    // Had still's animation started without options, its 9px would make the difference -2.
    const std::string shown = "const s = still.getBoundingClientRect(); const m = moved.getBoundingClientRect();"
                              " m.x - s.x";
    // The animation need not show in the layout when the script that starts it returns, so the
    // difference is polled; on failure the last measured value is printed.
    EXPECT_TRUE(waitUntil([&] { return run(shown) == "7"; })) << run(shown);
    // The error event of an uncaught exception; whenDefined settles with the
    // class; mutation records reach their callback after the script.
    run("window.addEventListener('error', e => { window.seen = [e.message, e.lineno, e.error instanceof TypeError]"
        ".join(' ') }); setTimeout(() => null.x)");
    // The uncaught error is thrown from a timer, after its script has ended. seen is undefined
    // until the listener has set it, so its type tells when the event has come.
    EXPECT_TRUE(waitUntil([&] { return run("typeof window.seen") == "string"; }));
    EXPECT_NE(run("window.seen").find(" 1 true"), std::string::npos) << run("window.seen");
    // The promise is asked for before x-w is defined, so it is pending when define settles it. The
    // class is kept on window because the callback compares what it receives with it. The observer
    // is in place before the body's title changes, so that change alone gives it one record.
    run("customElements.whenDefined('x-w').then(c => { window.defined = c === window.W });"
        " window.W = class extends HTMLElement {}; customElements.define('x-w', W);"
        " new MutationObserver((l, o) => { window.records = [l.length, o instanceof MutationObserver].join() })"
        ".observe(document.body, {attributes: true}); document.body.title = 't'");
    // Both results come from callbacks that run after the script. "true 1,true" reads as: the
    // promise gave the class itself, and the observer's callback got one record with the observer
    // as second argument.
    EXPECT_TRUE(waitUntil([&] { return run("window.defined + ' ' + window.records") == "true 1,true"; }))
        << run("window.defined + ' ' + window.records");
}

// Style sheets and their rules as scripts walk and edit them.
TEST_F(DOMBindings, StyleSheetsAndRules)
{
    // Makes a sheet of three rules: index 0 is the p rule, 1 the media rule and 2 the keyframes.
    // It is kept as window.s, since the const for the element is gone once this script ends. The
    // list below and the checks after it all edit this one sheet.
    run("const st = document.createElement('style'); st.textContent = 'p { color: red } @media screen { b { color: blue } }"
        " @keyframes k { from { top: 0 } to { top: 1px } }'; document.head.appendChild(st); window.s = st.sheet;");
    // The indexes move within the list. insertRule without an index puts the i rule at 0, so from
    // that case on p is at 1, the media rule at 2 and the keyframes at 3, and the highest index is
    // 3, as the deleteRule message says. The selector has been changed to div > p by then and
    // keeps it, since a selector that does not parse is ignored without an error. One case sets
    // the sheet's media to print; a later one clears it with null, before the checks of computed
    // style that follow.
    expectAll({
        { "[document.styleSheets.length, document.styleSheets[0] === s, document.styleSheets.item(1), s.type, s.href,"
          " s.ownerNode.localName, s.cssRules === s.rules, s.cssRules === s.cssRules, s.media.length].join()",
            "1,true,,text/css,,style,true,true,0" },
        { "[...document.styleSheets].length + ',' + document.styleSheets[1]", "1,undefined" },
        { "const r = s.cssRules[1]; [r instanceof CSSMediaRule, r instanceof CSSConditionRule, r instanceof"
          " CSSGroupingRule, r instanceof CSSRule, r.type, CSSRule.MEDIA_RULE, r.MARGIN_RULE, r.conditionText,"
          " r.cssRules[0].parentRule === r, r.cssRules[0].parentStyleSheet === s, s.cssRules[0].parentRule].join()",
            "true,true,true,true,4,4,9,screen,true,true," },
        { "s.cssRules[0].style === s.cssRules[0].style && s.cssRules[0].style.color", "red" },
        { "s.cssRules[0].cssText = 'x {}'; s.cssRules[0].selectorText", "p" },
        { "s.cssRules[0].selectorText = 'div > p'; s.cssRules[0].selectorText", "div > p" },
        { "s.cssRules[0].selectorText = 'p ~ ['; s.cssRules[0].selectorText", "div > p" },
        { "[s.insertRule('i { color: green }'), s.cssRules.length, s.cssRules[0].selectorText].join()", "0,4,i" },
        { "s.deleteRule(9)", "IndexSizeError: The index provided (9) is larger than the maximum index (3)." },
        { "s.insertRule('nonsense', 0)", "SyntaxError: Failed to parse the rule 'nonsense'." },
        { "s.cssRules[2].insertRule('u {}', 5)",
            "IndexSizeError: the index 5 must be less than or equal to the length of the rule list." },
        { "const k = s.cssRules[3]; k.appendRule('50% { top: 2px }'); [k.name, k.cssRules.length,"
          " k.findRule('50%').keyText, k.findRule('70%')].join()",
            "k,3,50%," },
        { "s.cssRules[9] + ',' + s.cssRules.item(9) + ',' + (delete s.cssRules[0]) + ',' + s.cssRules.length",
            "undefined,null,false,4" },
        { "s.media = 'print'; [s.media.mediaText, s.media[0], s.media.item(3), String(s.media)].join()",
            "print,print,,print" },
        { "s.media.deleteMedium('tv')", "NotFoundError: Failed to delete 'tv'." },
        { "s.media = null; s.media.mediaText + '|' + s.cssRules[2].media.mediaText", "|screen" },
        { "[document.head.lastChild.sheet === s, document.createElement('style').sheet, document.createElement('link').sheet].join()",
            "true,," },
        { "new CSSRule()", "TypeError: Illegal constructor" },
        { "[CSS.supports('display', 'grid'), CSS.supports('(display: grid)'), CSS.supports('display: grid'),"
          " CSS.supports('display', 5), CSS.escape('1a'), CSS.escape('-'), CSS.escape('a b'), CSS.supports.length].join()",
            "true,true,false,false,\\31 a,\\-,a\\ b,0" },
        { "CSS.supports()", "TypeError: Failed to execute 'supports' on 'CSS': No function was found that matched the"
                            " signature provided." },
        { "const v = new CSSKeywordValue('auto'); [v.value, v instanceof CSSStyleValue, v instanceof CSSNumericValue]"
          ".join()",
            "auto,true,false" },
        { "new CSSKeywordValue('auto').value = ''", "TypeError: TypeError" },
        { "const u = new CSSUnitValue(10, 'zz'); u.value = -1.5; [u.value, u.unit, u instanceof CSSNumericValue].join()",
            "-1.5,zz,true" },
        { "new CSSUnitValue(NaN, 'px')",
            "TypeError: Failed to construct 'CSSUnitValue': The provided double value is non-finite" },
        { "const u = new CSSUnitValue(1, 'px'); try { u.value = Infinity } catch (e) { u.e = e.message } u.value + u.e",
            "1Failed to set the 'value' property on 'CSSUnitValue': The provided double value is non-finite" },
        { "[CSSStyleValue.parse('color', 'red'), CSSStyleValue.parseAll('color', 'red').length,"
          " CSSNumericValue.parse('1px')].join()",
            ",0," },
    });
    // An import and the sheet it loads have no media of their own: each
    // gets an empty list on first read.
    run("const im = document.createElement('style'); im.textContent = '@import url(data:text/css,b{});';"
        "document.head.appendChild(im); window.imported = im.sheet.cssRules[0];");
    // Read right after the rule is made, without waiting for the imported sheet. The empty text
    // before the bar and the length 0 show a list that exists but holds nothing.
    EXPECT_EQ(run("imported.media.mediaText + '|' + imported.media.length"), "|0");
    // The sheet of an import loads by itself, even from a data: URL, and styleSheet is null until
    // then. This is an ASSERT because the next script reads members of the loaded sheet.
    ASSERT_TRUE(waitUntil([&] { return run("imported.styleSheet !== null") == "true"; }));
    // The loaded sheet also has an empty media list, names the import rule as its ownerRule and
    // holds one rule, the empty b{}. Its parent is the sheet in which the import rule stands.
    EXPECT_EQ(run("const t = imported.styleSheet; [t.media.mediaText, t.media.length, t.parentStyleSheet === "
                  "imported.parentStyleSheet, t.ownerRule === imported, t.cssRules.length].join()"),
        ",0,true,true,1");
    // A declaration changed through a rule restyles the elements it
    // matches.
    run("s.insertRule('#p1 { color: red }', 0)");
    // The rule was inserted at index 0, so the scripts below reach it as s.cssRules[0]. Its id
    // selector outranks the div > p rule further down, which stays red, so the blue and lime that
    // follow can come only from edits of the new rule. p1 is the window global for the element.
    EXPECT_EQ(run("getComputedStyle(p1).color"), "rgb(255, 0, 0)");
    run("s.cssRules[0].style.color = 'blue'");
    // Nothing touches the element between the two reads; the new color can come only from the
    // changed declaration of the rule, so the style computed before must not be answered again.
    EXPECT_EQ(run("getComputedStyle(p1).color"), "rgb(0, 0, 255)");
    run("s.cssRules[0].style = 'color: lime'");
    // Assigning a string to a rule's style is taken as declaration text, as it is for an element's
    // style, and has to restyle the matching elements in the same way.
    EXPECT_EQ(run("getComputedStyle(p1).color"), "rgb(0, 255, 0)");
}

// The canvas 2D context and its objects as scripts drive them.
TEST_F(DOMBindings, CanvasContextPathsAndImageData)
{
    // The canvas and its context are kept as window.c and window.x for all the cases below. An own
    // property of window goes before the lookup by id, so in this test x means the context and no
    // longer the page's div. The red fill set here is what the first fillStyle cases and the pixel
    // check expect to find.
    run("window.c = document.createElement('canvas'); c.width = 4; c.height = 4; window.x = c.getContext('2d');"
        "x.fillStyle = '#ff0000';");
    // The cases share one context, and its state goes on from case to case; the pixel check draws
    // before setTransform changes the scale. Data has four bytes for each pixel: after a fill of 2
    // by 2, d[0] and d[3] are the red and alpha of the first pixel, and d[12] is the red of the
    // fourth pixel in the row, outside the fill and so 0. For the same reason new ImageData(2, 2)
    // has 16 bytes, and 8 bytes at width 1 give height 2. A dash list of odd length is doubled: 4
    // 2 1 becomes 4 2 1 4 2 1.
    expectAll({
        { "[x.canvas === c, c.getContext('2d') === x, c.getContext('bitmaprenderer'), c.getContext('webgl'),"
          " x instanceof CanvasRenderingContext2D].join()",
            "true,true,,,true" },
        { "x.fillStyle = 'nonsense'; x.fillStyle = 5; x.fillStyle", "#ff0000" },
        { "x.drawImage(c, 0, 0, 1)", "TypeError: Failed to execute 'drawImage' on 'CanvasRenderingContext2D': No"
                                     " function was found that matched the signature provided." },
        { "x.drawImage(c, 0, 0); x.drawImage(c, 0, 0, 1, 1); x.drawImage(c, 0, 0, 1, 1, 0, 0, 1, 1); 'drawn'", "drawn" },
        { "x.drawImage({}, 0, 0)", "TypeError: The image is not of type '(CSSImageValue or HTMLImageElement or"
                                   " SVGImageElement or HTMLVideoElement or HTMLCanvasElement or ImageBitmap or"
                                   " OffscreenCanvas)" },
        { "x.createImageData(1e5, 1e5)", "IndexSizeError: The requested image size exceeds the supported range." },
        { "x.createImageData(-(2 ** 31), 1)", "IndexSizeError: The requested image size exceeds the supported range." },
        { "[new ImageData(2, 2).data.length, x.createImageData(new ImageData(3, 1)).width, ImageData.length].join()",
            "16,3,2" },
        { "new ImageData(new Uint8ClampedArray(8), 1).height", "2" },
        { "x.createImageData(10)", "TypeError: Failed to execute 'createImageData' on 'CanvasRenderingContext2D': No"
                                   " function was found that matched the signature provided." },
        { "x.getImageData(0, 0, 10)", "TypeError: Failed to execute 'getImageData' on 'CanvasRenderingContext2D': needs 4"
                                      " parameter, but only 3 present." },
        { "x.fillRect(0, 0, 2, 2); const d = x.getImageData(0, 0, 4, 4).data; [d[0], d[3], d[12]].join()", "255,255,0" },
        { "const g = x.createLinearGradient(0, 0, 4, 0); g.addColorStop(0, 'red'); x.strokeStyle = g;"
          " x.strokeStyle === g && x.strokeStyle instanceof CanvasGradient",
            "true" },
        { "x.createLinearGradient(0, 0, NaN, 0)", "TypeError: Failed to execute 'createLinearGradient' on"
                                                  " 'CanvasRenderingContext2D': The provided double value is non-finite" },
        { "x.createLinearGradient(0, 0, 1, 0).addColorStop(1.5, 'red')",
            "IndexSizeError: The offset is less than 0 or greater than 1." },
        { "x.createPattern(c, null) instanceof CanvasPattern", "true" },
        { "x.createPattern(c, '').setTransform(5)", "TypeError: Failed to generate DOMMatrix2DInit from non-object" },
        { "x.setTransform(1, 0, 0, 1, 5, 5); const m = x.getTransform(); x.setTransform({a: 2});"
          " [m.e, x.getTransform().a, x.getTransform() !== x.getTransform()].join()",
            "5,2,true" },
        { "x.setTransform(1, 2, 3, 4, 5)", "TypeError: Failed to generate DOMMatrix2DInit from non-object" },
        { "x.setLineDash([4, 2, 1]); const l = x.getLineDash(); [l.join(' '), l !== x.getLineDash()].join()",
            "4 2 1 4 2 1,true" },
        { "x.setLineDash(null)", "TypeError: Illegal invocation" },
        { "x.setLineDash({length: 2 ** 30})", "RangeError: The sequence has more than 1048576 elements." },
        { "x.fill('EvenOdd')", "TypeError: the provided value for CanvasFillRule is not valid" },
        { "const p = new Path2D('M0 0 L4 0 L4 4 Z'); const q = new Path2D(p); q.rect(0, 0, 1, 1);"
          " [x.isPointInPath(p, 3, 1), x.isPointInPath(p, 1, 3), x.isPointInPath(new Path2D(), 1, 1),"
          " x.isPointInPath(q, 3, 1, 'evenodd'), new Path2D(5) instanceof Path2D].join()",
            "true,false,false,true,true" },
        { "x.isPointInPath(10)", "TypeError: Failed to execute 'isPointInPath' on 'CanvasRenderingContext2D': No"
                                 " function was found that matched the signature provided." },
        { "new Path2D().arc(0, 0, -1, 0, 1)", "IndexSizeError: Radius must not be negative." },
        { "Path2D()", "TypeError: Constructor 'Path2D' requires 'new'" },
        { "[x.measureText('abc').width > 0, x.measureText('abc') instanceof TextMetrics].join()", "true,true" },
        { "x.lineWidth = 3; x.textAlign = 'middle'; x.lineCap = 5; [x.lineWidth, x.textAlign, x.lineCap].join()",
            "3,start,butt" },
        { "const r = document.createElement('canvas').getContext('bitmaprenderer'); r.canvas.localName + ','"
          " + (r instanceof ImageBitmapRenderingContext)",
            "canvas,true" },
    });
}

// Every member of every full unit, from the generator's table: a receiver
// of another kind, one argument short, a non-object dictionary, and the
// order in which the arguments are converted (the last first).
// The SVG elements and their values: lengths, lists and transforms write
// their attribute back; read-only values refuse changes.
TEST_F(DOMBindings, SVGElementsAndValues)
{
    // A new svg with a rect, a circle, a text and a marker element in the
    // page for each case; errors come back by name.
    const std::string setup = "document.getElementById('s')?.remove();"
                              "document.body.insertAdjacentHTML('beforeend', '<svg id=s width=100 height=50>"
                              "<rect id=r x=1 y=2 width=30 height=40 transform=\"translate(5 6)\"/><circle id=k r=7 />"
                              "<text id=t x=\"1 2\">a</text><marker id=m /></svg>');"
                              "const s = document.getElementById('s'), r = document.getElementById('r'),"
                              " k = document.getElementById('k'), t = document.getElementById('t'),"
                              " m = document.getElementById('m');"
                              "const nameOf = f => { try { return String(f()); } catch (e) { return e.name; } };";
    // The first case writes x as 9 and reads 9 from animVal, which follows the base value but
    // refuses to be set. In the list case the text's x starts as 1 2; appending 5 gives 1 2 5,
    // appending the list's own first item adds a copy, 1 2 5 1, and setting item 1 gives 1 4 5 1.
    // So the number of items must be 4 and the copy must not be the first item itself. The last
    // case replaces frames, length and innerWidth on window, which stay replaced, so it belongs at
    // the end.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // The whole road: lengths converted and written, a transform
        // appended, the animated value reading the base value.
        { "const l = r.width.baseVal; l.convertToSpecifiedUnits(SVGLength.SVG_LENGTHTYPE_PX); r.x.baseVal.value = 9;"
          "const t2 = s.createSVGTransform(); t2.setRotate(90, 0, 0); r.transform.baseVal.appendItem(t2);"
          "[r instanceof SVGRectElement, s instanceof SVGSVGElement, l.value, r.getAttribute('x'),"
          " r.transform.baseVal.numberOfItems, r.transform.baseVal.getItem(0).type, k.r.baseVal.value,"
          " r.x.animVal.value, r.ownerSVGElement === s, r.getAttribute('transform')].join()",
            "true,true,30,9,2,2,7,9,true,translate(5 6) rotate(90 0 0)" },
        // The refusals.
        { "nameOf(() => { r.x.animVal.value = 1; })", "NoModificationAllowedError" },
        { "nameOf(() => r.width.baseVal.newValueSpecifiedUnits(11, 1))", "NotSupportedError" },
        { "nameOf(() => r.transform.baseVal.getItem(9))", "IndexSizeError" },
        { "nameOf(() => s.createSVGTransform().setRotate(NaN, 0, 0))", "TypeError" },
        { "try { s.createSVGTransform().setRotate(NaN, 0, 0); } catch (e) { e.message }",
            "The provided float value is non-finite" },
        { "nameOf(() => t.x.animVal.appendItem(s.createSVGLength()))", "NoModificationAllowedError" },
        { "nameOf(() => t.x.animVal.getItem(0).valueInSpecifiedUnits = 3)", "NoModificationAllowedError" },
        { "nameOf(() => r.transform.baseVal.appendItem(s.createSVGLength()))", "TypeError" },
        { "nameOf(() => { r.transform.baseVal[5] = s.createSVGTransform(); })", "IndexSizeError" },
        { "nameOf(() => { r.transform.baseVal[0] = 1; })", "TypeError" },
        { "nameOf(() => { r.x.animVal.valueAsString = '3px'; })", "NoModificationAllowedError" },
        { "nameOf(() => r.width.baseVal.valueAsString = 'wide')", "SyntaxError" },
        { "nameOf(() => new SVGLength())", "TypeError" },
        { "nameOf(() => m.clipPathUnits)", "undefined" },
        // One object per attribute for the element's life; the lists' items
        // by index and their keys.
        { "r.transform.baseVal.appendItem(s.createSVGTransform());"
          "[r.x === r.x, r.x.baseVal === r.x.baseVal, r.x.animVal === r.x.animVal, r.x !== r.y,"
          " r.transform === r.transform, Object.keys(r.transform.baseVal).join('+'), r.transform.baseVal[2],"
          " r.transform.baseVal[0] === r.transform.baseVal.getItem(0), t.x.baseVal.length, t.x.animVal.numberOfItems,"
          " r.x.animVal.value, (r.x.baseVal.value = 4, r.x.animVal.value)].join()",
            "true,true,true,true,true,0+1,,true,2,2,1,4" },
        // A free-standing length joins a list itself; one of a list is
        // copied. Writing through the list rewrites the attribute.
        { "const l = s.createSVGLength(); l.value = 5; const a = t.x.baseVal.appendItem(l);"
          "const b = t.x.baseVal.appendItem(t.x.baseVal.getItem(0)); t.x.baseVal.getItem(1).value = 4;"
          "[a === l, b === t.x.baseVal.getItem(0), t.getAttribute('x'), t.x.animVal.length].join()",
            "true,false,1 4 5 1,4" },
        { "const v = r.transform.baseVal; v.clear(); const n = s.createSVGTransform(); n.setTranslate(3, 4);"
          "v.initialize(n); v.insertItemBefore(s.createSVGTransform(), 0); v.removeItem(0);"
          "[v.length, r.getAttribute('transform'), n.matrix.e, n.angle, n.matrix === n.matrix].join()",
            "1,translate(3 4),3,0,true" },
        { "const n = s.createSVGTransform(); n.setMatrix(new DOMMatrix([1, 0, 0, 1, 7, 8]));"
          "[n.type, n.matrix.f, nameOf(() => n.setMatrix({a: 1}))].join()",
            "1,8,TypeError" },
        // The SVG element members.
        { "const c = document.createElementNS('http://www.w3.org/2000/svg', 'rect');"
          "[c instanceof SVGElement, c.ownerSVGElement, s.ownerSVGElement, k.viewportElement === s,"
          " c.tabIndex, (c.tabIndex = 7, c.tabIndex), c.getAttribute('tabindex'), c.xmlbase,"
          " (c.style = 'fill: red', c.style.fill), c.getAttribute('style'), (c.dataset.a = 'b', c.getAttribute('data-a'))"
          "].join()",
            "true,,,true,-1,7,7,,red,fill: red,b" },
        { "[document instanceof SVGDocument, nameOf(() => Object.getOwnPropertyDescriptor(SVGDocument.prototype,"
          " 'title').get.call(document)), nameOf(() => SVGElement()), typeof SVGElement.prototype.focus].join()",
            "false,TypeError,TypeError,function" },
        // The svg element's values and factories.
        { "s.viewBox = '0 0 10 10'; const a = s.createSVGAngle(); const n = s.createSVGNumber(); n.value = '2.5';"
          "[s.viewBox, s.getAttribute('viewBox'), s.width.baseVal.value, a.unitType, n.value,"
          " s.createSVGMatrix().isIdentity, s.createSVGPoint().w, s.getElementById('k') === k, s.getElementById('no'),"
          " s.createSVGLength() !== s.createSVGLength(), nameOf(() => { n.value = NaN; })].join()",
            "0 0 10 10,0 0 10 10,100,1,2.5,true,1,true,,true,TypeError" },
        { "const a = s.createSVGAngle(); a.newValueSpecifiedUnits(SVGAngle.SVG_ANGLETYPE_DEG, 180);"
          "a.convertToSpecifiedUnits(SVGAngle.SVG_ANGLETYPE_RAD);"
          "[a.valueAsString.startsWith('3.14'), Math.round(a.value), nameOf(() => a.newValueSpecifiedUnits(5, 1))].join()",
            "true,180,NotSupportedError" },
        // The marker's orientation and the enumerations.
        { "const a = s.createSVGAngle(); a.newValueSpecifiedUnits(2, 45); m.setOrientToAngle(a);"
          "const first = [m.orientType.baseVal, m.getAttribute('orient')]; m.setOrientToAuto();"
          "[first, m.orientType.baseVal, m.getAttribute('orient'), m.markerUnits.baseVal,"
          " nameOf(() => m.setOrientToAngle(s.createSVGLength())), m.orientAngle.animVal === m.orientAngle.baseVal,"
          " SVGMarkerElement.SVG_MARKER_ORIENT_ANGLE, m.SVG_MARKERUNITS_STROKEWIDTH].join()",
            "2,45deg,1,auto,2,TypeError,true,2,2" },
        { "const g = document.createElementNS('http://www.w3.org/2000/svg', 'linearGradient');"
          "g.spreadMethod.baseVal = 3; [g.spreadMethod.animVal, g.getAttribute('spreadMethod'),"
          " nameOf(() => { g.spreadMethod.baseVal = 4; }), g.gradientUnits.baseVal, g.x1.baseVal.unitType,"
          " g.gradientTransform === g.gradientTransform, SVGLinearGradientElement.SVG_SPREADMETHOD_REPEAT,"
          " SVGUnitTypes.SVG_UNIT_TYPE_OBJECTBOUNDINGBOX].join()",
            "3,repeat,TypeError,2,1,true,3,2" },
        // Members stay on their own interfaces.
        { "const n = 'http://www.w3.org/2000/svg'; const e = x => document.createElementNS(n, x);"
          "[e('tspan').x, e('use').href, e('stop').offset, typeof e('animate').beginElement,"
          " Object.getPrototypeOf(SVGAnimateElement.prototype) === SVGAnimationElement.prototype,"
          " nameOf(() => Object.getOwnPropertyDescriptor(SVGCircleElement.prototype, 'cx').get.call(e('ellipse'))),"
          " e('ellipse').rx.baseVal.unitType, e('line').x1.baseVal.value, e('image').width.baseVal.value,"
          " e('radialGradient').fr.baseVal.value, e('clipPath').clipPathUnits.baseVal].join()",
            ",,,function,true,TypeError,1,0,0,0,1" },
        // A replaceable attribute set by a script becomes the value set, as
        // a page's own variable of that name does.
        { "var frames = null; length = 7; innerWidth = 'w'; [frames, length, innerWidth, typeof Object.getOwnPropertyDescriptor(window, 'length').value].join()",
            ",7,w,number" },
    };
    // The set-up is put in front here and not in each case: every script removes the last svg by
    // its id and inserts a new one, so edits of one case do not reach the next. Only the case's
    // own part is streamed, which keeps the long set-up out of failure messages.
    for (const auto& c : cases)
        EXPECT_EQ(run(setup + c.first), c.second) << c.first;
}

// Checks rules that hold for all members of a kind without a written case for each. The generated
// table says what members there are; for each row the loop writes scripts that call the member
// with a wrong receiver, with one argument too few, with a number in place of a dictionary and
// with probes for the order of conversion. A receivers table tells how to get a real object of
// each interface, so an interface that is new in the generated table needs a row there too.
TEST_F(DOMBindings, SweepOfGeneratedMembers)
{
    // One generated member, with its fields in the order in which the macro below passes them on.
    struct Member {
        // Looked up in the receivers table and pasted into scripts as the name of the interface
        // object; it also has to appear in the error messages in the same spelling.
        const char* interface;
        // The property name, which scripts use in brackets and quotes; for constructors it goes
        // only into the text shown on failure.
        const char* name;
        // Selects the checks: a is an attribute whose getter alone is tried, s one whose setter is
        // tried too, f a static operation, v an overloaded operation and o an ordinary one. The
        // last branch of the loop takes what remains, the constructors, which the order check
        // knows by the letter c.
        char kind;
        // How many arguments a call must have. The short calls pass one fewer, so with 0 there is
        // nothing to leave out and those checks are passed over.
        int required;
        // How many arguments a full call passes, optional ones included. Below 2 there is no order
        // of conversion to check.
        int count;
        // The index of the dictionary among the arguments, counted from 0; a negative value means
        // that there is none.
        int dictionaryPosition;
        // The dictionary's name as it stands in "Failed to generate ... from non-object". It is
        // read only when dictionaryPosition is 0 or more.
        const char* dictionary;
    };
    // The generated file is a list of QUENDRIL_BINDING_MEMBER calls, which the macro turns into
    // rows here. A member that is added to the generated file is swept without any change to this
    // test. The macro is taken away right after, so the same file can be included elsewhere with
    // another meaning.
    static const Member members[] = {
#define QUENDRIL_BINDING_MEMBER(interface, name, kind, required, count, position, dictionary) \
    { interface, name, kind, required, count, position, dictionary },
#include "binding/generated/BindingMembers.inc"
#undef QUENDRIL_BINDING_MEMBER
    };
    // A receiver of each interface.
    struct Receiver {
        // Compared with the interface name of a member. It should appear once, as the search stops
        // at the first match.
        const char* interface;
        // Script text, not a value. It is pasted into each call and so evaluated anew there, which
        // means that most members get a new object of their own. It has to be a single expression
        // that can stand as an argument, hence the functions called on the spot in some rows.
        const char* expression;
    };
    // Rows with undefined are for interfaces of which this test has no object; they work because
    // the members are found on the prototype first. Where an interface serves as a base, an object
    // of a derived one will do, such as a p element for Node or a unit value for CSSNumericValue.
    // The rows for rules count on the order of rules in the sheet made below. The row for
    // ReadableStreamDefaultController must stay the last, because code below takes its expression
    // by position and not by name.
    static const Receiver receivers[] = {
        { "EventTarget", "new EventTarget()" },
        { "Event", "new Event('x')" },
        { "CustomEvent", "new CustomEvent('x')" },
        { "MessageEvent", "new MessageEvent('x')" },
        { "DOMException", "new DOMException()" },
        { "Node", "document.createElement('p')" },
        { "NodeList", "document.body.childNodes" },
        { "CharacterData", "document.body.firstChild" },
        { "Document", "document" },
        { "HTMLDocument", "document" },
        { "XMLDocument", "new DOMParser().parseFromString('<a/>', 'text/xml')" },
        { "Text", "new Text('t')" },
        { "Comment", "new Comment('c')" },
        { "CDATASection", "new DOMParser().parseFromString('<a><![CDATA[x]]></a>', 'text/xml').documentElement.firstChild" },
        { "ProcessingInstruction", "document.createProcessingInstruction('t', 'd')" },
        { "DocumentFragment", "document.createDocumentFragment()" },
        { "DocumentType", "document.implementation.createDocumentType('html', '', '')" },
        { "ShadowRoot", "document.createElement('div').attachShadow({mode: 'open'})" },
        { "NodeIterator", "document.createNodeIterator(document)" },
        { "TreeWalker", "document.createTreeWalker(document)" },
        { "DOMImplementation", "document.implementation" },
        { "DOMParser", "new DOMParser()" },
        { "Range", "new Range()" },
        { "HTMLHtmlElement", "document.documentElement" },
        { "HTMLHeadElement", "document.head" },
        { "HTMLUnknownElement", "document.createElement('foo')" },
        { "Window", "window" },
        { "HTMLBodyElement", "document.body" },
        { "XMLHttpRequestEventTarget", "new XMLHttpRequest()" },
        { "XMLHttpRequest", "new XMLHttpRequest()" },
        { "ProgressEvent", "new ProgressEvent('x')" },
        { "Blob", "new Blob()" },
        { "File", "new File([], 'f')" },
        { "FileReader", "new FileReader()" },
        { "FormData", "new FormData()" },
        { "Headers", "new Headers()" },
        { "MessageChannel", "new MessageChannel()" },
        { "MessagePort", "new MessageChannel().port1" },
        { "Request", "new Request('x')" },
        { "Response", "new Response()" },
        { "ReadableStream", "new ReadableStream()" },
        { "ReadableStreamDefaultReader", "new ReadableStreamDefaultReader(new ReadableStream())" },
        { "Element", "document.createElement('p')" },
        { "Attr", "(() => { const e = document.createElement('p'); e.setAttribute('a', 'b'); return e.attributes[0]; })()" },
        { "NamedNodeMap", "document.body.attributes" },
        { "DOMTokenList", "document.body.classList" },
        { "HTMLCollection", "document.body.children" },
        { "CSSStyleDeclaration", "document.body.style" },
        { "HTMLElement", "document.createElement('p')" },
        { "HTMLImageElement", "new Image()" },
        { "HTMLOptionElement", "new Option()" },
        { "HTMLFormControlsCollection", "document.createElement('form').elements" },
        { "HTMLOptionsCollection", "document.createElement('select').options" },
        { "HTMLSelectElement", "document.createElement('select')" },
        { "HTMLOptGroupElement", "document.createElement('optgroup')" },
        { "HTMLFormElement", "document.createElement('form')" },
        { "HTMLButtonElement", "document.createElement('button')" },
        { "HTMLFieldSetElement", "document.createElement('fieldset')" },
        { "HTMLLegendElement", "document.createElement('legend')" },
        { "HTMLLabelElement", "document.createElement('label')" },
        { "HTMLInputElement", "document.createElement('input')" },
        { "HTMLTextAreaElement", "document.createElement('textarea')" },
        { "HTMLOutputElement", "document.createElement('output')" },
        { "HTMLDivElement", "document.createElement('div')" },
        { "HTMLParagraphElement", "document.createElement('p')" },
        { "HTMLPreElement", "document.createElement('pre')" },
        { "HTMLHRElement", "document.createElement('hr')" },
        { "HTMLHeadingElement", "document.createElement('h1')" },
        { "HTMLDListElement", "document.createElement('dl')" },
        { "HTMLLIElement", "document.createElement('li')" },
        { "HTMLOListElement", "document.createElement('ol')" },
        { "HTMLUListElement", "document.createElement('ul')" },
        { "HTMLTableElement", "document.createElement('table')" },
        { "HTMLTableCaptionElement", "document.createElement('caption')" },
        { "HTMLTableSectionElement", "document.createElement('tbody')" },
        { "HTMLTHeadElement", "document.createElement('thead')" },
        { "HTMLTFootElement", "document.createElement('tfoot')" },
        { "HTMLTableRowElement", "document.createElement('tr')" },
        { "HTMLTableCellElement", "document.createElement('td')" },
        { "HTMLTHElement", "document.createElement('th')" },
        { "HTMLTableColElement", "document.createElement('col')" },
        { "HTMLAnchorElement", "document.createElement('a')" },
        { "HTMLAreaElement", "document.createElement('area')" },
        { "HTMLMapElement", "document.createElement('map')" },
        { "HTMLDialogElement", "document.createElement('dialog')" },
        { "HTMLSlotElement", "document.createElement('slot')" },
        { "HTMLTemplateElement", "document.createElement('template')" },
        { "HTMLScriptElement", "document.createElement('script')" },
        { "HTMLStyleElement", "document.createElement('style')" },
        { "HTMLLinkElement", "document.createElement('link')" },
        { "HTMLBaseElement", "document.createElement('base')" },
        { "HTMLMetaElement", "document.createElement('meta')" },
        { "HTMLTitleElement", "document.createElement('title')" },
        { "HTMLBRElement", "document.createElement('br')" },
        { "HTMLSpanElement", "document.createElement('span')" },
        { "HTMLModElement", "document.createElement('ins')" },
        { "HTMLQuoteElement", "document.createElement('q')" },
        { "HTMLFontElement", "document.createElement('font')" },
        { "HTMLDataElement", "document.createElement('data')" },
        { "HTMLCanvasElement", "document.createElement('canvas')" },
        { "HTMLIFrameElement", "document.createElement('iframe')" },
        { "HTMLObjectElement", "document.createElement('object')" },
        { "HTMLParamElement", "document.createElement('param')" },
        { "HTMLFrameElement", "document.createElement('frame')" },
        { "HTMLFrameSetElement", "document.createElement('frameset')" },
        { "UIEvent", "new UIEvent('x')" },
        { "FocusEvent", "new FocusEvent('x')" },
        { "KeyboardEvent", "new KeyboardEvent('x')" },
        { "InputEvent", "new InputEvent('x')" },
        { "CompositionEvent", "new CompositionEvent('x')" },
        { "MouseEvent", "new MouseEvent('x')" },
        { "PointerEvent", "new PointerEvent('x')" },
        { "TouchEvent", "document.createEvent('TouchEvent')" },
        { "Touch", "new Touch({target: document.body})" },
        { "TouchList", "document.createEvent('TouchEvent').touches" },
        { "ErrorEvent", "new ErrorEvent('x')" },
        { "CloseEvent", "new CloseEvent('x')" },
        { "PopStateEvent", "new PopStateEvent('x')" },
        { "SecurityPolicyViolationEvent", "new SecurityPolicyViolationEvent('x')" },
        { "AnimationEvent", "new AnimationEvent('x')" },
        { "TransitionEvent", "new TransitionEvent('x')" },
        { "MediaQueryListEvent", "new MediaQueryListEvent('x')" },
        { "DOMPointReadOnly", "new DOMPointReadOnly()" },
        { "DOMPoint", "new DOMPoint()" },
        { "DOMRectReadOnly", "new DOMRectReadOnly()" },
        { "DOMRect", "new DOMRect()" },
        { "DOMRectList", "document.body.getClientRects()" },
        { "DOMQuad", "new DOMQuad({}, {}, {}, {})" },
        { "DOMMatrixReadOnly", "new DOMMatrixReadOnly()" },
        { "DOMMatrix", "new DOMMatrix()" },
        { "MutationObserver", "new MutationObserver(() => {})" },
        { "MutationRecord", "(() => { const o = new MutationObserver(() => {}); o.observe(document.body, {attributes: true});"
          " document.body.title = 'r'; return o.takeRecords()[0]; })()" },
        { "IntersectionObserver", "new IntersectionObserver(() => {})" },
        { "ResizeObserver", "new ResizeObserver(() => {})" },
        { "CustomElementRegistry", "customElements" },
        { "Animation", "document.body.animate(null)" },
        { "Location", "location" },
        { "History", "history" },
        { "Navigator", "navigator" },
        { "Screen", "screen" },
        { "Storage", "localStorage" },
        { "Crypto", "crypto" },
        { "Geolocation", "navigator.geolocation" },
        { "Performance", "performance" },
        { "PerformanceResourceTiming", "performance.timing" },
        { "MediaQueryList", "matchMedia('all')" },
        { "URL", "new URL('http://e.test/')" },
        { "URLSearchParams", "new URLSearchParams()" },
        { "TextDecoder", "new TextDecoder()" },
        { "TextEncoder", "new TextEncoder()" },
        // SVG elements through createElementNS, values through the svg
        // element's factories and the elements' attributes.
        { "SVGElement", "document.createElementNS('http://www.w3.org/2000/svg', 'g')" },
        { "SVGSVGElement", "document.createElementNS('http://www.w3.org/2000/svg', 'svg')" },
        { "SVGCircleElement", "document.createElementNS('http://www.w3.org/2000/svg', 'circle')" },
        { "SVGEllipseElement", "document.createElementNS('http://www.w3.org/2000/svg', 'ellipse')" },
        { "SVGLineElement", "document.createElementNS('http://www.w3.org/2000/svg', 'line')" },
        { "SVGRectElement", "document.createElementNS('http://www.w3.org/2000/svg', 'rect')" },
        { "SVGImageElement", "document.createElementNS('http://www.w3.org/2000/svg', 'image')" },
        { "SVGClipPathElement", "document.createElementNS('http://www.w3.org/2000/svg', 'clipPath')" },
        { "SVGMarkerElement", "document.createElementNS('http://www.w3.org/2000/svg', 'marker')" },
        { "SVGGradientElement", "document.createElementNS('http://www.w3.org/2000/svg', 'linearGradient')" },
        { "SVGLinearGradientElement", "document.createElementNS('http://www.w3.org/2000/svg', 'linearGradient')" },
        { "SVGRadialGradientElement", "document.createElementNS('http://www.w3.org/2000/svg', 'radialGradient')" },
        { "SVGAnimationElement", "document.createElementNS('http://www.w3.org/2000/svg', 'animate')" },
        { "SVGTextElement", "document.createElementNS('http://www.w3.org/2000/svg', 'text')" },
        { "SVGLength", "document.createElementNS('http://www.w3.org/2000/svg', 'svg').createSVGLength()" },
        { "SVGAngle", "document.createElementNS('http://www.w3.org/2000/svg', 'svg').createSVGAngle()" },
        { "SVGNumber", "document.createElementNS('http://www.w3.org/2000/svg', 'svg').createSVGNumber()" },
        { "SVGTransform", "document.createElementNS('http://www.w3.org/2000/svg', 'svg').createSVGTransform()" },
        { "SVGLengthList", "document.createElementNS('http://www.w3.org/2000/svg', 'text').x.baseVal" },
        { "SVGTransformList", "document.createElementNS('http://www.w3.org/2000/svg', 'circle').transform.baseVal" },
        { "SVGAnimatedLength", "document.createElementNS('http://www.w3.org/2000/svg', 'circle').r" },
        { "SVGAnimatedLengthList", "document.createElementNS('http://www.w3.org/2000/svg', 'text').x" },
        { "SVGAnimatedTransformList", "document.createElementNS('http://www.w3.org/2000/svg', 'circle').transform" },
        { "SVGAnimatedAngle", "document.createElementNS('http://www.w3.org/2000/svg', 'marker').orientAngle" },
        { "SVGAnimatedEnumeration",
            "document.createElementNS('http://www.w3.org/2000/svg', 'clipPath').clipPathUnits" },
        // No document is one: the sweep never evaluates it.
        { "SVGDocument", "undefined" },
        // Their members are all on the prototype: the sweep never evaluates
        // these (a stream would connect; a position error comes only to a
        // callback).
        { "EventSource", "undefined" },
        { "PositionError", "undefined" },
        // Entries come only from a delivery; their getters are all on the
        // prototype, so the sweep never evaluates these.
        { "IntersectionObserverEntry", "undefined" },
        { "ResizeObserverEntry", "undefined" },
        // The rules of the sheet made below, by index.
        { "StyleSheet", "sweepSheet" },
        { "CSSStyleSheet", "sweepSheet" },
        { "StyleSheetList", "document.styleSheets" },
        { "MediaList", "sweepSheet.media" },
        { "CSSRuleList", "sweepSheet.cssRules" },
        { "CSSRule", "sweepSheet.cssRules[1]" },
        { "CSSImportRule", "sweepSheet.cssRules[0]" },
        { "CSSNamespaceRule", "sweepSheet.cssRules[1]" },
        { "CSSStyleRule", "sweepSheet.cssRules[2]" },
        { "CSSGroupingRule", "sweepSheet.cssRules[3]" },
        { "CSSConditionRule", "sweepSheet.cssRules[3]" },
        { "CSSMediaRule", "sweepSheet.cssRules[3]" },
        { "CSSSupportsRule", "sweepSheet.cssRules[4]" },
        { "CSSFontFaceRule", "sweepSheet.cssRules[5]" },
        { "CSSKeyframesRule", "sweepSheet.cssRules[6]" },
        { "CSSKeyframeRule", "sweepSheet.cssRules[6].cssRules[0]" },
        // The sheet parser makes no counter-style rules; the interface has
        // no members of its own.
        { "CSSCounterStyleRule", "undefined" },
        { "CSSStyleValue", "new CSSKeywordValue('a')" },
        { "CSSKeywordValue", "new CSSKeywordValue('a')" },
        { "CSSNumericValue", "new CSSUnitValue(1, 'px')" },
        { "CSSUnitValue", "new CSSUnitValue(1, 'px')" },
        { "CanvasRenderingContext2D", "document.createElement('canvas').getContext('2d')" },
        { "ImageBitmapRenderingContext", "document.createElement('canvas').getContext('bitmaprenderer')" },
        { "CanvasGradient", "document.createElement('canvas').getContext('2d').createLinearGradient(0, 0, 1, 1)" },
        { "CanvasPattern", "(() => { const c = document.createElement('canvas'); return c.getContext('2d').createPattern(c, ''); })()" },
        { "Path2D", "new Path2D()" },
        { "ImageData", "new ImageData(1, 1)" },
        { "TextMetrics", "document.createElement('canvas').getContext('2d').measureText('a')" },
        // No script can make one yet: its members are all on the prototype.
        { "ImageBitmap", "undefined" },
        { "ReadableStreamDefaultController", "(() => { let c; new ReadableStream({ start(x) { c = x; } }); return c; })()" },
    };
    // Makes one rule of each kind that the rows for rules ask for, in the order of their indexes:
    // import, namespace, style, media, supports, font face and keyframes. The import and namespace
    // rules must come first, as CSS drops them after other rules. sweepSheet is put on window
    // because the receivers' expressions are evaluated in later scripts.
    run("const sweepStyle = document.createElement('style'); sweepStyle.textContent = '@import url(data:text/css,);"
        " @namespace x url(y); p {} @media all { b {} } @supports (display: grid) { i {} }"
        " @font-face { font-family: f; src: url(x.woff) } @keyframes k { from {} }'; document.head.appendChild(sweepStyle);"
        " window.sweepSheet = sweepStyle.sheet;");
    // Guards the indexes used in the receivers table. If the parser dropped one rule, all later
    // ones would move up and the sweep would try members on rules of another kind, with many
    // misleading failures. So a difference here ends the test at once. The numbers are the rules'
    // types: 3 import, 10 namespace, 1 style, 4 media, 12 supports, 5 font face and 7 keyframes.
    ASSERT_EQ(run("Array.from(sweepSheet.cssRules, r => r.type).join()"), "3,10,1,4,12,5,7");
    // The controller's interface has no window global: the sweep names it
    // through one.
    run("window.ReadableStreamDefaultController = " + std::string(receivers[sizeof(receivers) / sizeof(receivers[0]) - 1].expression)
        + ".constructor");
    // So have geolocation and its errors, whose interface object the first
    // error callback brings.
    run("window.Geolocation = navigator.geolocation.constructor;"
        "navigator.geolocation.getCurrentPosition(null, e => { window.PositionError = e.constructor; }, {timeout: 0})");
    // PositionError becomes a global only when the error callback has run, after its script. The
    // timeout of 0 makes the request fail soon. Without the global, each script that names
    // PositionError.prototype would end in a ReferenceError, hence the ASSERT.
    ASSERT_TRUE(waitUntil([&] { return run("typeof PositionError") == "function"; }));
    // Finds the script text for an object of the given interface. It returns text because the
    // result is built into larger scripts; nothing is evaluated here.
    auto receiverOf = [&](const std::string& interface) -> std::string {
        for (const Receiver& receiver : receivers) {
            // A std::string compared with a C string, so the characters are compared and not the
            // addresses.
            if (interface == receiver.interface)
                return receiver.expression;
        }
        // Reached when the generated table has an interface that the receivers lack. ADD_FAILURE
        // marks the test as failed but goes on; an ASSERT could not be used here, since it returns
        // without a value and this lambda returns a string.
        ADD_FAILURE() << "no receiver for " << interface;
        // Keeps the script that is being built well formed, so the sweep can go on with the other
        // members after the failure has been noted.
        return "undefined";
    };
    // Unforgeable operations are on each wrapper, the others on the
    // prototype.
    auto operationOf = [&](const std::string& holder, const std::string& interface, const std::string& name) {
        // Looks on the holder first; the receiver's expression is evaluated only if nothing is
        // found there. For appendChild the prototype answers, while for Location's assign the
        // prototype has nothing and location itself does. Brackets take any name, and the outer
        // parentheses let the caller add .call to whichever half was found.
        return "(" + holder + "['" + name + "'] || " + receiverOf(interface) + "['" + name + "'])";
    };
    // Writes an argument list as script text: 'a' in each place, except for the given value at the
    // dictionary's position. A count of 3 with position 1 and value 5 gives 'a', 5, 'a'. A
    // position of -1 matches no index, so the value is not used, and a count of 0 gives an empty
    // text.
    auto arguments = [](int count, int dictionaryPosition, const char* value) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            // The separator goes before each argument but the first, so the text never starts or
            // ends with a comma and can follow a receiver or stand alone.
            if (i)
                text += ", ";
            // A string suits most parameters as far as these checks go: they expect an error that
            // comes from the receiver, the number of arguments or the dictionary, not from what an
            // ordinary argument holds.
            text += i == dictionaryPosition ? value : "'a'";
        }
        return text;
    };
    // The checks are independent EXPECTs, so one failing member does not hide the others. They do
    // share the page, and a call that succeeds may change it; this is why the receivers are made
    // by expressions and not once for all.
    for (const Member& member : members) {
        std::string interface = member.interface;
        std::string name = member.name;
        // Window's members are own properties of the global object and not of Window.prototype, so
        // they need another place to be looked up.
        bool global = interface == "Window";
        // The script expression on which the member is expected: window for Window, and the
        // prototype for the others, for example Node.prototype.
        std::string holder = global ? "window" : interface + ".prototype";
        // Names the member in failure messages, as the same line checks them all, and is also
        // compared below to pick out one overloaded operation.
        std::string context = interface + "." + name;
        // Attributes are handled in full here. They take no argument list, so of all the checks
        // only the one on the receiver applies to them.
        if (member.kind == 'a' || member.kind == 's') {
            // Unforgeable attributes are on each wrapper, the others on the
            // prototype.
            std::string descriptor = "(Object.getOwnPropertyDescriptor(" + holder + ", '" + name
                + "') || Object.getOwnPropertyDescriptor(" + receiverOf(interface) + ", '" + name + "'))";
            // A plain object has no native behind it, so the getter must refuse it. Getting the
            // accessor from its descriptor is needed because reading the property would pass the
            // object it is read from as receiver.
            EXPECT_EQ(run(descriptor + ".get.call({})"), "TypeError: Illegal invocation") << context;
            // Read-only attributes have no setter to call; trying one would give an error about
            // undefined instead of the refusal that is expected.
            if (member.kind == 's') {
                // The value 1 is only there to make the call complete: the receiver has to be
                // refused whatever value is set.
                EXPECT_EQ(run(descriptor + ".set.call({}, 1)"), "TypeError: Illegal invocation") << context;
            }
            // Leaves before the branches for operations, the last of which would otherwise take an
            // attribute for a constructor.
            continue;
        }
        // Chooses by kind. The branches differ in what they can expect: a static operation has no
        // receiver, an overloaded one answers a short call in other words, and a constructor is
        // called with new.
        if (member.kind == 'f') {
            // A static operation: no receiver to check.
            if (member.required) {
                // Called on the interface object itself with one argument fewer than it needs.
                // With 2 required, one 'a' is passed and the message must say "needs 2 parameter,
                // but only 1 present."; the word parameter is the same for any number.
                EXPECT_EQ(run(interface + "['" + name + "'](" + arguments(member.required - 1, -1, "") + ")"),
                    "TypeError: Failed to execute '" + name + "' on '" + interface + "': needs "
                        + std::to_string(member.required) + " parameter, but only "
                        + std::to_string(member.required - 1) + " present.")
                    << context;
            }
        } else if (member.kind == 'v') {
            // An overloaded operation: the chosen form checks the receiver;
            // too few arguments match no form.
            std::string function = operationOf(holder, interface, name);
            // Every form of putImageData takes an ImageData first: strings
            // match none, and the dispatcher answers before any form checks
            // the receiver.
            bool platformObjectFirst = context == "CanvasRenderingContext2D.putImageData";
            // The number 1 can never be a platform object, so the form that was chosen has to
            // refuse it. All arguments are given, so that the call is not refused for their number
            // first. With a count of 0 the text ends in "call(1, )", which JavaScript allows.
            EXPECT_EQ(run(function + ".call(1, " + arguments(member.count, -1, "") + ")"),
                platformObjectFirst ? "TypeError: Failed to execute 'putImageData' on 'CanvasRenderingContext2D': No "
                                      "function was found that matched the signature provided."
                                    : "TypeError: Illegal invocation")
                << context;
            // A form without required arguments takes every short call.
            if (member.required) {
                // Here the receiver is a real one, so the number of arguments is the only thing
                // wrong. The comma after the receiver is written only if an argument follows, that
                // is when more than one is required.
                std::string shortResult = run(function + ".call(" + receiverOf(interface)
                    + (member.required > 1 ? ", " : "") + arguments(member.required - 1, -1, "") + ")");
                // Looks for the end of the message only, because its beginning differs:
                // XMLHttpRequest's open is reported with an empty name, while drawImage is
                // reported with its own. On failure the whole answer is printed beside the member.
                EXPECT_NE(shortResult.find("No function was found that matched the signature provided."),
                    std::string::npos)
                    << context << ": " << shortResult;
            }
        } else if (member.kind == 'o') {
            // Built once, as the checks of this branch all call the same function and differ in
            // receiver and arguments.
            std::string function = operationOf(holder, interface, name);
            // A complete argument list with a wrong receiver, so the refusal must be about the
            // receiver. Overloaded operations are checked alike, but with an exception that
            // ordinary ones do not need.
            EXPECT_EQ(run(function + ".call(1, " + arguments(member.count, -1, "") + ")"),
                "TypeError: Illegal invocation")
                << context;
            // The start of a call with a proper receiver. The parenthesis is left open on purpose:
            // the two checks below add their own arguments and close it.
            std::string call = function + ".call(" + receiverOf(interface);
            // An operation without required arguments accepts a call with none, so there is no
            // error to expect.
            if (member.required) {
                // One argument below the required number, with a comma only if any is left to
                // pass. With 1 required the call is just the receiver, and the message must say
                // that 0 are present.
                std::string shortCall = call + (member.required > 1 ? ", " : "")
                    + arguments(member.required - 1, -1, "") + ")";
                // The exact text is compared, with the operation's and the interface's own names.
                // So it also shows when a member is reported under the name of another interface
                // that shares its code.
                EXPECT_EQ(run(shortCall),
                    "TypeError: Failed to execute '" + name + "' on '" + interface + "': needs "
                        + std::to_string(member.required) + " parameter, but only "
                        + std::to_string(member.required - 1) + " present.")
                    << context;
            }
            // Position 0 is a valid one, so the test is for 0 or more and not for a nonzero value.
            if (member.dictionaryPosition >= 0) {
                // The number 5 is neither an object nor undefined or null, the two that other
                // cases show to be taken as an empty dictionary. With a count of 2 and position 1
                // the call ends in 'a', 5). The message must name the dictionary, as in "Failed to
                // generate GetRootNodeOptions from non-object", and must come before any complaint
                // about the 'a' strings.
                EXPECT_EQ(run(call + ", " + arguments(member.count, member.dictionaryPosition, "5") + ")"),
                    std::string("TypeError: Failed to generate ") + member.dictionary + " from non-object")
                    << context;
            }
        } else {
            // What is left are the constructors. There is no receiver to get wrong, so only the
            // argument checks remain.
            if (member.required) {
                // The same short call as for operations, but through new and with "Failed to
                // construct" in the message. new EventSource() with its one required argument must
                // say that it needs 1 and that 0 are present.
                EXPECT_EQ(run("new " + interface + "(" + arguments(member.required - 1, -1, "") + ")"),
                    "TypeError: Failed to construct '" + interface + "': needs " + std::to_string(member.required)
                        + " parameter, but only " + std::to_string(member.required - 1) + " present.")
                    << context;
            }
            // As for operations, a negative position stands for a constructor without a
            // dictionary.
            if (member.dictionaryPosition >= 0) {
                // A full call with 5 at the dictionary's place. For Event this is the call new
                // Event('a', 5), which has to fail with "Failed to generate EventInit from
                // non-object".
                EXPECT_EQ(run("new " + interface + "(" + arguments(member.count, member.dictionaryPosition, "5") + ")"),
                    std::string("TypeError: Failed to generate ") + member.dictionary + " from non-object")
                    << context;
            }
        }
        // One argument or none cannot be converted in a wrong order. The check stands after the
        // others, so members with few arguments still get those.
        if (member.count < 2)
            continue;
        // Each argument logs its position whenever the conversion reads it;
        // once a later argument was read, no earlier one may have been read
        // before it.
        std::string probes;
        // Gives "probe(0), probe(1)" for a count of 2. Each probe knows its index and reports it
        // when it is read, so the log shows which argument was touched when.
        for (int i = 0; i < member.count; ++i)
            probes += std::string(i ? ", " : "") + "probe(" + std::to_string(i) + ")";
        // The call differs by kind: new for constructors, the interface object for static
        // operations, and for the two other kinds the function with a real receiver, so that it
        // gets past the receiver check and as far as converting its arguments.
        std::string target = member.kind == 'c' ? "new " + interface + "(" + probes + ")"
            : member.kind == 'f'                ? interface + "['" + name + "'](" + probes + ")"
                                                : operationOf(holder, interface, name) + ".call(" + receiverOf(interface) + ", "
                + probes + ")";
        // A probe is a Proxy whose get trap logs its index on any property read. It gives a
        // toString so that string conversions succeed, and undefined for the rest. The call may
        // still throw on a probe, which is caught; the log up to there is what counts. It may not
        // rise: 2,2,1,0 is ordered, as one conversion can read several properties, but 0,1 is not,
        // and is returned as it stands. An empty log passes as ordered.
        std::string source = "const log = []; const probe = i => new Proxy({}, { get(t, k) { log.push(i);"
                             " return k === 'toString' ? () => 'v' : undefined; } });"
                             "try { "
            + target + " } catch (e) {} log.every((v, i) => !i || log[i - 1] >= v) ? 'ordered' : log.join()";
        // On failure the answer is the log itself, such as "0,1", which shows the argument that
        // was read too early.
        EXPECT_EQ(run(source), "ordered") << context;
    }
}

} // namespace
