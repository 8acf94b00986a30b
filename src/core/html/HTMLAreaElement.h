// The area element: a hyperlink over a region of an image that uses its
// map. The shape (rect, circle, poly or default) and the coords numbers
// make the region's path, in the image box's own coordinates.
#pragma once

#include "core/html/HTMLHyperlinkElement.h"
#include "platform/memory/GCVector.h"

namespace Quendril {

class Path;

class HTMLAreaElement final : public HTMLHyperlinkElement {
public:
    enum Shape : int32_t { Default = 0, Polygon = 1, Rectangle = 2, Circle = 3 };

    HTMLAreaElement(Document* document, const QualifiedName& name)
        : HTMLHyperlinkElement(document, name)
    {
    }

    QUENDRIL_WRAPPER_OF(HTMLAreaElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool added,
        bool removed) override;

    Shape shape() const { return m_shape; }
    const GCVector<double>& coords() const { return m_coords; }
    // The region in the coordinates of an image box of that size: the whole
    // box for the default shape; a rectangle (x1, y1, x2, y2), a circle
    // (x, y, radius above 0) or a polygon (pairs); the empty path with too
    // few numbers. Cached until shape or coords change.
    Path* areaPath(float boxWidth, float boxHeight);
    // Whether (x, y) lies in the region (even-odd rule).
    bool hitTest(float boxWidth, float boxHeight, float x, float y);
    // Focusable with an href while an image uses its map.
    bool isFocusableArea() const;

    // The numbers of a coords text: separators are white space, "," and
    // ";"; characters that start no number are skipped; each token reads
    // its longest number prefix (0 when none).
    static GCVector<double> parseCoords(String*);

private:
    Path* m_path { nullptr };
    Shape m_shape { Rectangle };
    GCVector<double> m_coords;
};

} // namespace Quendril
