// The background and border of a fieldset whose legend stands on its top
// border: both start at the border's offset, and the top border leaves a
// gap behind the legend.
#include "core/layout/block/FrameFieldSetBox.h"
#include "core/paint/BoxPainting.h"
#include "platform/canvas/Canvas.h"

namespace Quendril {

void FrameFieldSetBox::paintBackgroundAndBorders(Canvas& canvas)
{
    if (!m_borderTop.raw() && m_gapRight <= m_gapLeft) {
        FrameBlockBox::paintBackgroundAndBorders(canvas);
        return;
    }
    if (canvas.canRejectPainting(visualOverflowRect(*this)))
        return;
    LayoutRect borderBox { LayoutUnit(), m_borderTop, width(), height() - m_borderTop };
    canvas.save();
    paintBoxShadow(canvas);
    clipToBorderRadius(canvas, borderBox, false, 0);
    if (boxPaintsOwnBackground(*this)) {
        canvas.save();
        canvas.clipRect(toFloatRect(borderBox));
        paintBackground(canvas, this, nullptr);
        canvas.restore();
    }
    paintInsetBoxShadow(canvas);
    // Everything but the top border's part behind the legend.
    float left = m_gapLeft.toFloat(), right = m_gapRight.toFloat();
    float below = (m_borderTop + border().top).toFloat();
    float w = width().toFloat(), h = height().toFloat();
    canvas.beginPath();
    canvas.moveTo(0, 0);
    canvas.lineTo(left, 0);
    canvas.lineTo(left, below);
    canvas.lineTo(right, below);
    canvas.lineTo(right, 0);
    canvas.lineTo(w, 0);
    canvas.lineTo(w, h);
    canvas.lineTo(0, h);
    canvas.closePath();
    canvas.clipPath();
    paintBorders(*this, canvas, borderBox);
    canvas.restore();
    dropPathsOfInvisiblePainting(canvas);
}

} // namespace Quendril
