// The host's JavaScript interfaces of one web view, installed into every new
// window of the view: at most one entry per (object name, method name), in
// the order they were added.
#pragma once

#include "binding/JavaScriptNativeHandler.h"
#include "platform/memory/Collected.h"

namespace Quendril {

class KestroneBindingInstance;

class JavaScriptInterfaceRegistry : public Collected {
public:
    // Replaces an entry with the same two names (the new one goes last).
    void add(String* objectName, String* methodName, JavaScriptNativeHandler*);
    void remove(String* objectName, String* methodName);
    // Installs every entry into the instance's global object, in order.
    void installInto(KestroneBindingInstance*) const;
    size_t size() const;

private:
    struct Entry : Collected {
        String* objectName;
        String* methodName;
        JavaScriptNativeHandler* handler;
        Entry* next;
    };
    Entry* m_first { nullptr };
};

} // namespace Quendril
