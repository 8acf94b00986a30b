/*
 * Draws clipped, coloured rectangles through GL after working out their geometry on the CPU. A
 * stack of states carries transform, clip list, opacity and colour. A fill maps its rectangle to
 * whole target pixels, intersects it with the clip polygons and sends the result to the colour
 * program as quads or triangles. Saved states share a clip list until one of them changes it. The
 * GL context must be current from create() on, and fills count on premultiplied source-over
 * blending, which clearRect() and clear() replace for a moment and then set again.
 */
#include "platform/canvas/CompositorImplGL.h"

#include "platform/canvas/CompositorContextGL.h"
#include "platform/canvas/PolygonTriangulator.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLConstants.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quendril {

using namespace GLConstants;

namespace {

// Full circles are cut into at most this many segments.
constexpr double kMaximumArcPoints = 4096;

// Coordinates far outside any target are held where the polygon library
// still computes exactly.
ClipperLib::cInt glClipperCoordinate(double value)
{
    // NaN, the one value unequal to itself, becomes 0, and infinities stop at the limit, so the
    // cast below receives a number that a 64-bit integer can hold.
    constexpr double kLimit = 1e12;
    if (!(value == value))
        return 0;
    return static_cast<ClipperLib::cInt>(std::max(-kLimit, std::min(kLimit, value)));
}

} // namespace

FloatRect CompositorImplGL::boundsOf(const ClipperLib::Paths& paths)
{
    // The first point seeds the bounds; starting from 0 would stretch a distant shape to the
    // origin. Without points the result is a zero rectangle.
    bool first = true;
    ClipperLib::cInt left = 0, top = 0, right = 0, bottom = 0;
    for (const ClipperLib::Path& path : paths) {
        for (const ClipperLib::IntPoint& point : path) {
            left = first ? point.X : std::min(left, point.X);
            top = first ? point.Y : std::min(top, point.Y);
            right = first ? point.X : std::max(right, point.X);
            bottom = first ? point.Y : std::max(bottom, point.Y);
            first = false;
        }
    }
    return FloatRect { static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
        static_cast<float>(bottom - top) };
}

CompositorImplGL* CompositorImplGL::create(GLRendererHost* host)
{
    // The context has to be current before the constructor runs, because that already issues a
    // glViewport call.
    if (!host || !host->ensureGLCurrent() || !host->compositorContextGL())
        return nullptr;
    return new CompositorImplGL(host);
}

CompositorImplGL::CompositorImplGL(GLRendererHost* host)
    : m_link(host->link())
    , m_context(host->compositorContextGL())
    , m_gl(&m_context->gl())
    , m_width(host->targetWidth())
    , m_height(host->targetHeight())
{
    float scale = host->compositorScale();
    m_scale = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
    float ratio = host->viewDevicePixelRatio();
    m_devicePixelRatio = std::isfinite(ratio) && ratio > 0 ? ratio : 1.0f;
    // The size is truncated to whole pixels: 101 at a scale of 1.5 gives 151.
    m_viewportWidth = static_cast<int32_t>(static_cast<float>(m_width) * m_scale);
    m_viewportHeight = static_cast<int32_t>(static_cast<float>(m_height) * m_scale);
    m_screenMatrix = host->screenSkMatrix();
    m_gl->glViewport(0, 0, m_viewportWidth, m_viewportHeight);
    m_states.reserve(32);
    State first;
    first.clip = std::make_shared<ClipperLib::Paths>();
    m_states.push_back(first);
    // The viewport is already in target pixels, so it is clipped before the initial scale is
    // applied. The other way round, 800 by 600 at a ratio of 2 would be clipped as 1600 by 1200,
    // and clear() would not recognise the clip as the whole viewport.
    clipRect({ 0, 0, static_cast<float>(m_viewportWidth), static_cast<float>(m_viewportHeight) });
    applyInitialScale();
}

