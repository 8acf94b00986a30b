// Captures and puts back the style lengths grid layout overrides.
#include "core/layout/grid/GridItemStyleSnapshot.h"

#include "core/layout/Frame.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

namespace Quendril {

namespace {

// The position in this table is the index into m_sizes; capture and restore both walk it, so the
// order must stay the same for the two.
constexpr RareDataKind kSizeKinds[6] = { RareDataKind::Width, RareDataKind::Height, RareDataKind::MinWidth,
    RareDataKind::MaxWidth, RareDataKind::MinHeight, RareDataKind::MaxHeight };

Length pixels(float value) { return Length(value, Length::Fixed); }

} // namespace

// Must be constructed before the first length is overridden, since it copies whatever the style
// holds now. A null frame, or one without a style, leaves m_style null, and then the setters and
// restore do nothing.
GridItemStyleSnapshot::GridItemStyleSnapshot(Frame* frame)
    : m_style(frame ? frame->style() : nullptr)
{
    if (!m_style)
        return;
    for (int i = 0; i < 6; ++i) {
        if (const ComputedStyleRareDataEntry* entry = m_style->findRareData(kSizeKinds[i]))
            m_sizes[i] = { true, entry->payload };
    }
    // The four sides get their present mark together, which lets restoreSides decide for the whole
    // group by looking at side 0.
    if (auto* margin = m_style->rareRecord<MarginBox>(RareDataKind::Margin)) {
        for (int side = 0; side < 4; ++side)
            m_margin[side] = { true, margin->sides[side] };
    }
    if (auto* padding = m_style->rareRecord<PaddingBox>(RareDataKind::Padding)) {
        for (int side = 0; side < 4; ++side)
            m_padding[side] = { true, padding->sides[side] };
    }
    // Only the widths are saved, as setBorderWidth overrides nothing else of a border that already
    // exists.
    if (auto* border = m_style->rareRecord<BorderData>(RareDataKind::Border)) {
        for (int side = 0; side < 4; ++side)
            m_borderWidth[side] = { true, border->sides[side].width };
    }
}

template<typename Group> void GridItemStyleSnapshot::restoreSides(RareDataKind kind, const Saved saved[4])
{
    // A group the style did not have is removed rather than set to zero, so a later findRareData
    // reports it absent again.
    if (!saved[0].present) {
        m_style->removeRareData(kind);
        return;
    }
    auto* group = m_style->ensureRecord<Group>(kind);
    for (int side = 0; side < 4; ++side)
        group->sides[side] = saved[side].value;
}

void GridItemStyleSnapshot::restore()
{
    // Without a setter call there is nothing to undo. Clearing the flag makes the destructor's
    // call do nothing after an explicit restore.
    if (!m_changed || !m_style)
        return;
    m_changed = false;
    for (int i = 0; i < 6; ++i) {
        if (m_sizes[i].present)
            *m_style->ensureLength(kSizeKinds[i]) = m_sizes[i].value;
        else
            m_style->removeRareData(kSizeKinds[i]);
    }
    // A group is present for all four sides or for none.
    restoreSides<MarginBox>(RareDataKind::Margin, m_margin);
    restoreSides<PaddingBox>(RareDataKind::Padding, m_padding);
    // Borders do not go through restoreSides because that replaces whole sides, and here only the
    // width of each side was captured.
    if (m_borderWidth[0].present) {
        auto* border = m_style->ensureRecord<BorderData>(RareDataKind::Border);
        for (int side = 0; side < 4; ++side)
            border->sides[side].width = m_borderWidth[side].value;
    } else {
        m_style->removeRareData(RareDataKind::Border);
    }
}

void GridItemStyleSnapshot::setWidth(float value)
{
    if (!m_style)
        return;
    *m_style->ensureLength(RareDataKind::Width) = pixels(value);
    m_changed = true;
}

void GridItemStyleSnapshot::setHeight(float value)
{
    if (!m_style)
        return;
    *m_style->ensureLength(RareDataKind::Height) = pixels(value);
    m_changed = true;
}

// Stands in for setHeight while an item with a percentage height is measured; restore brings the
// percentage back.
void GridItemStyleSnapshot::setHeightAuto()
{
    if (!m_style)
        return;
    *m_style->ensureLength(RareDataKind::Height) = Length();
    m_changed = true;
}

void GridItemStyleSnapshot::setMargin(int side, float value)
{
    if (!m_style)
        return;
    m_style->ensureRecord<MarginBox>(RareDataKind::Margin)->sides[side] = pixels(value);
    m_changed = true;
}

void GridItemStyleSnapshot::setPadding(int side, float value)
{
    if (!m_style)
        return;
    m_style->ensureRecord<PaddingBox>(RareDataKind::Padding)->sides[side] = pixels(value);
    m_changed = true;
}

void GridItemStyleSnapshot::setBorderWidth(int side, float value)
{
    if (!m_style)
        return;
    // Has to be asked before ensureRecord, which creates the group and would hide that it was
    // absent.
    bool created = !m_style->findRareData(RareDataKind::Border);
    auto* border = m_style->ensureRecord<BorderData>(RareDataKind::Border);
    // A new group starts with 0 px on all four sides, so writing the left side alone cannot leave
    // another side with a default width.
    if (created) {
        for (BorderSide& each : border->sides)
            each.width = pixels(0);
    }
    border->sides[side].width = pixels(value);
    m_changed = true;
}

} // namespace Quendril
