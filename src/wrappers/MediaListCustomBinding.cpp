// MediaList.deleteMedium: a medium that is not in the list throws
// NotFoundError with the native's message.
#include "core/css/media/MediaList.h"
#include "core/dom/DOMException.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* deleteMediumMediaListCustom(Kestrone::ExecutionStateRef* state, MediaList* list, String* medium)
{
    if (String* message = list->deleteMedium(medium)) {
        throw new DOMException(
            Bindings::executionContextOf(state), DOMException::NotFoundError, message->toUTF8String().c_str());
    }
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
