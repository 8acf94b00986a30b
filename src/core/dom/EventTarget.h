// The base of everything events are dispatched at (documents, windows,
// elements, performance). Dispatch here reaches the target itself: the
// listener lists and the capture and bubble path of the DOM build on it.
#pragma once

#include "core/util/Collected.h"

namespace Quendril {

class Event;

class EventTarget : public Collected {
public:
    virtual ~EventTarget() = default;

    // Marks the event trusted and dispatches it at the target (with
    // targetOnly, to the target's own listeners only). False only when a
    // cancelable event was cancelled.
    static bool dispatchEventByUA(EventTarget* target, Event* event, bool targetOnly);

protected:
    // Called with every event dispatched at this target.
    virtual void handleEvent(Event*) { }
};

} // namespace Quendril
