/*
 * Tests array buffer memory under a platform that can refuse requests or answer empty ones with
 * null. The fixture replaces the process-wide platform before each test and puts a fresh ordinary
 * one in place afterwards, and tests flip its switches between steps. Script creates most of the
 * buffers and views; where script cannot reach an operation, the test fetches the object from the
 * global object by its variable name and calls the runtime directly. The later tests cover
 * reallocation of a store and the views that depend on it.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

#include "KestroneMinimalPlatform.h"
#include "../KestroneTestPlatform.h"
#include "runtime/ArrayBufferObject.h"
#include "runtime/BackingStore.h"
#include "runtime/Global.h"
#include "runtime/PlatformBridge.h"
#include "runtime/TypedArrayObject.h"

#include <cstdlib>

namespace {

using namespace Kestrone;

// Array-buffer memory that can be refused: all of it, or only requests of
// 0 bytes (which it then answers with null, as a platform may).
class RefusingPlatform : public KestroneTools::MinimalPlatform {
public:
    // Makes both allocation and reallocation fail while set. Tests switch it on just before the
    // request that should fail and off again when later steps need memory.
    bool refuseAll = false;
    bool nullForEmpty = false;

    void* allocateArrayBufferMemory(size_t byteLength) override
    {
        // With only nullForEmpty set, a request for 0 bytes gets null while one for 8 bytes goes
        // on to the base class.
        if (refuseAll || (nullForEmpty && !byteLength))
            return nullptr;
        return MinimalPlatform::allocateArrayBufferMemory(byteLength);
    }
    void* reallocateArrayBufferMemory(void* buffer, size_t oldByteLength, size_t newByteLength) override
    {
        if (refuseAll)
            return nullptr;
        return MinimalPlatform::reallocateArrayBufferMemory(buffer, oldByteLength, newByteLength);
    }
};

class ArrayBufferMemory : public KestroneTest::ScriptExecution {
protected:
    void SetUp() override
    {
        // The running platform has to be torn down before another one can be installed.
        Global::finalize();
        platform = new RefusingPlatform;
        Global::initialize(new PlatformBridge(platform));
    }
    // Finalizing deleted the program's platform: a new one takes its place
    // as the program's, so that tests run after these count its notices.
    void TearDown() override
    {
        Global::finalize();
        KestroneTest::testPlatform() = new KestroneTools::MinimalPlatform;
        Global::initialize(new PlatformBridge(KestroneTest::testPlatform()));
    }

    // Not owned by the fixture: finalizing in TearDown deletes it, so it must not be used after
    // that.
    RefusingPlatform* platform = nullptr;
};

TEST_F(ArrayBufferMemory, RefusedMemoryThrowsAndAttachesNothing)
{
    platform->refuseAll = true;
    EXPECT_EQ(run("new ArrayBuffer(8)"), "RangeError: ArrayBuffer: ArrayBuffer buffer allocation failed");
    EXPECT_EQ(run("new Uint8Array(4)"), "RangeError: ArrayBuffer: ArrayBuffer buffer allocation failed");
    EXPECT_EQ(run("new ArrayBuffer(8, { maxByteLength: 16 })"), "RangeError: ArrayBuffer: ArrayBuffer buffer allocation failed");
    platform->refuseAll = false;
    // A buffer whose new memory is refused is left detached, not half made.
    EXPECT_EQ(run("var b = new ArrayBuffer(4); b.byteLength"), "4");
    // A top-level var of the script is a property of the global object, which is how the native
    // object behind `b` is reached.
    auto* buffer = static_cast<ArrayBufferObject*>(
        static_cast<Object*>(context.globalObject())->get(state, ObjectPropertyName(AtomicString(state, "b"))).value(state, Value()).asPointerValue());
    platform->refuseAll = true;
    // Script exceptions travel through native code as a thrown Value. The buffer held 4 bytes
    // before this call, and the refusal must leave it with none.
    EXPECT_THROW(buffer->allocateBuffer(state, 8), Value);
    EXPECT_TRUE(buffer->isDetached());
    EXPECT_EQ(buffer->byteLength(), 0u);
}

TEST_F(ArrayBufferMemory, EmptyBuffersWithNullMemoryAreAttached)
{
    platform->nullForEmpty = true;
    // Null data alone must not read as detached; only transfer() detaches here. In the Int8Array
    // case join() gives an empty string and the two lengths are appended to it as text, hence
    // "00".
    static const KestroneTest::Case cases[] = {
        { "var b = new ArrayBuffer(0); [b.detached, b.byteLength, new Uint8Array(b).length].join()", "false,0,0" },
        { "var b = new ArrayBuffer(0); new DataView(b).byteLength + ',' + b.slice(0).detached", "0,false" },
        { "var b = new ArrayBuffer(0, { maxByteLength: 0 }); b.resizable + ',' + b.detached", "true,false" },
        { "new Int8Array(0).join() + new Int8Array(0).fill(1).length + new Int8Array(new ArrayBuffer(0)).length", "00" },
        { "var b = new ArrayBuffer(0); b.transfer(); b.detached", "true" },
    };
    expectAll(cases, std::size(cases));
}

int embedderReleases = 0;

// Frees with free(), so the block handed to the store must come from malloc.
void releaseEmbedderMemory(void* data, size_t, void*)
{
    embedderReleases++;
    free(data);
}

TEST_F(ArrayBufferMemory, ReallocationKeepsContents)
{
    // The counter is shared at file level, so it starts from zero here even when the test is
    // repeated in one process.
    embedderReleases = 0;
    auto* bytes = static_cast<uint8_t*>(malloc(4));
    for (int i = 0; i < 4; i++)
        bytes[i] = static_cast<uint8_t>(i + 1);
    BackingStore* store = BackingStore::createNonSharedBackingStore(bytes, 4, releaseEmbedderMemory, nullptr);
    // Growing embedder memory moves it to a platform block: the 4 bytes are copied, the 2 new ones
    // read as zero, and the old block goes to its deleter exactly once.
    ASSERT_TRUE(store->reallocate(6));
    EXPECT_EQ(embedderReleases, 1);
    EXPECT_TRUE(store->isAllocatedByPlatform());
    static const uint8_t grown[] = { 1, 2, 3, 4, 0, 0 };
    EXPECT_EQ(memcmp(store->data(), grown, 6), 0);

    // A refused reallocation keeps the old block and its bytes.
    platform->refuseAll = true;
    // Kept to show that a refused request does not move the data.
    uint8_t* before = store->data();
    EXPECT_FALSE(store->reallocate(64));
    EXPECT_EQ(store->data(), before);
    EXPECT_EQ(store->byteLength(), 6u);
    EXPECT_EQ(memcmp(store->data(), grown, 6), 0);
    platform->refuseAll = false;
    // Shrinking keeps the leading bytes, so byte 1 still holds 2.
    ASSERT_TRUE(store->reallocate(2));
    EXPECT_EQ(store->data()[1], 2);
}

TEST_F(ArrayBufferMemory, ViewsFollowTheStoreAndDieWithTheirBuffer)
{
    // A store shared by a buffer: a reallocation reaches every view.
    EXPECT_EQ(run("var keep = new Uint8Array(4); keep[3] = 9; keep.length"), "4");
    auto* array = static_cast<TypedArrayObject*>(
        static_cast<Object*>(context.globalObject())->get(state, ObjectPropertyName(AtomicString(state, "keep"))).value(state, Value()).asPointerValue());
    // The store is resized beneath the buffer. `keep` retains its 4 elements, while a view made
    // afterwards spans all 8 bytes.
    ASSERT_TRUE(array->buffer()->backingStore()->reallocate(8));
    EXPECT_EQ(run("keep.length + ',' + keep[3] + ',' + new Uint8Array(keep.buffer).length"), "4,9,8");
    // Two bytes can no longer hold the 4-byte window. The view is then out of bounds and reports
    // length 0, rather than being cut down to 2.
    EXPECT_TRUE(array->buffer()->backingStore()->reallocate(2));
    EXPECT_EQ(run("keep.length + ',' + keep[0] + ',' + keep.byteLength"), "0,undefined,0");

    // Buffers and views made and dropped together, with collections between.
    EXPECT_EQ(run("for (var i = 0; i < 2000; i++) { var b = new ArrayBuffer(64); for (var j = 0; j < 4; j++) new Int32Array(b, j * 16, 4); }"
                  "'ok'"),
        "ok");
    // A collection only finds the dead objects; their finalizers run in the explicit call. Objects
    // that become free through those finalizers need a further round.
    for (int i = 0; i < 3; i++) {
        GC_gcollect();
        GC_invoke_finalizers();
    }
    // A view list reuses the entries of collected views before it grows.
    EXPECT_EQ(run("var shared = new ArrayBuffer(16); var live = new Uint8Array(shared);"
                  "for (var i = 0; i < 200; i++) new Uint8Array(shared, i % 16, 0); 'ok'"),
        "ok");
    for (int i = 0; i < 3; i++) {
        GC_gcollect();
        GC_invoke_finalizers();
    }
    // These views come after the collections, so they can take over the entries of the 200 dropped
    // earlier. The write through `live` shows that the surviving view still works.
    EXPECT_EQ(run("for (var i = 0; i < 200; i++) new Uint8Array(shared, 0, 1); live[0] = 3; live[0]"), "3");
    auto* shared = static_cast<ArrayBufferObject*>(
        static_cast<Object*>(context.globalObject())->get(state, ObjectPropertyName(AtomicString(state, "shared"))).value(state, Value()).asPointerValue());
    // One live view and 400 dropped ones make 401 in all; a list that kept every entry and grew by
    // doubling would reach 512.
    EXPECT_LT(shared->views().capacity(), 512u);
}

} // namespace
