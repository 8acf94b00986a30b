// One style length of a box replaced for a measurement or layout by its
// flex container, and put back exactly as it was (an absent entry removed
// again) when the override ends, on every exit.
#pragma once

#include "core/style/ComputedStyle.h"

namespace Quendril {

class FlexStyleOverride {
public:
    FlexStyleOverride(ComputedStyle* style, RareDataKind kind)
        : m_style(style)
        , m_kind(kind)
    {
        const ComputedStyleRareDataEntry* entry = style ? style->findRareData(kind) : nullptr;
        m_present = entry;
        if (entry)
            m_saved = entry->payload;
    }
    ~FlexStyleOverride() { restore(); }
    FlexStyleOverride(const FlexStyleOverride&) = delete;
    FlexStyleOverride& operator=(const FlexStyleOverride&) = delete;

    // The value the style held (auto when absent).
    const Length& saved() const { return m_saved; }
    bool wasPresent() const { return m_present; }

    void set(const Length& value)
    {
        if (!m_style)
            return;
        *m_style->ensureLength(m_kind) = value;
        m_changed = true;
    }
    void remove()
    {
        if (!m_style)
            return;
        m_style->removeRareData(m_kind);
        m_changed = true;
    }
    void restore()
    {
        if (!m_changed)
            return;
        if (m_present)
            *m_style->ensureLength(m_kind) = m_saved;
        else
            m_style->removeRareData(m_kind);
        m_changed = false;
    }

private:
    ComputedStyle* m_style;
    RareDataKind m_kind;
    Length m_saved;
    bool m_present { false };
    bool m_changed { false };
};

} // namespace Quendril
