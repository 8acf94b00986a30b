/*
 * Answers position requests with errors delivered through the message loop. getCurrentPosition and
 * watchPosition both end in scheduleError, which queues an idler that builds the PositionError and
 * calls the callback. m_context is the shared state: pageEnded clears it, and both the scheduling
 * and the delivery check it.
 */
#include "core/page/Geolocation.h"

#include "core/dom/ExecutionContext.h"
#include "core/page/WebView.h"
#include "platform/text/String.h"
#include "platform/message_loop/MessageLoop.h"

namespace Quendril {

String* PositionError::message() const
{
    switch (m_code) {
    case PermissionDenied:
        return String::fromASCII("Permission denied");
    case PositionUnavailable:
        return String::fromASCII("Position unavailable");
    case Timeout:
        return String::fromASCII("Timeout expired");
    }
    return String::fromASCII("");
}

ScriptBindingInstance* PositionError::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

ScriptBindingInstance* Geolocation::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

void Geolocation::scheduleError(PositionErrorCallback* callback, PositionError::Code code)
{
    WebView* view = m_context ? m_context->webView() : nullptr;
    if (!view || !callback)
        return;
    // The callback runs from the loop, not inside the caller's request. The code travels as a
    // pointer-sized integer and is cast back in the idler.
    view->messageLoop()->addIdler(
        m_context->globalScope(),
        [](MessageLoopTask*, void* geolocation, void* callback, void* code) {
            // Nothing once the page has ended.
            ExecutionContext* context = static_cast<Geolocation*>(geolocation)->m_context;
            // Checked again because pageEnded may have run between scheduling and delivery.
            if (!context)
                return;
            auto kind = static_cast<PositionError::Code>(reinterpret_cast<intptr_t>(code));
            static_cast<PositionErrorCallback*>(callback)->handleError(new PositionError(context, kind));
        },
        this, callback, reinterpret_cast<void*>(static_cast<intptr_t>(code)));
}

void Geolocation::scheduleTimeoutError(PositionErrorCallback* callback) { scheduleError(callback, PositionError::Timeout); }

void Geolocation::getCurrentPosition(PositionErrorCallback* error, const PositionOptions& options)
{
    // The timeout is not waited for: 5000 gives PositionUnavailable just as soon as the default
    // does.
    if (options.timeout == 0)
        scheduleTimeoutError(error);
    else
        scheduleError(error, PositionError::PositionUnavailable);
}

int32_t Geolocation::watchPosition(PositionErrorCallback* error, const PositionOptions& options)
{
    // A watch reports one error and does not repeat, so there is nothing for clearWatch to stop
    // later.
    getCurrentPosition(error, options);
    return 0;
}

} // namespace Quendril
