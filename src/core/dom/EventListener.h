// One registered listener: a script callback, or for an event-handler
// attribute whose text has not been compiled yet, the element and the text.
// The text is compiled on first use and replaced by the result.
#pragma once

#include "platform/memory/Collected.h"
#include "kestrone/ValueRef.h"

#include <cstdint>

namespace Quendril {

class Element;
class String;

class EventListener : public Collected {
public:
    enum Flag : uint8_t {
        AttributeHandler = 1 << 0,
        Capture = 1 << 1,
        SourceNotCompiled = 1 << 2,
        // Removed before its first run.
        Once = 1 << 3,
        // Its preventDefault calls are ignored.
        Passive = 1 << 4,
    };

    static EventListener* create(Kestrone::ValueRef* callback, bool attributeHandler = false);
    // An attribute handler to be compiled from text on first use.
    static EventListener* createFromSource(Element* owner, String* source);

    bool isAttributeHandler() const { return m_flags & AttributeHandler; }
    bool isCapture() const { return m_flags & Capture; }
    void setCapture(bool capture)
    {
        m_flags = capture ? (m_flags | Capture) : (m_flags & ~Capture);
    }
    bool isOnce() const { return m_flags & Once; }
    bool isPassive() const { return m_flags & Passive; }
    void setOnce(bool once) { m_flags = once ? (m_flags | Once) : (m_flags & ~Once); }
    void setPassive(bool passive) { m_flags = passive ? (m_flags | Passive) : (m_flags & ~Passive); }
    bool isCompiled() const { return !(m_flags & SourceNotCompiled); }

    // The script callback, compiling a pending handler text first (a text
    // that does not compile gives null).
    Kestrone::ValueRef* callback();

private:
    struct PendingSource : Collected {
        Element* owner;
        String* source;
    };

    EventListener() = default;

    uint8_t m_flags { 0 };
    union {
        uint64_t m_callback;
        PendingSource* m_pending;
    };
};

} // namespace Quendril
