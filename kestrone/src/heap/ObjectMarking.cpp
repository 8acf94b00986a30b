#include "heap/ObjectMarking.h"

#include "heap/FreshPages.h"
#include "heap/KindFreeLists.h"

#include <atomic>
#include <cstdint>
#include <gc.h>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

namespace Kestrone {

namespace {

unsigned objectKind;
GC_word inlineElementsClass;

// The structure and prototype words passed to the collector in this marking
// phase, by their address bits; one entry per place, the last word wins.
// Relaxed atomics: should the collector mark with helper threads, a word one
// thread finds here has been passed on by another, which marks it. A program
// of many shapes (a compiler's syntax nodes) marks objects of hundreds of
// structures in turn: with 64 entries 99% of its structure and prototype
// words were passed on again, each a lookup of the collector's block header
// and mark bit; with 1024 (8 KiB) one in ten is.
constexpr size_t passedWordsSize = 1024;
std::atomic<GC_word> passedWords[passedWordsSize];
std::atomic<bool> passedWordsInUse { false };

// The value words passed on in this phase, as above, in a table of their
// own: values that many objects share (a list's symbols, common strings)
// are passed on once, where each was a lookup of the collector's block
// header and mark bit. A heap whose objects refer to objects of their own
// (a tree's nodes) finds nothing there, and a lookup and store per word cost
// it 3% more instructions: the first lookups of each phase measure what the
// table answers, and below an eighth the rest of the phase goes without.
constexpr size_t passedValuesSize = 1024;
std::atomic<GC_word> passedValues[passedValuesSize];
std::atomic<bool> passedValuesInUse { false };
constexpr unsigned valueTrialLookups = 4096;
std::atomic<unsigned> valueLookups { 0 };
std::atomic<unsigned> valueHits { 0 };

// The sizes in words of objects marked in this phase, by the 4 KiB page
// their start lies in: {page | words} in the entry of the page's low bits,
// one word so that a reader never sees the page of one object with the size
// of another. Every object that starts in one page lies in one collector
// block (the blocks are at least a page, page-aligned) and has that block's
// size. Blocks are made and freed only outside a marking phase, so the
// entries are cleared when a phase starts and read only within one; objects
// of a page or more are not remembered.
constexpr GC_word pageBytes = 4096;
constexpr size_t pageSizesSize = 256;
std::atomic<GC_word> pageSizes[pageSizesSize];

inline size_t objectWords(GC_word* object, bool inPhase)
{
    GC_word address = reinterpret_cast<GC_word>(object);
    std::atomic<GC_word>& entry = pageSizes[(address / pageBytes) & (pageSizesSize - 1)];
    if (inPhase) {
        GC_word known = entry.load(std::memory_order_relaxed);
        if (known && !((known ^ address) & ~(pageBytes - 1)))
            return known & (pageBytes - 1);
    }
    size_t words = GC_size(object) / sizeof(GC_word);
    if (inPhase && words < pageBytes / sizeof(GC_word))
        entry.store((address & ~(pageBytes - 1)) | words, std::memory_order_relaxed);
    return words;
}

// What one marking call keeps of the objects it scanned, in machine
// registers: the structure and prototype words it passed on last and the
// page and size of the last object. Objects pushed one after another are
// often siblings (a tree's nodes, a list's entries), made one after another
// of one shape: their structure and prototype words are the ones just
// passed on, and they lie in one page. A word this call passed on is
// marked already, in or outside a marking phase; the size of every object
// that starts in one page is that of its collector block (see pageSizes).
struct RecentWords {
    GC_word structure = 0;
    GC_word prototype = 0;
    // No object starts in the page of address 0.
    GC_word page = 0;
    size_t words = 0;
};

inline size_t objectWords(GC_word* object, bool inPhase, RecentWords& recent)
{
    GC_word address = reinterpret_cast<GC_word>(object);
    if (!((address ^ recent.page) & ~(pageBytes - 1)))
        return recent.words;
    recent.page = address;
    recent.words = objectWords(object, inPhase);
    return recent.words;
}

// The bounds of the heap's addresses. The heap does not grow while it is
// marked: a marking procedure reads them once, into machine registers, and
// not again after each call into the collector.
struct PlausibleRange {
    GC_word least = reinterpret_cast<GC_word>(GC_least_plausible_heap_addr);
    GC_word greatest = reinterpret_cast<GC_word>(GC_greatest_plausible_heap_addr);

