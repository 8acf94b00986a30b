// The event a media query list fires when its query starts or stops
// matching: the query text and whether it matches now.
#pragma once

#include "core/dom/Event.h"

namespace Quendril {

struct MediaQueryListEventInit : EventInit {
    String* media { nullptr };
    bool matches { false };
};

class MediaQueryListEvent final : public Event {
public:
    MediaQueryListEvent(ExecutionContext*, String* type, const MediaQueryListEventInit& = MediaQueryListEventInit());

    QUENDRIL_WRAPPER_OF(MediaQueryListEvent)

    String* media() const { return m_media; }
    bool matches() const { return m_matches; }

private:
    String* m_media;
    bool m_matches;
};

} // namespace Quendril
