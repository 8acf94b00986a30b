/*
 * Creates the libuv-backed timer and keeps the animation frame callbacks requested of it. Requests
 * append to an array in collected memory and ask the client to render; runAnimationFrames then
 * detaches the whole array and calls its entries in order of request. Growth and removal keep the
 * entries packed from slot 0, and an empty list has a null array with zero capacity.
 */
#include "platform/message_loop/Timer.h"

#include "platform/logging/Assertions.h"
#include "platform/memory/PowerOfTwo.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/message_loop/TimerLibUV.h"

#include <cstring>

namespace Quendril {

Timer* Timer::create(MessageLoop* loop, TimerClient* client)
{
    auto* timer = new TimerLibUV(loop, client);
    // NO_ORDER lets the collector finalize the timer even when it is part of a cycle of collected
    // objects.
    GC_REGISTER_FINALIZER_NO_ORDER(timer, &TimerLibUV::finalize, nullptr, nullptr, nullptr);
    return timer;
}

Timer::Timer(MessageLoop* loop, TimerClient* client)
    : m_loop(loop)
    , m_client(client)
{
}

Timer::AnimationFrameEntry* Timer::newAnimationFrameArray(uint64_t capacity)
{
    auto* array
        = static_cast<AnimationFrameEntry*>(GC_MALLOC(capacity * sizeof(AnimationFrameEntry)));
    RELEASE_ASSERT(array);
    return array;
}

uint32_t Timer::requestAnimationFrame(void* owner, AnimationFrameFunction function, void* data)
{
    uint32_t id = ++m_animationFrameIdCounter;
    // The array entry is what keeps the record reachable, so removal only has to drop the entry
    // and the collector reclaims the record.
    auto* record = static_cast<AnimationFrameRecord*>(GC_MALLOC(sizeof(AnimationFrameRecord)));
    RELEASE_ASSERT(record);
    *record = AnimationFrameRecord { this, id, data, function, owner };
    if (m_animationFrameCapacity < m_animationFrameCount + 1) {
        uint64_t capacity = powerOfTwoAbove(m_animationFrameCount + 1);
        AnimationFrameEntry* array = newAnimationFrameArray(capacity);
        if (m_animationFrameCount)
            memcpy(array, m_animationFrames, m_animationFrameCount * sizeof(AnimationFrameEntry));
        if (m_animationFrames)
            GC_FREE(m_animationFrames);
        m_animationFrames = array;
        m_animationFrameCapacity = capacity;
    }
    m_animationFrames[m_animationFrameCount++] = AnimationFrameEntry { id, record };
    if (m_client)
        m_client->setNeedsRendering();
    return id;
}

// The index must be below the count. With capacity 8 and 5 entries, 4 remain, which is not below 8
// / 2, so removing index 1 moves 3 entries down in place and clears slot 4. With 4 entries, 3
// remain and a new array is made.
void Timer::removeAnimationFrameAt(uint64_t index)
{
    if (m_animationFrameCount == 1) {
        GC_FREE(m_animationFrames);
        m_animationFrames = nullptr;
        m_animationFrameCount = 0;
        m_animationFrameCapacity = 0;
        return;
    }
    uint64_t remaining = m_animationFrameCount - 1;
    if (remaining < m_animationFrameCapacity / 2) {
        uint64_t capacity = powerOfTwoAbove(remaining);
        AnimationFrameEntry* array = newAnimationFrameArray(capacity);
        memcpy(array, m_animationFrames, index * sizeof(AnimationFrameEntry));
        memcpy(array + index, m_animationFrames + index + 1,
            (remaining - index) * sizeof(AnimationFrameEntry));
        GC_FREE(m_animationFrames);
        m_animationFrames = array;
        m_animationFrameCapacity = capacity;
    } else {
        memmove(m_animationFrames + index, m_animationFrames + index + 1,
            (remaining - index) * sizeof(AnimationFrameEntry));
        m_animationFrames[remaining] = AnimationFrameEntry {};
    }
    m_animationFrameCount = remaining;
}

void Timer::cancelAnimationFrame(uint32_t id)
{
    for (uint64_t i = 0; i < m_animationFrameCount; ++i) {
        if (m_animationFrames[i].id == id) {
            removeAnimationFrameAt(i);
            return;
        }
    }
}

void Timer::runAnimationFrames()
{
    // Detaching first means callbacks that request or cancel frames work on a fresh array, so they
    // cannot free or move the one being walked.
    AnimationFrameEntry* taken = m_animationFrames;
    uint64_t count = m_animationFrameCount;
    m_animationFrames = nullptr;
    m_animationFrameCount = 0;
    m_animationFrameCapacity = 0;
    for (uint64_t i = 0; i < count; ++i) {
        AnimationFrameRecord* record = taken[i].record;
        record->function(record->data);
    }
    if (taken)
        GC_FREE(taken);
}

} // namespace Quendril