CompositorImplGL::~CompositorImplGL()
{
    m_states.clear();
    m_gl->glViewport(0, 0, m_viewportWidth, m_viewportHeight);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    // Without the external image extension this texture target is not valid and binding it would
    // raise a GL error.
    if (GLCapabilities::shared().externalImage)
        m_gl->glBindTexture(kTextureExternal, 0);
    m_gl->glUseProgram(0);
    // The context remembers the current program; its record has to be dropped together with the
    // glUseProgram(0) above, or it would name a program that GL no longer uses.
    m_context->forgetCurrentProgram();
}

void CompositorImplGL::applyInitialScale()
{
    float factor = m_devicePixelRatio * m_scale;
    state().transform.preScale(factor, factor);
}

float CompositorImplGL::targetWidth() const
{
    return m_offscreens.empty() ? static_cast<float>(m_viewportWidth) : static_cast<float>(m_offscreens.back().width);
}

float CompositorImplGL::targetHeight() const
{
    return m_offscreens.empty() ? static_cast<float>(m_viewportHeight)
                                : static_cast<float>(m_offscreens.back().height);
}

void CompositorImplGL::normalise(const SkMatrix& screen, SkPoint& point) const
{
    point = screen.mapXY(point.fX, point.fY);
    // Pixels become GL's -1 to 1 range with y pointing up: on an 800 by 600 target, (200, 150)
    // becomes (-0.5, 0.5). While an offscreen is open its size is the one that counts.
    point.fX = 2 / targetWidth() * point.fX - 1;
    point.fY = -2 / targetHeight() * point.fY + 1;
}

void CompositorImplGL::save()
{
    State copy = state();
    // The copy still points to the outer state's clip list. Marking it as not owned makes
    // ownClip() duplicate the list before a change, so restore() finds the outer clip as it was.
    copy.ownsClip = false;
    m_states.push_back(copy);
}

void CompositorImplGL::restore()
{
    // The first state (made at construction) is never popped.
    if (m_states.size() > 1)
        m_states.pop_back();
}

void CompositorImplGL::beginLayer(const FloatRect& clip, float opacity)
{
    save();
    clipRect(clip);
    // A colour set earlier keeps its alpha, since setColor() has already multiplied in the opacity
    // of that moment.
    state().opacity *= opacity;
}

void CompositorImplGL::scale(double sx, double sy)
{
    state().transform.preScale(static_cast<float>(sx), static_cast<float>(sy));
}

void CompositorImplGL::rotate(double angle)
{
    state().transform.preRotate(static_cast<float>(angle * 180.0 / M_PI));
    // The flag does not come back when a later rotation undoes this one: after 45 and then -45
    // degrees it is still false, until restore() or resetClipAndMatrix().
    if (!state().transform.rectStaysRect())
        state().rectStaysRect = false;
}

void CompositorImplGL::translate(double dx, double dy)
{
    state().transform.preTranslate(static_cast<float>(dx), static_cast<float>(dy));
}

void CompositorImplGL::transform(const SkMatrix& matrix)
{
    // The new matrix acts on coordinates before the existing transform does, as in scale(),
    // rotate() and translate().
    state().transform.preConcat(matrix);
    if (!state().transform.rectStaysRect())
        state().rectStaysRect = false;
}

void CompositorImplGL::setColor(const Color& color)
{
    Color stored = color;
    // The product is truncated, not rounded: 255 at an opacity of 0.5 is stored as 127.
    stored.alpha = static_cast<uint8_t>(static_cast<uint32_t>(color.alpha * state().opacity) & 255);
    state().color = stored;
}

void CompositorImplGL::ownClip()
{
    State& current = state();
    if (current.ownsClip)
        return;
    current.clip = std::make_shared<ClipperLib::Paths>(*current.clip);
    current.ownsClip = true;
}

