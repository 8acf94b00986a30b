// The DOM as page scripts see it, run on a loaded page: interface objects
// and their prototype chains, the window globals and named lookup, the full
// units (EventTarget, Event, CustomEvent, DOMException, Node, NodeList and
// the first members of Document, CharacterData and Window), the shape of
// each full unit, and a sweep over every generated member.
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "support/EngineThread.h"
#include "support/ScriptCases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using VexaDelegate::WebContainer;
using VexaTest::waitUntil;

const char* const page = "<body>hello<div id=x><p id=p1>a</p></div><span id=twice></span><i id=twice></i>";

class DOMBindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vexa-dom-bindings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        VexaDelegate::Vexa::Initialize(pattern);
        container = WebContainer::Create(64, 48, 1, "DejaVu Sans", "en-US", "UTC");
        container->LoadData(page);
        ASSERT_TRUE(waitUntil([&] { return container->EvaluateJavaScript("document.getElementById('x') !== null") == "true"; }));
    }
    void TearDown() override
    {
        container->Destroy();
        VexaDelegate::Vexa::Finalize();
    }

    // The value of a script as text, or "Name: message" of what it threw.
    std::string run(const std::string& source)
    {
        return VexaTest::runScript(container, source);
    }
    using Case = VexaTest::ScriptCase;
    void expectAll(const std::vector<Case>& cases) { VexaTest::expectScriptCases(container, cases); }

    WebContainer* container { nullptr };
};

