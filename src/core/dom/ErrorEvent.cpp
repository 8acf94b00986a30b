/*
 * Builds the error event; a null message or filename in init becomes the empty string, so script
 * is handed a string either way.
 */
#include "core/dom/ErrorEvent.h"

#include "platform/text/String.h"

namespace Quendril {

ErrorEvent::ErrorEvent(ExecutionContext* context, String* type, const ErrorEventInit& init)
    : Event(context, type, init)
    , m_message(init.message ? init.message : String::emptyString)
    , m_filename(init.filename ? init.filename : String::emptyString)
    , m_lineno(init.lineno)
    , m_colno(init.colno)
    , m_error(init.error)
{
}

} // namespace Quendril