    bool holds(GC_word candidate) const { return candidate - least <= greatest - least; }
};

inline GC_ms_entry* passOn(GC_word* slot, GC_ms_entry* top, GC_ms_entry* limit, PlausibleRange heap)
{
    GC_word candidate = *slot;
    if (!heap.holds(candidate))
        return top;
    return GC_mark_and_push(reinterpret_cast<void*>(candidate), top, limit, reinterpret_cast<void**>(slot));
}

inline GC_ms_entry* passOnOnce(GC_word* slot, GC_ms_entry* top, GC_ms_entry* limit, bool useTable, PlausibleRange heap)
{
    GC_word candidate = *slot;
    if (!heap.holds(candidate))
        return top;
    if (useTable) {
        std::atomic<GC_word>& entry = passedWords[(candidate >> 4) & (passedWordsSize - 1)];
        if (entry.load(std::memory_order_relaxed) == candidate)
            return top;
        entry.store(candidate, std::memory_order_relaxed);
    }
    return GC_mark_and_push(reinterpret_cast<void*>(candidate), top, limit, reinterpret_cast<void**>(slot));
}

// A value word through the table of passed values, while the first lookups
// of the phase count what it answers.
inline GC_ms_entry* passOnValue(GC_word* slot, GC_ms_entry* top, GC_ms_entry* limit, PlausibleRange heap)
{
    GC_word candidate = *slot;
    if (!heap.holds(candidate))
        return top;
    std::atomic<GC_word>& entry = passedValues[(candidate >> 4) & (passedValuesSize - 1)];
    bool hit = entry.load(std::memory_order_relaxed) == candidate;
    unsigned lookups = valueLookups.load(std::memory_order_relaxed);
    if (lookups < valueTrialLookups) {
        valueLookups.store(lookups + 1, std::memory_order_relaxed);
        unsigned hits = valueHits.load(std::memory_order_relaxed) + hit;
        valueHits.store(hits, std::memory_order_relaxed);
        if (lookups + 1 == valueTrialLookups && hits < valueTrialLookups / 8)
            passedValuesInUse.store(false, std::memory_order_relaxed);
    }
    if (hit)
        return top;
    entry.store(candidate, std::memory_order_relaxed);
    return GC_mark_and_push(reinterpret_cast<void*>(candidate), top, limit, reinterpret_cast<void**>(slot));
}

// Inlined into the loop of scanObjects: a call per object saved and restored
// six registers, and the heap's bounds, passed by reference, were read from
// memory again after every call into the collector.
template <bool inPhase, bool throughValueTable>
__attribute__((always_inline)) inline GC_ms_entry* scanObject(
    GC_word* object, GC_ms_entry* top, GC_ms_entry* limit, PlausibleRange heap, RecentWords& recent)
{
    // The engine never allocates objects through the collector's debugging
    // allocator: the words start at the block's start.
    size_t words = objectWords(object, inPhase, recent);
    // Word 0 is the operations table, never in the collected heap, except
    // in a block not yet handed out: that is cleared apart from its first
    // word, which links it to the next block of an allocation list (see
    // ObjectMarking::allocate). A structure word is never null once the
    // object is made.
    if (!object[1])
        top = passOn(object, top, limit, heap);
    if (object[1] != recent.structure) {
        recent.structure = object[1];
        top = passOnOnce(object + 1, top, limit, inPhase, heap);
    }
    if (object[2] != recent.prototype) {
        recent.prototype = object[2];
        top = passOnOnce(object + 2, top, limit, inPhase, heap);
    }
    // A values word that points into the block itself (a plain object's
    // values after its four words, an arguments object's or an array's after
    // its entries) names no other block: the words it points to are read
    // below with the rest of the block. Passed on, it would be an interior
    // pointer the collector looks up and black-lists.
    GC_word values = object[3];
    if (values != reinterpret_cast<GC_word>(object + 4) && heap.holds(values)
        && values - reinterpret_cast<GC_word>(object) >= words * sizeof(GC_word))
        top = GC_mark_and_push(reinterpret_cast<void*>(values), top, limit, reinterpret_cast<void**>(object + 3));
    GC_word* slot = object + 4;
    GC_word* end = object + words;
    // An element vector inside the block: the word that points to it is
    // the object's own address, word 5 holds the array's length and flags,
    // and a pointer-free vector is not read.
    if (words > 6 && object[4] == reinterpret_cast<GC_word>(object + 6)
        && object[0] == inlineElementsClass) {
        if (object[5] & (GC_word(1) << ObjectMarking::inlineElementsPointerFreeBit))
            return top;
        slot = object + 6;
    }
    if (throughValueTable) {
        for (; slot < end; slot++)
            top = passOnValue(slot, top, limit, heap);
        return top;
    }
    for (; slot < end; slot++)
        top = passOn(slot, top, limit, heap);
    return top;
}

// An entry of the collector's mark stack as the collector lays it out: the
// block's start and its kind's descriptor (the public header declares the
// type without its fields).
struct MarkStackEntry {
    GC_word* start;
    GC_word descriptor;
};

GC_word objectDescriptor;

// Objects of this kind that one marking call takes off the stack it pushed
// them on, asks memory for, and scans a few objects later, oldest first.
// Marking a tree straight from the stack scans each object right after
// pushing it, so each object's first read waits for memory alone; through
// the queue several of those reads are under way at once.
class ScanQueue {
public:
    static constexpr size_t capacity = 16;
    // Objects one call takes; the rest stay on the stack for the collector
    // to hand out, so that one call does bounded work.
    static constexpr size_t takeLimit = 1024;

