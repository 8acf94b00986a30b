#include "kestrone/Heap.h"

#include "kestrone/HeapStress.h"
#include "kestrone/Value.h"
#include "heap/CollectionPacing.h"
#include "heap/GCAdditions.h"
#include "heap/KindFreeLists.h"
#include "heap/MemoryReserve.h"
#include "heap/ObjectMarking.h"
#include "heap/SmallBlocks.h"
#include "runtime/DeclarativeEnvironmentRecord.h"
#include "runtime/KestroneAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gc.h>
#include <gc/gc_mark.h>
#include <gc/gc_typed.h>
#include <vector>

namespace Kestrone {

namespace {

constexpr size_t minimumBytesBetweenCollections = 1024 * 1024;

unsigned kindTable[4];

// The floor between collections: what was asked for, and the adaptive part
// above it (0 while collections free enough). Only the engine thread
// allocates, so only it collects and reads or writes these.
size_t requestedFloor = minimumBytesBetweenCollections;
size_t adaptiveFloor = 0;
unsigned openGrowthPhases = 0;

// The part of the floor for a program that makes garbage over a live heap
// that stays: set from the live bytes after each collection that freed most
// of what its cycle allocated, 0 after one that did not.
size_t churnFloor = 0;
// Whether the embedder takes churn floors (Heap::requestChurnFloors).
bool churnFloorsWanted = true;

// The floor while the heap is small, when the embedder asked for one
// (Heap::requestSmallHeapFloor): set after each collection from the bytes
// in use it left, 0 while they are past smallFloorHeapBytes.
size_t smallFloorLeast = 0;
size_t smallFloorHeapBytes = 0;
size_t smallFloor = 0;

// The floor once the heap has more in use, when the embedder asked for one
// (Heap::requestUsedHeapFloor): set after each collection, 0 while less
// than usedFloorFromBytes is in use.
size_t usedFloorBytes = 0;
size_t usedFloorFromBytes = 0;
size_t usedFloor = 0;

// The floor while the heap grows, when the embedder asked for one
// (Heap::requestGrowingHeapFloor): its divisor and the heap sizes between
// which it holds, the floor the last collection that ended a full cycle set,
// and the most bytes in use any collection left.
unsigned growingFloorDivisor = 0;
size_t growingFloorFromBytes = 0;
size_t growingFloorToBytes = 0;
size_t growingFloor = 0;
size_t mostBytesInUse = 0;

// Whether a cycle built live data: its collection freed less than a quarter
// of what it allocated.
bool cycleBuiltLiveData(size_t allocatedInCycle, size_t freedInCycle)
{
    return freedInCycle < allocatedInCycle / 4;
}

void applyFloor()
{
    size_t floor = std::max({ requestedFloor, adaptiveFloor, churnFloor, usedFloor, growingFloor });
    if (smallFloor && floor == requestedFloor)
        floor = std::min(floor, smallFloor);
    GC_set_min_bytes_allocd(floor);
}

// The free space divisors asked for (0: the collector's own), the heap size
// from which the large heap's holds, and the small heap's divisor with the
// size below which it holds (0: none).
unsigned heapDivisor = 0;
unsigned largeHeapDivisor = 0;
size_t largeHeapBytes = 0;
unsigned smallHeapDivisor = 0;
size_t smallHeapBytes = 0;

// Set while Heap::allocateVector takes a large vector with the collector's
// free space divisor raised so far that a heap extension adds only the
// blocks the vector needs; the divisor to put back when it ends, which a
// collection inside the allocation may set anew.
constexpr GC_word exactGrowthDivisor = GC_word(1) << 30;
bool exactGrowth = false;
GC_word divisorAfterExactGrowth = 0;

void applyDivisor(size_t heapBytes)
{
    unsigned divisor = heapBytes < largeHeapBytes ? heapDivisor : largeHeapDivisor;
    if (smallHeapDivisor && heapBytes < smallHeapBytes)
        divisor = smallHeapDivisor;
    if (divisor && exactGrowth)
        divisorAfterExactGrowth = divisor;
    else if (divisor)
        GC_set_free_space_divisor(divisor);
}

// Whether the cycle now starting collects instead of extending the heap when
// it finds no room: see Heap::holdsLargeHeap. Small heaps take the
// collector's course; an embedder that set no large heap's divisor keeps
// whatever setting it made.
void applyGrowthPolicy(size_t allocated, size_t heapBytes)
{
    if (!largeHeapDivisor)
        return;
    bool large = heapBytes >= largeHeapBytes;
    GC_set_dont_expand(large && Heap::holdsLargeHeap(allocated, heapBytes, largeHeapDivisor));
}

// The bytes given back with GC_FREE in the cycle the running collection
// ends, read as it starts.
size_t explicitlyFreedInCycle = 0;

} // namespace

void noteCollectionStarted() { explicitlyFreedInCycle = GC_get_expl_freed_bytes_since_gc(); }

// The counts of this collection are read without taking the lock: the
// bytes allocated in all cycles before this one's end, less the same count
// at the previous collection, and the bytes of the cycle that are free
// again: those this collection found free and those given back with
// GC_FREE before it. The allocated bytes count the explicitly freed ones
// too: a cycle whose garbage went back mostly through GC_FREE (the records
// of calls given back as they return, sort buffers, the boxes of a layout
// made again) freed what it allocated; counted as kept, it set no churn
// floor, and jQuery's bind loop beside a page's document marked the
// document every MiB it allocated.
void paceCollections()
{
    static size_t allocatedBefore = 0;
    GC_prof_stats_s stats;
    GC_get_prof_stats_unsafe(&stats, sizeof(stats));
    size_t allocated = stats.allocd_bytes_before_gc - allocatedBefore;
    allocatedBefore = stats.allocd_bytes_before_gc;
    size_t freed = stats.bytes_reclaimed_since_gc + explicitlyFreedInCycle;
    explicitlyFreedInCycle = 0;
    MemoryReserve::collectionEnded();
    size_t heapBytes = stats.heapsize_full - stats.unmapped_bytes;
    applyDivisor(heapBytes);
    applyGrowthPolicy(allocated, heapBytes);
    // The blocks in use: the live objects and the free room among them (the
    // blocks this collection emptied are free already).
    size_t used = stats.heapsize_full - std::min<size_t>(stats.free_bytes_full, stats.heapsize_full);
    size_t mostUsedBefore = mostBytesInUse;
    mostBytesInUse = std::max(mostBytesInUse, used);
    if (smallFloorLeast || usedFloorBytes) {
        if (smallFloorLeast)
            smallFloor = Heap::bytesBetweenSmallHeapCollections(used, smallFloorLeast, smallFloorHeapBytes);
        usedFloor = usedFloorBytes && used >= usedFloorFromBytes ? usedFloorBytes : 0;
        applyFloor();
    }
    // An explicit collection soon after another says nothing of the
    // program's phase.
    if (allocated < (smallFloor ? std::min(requestedFloor, smallFloor) : requestedFloor))
        return;
    bool builtLiveData = cycleBuiltLiveData(allocated, freed);
    growingFloor = Heap::bytesBetweenGrowingHeapCollections(builtLiveData && used > mostUsedBefore, used, heapBytes);
    churnFloor = churnFloorsWanted ? Heap::bytesBetweenChurningCollections(allocated, freed, used) : 0;
    if (!openGrowthPhases) {
        applyFloor();
        return;
    }
    if (builtLiveData)
        adaptiveFloor = std::min(std::max(adaptiveFloor, allocated) * 2, static_cast<size_t>(stats.heapsize_full) / 4);
    else if (freed >= allocated / 2)
        adaptiveFloor = 0;
    applyFloor();
}

namespace {

// Words of a Value vector that cannot be pointers: numbers (top 16 bits set)
// and the immediates (bit 1 set).
constexpr uint64_t notPointerMask = 0xffff000000000002ull;

void nextPointerInValues(GC_word* current, GC_word* end, GC_word** next, GC_word** slot, GC_word* value)
{
    for (GC_word* p = current; p < end; p++) {
        if (!(*p & notPointerMask)) {
            *next = p + 1;
            *slot = p;
            *value = *p;
            return;
        }
    }
    *next = end;
    *slot = end;
    *value = 0;
}

void nextPairPointer(GC_word* current, GC_word* end, GC_word** next, GC_word** slot, GC_word* value)
{
    (void)end;
    *next = current + 2;
    *slot = current;
    *value = *current;
}

struct GC_ms_entry* markValueVector(GC_word* object, struct GC_ms_entry* stackPointer, struct GC_ms_entry* stackLimit, GC_word)
{
    return GC_mark_and_push_custom_iterable(object, stackPointer, stackLimit, nextPointerInValues);
}

struct GC_ms_entry* markPairVector(GC_word* object, struct GC_ms_entry* stackPointer, struct GC_ms_entry* stackLimit, GC_word)
{
    return GC_mark_and_push_custom_iterable(object, stackPointer, stackLimit, nextPairPointer);
}

struct GC_ms_entry* markSecondPairVector(GC_word* object, struct GC_ms_entry* stackPointer, struct GC_ms_entry* stackLimit, GC_word)
{
    return GC_mark_and_push_custom_iterable(object, stackPointer, stackLimit, nextPairPointer);
}

} // namespace

void Heap::initialize()
{
    // The collector is the threaded build: this thread (the engine thread)
    // becomes its main thread in GC_init. Interior pointers must be off before
    // the collector starts.
    if (!GC_is_init_called())
        GC_set_all_interior_pointers(0);
    GC_set_no_dls(1);
    GC_init();
    KESTRONE_RELEASE_ASSERT(!GC_get_all_interior_pointers());
    GC_set_force_unmap_on_gcollect(1);
    // Atoms are referenced through tagged words (atom | 1) in property names,
    // structure keys and strings' cached atoms; the atom set holds most of
    // them only weakly, so those words must count as references.
    GC_register_displacement(1);
    // A rope not yet flattened holds its left half in its tag word as
    // `left | 3` (see RopeString).
    GC_register_displacement(3);
    // An object whose values sit in its own block points to them, 32 bytes
    // past its start. Unregistered, that word is an invalid interior pointer
    // the marker looks up and black-lists on every collection, for every such
    // object (3% of splay's instructions); registered, it is the object's own
    // address, already marked.
    GC_register_displacement(32);
    // A call's record, and the record of a function expression's own name
    // or of a loop body's let bindings, share their block with their
    // environment and their first bindings (see
    // DeclarativeEnvironmentRecord::createInOneBlock): closures hold the
    // environment, and the record its bindings.
    GC_register_displacement(DeclarativeEnvironmentRecord::environmentOffset);
    GC_register_displacement(DeclarativeEnvironmentRecord::bindingsOffset);
    // The collector starts a collection once the bytes allocated since the
    // last one reach a share of the live data; with a small live heap (most
    // scripts) that is every few hundred KiB, and marking the same live
    // objects over and over took half the run time of allocation-heavy code.
    // A floor of 1 MiB between collections bounds that cost for about 1 MiB
    // of extra heap. How often the collector runs above the floor (its free
    // space divisor) is the embedder's choice.
    requestedFloor = minimumBytesBetweenCollections;
    adaptiveFloor = 0;
    applyFloor();
    initializeCustomKinds();
    HeapStress::initialize();
    MemoryReserve::install();
}

void Heap::finalize()
{
    // The last collections run the last finalizers. They return the freed
    // memory to the system too unless the embedder turned the collector's
    // unmapping of explicit collections off (a process about to exit: the
    // freed heap lies in thousands of block-sized holes, one system call
    // each, which costs more than the rest of a short run).
    collectUntilSettled(5, GC_get_force_unmap_on_gcollect());
}

namespace {

// The stack below the caller, where the last round's finalizers ran: a
// pointer they left there would keep what they released alive through the
// next round, which would then seem to change nothing.
__attribute__((noinline)) void clearStackBelowCaller()
{
    volatile char area[16 * 1024];
    std::memset(const_cast<char*>(area), 0, sizeof(area));
    __asm__ __volatile__("" : : "r"(area) : "memory");
}

} // namespace

int Heap::collectUntilSettled(int maxRounds, bool returnMemory)
{
    // The finalizers run here, after each round, so that a round that ran
    // none is told apart.
    int onDemand = GC_get_finalize_on_demand();
    GC_set_finalize_on_demand(1);
    size_t inUse = SIZE_MAX;
    int rounds = 0;
    while (rounds < maxRounds) {
        ++rounds;
        clearStackBelowCaller();
        if (returnMemory)
            GC_gcollect_and_unmap();
        else
            GC_gcollect();
        int finalized = GC_invoke_finalizers();
        size_t now = GC_get_heap_size() - GC_get_free_bytes();
        if (now >= inUse && !finalized)
            break;
        inUse = now;
    }
    GC_set_finalize_on_demand(onDemand);
    return rounds;
}

void Heap::initializeCustomKinds()
{
    if (kindTable[0])
        return;
    ObjectMarking::initialize();
    SmallBlocks::initialize();
    GC_mark_proc procedures[3] = { markValueVector, markPairVector, markSecondPairVector };
    for (unsigned i = 0; i < 3; i++) {
        unsigned procedure = GC_new_proc(procedures[i]);
        kindTable[i] = GC_new_kind(KindFreeLists::take(), GC_MAKE_PROC(procedure, 0), 0, 1);
    }
    GC_word bitmap[GC_BITMAP_SIZE(GC_word[6])] = { 0 };
    GC_set_bit(bitmap, 1);
    GC_set_bit(bitmap, 2);
    GC_set_bit(bitmap, 3);
    GC_set_bit(bitmap, 5);
    GC_descr descriptor = GC_make_descriptor(bitmap, 6);
    kindTable[3] = GC_new_kind_enumerable(KindFreeLists::take(), descriptor, 0, 1);
}

size_t Heap::requestBytesBetweenCollections(size_t bytes)
{
    size_t previous = requestedFloor;
    requestedFloor = std::max<size_t>(bytes, 1);
    applyFloor();
    return previous;
}

size_t Heap::requestedBytesBetweenCollections() { return requestedFloor; }

void Heap::requestChurnFloors(bool wanted)
{
    churnFloorsWanted = wanted;
    if (!wanted) {
        churnFloor = 0;
        applyFloor();
    }
}

size_t Heap::bytesBetweenChurningCollections(size_t allocatedInCycle, size_t freedInCycle, size_t liveBytes)
{
    if (freedInCycle < allocatedInCycle / 4 * 3)
        return 0;
    return std::min(liveBytes, maximumChurnFloor);
}

void Heap::requestSmallHeapFloor(size_t leastBytes, size_t heapBytes)
{
    smallFloorLeast = leastBytes;
    smallFloorHeapBytes = heapBytes;
    // The first collection is paced by the blocks in use now, as every later
    // one is by those its collection left: a short script's first cycle would
    // otherwise run the whole floor above what the engine's start allocated.
    size_t used = 0;
    if (leastBytes) {
        GC_prof_stats_s stats;
        GC_get_prof_stats(&stats, sizeof(stats));
        used = stats.heapsize_full - std::min<size_t>(stats.free_bytes_full, stats.heapsize_full);
    }
    smallFloor = leastBytes ? bytesBetweenSmallHeapCollections(used, leastBytes, heapBytes) : 0;
    applyFloor();
}

void Heap::requestUsedHeapFloor(size_t bytes, size_t fromUsedBytes)
{
    usedFloorBytes = bytes;
    usedFloorFromBytes = fromUsedBytes;
    if (!bytes) {
        usedFloor = 0;
        applyFloor();
    }
}

size_t Heap::bytesBetweenSmallHeapCollections(size_t usedBytes, size_t leastBytes, size_t smallHeapBytes)
{
    if (usedBytes >= smallHeapBytes)
        return 0;
    return std::max(usedBytes / 3, leastBytes);
}

bool Heap::collectsBeforeExtending(size_t vectorBytes, size_t allocatedSinceCollection, size_t heapBytes)
{
    return vectorBytes >= largeVectorBytes && allocatedSinceCollection >= std::max(vectorBytes, heapBytes / 8);
}

bool Heap::holdsLargeHeap(size_t allocatedInCycle, size_t heapBytes, unsigned divisor)
{
    return allocatedInCycle >= heapBytes / divisor;
}

bool Heap::extendsByItsOwnBlocks(size_t heapBytes, size_t divisor, size_t bytesBetweenCollections)
{
    return heapBytes / std::max<size_t>(divisor, 1) <= bytesBetweenCollections;
}

void* Heap::allocateVector(size_t bytes, bool pointerFree)
{
    // A script that replaces its large arrays by new ones (a reset that
    // allocates a fresh set) drops each old one as it allocates the next.
    // Collecting when the next finds no room lets it take the place of the
    // ones dropped before it, where an extension keeps most of both sets in
    // the heap until the floor between collections is reached. While
    // expansion is off the collector collects instead of extending, and
    // extends after all when that collection left no room.
    bool large = bytes >= largeVectorBytes && !GC_get_dont_expand();
    bool collectFirst = large && collectsBeforeExtending(bytes, GC_get_bytes_since_gc(), GC_get_heap_size());
    if (collectFirst)
        GC_set_dont_expand(1);
    // An extension made for a large vector otherwise adds a share of the
    // heap beside it (a tenth in the shell): room for small objects to come,
    // which a script replacing its arrays one by one never fills before the
    // next array extends the heap again. navier-stokes' resets, six 132 KiB
    // arrays each, took five extensions with 600 KiB of such room for 1.1 MB
    // of live data. The vector's own blocks are enough; small objects that
    // find no room extend the heap by the share as before. A collection
    // inside the allocation leaves the next cycle as long as the divisor
    // asked for makes it (measured: the collector weighs it again as
    // allocation goes on). Vectors of more than 8 MiB get only their own
    // blocks from the collector already.
    bool exact = large && extendsByItsOwnBlocks(GC_get_heap_size(), GC_get_free_space_divisor(), GC_get_min_bytes_allocd());
    if (exact) {
        exactGrowth = true;
        divisorAfterExactGrowth = GC_get_free_space_divisor();
        GC_set_free_space_divisor(exactGrowthDivisor);
    }
    void* block = pointerFree ? GC_MALLOC_ATOMIC(bytes) : GC_MALLOC(bytes);
    if (collectFirst)
        GC_set_dont_expand(0);
    if (exact) {
        exactGrowth = false;
        GC_set_free_space_divisor(divisorAfterExactGrowth);
    }
    return block;
}

void Heap::requestFreeSpaceDivisors(unsigned divisor, size_t heapBytes, unsigned largeDivisor)
{
    heapDivisor = divisor;
    largeHeapBytes = heapBytes;
    largeHeapDivisor = largeDivisor;
    applyDivisor(GC_get_heap_size());
}

void Heap::requestSmallHeapDivisor(unsigned divisor, size_t heapBytes)
{
    smallHeapDivisor = divisor;
    smallHeapBytes = heapBytes;
    applyDivisor(GC_get_heap_size());
}

void Heap::requestGrowingHeapFloor(unsigned divisor, size_t fromHeapBytes, size_t toHeapBytes)
{
    growingFloorDivisor = divisor;
    growingFloorFromBytes = fromHeapBytes;
    growingFloorToBytes = toHeapBytes;
    if (!divisor) {
        growingFloor = 0;
        applyFloor();
    }
}

size_t Heap::bytesBetweenGrowingHeapCollections(bool growing, size_t usedBytes, size_t heapBytes)
{
    if (!growing || !growingFloorDivisor || heapBytes < growingFloorFromBytes || heapBytes >= growingFloorToBytes)
        return 0;
    return usedBytes / growingFloorDivisor * 2;
}

Heap::GrowthPhase::GrowthPhase() { ++openGrowthPhases; }

Heap::GrowthPhase::~GrowthPhase()
{
    if (!--openGrowthPhases && adaptiveFloor) {
        adaptiveFloor = 0;
        applyFloor();
    }
}

unsigned Heap::kindNumber(HeapKind kind)
{
    return kindTable[static_cast<unsigned>(kind)];
}

namespace {

struct KindWalk {
    unsigned kind;
    std::vector<void*>* objects;
};

void collectIfOfKind(void* object, size_t, void* data)
{
    KindWalk* walk = static_cast<KindWalk*>(data);
    size_t size;
    if (static_cast<unsigned>(GC_get_kind_and_size(object, &size)) == walk->kind)
        walk->objects->push_back(object);
}

void* walkReachable(void* data)
{
    GC_enumerate_reachable_objects_inner(collectIfOfKind, data);
    return nullptr;
}

} // namespace

void Heap::forEachObjectOfKind(ExecutionState& state, HeapKind kind,
    const std::function<void(ExecutionState&, void*)>& callback)
{
    KESTRONE_RELEASE_ASSERT(static_cast<bool>(callback));
    std::function<void(ExecutionState&, void*)> call = callback;
    GC_gcollect();
    // Collection is switched back on however the walk ends, also when the
    // callback throws.
    struct CollectionPause {
        CollectionPause() { GC_disable(); }
        ~CollectionPause() { GC_enable(); }
    } pause;
    // The walk runs under the allocation lock, where the callback could not
    // allocate; the objects are listed first and visited after the lock is
    // released. Collection stays disabled, so the list cannot go stale.
    std::vector<void*> objects;
    KindWalk walk { kindNumber(kind), &objects };
    GC_call_with_alloc_lock(walkReachable, &walk);
    for (void* object : objects)
        call(state, object);
}

void* CustomAllocator::allocate(size_t count)
{
    return GC_generic_malloc(count * 8, static_cast<int>(kindTable[0]));
}

void* CustomAllocator::allocatePairs(size_t count)
{
    return GC_generic_malloc(count * 16, static_cast<int>(kindTable[1]));
}

void* CustomAllocator::allocateSecondPairs(size_t count)
{
    return GC_generic_malloc(count * 16, static_cast<int>(kindTable[2]));
}

void* CustomAllocator::allocateEnumerable()
{
    return GC_generic_malloc(6 * sizeof(GC_word), static_cast<int>(kindTable[3]));
}

void* Memory::gcMalloc(size_t size)
{
    return GC_malloc(size);
}

void Memory::gcFree(void* pointer)
{
    GC_free(pointer);
}

void addCollectionEventListener(CollectionEventKind kind, CollectionEventCallback callback, void* data)
{
    unsigned index = static_cast<unsigned>(kind);
    KESTRONE_RELEASE_ASSERT(index < ThreadLocal::collectionEventKindCount);
    CollectionEventListenerList** table = ThreadLocal::collectionEventListeners();
    KESTRONE_RELEASE_ASSERT(table);
    if (!table[index])
        table[index] = new CollectionEventListenerList;
    table[index]->push_back({ callback, data });
}

bool removeCollectionEventListener(CollectionEventKind kind, CollectionEventCallback callback, void* data)
{
    unsigned index = static_cast<unsigned>(kind);
    CollectionEventListenerList** table = ThreadLocal::collectionEventListeners();
    if (index >= ThreadLocal::collectionEventKindCount || !table || !table[index])
        return false;
    CollectionEventListenerList& list = *table[index];
    for (size_t i = 0; i < list.size(); i++) {
        if (list[i].callback == callback && list[i].data == data) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

} // namespace Kestrone
