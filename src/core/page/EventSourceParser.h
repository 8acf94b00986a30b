// The text/event-stream reader: bytes in, whole lines split at CR, LF or
// CRLF (a CRLF split between two chunks is one line end), fields gathered
// into event blocks, and each block with data handed to the client. Lines
// are decoded as UTF-8 only once they are complete, so a character split
// between two chunks arrives whole.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quendril {

class String;

class EventSourceParser : public Collected {
public:
    class Client : public Collected {
    public:
        virtual ~Client() = default;
        virtual void didReceiveMessage(String* type, String* data, String* lastEventId) = 0;
        virtual void setReconnectionTime(uint32_t milliseconds) = 0;
    };

    // Text in collected memory (the parser has no finalizer).
    using Text = std::basic_string<char, std::char_traits<char>, GCAllocator<char>>;

    // lastEventId: the previous parser's, for a reconnection.
    EventSourceParser(Client*, const Text& lastEventId);

    void append(const char* bytes, size_t length);
    void stop() { m_stopped = true; }
    const Text& lastEventId() const { return m_lastEventId; }

    static constexpr uint32_t kDefaultReconnectionTime = 3000;

private:
    void parseLine();
    void dispatch();

    Client* m_client;
    Text m_line;
    Text m_eventType;
    Text m_data;
    Text m_lastEventIdBuffer;
    Text m_lastEventId;
    bool m_previousWasCR { false };
    bool m_bomCheckPending { true };
    bool m_stopped { false };
};

} // namespace Quendril
