// The event of an uncaught script error: message, source, position and the
// thrown value. Error handler attributes receive these as five arguments.
#pragma once

#include "core/dom/Event.h"
#include "kestrone/ValueRef.h"

#include <cstdint>

namespace Quendril {

struct ErrorEventInit : EventInit {
    String* message { nullptr };
    String* filename { nullptr };
    uint32_t lineno { 0 };
    uint32_t colno { 0 };
    Kestrone::ValueRef* error { nullptr };
};

class ErrorEvent : public Event {
public:
    ErrorEvent(ExecutionContext*, String* type, const ErrorEventInit& = ErrorEventInit());

    QUENDRIL_WRAPPER_OF(ErrorEvent)

    String* message() const { return m_message; }
    String* filename() const { return m_filename; }
    uint32_t lineno() const { return m_lineno; }
    uint32_t colno() const { return m_colno; }
    Kestrone::ValueRef* error() const { return m_error; }

private:
    String* m_message;
    String* m_filename;
    uint32_t m_lineno;
    uint32_t m_colno;
    Kestrone::ValueRef* m_error;
};

} // namespace Quendril
