// Turns the end of an element's resource into the element's "load" or
// "error" event: at once for scripts (right after the script ran), on a
// later turn of the loop for images and links, so that the event never
// fires inside the resource's own notification. A canceled resource fires
// nothing.
#pragma once

#include "core/loader/Resource.h"

#include <cstdint>

namespace Quendril {

class Document;
class EventTarget;

class ElementResourceClient final : public ResourceClient {
public:
    ElementResourceClient(Resource*, EventTarget* element, Document* elementDocument, bool fireAtOnce);

    void didLoadFinished(Resource*) override { end("load"); }
    void didLoadFailed(Resource*) override { end("error"); }
    // Removes a scheduled event that has not fired yet.
    void cancelPendingEvent();

    int64_t pendingTimer() const { return m_pendingTimer; }
    bool fireAtOnce() const { return m_fireAtOnce; }

private:
    void end(const char* type);
    void dispatch();
    static void timerFired(void* client);

    // Keeps the resource reachable for the collector while its client waits.
    [[maybe_unused]] Resource* m_resource;
    bool m_fireAtOnce;
    int64_t m_pendingTimer { -1 };
    EventTarget* m_element;
    Document* m_document;
    const char* m_eventType { nullptr };
};

} // namespace Quendril