ClipperLib::Path CompositorImplGL::snappedCorners(const FloatRect& rect, const SkMatrix& matrix) const
{
    SkPoint corners[4] = { { rect.x, rect.y }, { rect.x + rect.width, rect.y },
        { rect.x + rect.width, rect.y + rect.height }, { rect.x, rect.y + rect.height } };
    matrix.mapPoints(corners, corners, 4);
    // Corners are pushed outwards to whole pixels: a rectangle from 10.3 to 15.3 on both axes
    // becomes 10 to 16. The rounding direction belongs to the corner's place before the transform,
    // in the order top left, top right, bottom right, bottom left, which clear() relies on when it
    // compares clips.
    auto down = [](float value) { return glClipperCoordinate(std::floor(static_cast<double>(value))); };
    auto up = [](float value) { return glClipperCoordinate(std::ceil(static_cast<double>(value))); };
    return { { down(corners[0].fX), down(corners[0].fY) }, { up(corners[1].fX), down(corners[1].fY) },
        { up(corners[2].fX), up(corners[2].fY) }, { down(corners[3].fX), up(corners[3].fY) } };
}

void CompositorImplGL::clipRect(const FloatRect& rect)
{
    ClipperLib::Path corners = snappedCorners(rect, state().transform);
    ownClip();
    if (!state().rectStaysRect)
        state().clipIsRects = false;
    // Clips are added to the list and not merged; the area in force is the intersection of the
    // entries, worked out by intersectWithClip() at each fill.
    state().clip->push_back(corners);
}

void CompositorImplGL::resetClip()
{
    State& current = state();
    if (current.ownsClip) {
        current.clip->clear();
    } else {
        // A new list takes the place of ownClip() here: copying entries that are dropped at once
        // would be wasted, and clearing the shared list would empty the outer state's clip too.
        current.clip = std::make_shared<ClipperLib::Paths>();
        current.ownsClip = true;
    }
    current.clipIsRects = true;
    clipRect({ 0, 0, static_cast<float>(m_viewportWidth), static_cast<float>(m_viewportHeight) });
}

void CompositorImplGL::resetClipAndMatrix()
{
    State& current = state();
    current.transform.setIdentity();
    if (current.ownsClip) {
        current.clip->clear();
    } else {
        current.clip = std::make_shared<ClipperLib::Paths>();
        current.ownsClip = true;
    }
    current.rectStaysRect = true;
    current.clipIsRects = true;
    // This runs between setting the identity and applying the scale, so the rectangle is taken in
    // target pixels, as at construction.
    clipRect({ 0, 0, static_cast<float>(m_viewportWidth), static_cast<float>(m_viewportHeight) });
    applyInitialScale();
}

// The path is a single closed polygon, so a moveTo() after other points adds one more corner to it
// and does not start a second outline.
void CompositorImplGL::moveTo(float x, float y) { lineTo(x, y); }

void CompositorImplGL::lineTo(float x, float y)
{
    SkPoint point = state().transform.mapXY(x, y);
    // Points are transformed as they are added, so later changes of the matrix do not move them.
    // Adding 0.5 and flooring rounds to the nearest pixel, halves up: -2.5 becomes -2.
    m_path.push_back({ glClipperCoordinate(std::floor(point.fX + 0.5)), glClipperCoordinate(std::floor(point.fY + 0.5)) });
}

void CompositorImplGL::arc(double cx, double cy, double radius, double startAngle, double endAngle)
{
    float sweep = static_cast<float>(endAngle - startAngle);
    constexpr float kTwoPi = static_cast<float>(2 * M_PI);
    if (std::fabs(sweep) >= kTwoPi) {
        sweep = -kTwoPi;
    } else {
        // Arcs run towards decreasing angles, as in the cairo compositor: from 0 to pi/2 the sweep
        // becomes -3 pi/2, and a full turn or more is cut to one turn above.
        while (sweep > 0)
            sweep -= kTwoPi;
    }
    const SkMatrix& matrix = state().transform;
    // This is about one segment per pixel of arc length: radius 10, a full turn and scale 1 give
    // 62.8, truncated to 62 segments with 63 points.
    double count = std::fabs(radius * sweep) * matrix.getScaleX() * matrix.getScaleY();
    // Written as a negation so that NaN is caught along with zero and the negative product of a
    // mirrored axis; the count is a divisor below.
    if (!(count >= 1))
        count = 1;
    // Bad input (a huge radius or scale) is not allowed to grow the path
    // without bound.
    count = std::min(std::trunc(count), kMaximumArcPoints);
    int points = static_cast<int>(count);
    for (int i = 0; i <= points; ++i) {
        double angle = startAngle + sweep * static_cast<double>(i) / points;
        lineTo(static_cast<float>(cx + radius * std::cos(angle)), static_cast<float>(cy + radius * std::sin(angle)));
    }
}

