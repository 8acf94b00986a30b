// The root of an element's shadow tree: a fragment with a mode and a host.
// It has no parent link; walks that cross into the light tree go to the
// host. Slots and the shadow tree's style resolver join it later.
#pragma once

#include "core/dom/DocumentFragment.h"

namespace Quendril {

class StyleResolver;

class ShadowRoot final : public DocumentFragment {
public:
    enum class Mode : uint8_t { Open, Closed };

    ShadowRoot(Document*, Element* host, Mode);

    QUENDRIL_WRAPPER_OF(ShadowRoot)
    Node* cloneNodeShallow() const override;

    Element* host() const { return m_host; }
    Mode mode() const { return m_mode; }
    // The shadow tree's own resolver: its sheets, with the user-agent
    // sheet first.
    StyleResolver* styleResolver() const { return m_styleResolver; }

private:
    Element* m_host;
    Mode m_mode;
    StyleResolver* m_styleResolver;
};

} // namespace Quendril
