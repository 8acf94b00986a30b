// The damage of one rendering: walks the laid-out frame tree of a document
// and collects, in view (CSS pixel) coordinates, what must be repainted:
// boxes flagged for repaint, stacking contexts whose geometry, opacity or
// transform changed since the last painting, and the layout damage the
// repaint tracker recorded. The view keeps, between renderings, a table of
// the stacking contexts it painted and the visual overflow of the boxes
// that paint outside their border box.
#pragma once

#include "core/paint/DamageMap.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <unordered_map>
#include <vector>

namespace Quendril {

class Frame;
class FrameBox;
class StackingContext;

// What the view remembers of a stacking context it painted, keyed by the
// node of its owner.
struct LayerRecord {
    bool unchanged { false };
    bool visited { false };
    bool composited { false };
    bool painted { false };
    // The owner lies in a document shown in an iframe: the walk over the
    // view's document does not meet it, and what changes in it reaches the
    // view as the iframe's damage.
    bool inSubDocument { false };
    // The owner's visual overflow in view coordinates.
    LayoutRect ownerRect;
    SkMatrix transform;
    float opacity { 1.0f };
};
using LayerTable = std::unordered_map<uintptr_t, LayerRecord>;
// Visual overflow rectangles of the boxes whose painting reaches outside
// their border box, in their own coordinates.
using OverflowMap = std::unordered_map<const Frame*, LayoutRect>;

class PaintDamageCollector {
public:
    // viewport: (0, 0, inner width, inner height) in layout units.
    // trackerDamage: the layout damage of the document's context.
    // scrolled: how far the document scrolled since the table was
    // recorded; a stacking context moved by that scrolling alone has not
    // changed, and the old place of one that changed is taken both where
    // it was and where the scrolling carried it.
    PaintDamageCollector(const OverflowMap& previousOverflow, OverflowMap& currentOverflow, Frame* documentFrame,
        bool fullRepaint, LayerTable& layers, const DamageMap& trackerDamage, const LayoutRect& viewport,
        LayoutPoint scrolled = LayoutPoint());

    const DamageMap& damageMap() const { return m_damage; }

    // The table of the stacking contexts below root as painted now, with
    // those of the documents its iframes show.
    static void recordLayers(StackingContext* root, LayerTable&);
    // Whether a stacking context below root has another opacity or
    // transform than the table recorded (or a transform and no record).
    static bool groupsChangedSince(StackingContext* root, const LayerTable&);

private:
    struct ClipEntry {
        const Frame* box;
        LayoutRect clip;
    };

    void visitFrame(FrameBox&, const SkMatrix&);
    void addFrameDamage(FrameBox&, const SkMatrix&, const LayoutRect&);
    // A view rectangle of the last rendering where the scrolling has
    // carried it.
    LayoutRect movedByScrolling(const LayoutRect&) const;

    const OverflowMap& m_previousOverflow;
    OverflowMap& m_currentOverflow;
    LayerTable& m_layers;
    const DamageMap& m_trackerDamage;
    DamageMap m_damage;
    std::vector<ClipEntry> m_clips;
    LayoutPoint m_scrolled;
};

} // namespace Quendril
