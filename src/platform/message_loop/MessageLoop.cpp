/*
 * Builds the concrete loop and keeps its microtasks, a first-in, first-out queue in a collected
 * array. Queuing appends at the tail and schedules one wake idler; draining advances the head and
 * releases the array with the last entry. The queue takes no lock, so it belongs to the engine
 * thread.
 */
#include "platform/message_loop/MessageLoop.h"

#include "platform/memory/PowerOfTwo.h"
#include "platform/message_loop/MessageLoopLibUV.h"
#include "platform/message_loop/RunLoop.h"
#include "platform/threading/MainThread.h"
#include "platform/threading/Mutex.h"

#include <cstring>

namespace Quendril {

MessageLoop* MessageLoop::create()
{
    auto* loop = new MessageLoopLibUV(RunLoopLibUV::defaultRunLoop());
    // The no-order form lets a loop that is part of a pointer cycle still be finalized.
    GC_REGISTER_FINALIZER_NO_ORDER(loop, &MessageLoopLibUV::finalize, nullptr, nullptr, nullptr);
    return loop;
}

MessageLoop::MessageLoop()
    : m_taskMutex(Mutex::create())
    , m_wakeIdler(nullptr)
    , m_creatorThreadId(currentThreadId())
{
}

MessageLoop::~MessageLoop() = default;

bool MessageLoop::isLoopThread() const { return currentThreadId() == m_creatorThreadId; }

// Moves the pending entries to the front of a new array, so capacity must be zero, which drops
// them all, or at least the pending count.
void MessageLoop::setMicrotaskCapacity(uint64_t capacity)
{
    uint64_t pending = m_microtaskCount - m_microtaskHead;
    Microtask* array = nullptr;
    if (capacity) {
        array = static_cast<Microtask*>(GC_MALLOC(capacity * sizeof(Microtask)));
        if (!array)
            throw std::bad_alloc();
        if (pending)
            memcpy(array, m_microtasks + m_microtaskHead, pending * sizeof(Microtask));
    }
    if (m_microtasks)
        GC_FREE(m_microtasks);
    m_microtasks = array;
    m_microtaskHead = 0;
    m_microtaskCount = capacity ? pending : 0;
    m_microtaskCapacity = capacity;
}

void MessageLoop::wakeIdlerFired(MessageLoopTask*, void* loop)
{
    // The microtasks ran just before this call, as before every idle callback.
    static_cast<MessageLoop*>(loop)->m_wakeIdler = nullptr;
}

uint64_t MessageLoop::queueMicrotask(void* owner, MicrotaskFunction function, void* data)
{
    uint64_t id = m_microtaskIdCounter++;
    if (m_destroyed)
        return id;
    // The tail also counts slots already run, the new size only pending ones: head 3, tail 4 and
    // capacity 4 give a fresh array of 4.
    if (m_microtaskCapacity < m_microtaskCount + 1)
        setMicrotaskCapacity(powerOfTwoAbove(m_microtaskCount - m_microtaskHead + 1));
    m_microtasks[m_microtaskCount++] = Microtask { id, owner, function, data };
    if (!m_wakeIdler)
        m_wakeIdler = addIdler(nullptr, &MessageLoop::wakeIdlerFired, this);
    return id;
}

void MessageLoop::runMicrotasks()
{
    while (m_microtaskHead < m_microtaskCount) {
        Microtask microtask = m_microtasks[m_microtaskHead];
        m_microtasks[m_microtaskHead] = Microtask {};
        // The last entry releases the array before its function runs, so whatever that function
        // queues starts a new array at index 0.
        if (++m_microtaskHead == m_microtaskCount)
            setMicrotaskCapacity(0);
        microtask.function(microtask.id, microtask.data);
    }
}

void MessageLoop::removeMicrotasksOf(void* owner)
{
    if (!owner) {
        setMicrotaskCapacity(0);
        if (m_wakeIdler) {
            removeIdler(m_wakeIdler);
            m_wakeIdler = nullptr;
        }
        return;
    }
    uint64_t kept = m_microtaskHead;
    for (uint64_t i = m_microtaskHead; i < m_microtaskCount; ++i) {
        if (m_microtasks[i].owner != owner)
            m_microtasks[kept++] = m_microtasks[i];
    }
    // Cleared slots keep no dropped data alive in the scanned array.
    for (uint64_t i = kept; i < m_microtaskCount; ++i)
        m_microtasks[i] = Microtask {};
    m_microtaskCount = kept;
    uint64_t pending = m_microtaskCount - m_microtaskHead;
    // Three entries left in a capacity of 16 move to an array of 4.
    if (!pending)
        setMicrotaskCapacity(0);
    else if (pending < m_microtaskCapacity / 2)
        setMicrotaskCapacity(powerOfTwoAbove(pending));
}

} // namespace Quendril
