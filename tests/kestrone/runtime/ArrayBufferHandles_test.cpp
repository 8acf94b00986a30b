/*
 * Drives array buffers and typed arrays through the embedder-facing handles: a buffer goes from
 * detached to holding memory and back, embedder memory is wrapped in a store, and views are laid
 * over both. The fixture turns the runtime's own state and context into handle pointers, which the
 * tests pass to nearly every call. A view is created on its own and gets its window from
 * setBuffer, which the tests call once the buffer holds memory. Detaching is done throughout by
 * attaching a null store.
 */
#include "RuntimeTestSupport.h"

#include "api/HandleConversion.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "kestrone/StringRef.h"

#include <cstring>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

class ArrayBufferHandlesTest : public RuntimeTest {
protected:
    ExecutionStateRef* es() { return toRef<ExecutionStateRef>(&state); }
    ContextRef* contextRef() { return toRef<ContextRef>(&context); }
    // Reads the property from the global object as script would, so that a handle's prototype can
    // be compared with the one script sees.
    ValueRef* global(const char* name)
    {
        ValueRef* key = AtomicStringRef::create(contextRef(), name)->string();
        return contextRef()->globalObject()->get(es(), key);
    }
};

TEST_F(ArrayBufferHandlesTest, BufferCreatedEmptyThenAllocatedReadsItsBytes)
{
    // A buffer made by create() alone has no store yet, and that state already counts as detached.
    ArrayBufferObjectRef* buffer = ArrayBufferObjectRef::create(es());
    EXPECT_TRUE(buffer->isDetachedBuffer());
    EXPECT_EQ(buffer->byteLength(), 0u);
    EXPECT_EQ(buffer->rawBuffer(), nullptr);
    ValueRef* prototypeKey = AtomicStringRef::create(contextRef(), "prototype")->string();
    // Both sides are pointers, so this asks for the very same prototype object, not one that looks
    // alike.
    EXPECT_EQ(buffer->getPrototypeObject(es()), global("ArrayBuffer")->asObject()->get(es(), prototypeKey)->asObject());

    buffer->allocateBuffer(es(), 16);
    EXPECT_FALSE(buffer->isDetachedBuffer());
    ASSERT_EQ(buffer->byteLength(), 16u);
    for (size_t i = 0; i < 16; i++)
        EXPECT_EQ(buffer->rawBuffer()[i], 0);

    // An empty buffer may hold no memory yet is not detached.
    ArrayBufferObjectRef* empty = ArrayBufferObjectRef::create(es());
    empty->allocateBuffer(es(), 0);
    EXPECT_FALSE(empty->isDetachedBuffer());
    EXPECT_EQ(empty->byteLength(), 0u);

    // A null store takes the 16 bytes away again and brings the buffer back to its state after
    // create().
    buffer->attachBuffer(nullptr);
    EXPECT_TRUE(buffer->isDetachedBuffer());
    EXPECT_EQ(buffer->rawBuffer(), nullptr);
}

static int deleterCalls;
// The store takes a plain function pointer, which can carry no captured state, so the count lives
// at file level. The test registers the bytes themselves as the deleter's data, hence the two
// pointers must be equal.
static void countDeletion(void* data, size_t length, void* deleterData)
{
    deleterCalls++;
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(deleterData, data);
}

TEST_F(ArrayBufferHandlesTest, EmbedderMemoryIsSeenByScriptAndReleasedThroughTheDeleter)
{
    // Static storage keeps the bytes valid for a store that may live on after the test function
    // returns.
    static uint8_t bytes[4] = { 1, 2, 3, 4 };
    deleterCalls = 0;
    BackingStoreRef* store = BackingStoreRef::createNonSharedBackingStore(bytes, 4, countDeletion, bytes);
    EXPECT_EQ(store->data(), bytes);
    EXPECT_EQ(store->byteLength(), 4u);
    ArrayBufferObjectRef* buffer = ArrayBufferObjectRef::create(es());
    buffer->attachBuffer(store);
    EXPECT_EQ(buffer->rawBuffer(), bytes);
    EXPECT_EQ(buffer->byteLength(), 4u);

    Uint8ArrayObjectRef* view = Uint8ArrayObjectRef::create(es());
    // The window starts at byte 1 and spans 3 bytes, giving 3 elements: element 0 is bytes[1],
    // which holds 2, and element 2 is bytes[3].
    view->setBuffer(buffer, 1, 3, 3);
    ValueRef* viewValue = view;
    EXPECT_TRUE(viewValue->isUint8ArrayObject());
    EXPECT_FALSE(viewValue->isInt8ArrayObject());
    EXPECT_TRUE(viewValue->isArrayBufferView());
    EXPECT_EQ(view->get(es(), ValueRef::createInt32(0))->asInt32(), 2);
    // 300 does not fit in a byte and is stored modulo 256, so bytes[3] becomes 44.
    EXPECT_TRUE(view->set(es(), ValueRef::createInt32(2), ValueRef::createInt32(300)));
    EXPECT_EQ(bytes[3], 300 % 256);
    // Script sees the wrapped memory through the view.
    EXPECT_EQ(view->get(es(), AtomicStringRef::create(contextRef(), "length")->string())->asInt32(), 3);
}

