// The border of a box: a border image, rounded sides, one solid ring, or
// the four sides in their own styles.
#include "core/layout/FrameBox.h"
#include "core/paint/BoxPainting.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/Length.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/NativeImageData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Quendril {

namespace {

// paintBorderSide switches on the byte from BorderSide::style(), so these numbers must agree with
// the stored ones.
enum BorderStyleKind : uint8_t {
    BorderNone = 0,
    BorderHidden = 1,
    BorderSolid = 2,
    BorderDashed = 3,
    BorderDotted = 4,
    BorderDouble = 5,
    BorderInset = 6,
    BorderOutset = 7,
    BorderGroove = 8,
    BorderRidge = 9,
};

// Also the index into the arrays of sides and widths; loops run from SideTop to SideLeft and rely
// on the numbers being consecutive.
enum BorderSideIndex { SideTop = 0, SideRight = 1, SideBottom = 2, SideLeft = 3 };

// Clamps before narrowing, so a 64-bit result outside the range sticks at the limit and does not
// wrap to the other sign.
LayoutUnit saturateRaw(int64_t raw)
{
    return LayoutUnit::fromRaw(static_cast<int32_t>(std::clamp<int64_t>(raw, LayoutUnit::kMin, LayoutUnit::kMax)));
}

// The point num/den of the way from an outer corner to its inner corner,
// each offset truncated toward zero.
LayoutPoint partWayToInner(LayoutPoint outer, LayoutPoint inner, int num, int den)
{
    // Widened to 64 bits so that neither the difference nor its product with num overflows.
    int64_t dx = int64_t(inner.x.raw()) - outer.x.raw();
    int64_t dy = int64_t(inner.y.raw()) - outer.y.raw();
    // Multiplying before dividing keeps the precision: a raw distance of 100 gives 33 at 1/3 and
    // 66 at 2/3, where dividing first would give 0.
    return { saturateRaw(outer.x.raw() + dx * num / den), saturateRaw(outer.y.raw() + dy * num / den) };
}

// Rounds toward minus infinity: 10.75 becomes 10 and -0.5 becomes -1.
float floorToPixel(LayoutUnit value) { return std::floor(value.toFloat()); }

// The corners of the border's outer and inner edges, worked out once for all sides. A 100 by 50
// rectangle at the origin with 10 wide borders has its inner corners at (10, 10), (90, 10), (90,
// 40) and (10, 40).
struct BorderGeometry {
    LayoutPoint otl, otr, obr, obl, itl, itr, ibr, ibl;
    LayoutUnit widths[4];

    BorderGeometry(const LayoutRect& rect, const LayoutBoxExtent& border)
    {
        LayoutUnit x = rect.x, y = rect.y;
        LayoutUnit right = rect.x + rect.width, bottom = rect.y + rect.height;
        widths[SideTop] = border.top;
        widths[SideRight] = border.right;
        widths[SideBottom] = border.bottom;
        widths[SideLeft] = border.left;
        otl = { x, y };
        otr = { right, y };
        obr = { right, bottom };
        obl = { x, bottom };
        itl = { x + border.left, y + border.top };
        itr = { right - border.right, y + border.top };
        ibr = { right - border.right, bottom - border.bottom };
        ibl = { x + border.left, bottom - border.bottom };
    }

