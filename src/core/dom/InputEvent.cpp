/*
 * Copies the init fields into the event; null data stays null, while a null inputType becomes the
 * empty string.
 */
#include "core/dom/InputEvent.h"

#include "platform/text/String.h"

namespace Quendril {

InputEvent::InputEvent(ExecutionContext* context, String* type, const InputEventInit& init)
    : UIEvent(context, type, init)
    , m_data(init.data)
    , m_inputType(init.inputType ? init.inputType : String::emptyString)
    , m_isComposing(init.isComposing)
{
}

} // namespace Quendril
