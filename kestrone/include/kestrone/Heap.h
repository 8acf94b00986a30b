// The engine's use of the collector: start-up settings, the engine's private
// kinds of collected memory with their allocators, the walk over the live
// objects of one kind, and the collection-event listeners.
#pragma once

#include "kestrone/ThreadLocal.h"

#include <cstddef>
#include <functional>

namespace Kestrone {

class ExecutionState;

enum class HeapKind : unsigned {
    ValueVector = 0,
    PairVector = 1,
    SecondPairVector = 2,
    Enumerable = 3,
};

class Heap {
public:
    static void initialize();
    // The last collections, up to five (see collectUntilSettled), with
    // their finalizers; the freed memory goes back to the system unless the
    // embedder turned the unmapping of explicit collections off.
    static void finalize();
    // Full collections, each followed by the finalizers it made ready, up
    // to maxRounds: a round that freed nothing and ran no finalizer ends
    // them (the heap is as the round found it, and so would be after every
    // round more). returnMemory: each round gives the freed pages back to
    // the system. Returns the rounds made.
    static int collectUntilSettled(int maxRounds, bool returnMemory);

    // How many bytes may be allocated between collections at least (the
    // collector's free space divisor may ask for more). A phase that builds
    // much live data raises it for its length and puts back the value this
    // returned before.
    static size_t requestBytesBetweenCollections(size_t bytes);
    static size_t requestedBytesBetweenCollections();
    // The floor after a collection whose cycle allocated `allocatedInCycle`
    // and freed `freedInCycle`, leaving `liveBytes` in use (the heap's
    // blocks that hold live objects): when it freed
    // three quarters of what it allocated or more (a program making garbage
    // over a live heap that stays, such as a loop of closures or keys beside
    // a page's document), as many bytes as are live, at most
    // maximumChurnFloor, and 0 otherwise. Each collection marks the live
    // heap: with a fixed floor below its size a collection marked more than
    // the cycle allocated, half of such a loop's time. The heap then holds
    // up to twice its live data, or the live data and 8 MiB.
    static constexpr size_t maximumChurnFloor = size_t(8) << 20;
    static size_t bytesBetweenChurningCollections(size_t allocatedInCycle, size_t freedInCycle, size_t liveBytes);
    // Whether collections take that floor (the default) or leave it at 0:
    // an embedder whose heaps hold no large live data beside their garbage
    // keeps its peak memory closer to the live data instead.
    static void requestChurnFloors(bool wanted);
    // A lower floor while the heap is small: after a collection that left
    // fewer than `heapBytes` in use (the blocks holding live objects), the
    // next comes after a third as many bytes, at least `leastBytes` and
    // never more than the requested floor; bytesBetweenSmallHeapCollections
    // gives it (0: none). A short script's heap then holds about one and a
    // third times its blocks in use instead of those and the whole floor. Not
    // applied while a growth phase or a churn floor raised the floor past
    // the requested one; `leastBytes` 0 (the default) asks for none. The
    // cycle running when it is asked takes the floor of the blocks in use
    // then, as if a collection had just left them.
    static void requestSmallHeapFloor(size_t leastBytes, size_t heapBytes);
    static size_t bytesBetweenSmallHeapCollections(size_t usedBytes, size_t leastBytes, size_t smallHeapBytes);
    // A higher floor once the heap has more in use: after a collection that
    // left `fromUsedBytes` or more in use (the blocks holding live objects),
    // the next comes after `bytes` at least, whatever floor was requested;
    // below that, the floors as before. `bytes` 0 (the default) asks for
    // none.
    static void requestUsedHeapFloor(size_t bytes, size_t fromUsedBytes);
    // A higher floor while the heap grows: after a collection whose cycle
    // built live data (it freed less than a quarter of what the cycle
    // allocated) and left more bytes in use than any collection before, with
    // the heap from `fromHeapBytes` up to below `toHeapBytes`, the next comes
    // after twice the bytes in use over `divisor` at least, the cycle the
    // collector's divisor `divisor` makes for a heap of pointer-holding
    // blocks; bytesBetweenGrowingHeapCollections gives it. Such a collection
    // marked the whole heap to free next to nothing, and one every small
    // share of a growing heap marks it again and again; a program that makes
    // garbage over its live data, or builds it again in the room it held
    // before, keeps the floors as before. A lower divisor would lengthen the
    // cycles as well but also extends the heap by a larger share each time it
    // finds no room. Collections soon after another (explicit ones) leave
    // the state as it is; a divisor of 0 (the default) asks for none.
    static void requestGrowingHeapFloor(unsigned divisor, size_t fromHeapBytes, size_t toHeapBytes);
    static size_t bytesBetweenGrowingHeapCollections(bool growing, size_t usedBytes, size_t heapBytes);