TEST_F(DOMBindings, GlobalsAndPrototypeChains)
{
    expectAll({
        // An assignment before any read makes the interface object first;
        // wrappers keep its prototype.
        { "HTMLBodyElement = 5; Object.prototype.toString.call(document.body)", "[object HTMLBodyElement]" },
        { "window.HTMLBodyElement", "5" },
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

TEST_F(DOMBindings, EventTargetAndEvents)
{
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

TEST_F(DOMBindings, DOMExceptions)
{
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

TEST_F(DOMBindings, NodesAndNodeLists)
{
    expectAll({
        { "const e = document.createElement('p'); e.childNodes === e.childNodes", "true" },
        { "const l = x.childNodes; const n = l.length; x.appendChild(document.createElement('b')); l.length - n", "1" },
        { "const l = document.body.childNodes; l[0] === document.body.firstChild && l[l.length] === undefined",
            "true" },
        { "const l = x.childNodes; const first = l[0]; l[0] = 5; (l[0] === first) + ' ' + delete l[0] + ' ' + (l[0] === first)",
            "true true true" },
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

// Each full unit's interface object and prototype, as their interfaces
// declare them: the length, the parent interface, and the prototype's own
// property names in order (then the interface object's own constants).
TEST_F(DOMBindings, ShapeOfEachFullUnit)
{
    struct Shape {
        const char* interface;
        const char* expected;
    };
    const Shape shapes[] = {
        { "EventTarget", "0 none constructor,addEventListener,removeEventListener,dispatchEvent" },
        { "Event",
            "1 none constructor,NONE,CAPTURING_PHASE,AT_TARGET,BUBBLING_PHASE,type,target,srcElement,currentTarget,"
            "eventPhase,cancelBubble,bubbles,cancelable,defaultPrevented,composed,timeStamp,stopPropagation,"
            "stopImmediatePropagation,preventDefault,initEvent" },
        { "CustomEvent", "1 Event constructor,detail,initCustomEvent" },
        { "MessageEvent", "1 Event constructor,data,origin,lastEventId,source,ports" },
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
        { "CharacterData", "0 Node constructor,length" },
        { "Document", "0 Node constructor,body,defaultView,createElement,getElementById" },
        { "Window", "0 EventTarget constructor" },
        { "HTMLBodyElement",
            "0 HTMLElement constructor,onblur,onerror,onfocus,onload,onresize,onmessage,onmessageerror,onunload" },
        { "XMLHttpRequestEventTarget",
            "0 EventTarget constructor,onloadstart,onprogress,onabort,onerror,onload,ontimeout,onloadend" },
        { "XMLHttpRequest",
            "0 XMLHttpRequestEventTarget constructor,UNSENT,OPENED,HEADERS_RECEIVED,LOADING,DONE,onreadystatechange,"
            "readyState,timeout,withCredentials,upload,status,statusText,responseType,response,responseText,"
            "responseXML,open,setRequestHeader,send,abort,getResponseHeader,getAllResponseHeaders,overrideMimeType" },
        { "XMLHttpRequestUpload", "0 XMLHttpRequestEventTarget constructor" },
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
    };
    for (const Shape& shape : shapes) {
        std::string name = shape.interface;
        std::string source = name + ".length + ' ' + (Object.getPrototypeOf(" + name
            + ".prototype) === Object.prototype || Object.getPrototypeOf(" + name
            + ".prototype) === Error.prototype ? 'none' : Object.getPrototypeOf(" + name
            + ".prototype)[Symbol.toStringTag]) + ' ' + Object.getOwnPropertyNames(" + name + ".prototype)";
        EXPECT_EQ(run(source), shape.expected) << name;
        EXPECT_EQ(run(name + ".prototype[Symbol.toStringTag]"), name);
    }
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
        { "Object.getOwnPropertyNames(window).filter(n => ['window', 'document', 'innerWidth', 'innerHeight',"
          " 'postMessage'].includes(n))",
            "window,document,innerWidth,innerHeight,postMessage" },
        { "const d = Object.getOwnPropertyDescriptor(window, 'postMessage'); [d.writable, d.enumerable, d.configurable, d.value.length]",
            "true,true,true,2" },
    });
}

// Every member of every full unit, from the generator's table: a receiver
// of another kind, one argument short, a non-object dictionary, and the
// order in which the arguments are converted (the last first).
TEST_F(DOMBindings, SweepOfGeneratedMembers)
{
    struct Member {
        const char* interface;
        const char* name;
        char kind;
        int required;
        int count;
        int dictionaryPosition;
        const char* dictionary;
    };
    static const Member members[] = {
#define QUENDRIL_BINDING_MEMBER(interface, name, kind, required, count, position, dictionary) \
    { interface, name, kind, required, count, position, dictionary },
#include "binding/generated/BindingMembers.inc"
#undef QUENDRIL_BINDING_MEMBER
    };
    // A receiver of each interface.
    struct Receiver {
        const char* interface;
        const char* expression;
    };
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
        { "ReadableStreamDefaultController", "(() => { let c; new ReadableStream({ start(x) { c = x; } }); return c; })()" },
    };
    // The controller's interface has no window global: the sweep names it
    // through one.
    run("window.ReadableStreamDefaultController = " + std::string(receivers[sizeof(receivers) / sizeof(receivers[0]) - 1].expression)
        + ".constructor");
    auto receiverOf = [&](const std::string& interface) -> std::string {
        for (const Receiver& receiver : receivers) {
            if (interface == receiver.interface)
                return receiver.expression;
        }
        ADD_FAILURE() << "no receiver for " << interface;
        return "undefined";
    };
    auto arguments = [](int count, int dictionaryPosition, const char* value) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i)
                text += ", ";
            text += i == dictionaryPosition ? value : "'a'";
        }
        return text;
    };
    for (const Member& member : members) {
        std::string interface = member.interface;
        std::string name = member.name;
        bool global = interface == "Window";
        std::string holder = global ? "window" : interface + ".prototype";
        std::string context = interface + "." + name;
        if (member.kind == 'a' || member.kind == 's') {
            // Unforgeable attributes are on each wrapper, the others on the
            // prototype.
            std::string descriptor = "(Object.getOwnPropertyDescriptor(" + holder + ", '" + name
                + "') || Object.getOwnPropertyDescriptor(" + receiverOf(interface) + ", '" + name + "'))";
            EXPECT_EQ(run(descriptor + ".get.call({})"), "TypeError: Illegal invocation") << context;
            if (member.kind == 's') {
                EXPECT_EQ(run(descriptor + ".set.call({}, 1)"), "TypeError: Illegal invocation") << context;
            }
            continue;
        }
        if (member.kind == 'f') {
            // A static operation: no receiver to check.
            if (member.required) {
                EXPECT_EQ(run(interface + "['" + name + "'](" + arguments(member.required - 1, -1, "") + ")"),
                    "TypeError: Failed to execute '" + name + "' on '" + interface + "': needs "
                        + std::to_string(member.required) + " parameter, but only "
                        + std::to_string(member.required - 1) + " present.")
                    << context;
            }
        } else if (member.kind == 'o') {
            std::string function = holder + "['" + name + "']";
            EXPECT_EQ(run(function + ".call(1, " + arguments(member.count, -1, "") + ")"),
                "TypeError: Illegal invocation")
                << context;
            std::string call = function + ".call(" + receiverOf(interface);
            if (member.required) {
                std::string shortCall = call + (member.required > 1 ? ", " : "")
                    + arguments(member.required - 1, -1, "") + ")";
                EXPECT_EQ(run(shortCall),
                    "TypeError: Failed to execute '" + name + "' on '" + interface + "': needs "
                        + std::to_string(member.required) + " parameter, but only "
                        + std::to_string(member.required - 1) + " present.")
                    << context;
            }
            if (member.dictionaryPosition >= 0) {
                EXPECT_EQ(run(call + ", " + arguments(member.count, member.dictionaryPosition, "5") + ")"),
                    std::string("TypeError: Failed to generate ") + member.dictionary + " from non-object")
                    << context;
            }
        } else {
            if (member.required) {
                EXPECT_EQ(run("new " + interface + "(" + arguments(member.required - 1, -1, "") + ")"),
                    "TypeError: Failed to construct '" + interface + "': needs " + std::to_string(member.required)
                        + " parameter, but only " + std::to_string(member.required - 1) + " present.")
                    << context;
            }
            if (member.dictionaryPosition >= 0) {
                EXPECT_EQ(run("new " + interface + "(" + arguments(member.count, member.dictionaryPosition, "5") + ")"),
                    std::string("TypeError: Failed to generate ") + member.dictionary + " from non-object")
                    << context;
            }
        }
        if (member.count < 2)
            continue;
        // Each argument logs its position whenever the conversion reads it;
        // once a later argument was read, no earlier one may have been read
        // before it.
        std::string probes;
        for (int i = 0; i < member.count; ++i)
            probes += std::string(i ? ", " : "") + "probe(" + std::to_string(i) + ")";
        std::string target = member.kind == 'c' ? "new " + interface + "(" + probes + ")"
            : member.kind == 'f'                ? interface + "['" + name + "'](" + probes + ")"
                                                : holder + "['" + name + "'].call(" + receiverOf(interface) + ", "
                + probes + ")";
        std::string source = "const log = []; const probe = i => new Proxy({}, { get(t, k) { log.push(i);"
                             " return k === 'toString' ? () => 'v' : undefined; } });"
                             "try { "
            + target + " } catch (e) {} log.every((v, i) => !i || log[i - 1] >= v) ? 'ordered' : log.join()";
        EXPECT_EQ(run(source), "ordered") << context;
    }
}

} // namespace
