// A JavaScript promise that native code settles later. The promise object's
// extra data leads back here; a promise answers false to every brand check,
// so no binding takes it for a platform object.
#pragma once

#include "binding/ScriptWrappable.h"

namespace Kestrone {
class ExecutionStateRef;
class PromiseObjectRef;
class ValueRef;
}

namespace Quendril {

class KestroneBindingInstance;

class Promise final : public ScriptWrappable {
public:
    // A new pending promise in the instance's context.
    explicit Promise(KestroneBindingInstance*);

    Kestrone::ValueRef* promise() const { return m_promise; }
    // Settle the promise; its reactions run later as jobs.
    void resolve(Kestrone::ValueRef*);
    void reject(Kestrone::ValueRef*);

    // Told once when the promise is settled through resolve or reject.
    using Notification = void (*)(Promise*, void* data);
    void setNotification(Notification function, void* data)
    {
        m_notification = function;
        m_notificationData = data;
    }
    bool isNotified() const { return m_notified; }

    void initScriptWrappable(ScriptBindingInstance*, ScriptWrappable*) override { }
    ScriptBindingInstance* scriptBindingInstance() override;

    // The VM's promise hook of a web view: kind 1 (a promise settled through
    // the embedding interface) notifies the promise's native peer; kinds 0,
    // 2 and 3 do nothing; any other kind is fatal.
    static void hook(Kestrone::ExecutionStateRef*, int kind, Kestrone::PromiseObjectRef*, Kestrone::ValueRef* parent);

private:
    void settle(Kestrone::ValueRef*, bool fulfill);

    KestroneBindingInstance* m_instance;
    Kestrone::ValueRef* m_promise { nullptr };
    Notification m_notification { nullptr };
    void* m_notificationData { nullptr };
    bool m_notified { false };
};

} // namespace Quendril