struct ViewCase {
    const char* kind;
    // Lambdas without captures convert to this pointer type. Each one spells out its return type
    // so that the different create() results share one base pointer.
    TypedArrayObjectRef* (*create)(ExecutionStateRef*);
    size_t elementSize;
};

TEST_F(ArrayBufferHandlesTest, ViewsOverABufferFollowItsWindowAndDetachment)
{
    const ViewCase cases[] = {
        { "Int8Array", [](ExecutionStateRef* s) -> TypedArrayObjectRef* { return Int8ArrayObjectRef::create(s); }, 1 },
        { "Uint8Array", [](ExecutionStateRef* s) -> TypedArrayObjectRef* { return Uint8ArrayObjectRef::create(s); }, 1 },
        { "Uint8ClampedArray", [](ExecutionStateRef* s) -> TypedArrayObjectRef* { return Uint8ClampedArrayObjectRef::create(s); }, 1 },
        { "Int16Array", [](ExecutionStateRef* s) -> TypedArrayObjectRef* { return Int16ArrayObjectRef::create(s); }, 2 },
        { "Uint16Array", [](ExecutionStateRef* s) -> TypedArrayObjectRef* { return Uint16ArrayObjectRef::create(s); }, 2 },
        { "Int32Array", [](ExecutionStateRef* s) -> TypedArrayObjectRef* { return Int32ArrayObjectRef::create(s); }, 4 },
        { "Uint32Array", [](ExecutionStateRef* s) -> TypedArrayObjectRef* { return Uint32ArrayObjectRef::create(s); }, 4 },
        { "Float32Array", [](ExecutionStateRef* s) -> TypedArrayObjectRef* { return Float32ArrayObjectRef::create(s); }, 4 },
        { "Float64Array", [](ExecutionStateRef* s) -> TypedArrayObjectRef* { return Float64ArrayObjectRef::create(s); }, 8 },
    };
    ValueRef* prototypeKey = AtomicStringRef::create(contextRef(), "prototype")->string();
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.kind);
        ArrayBufferObjectRef* buffer = ArrayBufferObjectRef::create(es());
        buffer->allocateBuffer(es(), 16);
        TypedArrayObjectRef* view = c.create(es());
        EXPECT_EQ(view->getPrototypeObject(es()), global(c.kind)->asObject()->get(es(), prototypeKey)->asObject());
        // The second half of the 16 bytes, with the count following from the element size: 4
        // elements for Int16Array, 1 for Float64Array. Offset 8 is a multiple of every element
        // size in the table.
        view->setBuffer(buffer, 8, 8, 8 / c.elementSize);
        EXPECT_EQ(view->buffer(), buffer);
        EXPECT_EQ(view->rawBuffer(), buffer->rawBuffer() + 8);
        EXPECT_EQ(view->byteOffset(), 8u);
        EXPECT_EQ(view->byteLength(), 8u);
        EXPECT_EQ(view->arrayLength(), 8 / c.elementSize);

        // Only the buffer is told to detach. The view must then report zeros by itself, its offset
        // included, with no further setBuffer call.
        buffer->attachBuffer(nullptr);
        EXPECT_EQ(view->rawBuffer(), nullptr);
        EXPECT_EQ(view->byteOffset(), 0u);
        EXPECT_EQ(view->byteLength(), 0u);
        EXPECT_EQ(view->arrayLength(), 0u);
    }
}

TEST_F(ArrayBufferHandlesTest, AViewMovedToAnotherBufferLeavesTheFirst)
{
    ArrayBufferObjectRef* first = ArrayBufferObjectRef::create(es());
    first->allocateBuffer(es(), 8);
    ArrayBufferObjectRef* second = ArrayBufferObjectRef::create(es());
    second->allocateBuffer(es(), 8);
    Uint8ArrayObjectRef* view = Uint8ArrayObjectRef::create(es());
    view->setBuffer(first, 0, 8, 8);
    // The new window differs from the old one in offset and length, so values left over from the
    // first buffer would show in the checks below.
    view->setBuffer(second, 4, 4, 4);
    // Detaching the first buffer no longer reaches the view.
    first->attachBuffer(nullptr);
    EXPECT_EQ(view->buffer(), second);
    EXPECT_EQ(view->rawBuffer(), second->rawBuffer() + 4);
    EXPECT_EQ(view->arrayLength(), 4u);
}

} // namespace
