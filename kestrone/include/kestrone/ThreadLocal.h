// The engine's per-thread state. The engine runs on one thread, so this is one
// set of process-wide variables, created by initializeKestroneThread and
// released by finalizeKestroneThread.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

struct bf_number_context;

namespace Kestrone {

class ASTAllocator;

typedef void (*CollectionEventCallback)(void* data);

enum class CollectionEventKind : unsigned {
    MarkStart = 0,
    MarkEnd = 1,
    ReclaimStart = 2,
    ReclaimEnd = 3,
};

struct CollectionEventListener {
    CollectionEventCallback callback;
    void* data;
};

typedef std::vector<CollectionEventListener> CollectionEventListenerList;

// The memory region the regular-expression engine maps on first use.
struct RegExpMemoryRegion {
    void* address = nullptr;
    size_t length = 0;
};

class ThreadLocal {
public:
    static constexpr size_t stackLimitMargin = 262144;
    static constexpr unsigned collectionEventKindCount = 4;

    static bool isInitialized() { return s_isInitialized; }
    static size_t stackLimit() { return s_stackLimit; }
    // Made and seeded on first use: most runs never draw a random number, and
    // its 5 KB of state were two pages a start wrote.
    static std::mt19937& randomEngine() { return s_randomEngine ? *s_randomEngine : makeRandomEngine(); }
    static CollectionEventListenerList** collectionEventListeners() { return s_collectionEventListeners; }
    static RegExpMemoryRegion* regExpMemoryRegion() { return s_regExpMemoryRegion; }
    // The parser's syntax-tree arena.
    static ASTAllocator& astAllocator() { return *s_astAllocator; }
    static void* customData() { return s_customData; }
    // The big-number context behind every BigInt of this thread.
    static bf_number_context* bigNumberContext() { return s_bigNumberContext; }

    // True when the machine stack has grown below the limit.
    static bool isStackExhausted()
    {
        volatile char probe = 0;
        return reinterpret_cast<size_t>(&probe) < s_stackLimit;
    }

private:
    friend void initializeKestroneThread();
    friend void finalizeKestroneThread();

    static std::mt19937& makeRandomEngine();

    static bool s_isInitialized;
    static size_t s_stackLimit;
    static std::mt19937* s_randomEngine;
    static CollectionEventListenerList** s_collectionEventListeners;
    static RegExpMemoryRegion* s_regExpMemoryRegion;
    static ASTAllocator* s_astAllocator;
    static void* s_customData;
    static bf_number_context* s_bigNumberContext;
};

void initializeKestroneThread();
void finalizeKestroneThread();

// The collector's event hook: events 1-4 call the listeners of kinds 0-3.
void dispatchCollectionEvent(int event);

} // namespace Kestrone
