// The root of an element's shadow tree: a fragment with a mode, a host and a
// style resolver of its own. It has no parent link; walks that cross into
// the light tree go to the host. Slots join it later.
#pragma once

#include "core/dom/DocumentFragment.h"

namespace Quendril {

class StyleResolver;

// The options of attachShadow.
struct ShadowRootInit {
    uint8_t mode { 0 }; // 0 open, 1 closed
    bool delegatesFocus { false };
    uint8_t slotAssignment { 1 }; // 1 named, 0 manual
    bool clonable { false };
    bool serializable { false };
};

class ShadowRoot final : public DocumentFragment {
public:
    enum class Mode : uint8_t { Open, Closed };
    enum class SlotAssignment : uint8_t { Manual, Named };
    enum RootFlag : uint8_t {
        Clonable = 1u << 0,
        Serializable = 1u << 1,
        CustomElementHost = 1u << 2,
        // Made by the parser from a template; attachShadow may take it over.
        Declarative = 1u << 3,
    };

    ShadowRoot(Document*, Element* host, Mode);

    QUENDRIL_WRAPPER_OF(ShadowRoot)
    Node* cloneNodeShallow() const override;

    Element* host() const { return m_host; }
    Mode mode() const { return m_mode; }
    bool delegatesFocus() const { return m_delegatesFocus & 1; }
    void setDelegatesFocus(bool value) { m_delegatesFocus = value; }
    SlotAssignment slotAssignment() const { return m_slotAssignment; }
    void setSlotAssignment(SlotAssignment value) { m_slotAssignment = value; }
    bool hasRootFlag(RootFlag flag) const { return m_rootFlags & flag; }
    void setRootFlag(RootFlag flag, bool on)
    {
        m_rootFlags = static_cast<uint8_t>(on ? m_rootFlags | flag : m_rootFlags & ~flag);
    }
    // The shadow tree's own resolver: its sheets, with the user-agent
    // sheet first.
    StyleResolver* styleResolver() const { return m_styleResolver; }

private:
    Mode m_mode;
    uint8_t m_delegatesFocus { 0 };
    SlotAssignment m_slotAssignment { SlotAssignment::Named };
    uint8_t m_rootFlags { 0 };
    Element* m_host;
    StyleResolver* m_styleResolver;
};

} // namespace Quendril
