// Structured clone through its tree: the node and payload each kind of value
// becomes, the value rebuilt from it, what a transfer list moves, and the
// clones that are refused.
#include "BlankPageFixture.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/ImageBitmap.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Serializer.h"
#include "core/page/Window.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include <vector>

namespace {

using namespace Quendril;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;
using Kind = SerializedTypedData::Kind;
using Query = bool (SerializedData::*)() const;

class StructuredClone : public VexaTest::BlankPageFixture {
protected:
    Window* window() { return view->mainContext()->window(); }
    ExecutionContext* context() { return window()->document()->executionContext(); }
    Kestrone::ValueRef* evaluate(const char* source)
    {
        return window()->bindingInstance()->evaluateString(String::fromUTF8(source), nullptr);
    }
    // The text of function(arguments...).
    std::string call(const char* function, std::vector<Kestrone::ValueRef*> arguments)
    {
        ScriptBindingWindowInstance* instance = window()->bindingInstance();
        Kestrone::ValueRef* result = instance->callFunction(
            evaluate(function), Kestrone::ValueRef::createUndefined(), arguments.size(), arguments.data());
        return instance->valueToString(result)->toUTF8String();
    }
    // A new 3 by 2 bitmap in the page's global "bitmap".
    ImageBitmap* makeBitmap()
    {
        auto* bitmap = new ImageBitmap(context(), BufferedNativeImageDataImpl::create(3, 2));
        call("(b) => { globalThis.bitmap = b; }", { bitmap->scriptObject() });
        return bitmap;
    }
    // The tree of value with the transfer list's objects moved.
    SerializeWithTransferResult* serialize(Kestrone::ValueRef* value, std::vector<Kestrone::ValueRef*> transfer)
    {
        auto* result = new SerializeWithTransferResult();
        Serializer::serializeWithTransfer(context(), window()->bindingInstance()->context(), value, transfer.data(),
            transfer.size(), *result);
        return result;
    }
    std::vector<Kestrone::ValueRef*> transferList(const char* const (&sources)[2])
    {
        std::vector<Kestrone::ValueRef*> list;
        for (const char* source : sources) {
            if (source)
                list.push_back(evaluate(source));
        }
        return list;
    }
};

// How many of the payload's type tests answer true.
int trueQueries(SerializedData* data)
{
    const Query queries[] = { &SerializedData::isPrimitiveValue, &SerializedData::isString, &SerializedData::isArray,
        &SerializedData::isPlatformObject, &SerializedData::isObject, &SerializedData::isMap, &SerializedData::isSet,
        &SerializedData::isTransfered, &SerializedData::isArrayBuffer, &SerializedData::isArrayBufferView };
    int count = 0;
    for (Query query : queries)
        count += (data->*query)() ? 1 : 0;
    return count;
}

TEST_F(StructuredClone, ValuesRebuildFromTheirNodes)
{
    const struct RoundTrip {
        const char* value; // a script expression
        const char* transfer[2]; // script expressions of the transfer list
        Kind kind; // of the root node
        Query payload; // the root payload's own type test; null: no payload
        const char* check; // (original, copy) => text
        const char* expected;
    } trips[] = {
        // Primitives: integers, other numbers (-0 stays -0), strings with a
        // lone surrogate; symbols and BigInt values become undefined.
        { "42", {}, SerializedTypedData::Int32, &SerializedData::isPrimitiveValue, "(v, c) => typeof c + c", "number42" },
        { "-0", {}, SerializedTypedData::Double, &SerializedData::isPrimitiveValue, "(v, c) => Object.is(c, -0)",
            "true" },
        { "'a\\uD800\\u00e9'", {}, SerializedTypedData::StringValue, &SerializedData::isString,
            "(v, c) => c === v", "true" },
        { "[undefined, null, true, 2 ** 31, 0.5, Symbol('s'), 5n]", {}, SerializedTypedData::Array,
            &SerializedData::isArray, "(v, c) => c.map((x) => typeof x + ':' + String(x)).join()",
            "undefined:undefined,object:null,boolean:true,number:2147483648,number:0.5,undefined:undefined,"
            "undefined:undefined" },
        { "undefined", {}, SerializedTypedData::Undefined, nullptr, "(v, c) => c", "undefined" },
        { "null", {}, SerializedTypedData::Null, nullptr, "(v, c) => c", "null" },
        // Wrappers and dates rebuild as objects of the same value; a RegExp
        // becomes undefined.
        { "new Date(86400000)", {}, SerializedTypedData::DateObject, &SerializedData::isPrimitiveValue,
            "(v, c) => c !== v && c instanceof Date && c.getTime()", "86400000" },
        { "[new Boolean(false), new Number(2.5), new String('s')]", {}, SerializedTypedData::Array,
            &SerializedData::isArray, "(v, c) => c.map((x) => typeof x + ':' + x.valueOf()).join()",
            "object:false,object:2.5,object:s" },
        { "new String('w')", {}, SerializedTypedData::StringObject, &SerializedData::isString,
            "(v, c) => c instanceof String && c.length", "1" },
        { "/a/g", {}, SerializedTypedData::Undefined, nullptr, "(v, c) => c", "undefined" },
        // Maps and Sets keep their order and key identity.
        { "(() => { const k = {}; return new Map([[k, 1], ['b', k]]); })()", {}, SerializedTypedData::Map,
            &SerializedData::isMap,
            "(v, c) => [c.size, [...c.keys()][0] === [...c.values()][1], [...c.keys()][1], c.has([...v.keys()][0])]",
            "2,true,b,false" },
        { "new Set([3, 1, 2])", {}, SerializedTypedData::Set, &SerializedData::isSet, "(v, c) => [...c]", "3,1,2" },
        // Arrays keep their length and holes and drop named properties; a
        // sparse array of the largest length holds only what it has.
        { "(() => { const a = [1, , 3]; a.length = 5; a.name = 'x'; return a; })()", {}, SerializedTypedData::Array,
            &SerializedData::isArray, "(v, c) => [c.length, 0 in c, 1 in c, 2 in c, c[2], 'name' in c]",
            "5,true,false,true,3,false" },
        { "(() => { const a = []; a[4294967294] = 'last'; return a; })()", {}, SerializedTypedData::Array,
            &SerializedData::isArray, "(v, c) => [c.length, c[4294967294], Object.keys(c).length]",
            "4294967295,last,1" },
        // Cycles and shared references keep their shape.
        { "(() => { const o = { n: 1 }; o.self = o; o.pair = [o, o]; return o; })()", {}, SerializedTypedData::Object,
            &SerializedData::isObject, "(v, c) => [c !== v, c.self === c, c.pair[0] === c, c.pair[1] === c, c.n]",
            "true,true,true,true,1" },
        // A class instance becomes a plain object of its own properties, as
        // enumerable data properties (accessors give their value).
        { "(() => { class P { get g() { return 5; } } const p = new P(); p.x = 1;"
          " Object.defineProperty(p, 'h', { value: 2 }); Object.defineProperty(p, 'a', { get: () => 3 });"
          " return p; })()",
            {}, SerializedTypedData::Object, &SerializedData::isObject,
            "(v, c) => [Object.getPrototypeOf(c) === Object.prototype, JSON.stringify(c), 'g' in c]",
            "true,{\"x\":1,\"h\":2,\"a\":3},false" },
        // Views of one buffer rebuild over one new buffer, at their offsets.
        { "(() => { const b = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]).buffer;"
          " return [new Uint8Array(b, 2, 4), new Int16Array(b, 4), new DataView(b, 6), b]; })()",
            {}, SerializedTypedData::Array, &SerializedData::isArray,
            "(v, c) => { const [u, i, d, b] = c; u[2] = 0xff;"
            " return [u.buffer === b, i.buffer === b, d.buffer === b, b !== v[3], u.byteOffset, i.length,"
            " d.getUint8(0), i[0], [...new Uint8Array(b)], [...new Uint8Array(v[3])]].join(' '); }",
            "true true true true 2 2 7 1791 1,2,3,4,255,6,7,8 1,2,3,4,5,6,7,8" },
        { "new Float64Array([1.5, -2]).subarray(1)", {}, SerializedTypedData::TypedArray,
            &SerializedData::isArrayBufferView,
            "(v, c) => [c instanceof Float64Array, c.byteOffset, c.length, c[0], c.buffer.byteLength]", "true,8,1,-2,16" },
        // A transferred ArrayBuffer arrives with its bytes and is detached,
        // and so are views of it left in the sender.
        { "(globalThis.moved = new Uint8Array([7, 8, 9]).buffer, globalThis.view = new Uint8Array(moved, 1),"
          " { moved, view })",
            { "moved" }, SerializedTypedData::Object, &SerializedData::isObject,
            "(v, c) => [c.moved.byteLength, c.view.buffer === c.moved, [...c.view], moved.byteLength, view.length]",
            "3,true,8,9,0,0" },
        { "(globalThis.alone = new ArrayBuffer(2), alone)", { "alone" }, SerializedTypedData::ArrayBuffer,
            &SerializedData::isArrayBuffer, "(v, c) => [c !== v, c.byteLength, v.byteLength]", "true,2,0" },
        // A transferred bitmap is usable where it arrives; the sender's is
        // closed.
        { "({ b: bitmap, again: bitmap })", { "bitmap" }, SerializedTypedData::Object, &SerializedData::isObject,
            "(v, c) => [c.b === c.again, c.b instanceof ImageBitmap, c.b.width, c.b.height, bitmap.width,"
            " bitmap.height]",
            "true,true,3,2,0,0" },
        { "bitmap", { "bitmap" }, SerializedTypedData::PlatformObject, &SerializedData::isTransfered,
            "(v, c) => [c !== v, c.width, v.width]", "true,3,0" },
    };
    onEngineThread([&] {
        showPage("");
        for (const RoundTrip& trip : trips) {
            makeBitmap();
            Kestrone::ValueRef* value = evaluate(trip.value);
            SerializeWithTransferResult* result = serialize(value, transferList(trip.transfer));
            ASSERT_NE(result->root, nullptr) << trip.value;
            EXPECT_EQ(result->root->kind, trip.kind) << trip.value;
            if (trip.payload) {
                ASSERT_NE(result->root->data, nullptr) << trip.value;
                EXPECT_TRUE((result->root->data->*trip.payload)()) << trip.value;
                EXPECT_EQ(trueQueries(result->root->data), 1) << trip.value;
            } else {
                EXPECT_EQ(result->root->data, nullptr) << trip.value;
            }
            EXPECT_EQ(result->deserialize, &Serializer::deserializeWithTransfer);
            Kestrone::ValueRef* copy = nullptr;
            result->deserialize(context(), result, &copy, nullptr);
            ASSERT_NE(copy, nullptr) << trip.value;
            EXPECT_EQ(call(trip.check, { value, copy }), trip.expected) << trip.value;
        }
    });
}

TEST_F(StructuredClone, ATransferredBitmapIsReceivedOnce)
{
    onEngineThread([&] {
        showPage("");
        ImageBitmap* bitmap = makeBitmap();
        Kestrone::ValueRef* bitmapValue = evaluate("bitmap");
        Kestrone::ValueRef* buffer = evaluate("new ArrayBuffer(1)");
        SerializeWithTransferResult* result = serialize(evaluate("[1]"), { buffer, bitmapValue });
        EXPECT_TRUE(bitmap->isDetached());
        EXPECT_TRUE(bitmap->isClosed());
        // The list's order, a buffer's entry empty; the bitmap's node holds
        // what its transfer handed over.
        ASSERT_EQ(result->transferred.size(), 2u);
        EXPECT_EQ(result->transferred[0], nullptr);
        ASSERT_NE(result->transferred[1], nullptr);
        EXPECT_TRUE(result->transferred[1]->isTransfered());
        EXPECT_TRUE(result->transferred[1]->transferedData()->isTransfered());
        EXPECT_FALSE(result->transferred[1]->received);
        DeserializeWithTransferResult received;
        Kestrone::ValueRef* copy = nullptr;
        result->deserialize(context(), result, &copy, &received);
        EXPECT_TRUE(result->transferred[1]->received);
        ASSERT_EQ(received.values.size(), 1u);
        EXPECT_EQ(call("(b) => [b instanceof ImageBitmap, b.width, b.height]", { received.values[0] }), "true,3,2");
        // Its pixels went to one receiver: a second one gets nothing.
        try {
            result->deserialize(context(), result, &copy, nullptr);
            ADD_FAILURE() << "a transferred bitmap was received twice";
        } catch (DOMException* error) {
            EXPECT_EQ(error->code(), DOMException::DataCloneError);
        }
        // Page scripts move bitmaps the same way, by structuredClone and by
        // postMessage.
        makeBitmap();
        EXPECT_EQ(call("() => { const c = structuredClone([bitmap], { transfer: [bitmap] });"
                       " return [c[0].width, c[0].height, bitmap.width]; }",
                      {}),
            "3,2,0");
        makeBitmap();
        evaluate("globalThis.got = ''; addEventListener('message', (e) => { got = [e.data.width, e.data.height,"
                 " e.data === bitmap, bitmap.width].join(); }); postMessage(bitmap, '*', [bitmap]);");
    });
    EXPECT_TRUE(waitUntil([&] {
        std::string got;
        onEngineThread([&] { got = call("() => got", {}); });
        return !got.empty();
    }));
    onEngineThread([&] { EXPECT_EQ(call("() => got", {}), "3,2,false,0"); });
}

TEST_F(StructuredClone, RefusedClonesLeaveTheTransferListAlone)
{
    const struct Refusal {
        const char* value;
        const char* transfer[2];
        const char* message;
    } refusals[] = {
        { "({ f: () => 1 })", {}, "'() => 1' could not be cloned." },
        { "[new Error('e')]", {}, "'Error: e' could not be cloned." },
        { "Promise.resolve()", {}, "'[object Promise]' could not be cloned." },
        { "({ get g() { throw new TypeError('boom'); } })", {}, "'TypeError: boom' could not be cloned." },
        // A failing clone moves nothing of its transfer list.
        { "[bitmap, kept, () => 2]", { "bitmap", "kept" }, "'() => 2' could not be cloned." },
        // An object listed twice, a detached buffer in the list or the value,
        // and a bitmap already transferred away.
        { "1", { "bitmap", "bitmap" }, "An object is listed twice in the transfer list." },
        { "1", { "kept", "kept" }, "An object is listed twice in the transfer list." },
        { "1", { "detached" }, "ArrayBuffer is already detached." },
        { "[detachedView]", {}, "ArrayBuffer is already detached." },
        { "[gone]", {}, "'[object ImageBitmap]' could not be cloned." },
    };
    onEngineThread([&] {
        showPage("");
        ImageBitmap* gone = makeBitmap();
        evaluate("globalThis.gone = bitmap; globalThis.detached = new ArrayBuffer(4);"
                 " globalThis.detachedView = new Uint8Array(detached); structuredClone(0, { transfer: [gone, detached] });");
        ASSERT_TRUE(gone->isDetached());
        for (const Refusal& refusal : refusals) {
            ImageBitmap* bitmap = makeBitmap();
            evaluate("globalThis.kept = new ArrayBuffer(3)");
            try {
                serialize(evaluate(refusal.value), transferList(refusal.transfer));
                ADD_FAILURE() << refusal.value << " was cloned";
            } catch (DOMException* error) {
                EXPECT_EQ(error->name()->toUTF8String(), "DataCloneError") << refusal.value;
                EXPECT_EQ(error->message()->toUTF8String(), refusal.message) << refusal.value;
            }
            EXPECT_FALSE(bitmap->isDetached()) << refusal.value;
            EXPECT_EQ(call("() => [bitmap.width, kept.byteLength]", {}), "3,3") << refusal.value;
        }
    });
}

} // namespace
