// navigator.geolocation on a device without a position source: every
// request ends, on a later turn of the engine loop, in its error callback
// with a PositionError (TIMEOUT for a timeout of 0, else
// POSITION_UNAVAILABLE). The success callback is never called.
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstdint>

namespace Quendril {

class ExecutionContext;
class String;

class PositionError final : public ScriptWrappable {
public:
    enum Code : int32_t { PermissionDenied = 1, PositionUnavailable = 2, Timeout = 3 };

    PositionError(ExecutionContext* context, Code code)
        : m_context(context)
        , m_code(code)
    {
    }

    QUENDRIL_WRAPPER_OF(PositionError)
    ScriptBindingInstance* scriptBindingInstance() override;

    int32_t code() const { return m_code; }
    // "Permission denied", "Position unavailable" or "Timeout expired".
    String* message() const;

private:
    ExecutionContext* m_context;
    Code m_code;
};

// What the binding hands in for a callable error callback.
class PositionErrorCallback : public Collected {
public:
    virtual ~PositionErrorCallback() = default;
    virtual void handleError(PositionError*) = 0;
};

struct PositionOptions {
    bool enableHighAccuracy { false };
    // Milliseconds; the binding maps NaN to the maximum and negative
    // values to 0.
    uint32_t timeout { 2147483647u };
    uint32_t maximumAge { 0 };
};

class Geolocation final : public ScriptWrappable {
public:
    explicit Geolocation(ExecutionContext* context)
        : m_context(context)
    {
    }

    QUENDRIL_WRAPPER_OF(Geolocation)
    ScriptBindingInstance* scriptBindingInstance() override;

    // A null error callback makes the request silent.
    void getCurrentPosition(PositionErrorCallback* error, const PositionOptions& = PositionOptions());
    // As getCurrentPosition; the watch id is always 0.
    int32_t watchPosition(PositionErrorCallback* error, const PositionOptions& = PositionOptions());
    void clearWatch(int32_t) { }
    // The page ends: requests not yet answered are dropped with it (they
    // are owned by the page's global scope).
    void pageEnded() { m_context = nullptr; }

private:
    void scheduleError(PositionErrorCallback*, PositionError::Code);
    // A timeout of 0 ends the request in the timeout error.
    void scheduleTimeoutError(PositionErrorCallback*);

    ExecutionContext* m_context;
};

} // namespace Quendril