    // Allocates an array's element vector of `bytes`, scanned or
    // pointer-free (null when the collector has no memory). A large vector
    // that finds no room in the heap is preceded by a collection instead of
    // a heap extension when collectsBeforeExtending says so, and extends the
    // heap by its own blocks only, not by the share of the heap the
    // collector adds for the small objects to come, when
    // extendsByItsOwnBlocks says so; smaller vectors take the collector's
    // own course.
    static void* allocateVector(size_t bytes, bool pointerFree);
    // Whether a vector of `vectorBytes` (at least largeVectorBytes) that
    // finds no room collects first: when the bytes allocated since the last
    // collection could hold it and are an eighth of the heap or more, so
    // that a large heap is not marked again for every vector it takes.
    static constexpr size_t largeVectorBytes = 64 * 1024;
    static bool collectsBeforeExtending(size_t vectorBytes, size_t allocatedSinceCollection, size_t heapBytes);
    // Whether a large vector extends the heap by its own blocks: while the
    // share an extension adds (a 1/divisor share of the heap) is no more
    // than the floor between collections. Such a heap is marked quickly, and
    // the collections that a tighter heap brings sooner cost little; a
    // larger heap keeps the share, whose room spares it collections that
    // mark megabytes (pdfjs, 30 to 50 MB, took 8% more instructions for
    // twice the collections when every vector extended it exactly).
    static bool extendsByItsOwnBlocks(size_t heapBytes, size_t divisor, size_t bytesBetweenCollections);

    // How often the collector runs above that floor: once the bytes
    // allocated since the last collection reach a 1/divisor share of the
    // live data (pointer-holding data counted twice), so a larger divisor
    // keeps the heap closer to its live data for more collections.
    // `divisor` holds while the heap is smaller than `largeHeapBytes` and
    // `largeHeapDivisor` from there on (marking a large live heap is what
    // costs, and collecting it less often buys the time back). Applied now
    // and at the end of every collection; a divisor of 0 leaves the
    // collector's own setting alone.
    static void requestFreeSpaceDivisors(unsigned divisor, size_t largeHeapBytes, unsigned largeHeapDivisor);
    // A divisor that holds in place of `divisor` while the heap is smaller
    // than `smallHeapBytes`, applied as the others are; 0 asks for none. A
    // small live heap is cheap to keep room beside, and marking it whole
    // for every small share allocated is what costs there.
    static void requestSmallHeapDivisor(unsigned divisor, size_t smallHeapBytes);
    // Whether a large heap (past `largeHeapBytes`, `largeHeapDivisor` asked
    // for) keeps its size through the next cycle: when the cycle that just
    // ended allocated a 1/divisor share of the heap or more, the next one
    // collects instead of extending the heap if it finds no room before the
    // divisor calls for a collection. The heap then holds that share of free
    // room, where an extension (a quarter of the heap, at most 8 MiB) added
    // room the cycle never reached before collecting: splay's heap settled
    // one extension above its live data and the divisor's share. A cycle cut
    // short by a collection allocates less, and the one after it extends
    // the heap again, so a growing live set still grows the heap.
    static bool holdsLargeHeap(size_t allocatedInCycle, size_t heapBytes, unsigned divisor);

    // Open for the length of work that mostly builds long-lived objects (a
    // document's styles, frames and layout). While one is open, a
    // collection that frees less than a quarter of what was allocated since
    // the one before doubles the floor (at most to a quarter of the heap's
    // size: a heap that grows with a page stays within about 1.3 times its
    // live data, where half let it reach 1.6 times for a third fewer marks), so
    // the build is marked a logarithmic number of times, not once per fixed
    // share of its growth; one that frees half or more drops it back. When
    // the last one closes, the floor is the requested one again. Scopes
    // nest; only the engine thread opens them.
    class GrowthPhase {
    public:
        GrowthPhase();
        ~GrowthPhase();
        GrowthPhase(const GrowthPhase&) = delete;
        GrowthPhase& operator=(const GrowthPhase&) = delete;
    };

    // The collector's number of a kind; 0 until the kinds are registered.
    static unsigned kindNumber(HeapKind kind);

    // Collects, then calls `callback` once for every live object of `kind`
    // with collection disabled.
    static void forEachObjectOfKind(ExecutionState& state, HeapKind kind,
        const std::function<void(ExecutionState&, void*)>& callback);

private:
    static void initializeCustomKinds();
};

// Allocators of the private kinds. Each returns cleared memory or null.
class CustomAllocator {
public:
    // `count` Value words.
    static void* allocate(size_t count);
    // `count` 16-byte pairs whose first word may be a pointer.
    static void* allocatePairs(size_t count);
    static void* allocateSecondPairs(size_t count);
    // One six-word object whose words 1, 2, 3 and 5 are pointers.
    static void* allocateEnumerable();
};

class Memory {
public:
    static void* gcMalloc(size_t size);
    static void gcFree(void* pointer);
};

void addCollectionEventListener(CollectionEventKind kind, CollectionEventCallback callback, void* data);
bool removeCollectionEventListener(CollectionEventKind kind, CollectionEventCallback callback, void* data);

} // namespace Kestrone