void CompositorImplGL::clipPath()
{
    ownClip();
    state().clip->push_back(m_path);
    state().clipIsRects = false;
    // The path lives outside the state stack, so it is emptied here; otherwise the next path would
    // continue this one.
    m_path.clear();
}

void CompositorImplGL::mapPoint(LayoutPoint& point) const
{
    SkPoint mapped = state().transform.mapXY(point.x.raw() / 64.0f, point.y.raw() / 64.0f);
    point.x = deviceLayoutUnit(mapped.fX);
    point.y = deviceLayoutUnit(mapped.fY);
}

void CompositorImplGL::mapRect(LayoutRect& rect) const
{
    // The far edges are summed in double because two 32-bit raw values can overflow an int.
    SkRect source = SkRect::MakeLTRB(rect.x.raw() / 64.0f, rect.y.raw() / 64.0f,
        (rect.x.raw() + static_cast<double>(rect.width.raw())) / 64.0f,
        (rect.y.raw() + static_cast<double>(rect.height.raw())) / 64.0f);
    SkRect mapped;
    state().transform.mapRect(&mapped, source);
    rect.x = deviceLayoutUnit(mapped.fLeft);
    rect.y = deviceLayoutUnit(mapped.fTop);
    rect.width = deviceLayoutUnit(static_cast<double>(mapped.fRight) - mapped.fLeft);
    rect.height = deviceLayoutUnit(static_cast<double>(mapped.fBottom) - mapped.fTop);
}

void CompositorImplGL::intersectWithClip(const ClipperLib::Path& subject, ClipperLib::PolyTree& result) const
{
    const ClipperLib::Paths& clip = *state().clip;
    // The clip polygons are applied one after another. Given together under the even-odd rule, two
    // overlapping clips would cancel out where they overlap instead of intersecting.
    ClipperLib::Paths current { subject };
    for (size_t i = 0; i < clip.size(); ++i) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(current, ClipperLib::ptSubject, true);
        clipper.AddPath(clip[i], ClipperLib::ptClip, true);
        // The last step writes a tree, not flat paths, because fillTriangles() needs to know which
        // holes belong to which outline.
        if (i + 1 == clip.size()) {
            clipper.Execute(ClipperLib::ctIntersection, result, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
            return;
        }
        ClipperLib::Paths next;
        clipper.Execute(ClipperLib::ctIntersection, next, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        current.swap(next);
        if (current.empty())
            break;
    }
    // Reached when nothing is left or the clip list has no entries; in both cases the fill draws
    // nothing.
    result.Clear();
}

void CompositorImplGL::fillTriangles(const ClipperLib::PolyTree& tree, const SkMatrix& screen, const SkPoint& shift)
{
    // Each outline with its own holes; an island inside a hole is an
    // outline of its own.
    std::vector<GLfloat> vertices;
    std::vector<const ClipperLib::PolyNode*> outlines;
    for (const ClipperLib::PolyNode* node = tree.GetFirst(); node; node = node->GetNext()) {
        if (!node->IsHole())
            outlines.push_back(node);
    }
    for (const ClipperLib::PolyNode* outline : outlines) {
        std::vector<TriangulatorRing> rings;
        auto ring = [](const ClipperLib::Path& path) {
            TriangulatorRing points;
            points.reserve(path.size());
            for (const ClipperLib::IntPoint& point : path)
                points.push_back({ static_cast<double>(point.X), static_cast<double>(point.Y) });
            return points;
        };
        rings.push_back(ring(outline->Contour));
        for (const ClipperLib::PolyNode* hole : outline->Childs)
            rings.push_back(ring(hole->Contour));
        std::vector<TriangulatorPoint> points;
        for (const TriangulatorRing& each : rings)
            points.insert(points.end(), each.begin(), each.end());
        // The indices count through the outline's points and then those of its holes, so the
        // flattened list must keep the order of the rings.
        for (uint32_t index : triangulatePolygon(rings)) {
            SkPoint point { static_cast<float>(points[index].x + shift.fX), static_cast<float>(points[index].y + shift.fY) };
            normalise(screen, point);
            vertices.push_back(point.fX);
            vertices.push_back(point.fY);
        }
    }
    if (vertices.empty())
        return;
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, m_context->dynamicBuffer());
    m_gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GLfloat)), vertices.data(),
        GL_DYNAMIC_DRAW);
    // GL records the bound buffer in this call, so it must come after the upload, and unbinding
    // afterwards does not affect the draw. The null pointer is offset 0 in that buffer.
    m_gl->glVertexAttribPointer(static_cast<GLuint>(m_context->colorPosition()), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_gl->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 2));
    m_context->checkError();
}

