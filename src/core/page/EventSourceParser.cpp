/*
 * Builds events byte by byte, keeping its state between calls so that chunks may break anywhere.
 * append collects a line, parseLine stores its field in the pending block, and dispatch, run by an
 * empty line, hands the block to the client. An id waits in m_lastEventIdBuffer until its block
 * ends, and then becomes the one lastEventId() returns.
 */
#include "core/page/EventSourceParser.h"

#include "platform/text/String.h"

#include <cstdlib>

namespace Quendril {

EventSourceParser::EventSourceParser(Client* client, const Text& lastEventId)
    : m_client(client)
    , m_lastEventIdBuffer(lastEventId)
    , m_lastEventId(lastEventId)
{
}

void EventSourceParser::append(const char* bytes, size_t length)
{
    // m_stopped is tested for each byte because parseLine can call the client, which may stop the
    // parser midway through a chunk.
    for (size_t i = 0; i < length && !m_stopped; ++i) {
        char c = bytes[i];
        // The '\r' already ended the line; counting this '\n' too would make an empty line and
        // finish the block early.
        if (m_previousWasCR && c == '\n') {
            m_previousWasCR = false;
            continue;
        }
        m_previousWasCR = false;
        if (c == '\r' || c == '\n') {
            m_previousWasCR = c == '\r';
            // A byte order mark is looked for on the first line only, even when that line has
            // fewer than three bytes.
            m_bomCheckPending = false;
            parseLine();
            m_line.clear();
            continue;
        }
        m_line.push_back(c);
        if (m_bomCheckPending && m_line.size() == 3) {
            m_bomCheckPending = false;
            if (m_line == "\xEF\xBB\xBF")
                m_line.clear();
        }
    }
}

void EventSourceParser::parseLine()
{
    if (m_line.empty()) {
        dispatch();
        return;
    }
    // Malformed bytes of a complete line become U+FFFD.
    std::string line = String::fromUTF8(std::string(m_line.data(), m_line.size()))->toUTF8String();
    size_t colon = line.find(':');
    if (colon == 0)
        return;
    std::string name = colon == std::string::npos ? line : line.substr(0, colon);
    std::string value;
    if (colon != std::string::npos) {
        value = line.substr(colon + 1);
        // One space at most is removed: "data:  x" yields " x".
        if (!value.empty() && value[0] == ' ')
            value.erase(0, 1);
    }
    if (name == "event") {
        m_eventType.assign(value.data(), value.size());
    } else if (name == "data") {
        // Data lines "a" and "b" gather as "a\nb\n", and dispatch drops the last newline.
        m_data.append(value.data(), value.size());
        m_data += '\n';
    } else if (name == "id") {
        m_lastEventIdBuffer.assign(value.data(), value.size());
    } else if (name == "retry") {
        if (value.empty()) {
            m_client->setReconnectionTime(kDefaultReconnectionTime);
            return;
        }
        if (value.find_first_not_of("0123456789") != std::string::npos)
            return;
        // Digits beyond what 32 bits hold saturate.
        unsigned long long milliseconds = value.size() > 10 ? 0xFFFFFFFFull : strtoull(value.c_str(), nullptr, 10);
        // Ten digits can still reach 9999999999, above the limit of 4294967295.
        if (milliseconds > 0xFFFFFFFFull)
            milliseconds = 0xFFFFFFFFull;
        if (milliseconds)
            m_client->setReconnectionTime(static_cast<uint32_t>(milliseconds));
    }
}

void EventSourceParser::dispatch()
{
    // Taken before the data check, so a block with only an id still updates it.
    m_lastEventId = m_lastEventIdBuffer;
    if (m_data.empty()) {
        m_eventType.clear();
        return;
    }
    m_data.pop_back();
    String* type = String::fromUTF8(
        m_eventType.empty() ? std::string("message") : std::string(m_eventType.data(), m_eventType.size()));
    String* data = String::fromUTF8(std::string(m_data.data(), m_data.size()));
    m_data.clear();
    m_eventType.clear();
    m_client->didReceiveMessage(type, data, String::fromUTF8(std::string(m_lastEventId.data(), m_lastEventId.size())));
}

} // namespace Quendril