    explicit ScanQueue(GC_ms_entry* base)
        : m_base(reinterpret_cast<MarkStackEntry*>(base))
    {
    }

    // Moves objects of this kind from the top of the stack into the queue
    // while it has room, down to the entries that were there before the
    // call.
    GC_ms_entry* refill(GC_ms_entry* top)
    {
        auto* entry = reinterpret_cast<MarkStackEntry*>(top);
        // The bound per call is tested once a call: a call may take up to
        // a queue's worth past it.
        if (m_taken >= takeLimit)
            return top;
        while (entry > m_base && m_taken - m_scanned < capacity && entry->descriptor == objectDescriptor) {
            GC_word* object = entry->start;
            __builtin_prefetch(object);
            // The header's last word, in the next line for objects that
            // start late in one.
            __builtin_prefetch(object + 5);
            m_objects[m_taken % capacity] = object;
            m_taken++;
            entry--;
        }
        return reinterpret_cast<GC_ms_entry*>(entry);
    }
    bool isEmpty() const { return m_taken == m_scanned; }
    GC_word* take() { return m_objects[m_scanned++ % capacity]; }

private:
    MarkStackEntry* m_base;
    GC_word* m_objects[capacity];
    // The objects this call took into the queue and took out of it; the
    // queue holds the difference, at m_scanned modulo the capacity.
    size_t m_taken = 0;
    size_t m_scanned = 0;
};

template <bool inPhase, bool throughValueTable>
GC_ms_entry* scanObjects(GC_word* object, GC_ms_entry* top, GC_ms_entry* limit)
{
    const PlausibleRange heap;
    RecentWords recent;
    ScanQueue queue(top);
    top = scanObject<inPhase, throughValueTable>(object, top, limit, heap, recent);
    for (top = queue.refill(top); !queue.isEmpty(); top = queue.refill(top))
        top = scanObject<inPhase, throughValueTable>(queue.take(), top, limit, heap, recent);
    return top;
}

GC_ms_entry* markObject(GC_word* object, GC_ms_entry* top, GC_ms_entry* limit, GC_word)
{
    if (!passedWordsInUse.load(std::memory_order_relaxed))
        return scanObjects<false, false>(object, top, limit);
    // Whether the value table is in use is read once a call: a trial that
    // ends within the call leaves it on for the rest of the call.
    if (passedValuesInUse.load(std::memory_order_relaxed))
        return scanObjects<true, true>(object, top, limit);
    return scanObjects<true, false>(object, top, limit);
}

// The granules of a native function object (72 bytes).
constexpr size_t startGranules = 5;

} // namespace

// Allocation lists per size in granules, filled a collector block's worth at
// a time and taken from without the collector's lock (only the engine thread
// allocates). The lists are roots: their blocks stay allocated across
// collections, each linked to the next through its first word (see
// markObject).
void* ObjectMarking::allocationLists[GC_TINY_FREELISTS];

void ObjectMarking::initialize()
{
    if (objectKind)
        return;
    unsigned procedure = GC_new_proc(markObject);
    objectDescriptor = GC_MAKE_PROC(procedure, 0);
    objectKind = GC_new_kind(KindFreeLists::take(), objectDescriptor, 0, 1);
    GC_add_roots(allocationLists, allocationLists + GC_TINY_FREELISTS);
}

void* ObjectMarking::allocate(size_t bytes)
{
    size_t granules = (bytes + GC_GRANULE_BYTES - 1) / GC_GRANULE_BYTES;
    // Before the kind exists (a test program that never started the heap)
    // there is no marking to keep the lists: the collector's own path.
    if (granules >= GC_TINY_FREELISTS || !granules || !objectKind)
        return GC_malloc_kind(bytes, static_cast<int>(objectKind));
    void** list = &allocationLists[granules];
    void* block = *list;
    if (!block) {
        // While the engine starts, the few smaller objects it makes (some
        // prototypes) take the size of its native functions, which the
        // builtins make by the dozen: each smaller size started a block (a
        // page) for a handful of objects.
        if (granules < startGranules && FreshPages::isActive())
            return allocate(startGranules * GC_GRANULE_BYTES);
        GC_generic_malloc_many(granules * GC_GRANULE_BYTES, static_cast<int>(objectKind), list);
        block = *list;
        // Out of memory: the collector's own path answers as it always
        // does (its out-of-memory handler).
        if (!block)
            return GC_malloc_kind(bytes, static_cast<int>(objectKind));
    }
    *list = *static_cast<void**>(block);
    *static_cast<void**>(block) = nullptr;
    return block;
}

void ObjectMarking::setInlineElementsClass(const void* operations)
{
    inlineElementsClass = reinterpret_cast<GC_word>(operations);
}

void ObjectMarking::markPhaseStarted()
{
    for (std::atomic<GC_word>& entry : passedWords)
        entry.store(0, std::memory_order_relaxed);
    for (std::atomic<GC_word>& entry : pageSizes)
        entry.store(0, std::memory_order_relaxed);
    for (std::atomic<GC_word>& entry : passedValues)
        entry.store(0, std::memory_order_relaxed);
    valueLookups.store(0, std::memory_order_relaxed);
    valueHits.store(0, std::memory_order_relaxed);
    passedWordsInUse.store(true, std::memory_order_relaxed);
    passedValuesInUse.store(true, std::memory_order_relaxed);
}

void ObjectMarking::markPhaseEnded()
{
    passedWordsInUse.store(false, std::memory_order_relaxed);
    passedValuesInUse.store(false, std::memory_order_relaxed);
}

} // namespace Kestrone