void CompositorImplGL::uploadQuad(const SkPoint quad[4])
{
    GLfloat values[8];
    for (int i = 0; i < 4; ++i) {
        values[2 * i] = quad[i].fX;
        values[2 * i + 1] = quad[i].fY;
    }
    // The buffer stays bound on return; the caller sets its attribute pointer and then unbinds it.
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, m_context->dynamicBuffer());
    m_gl->glBufferData(GL_ARRAY_BUFFER, sizeof(values), values, GL_DYNAMIC_DRAW);
}

void CompositorImplGL::fillRect(const LayoutRect& rect)
{
    // Fractions of a pixel are kept and turn into partial coverage, while the cairo compositor
    // snaps layout rectangles to whole pixels first.
    fillRect(FloatRect { rect.x.raw() / 64.0f, rect.y.raw() / 64.0f, rect.width.raw() / 64.0f, rect.height.raw() / 64.0f });
}

void CompositorImplGL::fillRect(const FloatRect& rect)
{
    ClipperLib::PolyTree result;
    intersectWithClip(snappedCorners(rect, state().transform), result);
    ClipperLib::Paths paths;
    ClipperLib::PolyTreeToPaths(result, paths);
    if (paths.empty())
        return;
    m_context->useColorProgram();
    setColorUniform(1.0f);
    // Coverage by rows and columns works just for an upright rectangle: one outline with four
    // corners, under a transform that has not turned the edges.
    if (paths.size() == 1 && paths[0].size() == 4 && state().rectStaysRect) {
        FloatRect box = boundsOf(paths);
        // While replacing, blending is off in effect, so a partly covered edge would overwrite the
        // pixel with a weakened colour instead of mixing with it. The whole box is written
        // instead.
        if (m_replacing) {
            fillQuad(box, 1.0f);
            return;
        }
        // The rectangle's own edges inside the clipped box: pixels it
        // covers in part take that part of the colour, as the software
        // compositor's antialiased fills do.
        SkRect exact;
        state().transform.mapRect(&exact, SkRect::MakeLTRB(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height));
        float left = std::max(exact.fLeft, box.x), right = std::min(exact.fRight, box.x + box.width);
        float top = std::max(exact.fTop, box.y), bottom = std::min(exact.fBottom, box.y + box.height);
        if (!(right > left) || !(bottom > top))
            return;
        struct Span {
            float start;
            float end;
            float coverage;
        };
        // Splits an interval into at most three runs of pixels: 10.3 to 13.6 gives 10-11 at 0.7,
        // 11-13 at 1 and 13-14 at 0.6. An interval within one pixel, such as 10.2 to 10.7, gives a
        // single run at 0.5.
        auto spans = [](float from, float to, Span out[3]) {
            int count = 0;
            float firstEnd = std::floor(from) + 1;
            if (to <= firstEnd) {
                out[count++] = { std::floor(from), firstEnd, to - from };
                return count;
            }
            if (from != std::floor(from))
                out[count++] = { std::floor(from), firstEnd, firstEnd - from };
            float innerStart = std::ceil(from), innerEnd = std::floor(to);
            if (innerEnd > innerStart)
                out[count++] = { innerStart, innerEnd, 1 };
            if (to != innerEnd)
                out[count++] = { innerEnd, innerEnd + 1, to - innerEnd };
            return count;
        };
        Span columns[3], rows[3];
        int columnCount = spans(left, right, columns);
        int rowCount = spans(top, bottom, rows);
        for (int row = 0; row < rowCount; ++row) {
            for (int column = 0; column < columnCount; ++column) {
                FloatRect piece { columns[column].start, rows[row].start, columns[column].end - columns[column].start,
                    rows[row].end - rows[row].start };
                // Coverages multiply where a row and a column meet: a corner pixel covered 0.7
                // across and 0.5 down gets 0.35 of the colour.
                fillQuad(piece, columns[column].coverage * rows[row].coverage);
            }
        }
        return;
    }
    // Other shapes are filled at full coverage from their whole-pixel corners.
    fillTriangles(result, m_screenMatrix, { 0, 0 });
}