    // The side's two outer corners and their inner corners, start first.
    void ends(int side, LayoutPoint& outerA, LayoutPoint& innerA, LayoutPoint& outerB, LayoutPoint& innerB) const
    {
        switch (side) {
        case SideTop:
            outerA = otl, innerA = itl, outerB = otr, innerB = itr;
            break;
        case SideRight:
            outerA = otr, innerA = itr, outerB = obr, innerB = ibr;
            break;
        case SideBottom:
            outerA = obl, innerA = ibl, outerB = obr, innerB = ibr;
            break;
        default:
            outerA = otl, innerA = itl, outerB = obl, innerB = ibl;
            break;
        }
    }
};

// The light shade: opaque black becomes a light grey.
Color lightBorderColor(const Color& color)
{
    // Only fully opaque black is replaced; translucent black and other colours keep their
    // channels.
    if (!color.red && !color.green && !color.blue && color.alpha == 255)
        return Color(238, 238, 238, 255);
    return Color(color.red, color.green, color.blue, color.alpha);
}

Color plainBorderColor(const Color& color) { return Color(color.red, color.green, color.blue, color.alpha); }

// SideTop and left are the lit sides of an outset border.
bool isLitBorderSide(int side) { return side == SideTop || side == SideLeft; }

// Inset and outset shade opposite pairs of sides. For opaque black, an inset border has a darkened
// top and left and a (238, 238, 238) right and bottom; outset swaps the two.
Color borderSideColor(int side, uint8_t style, const Color& color)
{
    if (style == BorderInset)
        return isLitBorderSide(side) ? darkenColor(color) : lightBorderColor(color);
    if (style == BorderOutset)
        return isLitBorderSide(side) ? lightBorderColor(color) : darkenColor(color);
    return plainBorderColor(color);
}

// Each side is a trapezoid whose slanted ends run from an outer corner to its inner corner, so
// neighbours meet along the diagonal. With 10 wide borders on a box 100 wide, the top is (0, 0),
// (100, 0), (90, 10), (10, 10).
void fillBorderSide(Canvas& canvas, const BorderGeometry& g, int side)
{
    switch (side) {
    case SideTop:
        canvas.fillQuad(g.otl, g.otr, g.itr, g.itl);
        break;
    case SideRight:
        canvas.fillQuad(g.itr, g.otr, g.obr, g.ibr);
        break;
    case SideBottom:
        canvas.fillQuad(g.obl, g.obr, g.ibr, g.ibl);
        break;
    default:
        canvas.fillQuad(g.otl, g.itl, g.ibl, g.obl);
        break;
    }
}

// Moves a point by half the side's width toward the inside of the box.
LayoutPoint movedInward(LayoutPoint point, int side, LayoutUnit half)
{
    switch (side) {
    case SideTop:
        return { point.x, point.y + half };
    case SideRight:
        return { point.x - half, point.y };
    case SideBottom:
        return { point.x, point.y - half };
    default:
        return { point.x + half, point.y };
    }
}

// In order: the outer corner at the start, the point on the outer edge level with the inner
// corner, that inner corner, the matching point on the outer edge near the end, the outer corner
// at the end, and its inner corner.
struct BorderSidePoints {
    LayoutPoint p[6];
};

// For the top of a 100 by 50 box with 10 wide borders the points are (0, 0), (10, 0), (10, 10),
// (90, 0), (100, 0) and (90, 10). The dashed and dotted painters index them by position, so all
// four cases keep one order.
BorderSidePoints borderSidePoints(const BorderGeometry& g, const LayoutRect& rect, int side)
{
    LayoutUnit x = rect.x, y = rect.y, right = rect.x + rect.width, bottom = rect.y + rect.height;
    switch (side) {
    case SideTop:
        return { { g.otl, { x + g.widths[SideLeft], y }, g.itl, { right - g.widths[SideRight], y }, g.otr, g.itr } };
    case SideRight:
        return { { g.otr, { right, y + g.widths[SideTop] }, g.itr, { right, bottom - g.widths[SideBottom] }, g.obr, g.ibr } };
    case SideBottom:
        return { { g.obl, { x + g.widths[SideLeft], bottom }, g.ibl, { right - g.widths[SideRight], bottom }, g.obr, g.ibr } };
    default:
        return { { g.otl, { x, y + g.widths[SideTop] }, g.itl, { x, bottom - g.widths[SideBottom] }, g.obl, g.ibl } };
    }
}

// The side is two solid corner triangles with a dashed line between them, so the corners stay
// filled wherever the dash pattern ends.
void paintDashedBorderSide(Canvas& canvas, const BorderSidePoints& points, int side, LayoutUnit width)
{
    const LayoutPoint* p = points.p;
    // Repeating the last point collapses the quad into a triangle.
    canvas.fillQuad(p[0], p[1], p[2], p[2]);
    canvas.save();
    float w = width.toFloat();
    // Dashes are two widths long with gaps of one: at a width of 10, 20 drawn and 10 left open.
    canvas.setLineDash({ 2.0 * w, w });
    canvas.setLineDashOffset(0);
    canvas.setLineWidth(w);
    // A stroke spreads half its width to both sides of its line, so moving the line in by half
    // keeps it between the outer and inner edges.
    LayoutUnit half = LayoutUnit::fromRaw(width.raw() / 2);
    LayoutPoint from = movedInward(p[1], side, half);
    LayoutPoint to = movedInward(p[3], side, half);
    canvas.moveTo(from.x.toFloat(), from.y.toFloat());
    canvas.lineTo(to.x.toFloat(), to.y.toFloat());
    canvas.stroke();
    canvas.restore();
    canvas.fillQuad(p[3], p[4], p[5], p[5]);
}

// Draws circles one border width across, with the first and last centred in the corners and the
// others spread evenly between them.
void paintDottedBorderSide(Canvas& canvas, const BorderSidePoints& points, int side, LayoutUnit width)
{
    LayoutUnit half = LayoutUnit::fromRaw(width.raw() / 2);
    // Start and end: the outer corners moved half a width movedInward across and
    // along the side.
    LayoutPoint start = movedInward(points.p[0], side, half);
    LayoutPoint end = movedInward(points.p[4], side, half);
    bool horizontal = side == SideTop || side == SideBottom;
    if (horizontal) {
        start.x = start.x + half;
        end.x = end.x - half;
    } else {
        start.y = start.y + half;
        end.y = end.y - half;
    }
    // The product of two raw values is divided by 64 to bring it back to raw units. The cap keeps
    // the sum within what the int32_t for fromRaw can hold.
    auto square = [](int64_t raw) { return std::min<int64_t>(raw * raw / 64, LayoutUnit::kMax); };
    int64_t dx = int64_t(end.x.raw()) - start.x.raw();
    int64_t dy = int64_t(end.y.raw()) - start.y.raw();
    int64_t sum = std::min<int64_t>(square(dx) + square(dy), LayoutUnit::kMax);
    float length = std::sqrt(LayoutUnit::fromRaw(static_cast<int32_t>(sum)).toFloat());
    float w = width.toFloat();
    // With the end centres less than one width apart the two dots would overlap, so the side stays
    // empty.
    if (w > length)
        return;
    canvas.save();
    uint64_t n = 1;
    // n counts the steps, so n + 1 dots are drawn. A 100 long side with a width of 10 has its
    // centres from 5 to 95: the length is 90, the rest 70, and 70 / 20 truncates to 3, so n is 4
    // and the dots sit at 5, 27.5, 50, 72.5 and 95. Below three widths only the two end dots
    // remain.
    if (!(length - 2 * w < w)) {
        LayoutUnit rest = LayoutUnit::fromFloat(length - 2 * w);
        // The lower bound of 1 keeps a zero width from dividing by zero.
        n = 1 + static_cast<uint64_t>(rest.raw() / std::max<int32_t>(1, (width + width).raw()));
    }
    float step = 1.0f / static_cast<float>(n);
    double t = 0;
    // The counter ends the loop, not t, so rounding in the accumulated step cannot drop the last
    // dot.
    for (uint64_t i = 0; i <= n; ++i, t += step) {
        double cx = start.x.toFloat() * (1 - t) + end.x.toFloat() * t;
        double cy = start.y.toFloat() * (1 - t) + end.y.toFloat() * t;
        LayoutUnit centreX = LayoutUnit::fromFloat(static_cast<float>(cx));
        LayoutUnit centreY = LayoutUnit::fromFloat(static_cast<float>(cy));
        canvas.arc(centreX.toFloat(), centreY.toFloat(), half.toFloat(), 0, static_cast<float>(2 * M_PI));
        canvas.fill();
    }
    canvas.restore();
}

// Paints one side by its style; paintBorderSides has already left out sides of style none.
void paintBorderSide(Canvas& canvas, const BorderGeometry& g, const LayoutRect& rect, int side, const BorderSide& data)
{
    uint8_t style = data.style();
    Color color = borderSideColor(side, style, data.color);
    // Both colours are set because dashed sides use the stroke colour for the line and the fill
    // colour for the corner triangles.
    canvas.setFillColor(color);
    canvas.setStrokeColor(color);
    LayoutPoint outerA, innerA, outerB, innerB;
    g.ends(side, outerA, innerA, outerB, innerB);
    switch (style) {
    case BorderHidden:
        return;
    case BorderDashed:
        paintDashedBorderSide(canvas, borderSidePoints(g, rect, side), side, g.widths[side]);
        return;
    case BorderDotted:
        paintDottedBorderSide(canvas, borderSidePoints(g, rect, side), side, g.widths[side]);
        return;
    case BorderDouble:
        // The outer and inner thirds are filled and the middle stays open: a width of 9 gives
        // bands from 0 to 3 and from 6 to 9.
        canvas.fillQuad(outerA, outerB, partWayToInner(outerB, innerB, 1, 3), partWayToInner(outerA, innerA, 1, 3));
        canvas.fillQuad(partWayToInner(outerA, innerA, 2, 3), partWayToInner(outerB, innerB, 2, 3), innerB, innerA);
        return;
    case BorderGroove:
    case BorderRidge: {
        // True for a groove's top and left and for a ridge's bottom and right; the side is then
        // dark in its outer half and plain in its inner half, otherwise the reverse.
        bool darkOutside = (style == BorderGroove) == isLitBorderSide(side);
        Color dark = darkenColor(data.color);
        canvas.setFillColor(darkOutside ? dark : plainBorderColor(data.color));
        canvas.fillQuad(outerA, outerB, partWayToInner(outerB, innerB, 1, 2), partWayToInner(outerA, innerA, 1, 2));
        canvas.setFillColor(darkOutside ? plainBorderColor(data.color) : dark);
        canvas.fillQuad(partWayToInner(outerA, innerA, 1, 2), partWayToInner(outerB, innerB, 1, 2), innerB, innerA);
        return;
    }
    // Solid, inset and outset all fill the whole side; they differ only in the colour chosen
    // above.
    default:
        fillBorderSide(canvas, g, side);
        return;
    }
}

// Alpha counts too, so equal colours of different opacity do not form one ring.
bool sameBorderColor(const Color& a, const Color& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// The path goes clockwise round the outer edge and counterclockwise round the inner one, so the
// windings cancel in the middle and it stays open. The link between the two top left corners is
// walked both ways and encloses nothing.
void paintSolidBorderRing(Canvas& canvas, const BorderGeometry& g, const Color& color)
{
    canvas.setFillColor(plainBorderColor(color));
    canvas.beginPath();
    // Corners are floored to whole pixels, so the straight edges are not blurred over two of them.
    auto move = [&](LayoutPoint p) { canvas.moveTo(floorToPixel(p.x), floorToPixel(p.y)); };
    auto line = [&](LayoutPoint p) { canvas.lineTo(floorToPixel(p.x), floorToPixel(p.y)); };
    move(g.otl);
    line(g.otr);
    line(g.obr);
    line(g.obl);
    line(g.otl);
    line(g.itl);
    line(g.ibl);
    line(g.ibr);
    line(g.itr);
    line(g.itl);
    line(g.otl);
    canvas.fill();
}

// Whether the sides are solid in one colour apart from sides of style none
// (which are 0 wide), at least one of them solid. Such borders are one ring:
// painted side by side, two sides of one colour would each shade only part
// of the diagonal pixels they share, leaving a lighter seam at the corner.
bool paintsAsSolidRing(const BorderSide sides[4])
{
    const BorderSide* first = nullptr;
    for (int side = SideTop; side <= SideLeft; ++side) {
        if (sides[side].style() == BorderNone)
            continue;
        // A hidden or dashed side is enough to rule the ring out, as is one solid side in another
        // colour.
        if (sides[side].style() != BorderSolid || (first && !sameBorderColor(first->color, sides[side].color)))
            return false;
        if (!first)
            first = &sides[side];
    }
    // Still null when all four sides are of style none, which gives false.
    return first;
}

// Whether a corner has both radii: one with a zero radius is square, and a
// box with only square corners paints its border as it would without radii.
bool hasCurvedCorner(const FrameBox& box)
{
    // Two lengths per corner, the horizontal radius before the vertical.
    Length radii[8];
    box.borderRadii(radii);
    // A calc length counts as nonzero without being resolved, since it has no plain value to
    // compare here; auto counts as zero.
    auto nonZero = [](const Length& length) { return !length.isAuto() && (length.isCalc() || length.value() != 0); };
    for (int corner = 0; corner < 4; ++corner) {
        if (nonZero(radii[corner * 2]) && nonZero(radii[corner * 2 + 1]))
            return true;
    }
    return false;
}

} // namespace

// Picks the first way that applies: border image, nothing, rounded sides, straight sides. Each
// exit restores the canvas saved at the start.
void paintBorders(FrameBox& box, Canvas& canvas, const LayoutRect& rect)
{
    canvas.save();
    ComputedStyle* style = box.style();
    const auto* record = style ? style->rareRecord<BorderData>(RareDataKind::Border) : nullptr;
    BorderSide sides[4];
    for (int i = 0; i < 4; ++i) {
        if (record) {
            sides[i] = record->sides[i];
            // Resolved against the style's text colour here, so the ring test later compares the
            // colours really painted.
            sides[i].color = sides[i].usedColor(style->color());
        } else {
            // Without a record all sides are of style none, and the method ends at the test below.
            sides[i].setStyle(BorderNone);
            sides[i].width = Length(0, Length::Fixed);
        }
    }
    // Tested before the styles, so a decoded image is painted even when all sides are of style
    // none, and it replaces the sides completely.
    if (NativeImageData* image = record ? BorderData::decodedImage(record->image) : nullptr) {
        paintBorderImage(box, canvas, rect, image);
        canvas.restore();
        return;
    }
    if (std::all_of(sides, sides + 4, [](const BorderSide& side) { return side.style() == BorderNone; })) {
        canvas.restore();
        return;
    }
    if (box.hasBorderRadius() && hasCurvedCorner(box)) {
        paintRoundedBorders(box, canvas, rect);
        canvas.restore();
        return;
    }
    paintBorderSides(canvas, rect, box.border(), sides);
    canvas.restore();
}

void paintBorderSides(Canvas& canvas, const LayoutRect& rect, const LayoutBoxExtent& widths, const BorderSide sides[4])
{
    BorderGeometry geometry(rect, widths);
    if (paintsAsSolidRing(sides)) {
        // Always finds a side, because paintsAsSolidRing demands at least one solid one.
        const BorderSide* solid = std::find_if(
            sides, sides + 4, [](const BorderSide& side) { return side.style() == BorderSolid; });
        paintSolidBorderRing(canvas, geometry, solid->color);
        return;
    }
    for (int side = SideTop; side <= SideLeft; ++side) {
        // A side without a style shows nothing, whatever width the box
        // model gave it.
        if (sides[side].style() != BorderNone)
            paintBorderSide(canvas, geometry, rect, side, sides[side]);
    }
}

// ---- Border images ----------------------------------------------------------------

void paintBorderImage(FrameBox& box, Canvas& canvas, const LayoutRect& rect, NativeImageData* image)
{
    ComputedStyle* style = box.style();
    const BorderData* record = style->rareRecord<BorderData>(RareDataKind::Border);
    const BorderImageData* data = record->image;
    double imageWidth = static_cast<double>(image->width());
    double imageHeight = static_cast<double>(image->height());
    // Style widths in the order left, right, top, bottom (the image data's
    // order), resolved against the frame.
    const BorderSide* sides = record->sides;
    const int sideOf[4] = { SideLeft, SideRight, SideTop, SideBottom };
    double border[4];
    for (int i = 0; i < 4; ++i) {
        // The first two entries are left and right and resolve against the width, the other two
        // against the height.
        LayoutUnit base = i < 2 ? box.width() : box.height();
        border[i] = LayoutUnit::fromFloat(sides[sideOf[i]].width.toPixelValueForFrame(base, &box)).toFloat();
    }
    double outset[4];
    for (int i = 0; i < 4; ++i) {
        const BorderImageLength& entry = data->outset[i];
        // A number multiplies the border's width on that side: 2 with a 10 wide border reaches 20
        // pixels out. A length is taken as it is.
        outset[i] = entry.isNumber == 1 ? entry.number * border[i] : entry.length.value();
    }
    auto unit = [](double pixels) { return LayoutUnit::fromFloat(static_cast<float>(pixels)); };
    LayoutUnit ax = unit(rect.x.toFloat() - outset[0]);
    LayoutUnit ay = unit(rect.y.toFloat() - outset[2]);
    // The area grows by the outsets on both ends: a 100 wide rectangle with 20 on each side starts
    // 20 further left and is 140 wide.
    LayoutUnit aw = unit(rect.width.toFloat() + outset[0] + outset[1]);
    LayoutUnit ah = unit(rect.height.toFloat() + outset[2] + outset[3]);
    uint64_t slice[4];
    for (int i = 0; i < 4; ++i) {
        const BorderImageLength& entry = data->slice[i];
        double size = i < 2 ? imageWidth : imageHeight;
        // A number counts pixels of the image; a length resolves against the image's own size, not
        // the box's.
        double value = entry.isNumber == 1
            ? entry.number
            : entry.length.toPixelValueForFrame(LayoutUnit::fromFloat(static_cast<float>(size)), &box);
        // Negative values become 0 and fractions are dropped, so 10.7 gives 10. The cap below
        // keeps a slice inside the image, though two opposite slices can still overlap.
        uint64_t whole = value > 0 ? static_cast<uint64_t>(value) : 0;
        slice[i] = std::min<uint64_t>(whole, static_cast<uint64_t>(size));
    }
    double drawn[4];
    for (int i = 0; i < 4; ++i) {
        const BorderImageLength& entry = data->widths[i];
        if (entry.isNumber == 1)
            drawn[i] = entry.number * border[i];
        else if (entry.length.isAuto())
            drawn[i] = static_cast<double>(slice[i]);
        else
            drawn[i] = entry.length.toPixelValueForFrame(i < 2 ? box.width() : box.height(), &box);
    }
    double AX = ax.toFloat(), AY = ay.toFloat(), AW = aw.toFloat(), AH = ah.toFloat();
    // When opposite widths together exceed the area, all four shrink by the smaller ratio and keep
    // their proportions: 80 and 120 in an area 100 wide give 0.5, so 40 and 60. For a positive
    // area, a zero sum divides to infinity and changes nothing.
    double fit = std::min(AW / (drawn[0] + drawn[1]), AH / (drawn[2] + drawn[3]));
    if (fit < 1) {
        for (double& value : drawn)
            value *= fit;
    }
    double wl = drawn[0], wr = drawn[1], wt = drawn[2], wb = drawn[3];
    uint64_t sl = slice[0], sr = slice[1], st = slice[2], sb = slice[3];
    uint64_t W = image->width(), H = image->height();
    ImageFilterQuality quality = imageFilterQualityOf(style);
    auto f = [](double value) { return static_cast<float>(value); };
    // The source is in image pixels and the destination in canvas coordinates; the params carry
    // the tile scales and the repeat modes of both axes.
    auto draw = [&](double sx, double sy, double sw, double sh, double dx, double dy, double dw, double dh,
                    const ImageDrawParams& params) {
        FloatRect source { f(sx), f(sy), f(sw), f(sh) };
        FloatRect destination { f(dx), f(dy), f(dw), f(dh) };
        // Such an image draws its pieces itself; the others go through the canvas.
        if (image->drawsItself())
            image->drawPiece(&canvas, source, destination, params, quality);
        else
            canvas.drawImagePiece(image, source, destination, params, quality);
    };
    canvas.setNeedsGoodQualityAntialias();
    ImageDrawParams corner { 1.0, 1.0, 0, 0 };
    // A corner needs both of its slices and both of its drawn widths above 0, otherwise the piece
    // would be empty.
    if (sl && st && wl > 0 && wt > 0)
        draw(0, 0, sl, st, AX, AY, wl, wt, corner);
    if (sr && st && wr > 0 && wt > 0)
        draw(W - sr, 0, sr, st, AX + AW - wr, AY, wr, wt, corner);
    if (sl && sb && wl > 0 && wb > 0)
        draw(0, H - sb, sl, sb, AX, AY + AH - wb, wl, wb, corner);
    if (sr && sb && wr > 0 && wb > 0)
        draw(W - sr, H - sb, sr, sb, AX + AW - wr, AY + AH - wb, wr, wb, corner);
    // The slices are unsigned, so this test also keeps W - sl - sr from wrapping when they meet or
    // overlap. An image 30 wide with slices of 10 leaves 10 for the edge pieces.
    if (sl + sr < W) {
        if (st && wt > 0)
            draw(sl, 0, W - sl - sr, st, AX + wl, AY, AW - (wr + wl), wt,
                { st / wt, st / wt, data->repeatX, 0 });
        if (sb && wb > 0)
            draw(sl, H - sb, W - sl - sr, sb, AX + wl, AY + AH - wb, AW - (wr + wl), wb,
                { sb / wb, sb / wb, data->repeatX, 0 });
    }
    // The same guard and scaling for the left and right edges, which repeat vertically.
    if (st + sb < H) {
        if (sl && wl > 0)
            draw(0, st, sl, H - st - sb, AX, AY + wt, wl, AH - (wb + wt), { sl / wl, sl / wl, 0, data->repeatY });
        if (sr && wr > 0)
            draw(W - sr, st, sr, H - st - sb, AX + AW - wr, AY + wt, wr, AH - (wb + wt),
                { sr / wr, sr / wr, 0, data->repeatY });
    }
    // The middle needs room on both axes and is drawn only when the style asks for it to be
    // filled.
    if (st + sb < H && sl + sr < W && data->fill) {
        // The horizontal scale comes from the top edge, then the bottom, and the vertical one from
        // the left, then the right, so the middle's tiles line up with the edges'. With neither
        // edge drawn the scale is 1.
        double scaleX = st && wt > 0 ? st / wt : sb && wb > 0 ? sb / wb : 1.0;
        double scaleY = sl && wl > 0 ? sl / wl : sr && wr > 0 ? sr / wr : 1.0;
        draw(sl, st, W - sl - sr, H - st - sb, AX + wl, AY + wt, AW - (wr + wl), AH - (wb + wt),
            { scaleX, scaleY, data->repeatX, data->repeatY });
    }
    canvas.setNeedsFastAntialias();
}

// ---- Rounded borders -----------------------------------------------------------------

namespace {

// Draws an elliptical arc as a circular one on a scaled canvas: the larger radius is used and the
// other axis shrunk, so radii 10 and 20 give a circle of 20 scaled by 0.5 horizontally. Both radii
// must be above 0, which the callers check. The restore drops only the transform; the arc stays in
// the path the callers are building.
void borderEllipseArc(Canvas& canvas, float cx, float cy, float a, float c, float from, float to, bool negative)
{
    canvas.save();
    canvas.translate(cx, cy);
    float radius;
    if (c > a) {
        canvas.scale(a / c, 1);
        radius = c;
    } else {
        canvas.scale(1, c / a);
        radius = a;
    }
    if (negative)
        canvas.arcNegative(0, 0, radius, from, to);
    else
        canvas.arc(0, 0, radius, from, to);
    canvas.restore();
}

} // namespace

// Each side is a closed outline, cut from its neighbours halfway round the corner curves. Plain
// styles fill that outline; the banded ones use it as a clip and stroke rings round the whole box.
void paintRoundedBorders(FrameBox& box, Canvas& canvas, const LayoutRect& rect)
{
    LayoutRect snapped = snapRectToPixels(rect);
    Length lengths[8];
    box.borderRadii(lengths);
    float r[8];
    // Even entries are horizontal radii and resolve against the width, odd ones against the
    // height.
    for (int i = 0; i < 8; ++i)
        r[i] = lengths[i].toPixelValueForFrame(i % 2 ? box.height() : box.width(), &box);
    // Adjusts the radii in place to the snapped rectangle, so it has to run before the corners are
    // built from them.
    fitBorderRadii(snapped, r);
    LayoutBoxExtent widths = box.border();
    float t = widths.top.toFloat(), rw = widths.right.toFloat(), b = widths.bottom.toFloat(), l = widths.left.toFloat();
    float X = snapped.x.toFloat(), Y = snapped.y.toFloat(), W = snapped.width.toFloat(), H = snapped.height.toFloat();
    const float pi = static_cast<float>(M_PI);

    // One corner: the centre shared by its two curves, the outer and inner radii, and the sharp
    // inner and outer corner points used where there is no curve.
    struct Corner {
        bool curved;
        float cx, cy, rx, ry;
        float innerRx, innerRy;
        bool innerCurve;
        float ix, iy, ox, oy;
    };
    auto corner = [&](int index, float cx, float cy, float vertical, float horizontal, float ix, float iy, float ox,
                      float oy) {
        float rx = r[index * 2], ry = r[index * 2 + 1];
        // The inner radii are the outer ones less the adjoining widths: a radius of 20 with a
        // border of 5 leaves 15. With a border of 25 nothing is left, so the inner edge turns at a
        // sharp point although the outer edge is curved.
        Corner c { rx > 0 && ry > 0, cx, cy, rx, ry, rx - vertical, ry - horizontal, rx > vertical && ry > horizontal,
            ix, iy, ox, oy };
        return c;
    };
    Corner tl = corner(0, X + r[0], Y + r[1], l, t, X + l, Y + t, X, Y);
    Corner tr = corner(1, X + W - r[2], Y + r[3], rw, t, X + W - rw, Y + t, X + W, Y);
    Corner br = corner(2, X + W - r[4], Y + H - r[5], rw, b, X + W - rw, Y + H - b, X + W, Y + H);
    Corner bl = corner(3, X + r[6], Y + H - r[7], l, b, X + l, Y + H - b, X, Y + H);

    auto outer = [&](const Corner& c, float from, float to) { borderEllipseArc(canvas, c.cx, c.cy, c.rx, c.ry, from, to, false); };
    // Inner arcs run against the outer ones so that the outline closes on itself. A sharp inner
    // corner needs startsPath to tell whether its point begins the outline or continues it.
    auto inner = [&](const Corner& c, float from, float to, bool startsPath) {
        if (c.innerCurve)
            borderEllipseArc(canvas, c.cx, c.cy, c.innerRx, c.innerRy, from, to, true);
        else if (startsPath)
            canvas.moveTo(c.ix, c.iy);
        else
            canvas.lineTo(c.ix, c.iy);
    };
    ComputedStyle* style = box.style();
    const auto* record = style->rareRecord<BorderData>(RareDataKind::Border);
    auto colorOf = [&](int side) {
        return record ? plainBorderColor(record->sides[side].usedColor(style->color())) : Color(0, 0, 0, 255);
    };
    auto styleOf = [&](int side) { return record ? record->sides[side].style() : uint8_t(BorderNone); };

    // The outline of one side: from the middle of one corner's curve to the
    // middle of the next, along the outer and the inner edge.
    auto outline = [&](int side) {
        switch (side) {
        case SideLeft:
            // The canvas's y axis points down, so pi is the leftmost point of a curve, 3 pi / 2
            // the topmost and 5 pi / 4 the middle between them. The left side takes the half up to
            // that middle.
            if (tl.curved) {
                outer(tl, pi, 5 * pi / 4);
                inner(tl, 5 * pi / 4, pi, false);
            } else {
                canvas.moveTo(tl.ox, tl.oy);
                canvas.lineTo(tl.ix, tl.iy);
            }
            if (bl.curved) {
                inner(bl, pi, 3 * pi / 4, false);
                outer(bl, 3 * pi / 4, pi);
            } else {
                canvas.lineTo(bl.ix, bl.iy);
                canvas.lineTo(bl.ox, bl.oy);
            }
            break;
        case SideTop:
            if (tl.curved) {
                // Ends at the angle where the left side's half ends too, so the two sides share
                // that cut.
                inner(tl, 3 * pi / 2, 5 * pi / 4, true);
                outer(tl, 5 * pi / 4, 3 * pi / 2);
            } else {
                canvas.moveTo(tl.ix, tl.iy);
                canvas.lineTo(tl.ox, tl.oy);
            }
            if (tr.curved) {
                // Here -pi / 2 is the top of the curve, the same direction as 3 pi / 2; the
                // negative form keeps the arc running on toward 0.
                outer(tr, -pi / 2, -pi / 4);
                inner(tr, -pi / 4, -pi / 2, false);
            } else {
                canvas.lineTo(tr.ox, tr.oy);
                canvas.lineTo(tr.ix, tr.iy);
            }
            break;
        case SideRight:
            if (tr.curved) {
                inner(tr, 0, -pi / 4, true);
                outer(tr, -pi / 4, 0);
            } else {
                canvas.moveTo(tr.ix, tr.iy);
                canvas.lineTo(tr.ox, tr.oy);
            }
            if (br.curved) {
                outer(br, 0, pi / 4);
                inner(br, pi / 4, 0, false);
            } else {
                canvas.lineTo(br.ox, br.oy);
                canvas.lineTo(br.ix, br.iy);
            }
            break;
        default:
            if (br.curved) {
                inner(br, pi / 2, pi / 4, true);
                outer(br, pi / 4, pi / 2);
            } else {
                canvas.moveTo(br.ix, br.iy);
                canvas.lineTo(br.ox, br.oy);
            }
            if (bl.curved) {
                outer(bl, pi / 2, 3 * pi / 4);
                inner(bl, 3 * pi / 4, pi / 2, false);
            } else {
                canvas.lineTo(bl.ox, bl.oy);
                canvas.lineTo(bl.ix, bl.iy);
            }
            break;
        }
    };

    // The closed rounded rectangle that runs the given fraction of each
    // side's width in from the outer edge; its corners keep their centres.
    auto ringAt = [&](float fraction) {
        canvas.beginPath();
        // Each corner turns a quarter clockwise from its start angle, and the listed order joins
        // them into one loop.
        const struct {
            const Corner* corner;
            float vertical, horizontal, from;
        } corners[4] = {
            { &tl, l, t, pi },
            { &tr, rw, t, 3 * pi / 2 },
            { &br, rw, b, 0 },
            { &bl, l, b, pi / 2 },
        };
        for (const auto& entry : corners) {
            const Corner& c = *entry.corner;
            // Halfway into a 10 wide border the radii are 5 smaller. Once one is used up, the
            // corner becomes the point that far along the line from the outer to the inner corner.
            float rx = c.rx - fraction * entry.vertical, ry = c.ry - fraction * entry.horizontal;
            if (c.curved && rx > 0 && ry > 0) {
                borderEllipseArc(canvas, c.cx, c.cy, rx, ry, entry.from, entry.from + pi / 2, false);
            } else {
                float x = c.ox + (c.ix - c.ox) * fraction, y = c.oy + (c.iy - c.oy) * fraction;
                // Only the first corner may start the path; a moveTo at a later one would break
                // the loop. Comparing addresses works because the loop takes its entries by
                // reference.
                if (&entry == corners)
                    canvas.moveTo(x, y);
                else
                    canvas.lineTo(x, y);
            }
        }
        canvas.closePath();
    };
    // A band of the side drawn as a stroke along its middle line: the part
    // from the fraction start to the fraction end of the width.
    auto strokeBand = [&](float start, float end, float width, const Color& color) {
        canvas.setStrokeColor(color);
        canvas.setLineWidth((end - start) * width);
        ringAt((start + end) / 2);
        canvas.stroke();
    };

    // In the order of BorderSideIndex, since it is indexed by side.
    const float sideWidths[4] = { t, rw, b, l };
    for (int side : { SideLeft, SideTop, SideRight, SideBottom }) {
        uint8_t sideStyle = styleOf(side);
        Color color = colorOf(side);
        float width = sideWidths[side];
        bool banded = sideStyle == BorderDashed || sideStyle == BorderDotted || sideStyle == BorderDouble
            || sideStyle == BorderGroove || sideStyle == BorderRidge;
        // A width of 0 goes this way too, so no dash pattern is built from it.
        if (!banded || width <= 0) {
            canvas.setFillColor(borderSideColor(side, sideStyle, color));
            outline(side);
            canvas.fill();
            continue;
        }
        // The side's own area clips the bands, which run round the whole
        // box so that dashes and dots follow the curves.
        canvas.save();
        outline(side);
        canvas.clipPath();
        switch (sideStyle) {
        case BorderDashed:
            canvas.setLineDash({ 2.0 * width, width });
            strokeBand(0, 1, width, color);
            break;
        case BorderDotted:
            canvas.setLineCap(LineCapRound);
            // A dash of length 0 with round caps is a dot as wide as the line, and a gap of two
            // widths leaves one width open between dots.
            canvas.setLineDash({ 0, 2.0 * width });
            strokeBand(0, 1, width, color);
            break;
        case BorderDouble:
            strokeBand(0, 1.0f / 3, width, color);
            strokeBand(2.0f / 3, 1, width, color);
            break;
        default: {
            // The same rule as for straight sides in paintBorderSide; the outer half is stroked
            // first, then the inner one.
            bool darkOutside = (sideStyle == BorderGroove) == isLitBorderSide(side);
            Color dark = darkenColor(color);
            strokeBand(0, 0.5f, width, darkOutside ? dark : color);
            strokeBand(0.5f, 1, width, darkOutside ? color : dark);
            break;
        }
        }
        canvas.restore();
    }
}

} // namespace Quendril
