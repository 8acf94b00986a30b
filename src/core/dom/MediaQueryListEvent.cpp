/*
 * Builds an event holding a media text and a match flag; a null media text becomes the empty
 * string.
 */
#include "core/dom/MediaQueryListEvent.h"

#include "platform/text/String.h"

namespace Quendril {

MediaQueryListEvent::MediaQueryListEvent(ExecutionContext* context, String* type, const MediaQueryListEventInit& init)
    : Event(context, type, init)
    , m_media(init.media ? init.media : String::emptyString)
    , m_matches(init.matches)
{
}

} // namespace Quendril