void CompositorImplGL::setColorUniform(float coverage)
{
    // The blend takes premultiplied colours.
    const Color& color = state().color;
    // Coverage scales alpha and, through it, the colour channels. The uniform goes to the program
    // in use, so the colour program must already be current.
    float alpha = color.alpha / 255.0f * coverage;
    m_gl->glUniform4f(m_context->colorUniform(), color.red / 255.0f * alpha, color.green / 255.0f * alpha,
        color.blue / 255.0f * alpha, alpha);
}

void CompositorImplGL::fillQuad(const FloatRect& box, float coverage)
{
    setColorUniform(coverage);
    // The corners run top left, bottom left, top right, bottom right, the order in which a
    // triangle strip covers the box with two triangles.
    SkPoint quad[4] = { { box.x, box.y }, { box.x, box.y + box.height }, { box.x + box.width, box.y },
        { box.x + box.width, box.y + box.height } };
    for (SkPoint& point : quad)
        normalise(m_screenMatrix, point);
    uploadQuad(quad);
    m_gl->glVertexAttribPointer(static_cast<GLuint>(m_context->colorPosition()), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CompositorImplGL::clearRect(const FloatRect& rect)
{
    save();
    state().color = Color(0, 0, 0, 0);
    m_gl->glBlendFunc(GL_ONE, GL_ZERO);
    // The flag must match the blend function set above: it tells fillRect() to skip edge coverage.
    m_replacing = true;
    fillRect(rect);
    m_replacing = false;
    m_gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    restore();
}

void CompositorImplGL::clear(const Color& color)
{
    // The colour is stored premultiplied, as the blend expects.
    float alpha = color.alpha / 255.0f;
    const ClipperLib::Paths& clip = *state().clip;
    ClipperLib::Path viewport { { 0, 0 }, { m_viewportWidth, 0 }, { m_viewportWidth, m_viewportHeight },
        { 0, m_viewportHeight } };
    // glClear takes no notice of the clip list, so it is used just when the single clip is the
    // viewport itself. The comparison goes point by point, so a clip that covers the target
    // through two entries takes the longer way below.
    if (clip.size() == 1 && clip[0] == viewport) {
        m_gl->glClearColor(color.red / 255.0f * alpha, color.green / 255.0f * alpha, color.blue / 255.0f * alpha, alpha);
        m_gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // Inside a narrower clip only the clipped area is replaced: the rest
    // of the target keeps what earlier passes drew there.
    save();
    // Under the identity the rectangle below is in target pixels and reaches the whole viewport,
    // while the saved clip still limits the fill. The colour is stored directly, so layer opacity
    // does not weaken it.
    state().transform.setIdentity();
    state().rectStaysRect = true;
    state().opacity = 1.0f;
    state().color = color;
    m_gl->glBlendFunc(GL_ONE, GL_ZERO);
    m_replacing = true;
    fillRect(FloatRect { 0, 0, static_cast<float>(m_viewportWidth), static_cast<float>(m_viewportHeight) });
    m_replacing = false;
    m_gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    restore();
}

} // namespace Quendril
