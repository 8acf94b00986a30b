// The page's listener for a plug-in instance's messages. The listener
// function stays alive (a collector root) until the context closes and the
// listener is finalized. Delivery goes through the view's message loop: a
// posted message becomes a task that finds the listener again by its
// serial number on the engine thread and calls the function there, so a
// listener finalized in between receives nothing.
#pragma once

#include "binding/deviceapi/PostMessageListener.h"

#include <cstdint>
#include <string>

namespace Kestrone {
class ContextRef;
class ObjectRef;
}

namespace DeviceAPI {

class ESPostListener {
public:
    ESPostListener(Kestrone::ContextRef*, Kestrone::ObjectRef* function);
    virtual ~ESPostListener();

    // Removes the root and forgets the context and the function.
    void finalize();

    Kestrone::ContextRef* context() const { return m_context; }
    // Null once finalized.
    Kestrone::ObjectRef* function() const;
    uint64_t serial() const { return m_serial; }

private:
    Kestrone::ContextRef* m_context;
    // An uncollectable cell holding the function: the collector's root.
    Kestrone::ObjectRef** m_function;
    uint64_t m_serial;
};

class ESPostMessageListener final : public zeph::xwalk::PostMessageListener, public ESPostListener {
public:
    ESPostMessageListener(Kestrone::ContextRef*, Kestrone::ObjectRef* function);
    // Posts a task to the page's loop; dropped when the context is closed.
    void PostMessageToJS(const std::string& message) override;
    ~ESPostMessageListener() override = default;

    // The task: calls the listener of that serial number, when the context
    // still has it, with the message decoded as UTF-8.
    static void deliver(Kestrone::ContextRef*, uint64_t serial, const std::string& message);
};

} // namespace DeviceAPI
