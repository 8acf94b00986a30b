// The lengths of a grid item's style that grid layout overrides while it
// measures or lays the item out (width, height, their minimum and maximum,
// margins, paddings and border widths), captured first and written back
// when the snapshot ends, on every exit: the item's style looks unchanged
// after the run, absent entries absent again.
#pragma once

#include "core/style/ComputedStyle.h"
#include "core/style/Length.h"

namespace Quendril {

class ComputedStyle;
class Frame;

class GridItemStyleSnapshot {
public:
    explicit GridItemStyleSnapshot(Frame*);
    ~GridItemStyleSnapshot() { restore(); }
    GridItemStyleSnapshot(const GridItemStyleSnapshot&) = delete;
    GridItemStyleSnapshot& operator=(const GridItemStyleSnapshot&) = delete;

    void restore();

    // Sides: 0 top, 1 right, 2 bottom, 3 left. Each writes a px length into
    // the style, creating the group when it is absent.
    void setWidth(float pixels);
    void setHeight(float pixels);
    void setHeightAuto();
    void setMargin(int side, float pixels);
    void setPadding(int side, float pixels);
    void setBorderWidth(int side, float pixels);

private:
    struct Saved {
        bool present { false };
        Length value;
    };
    template<typename Group> void restoreSides(RareDataKind, const Saved saved[4]);

    ComputedStyle* m_style;
    // Width, height, min-width, max-width, min-height, max-height.
    Saved m_sizes[6];
    Saved m_margin[4];
    Saved m_padding[4];
    Saved m_borderWidth[4];
    bool m_changed { false };
};

} // namespace Quendril
