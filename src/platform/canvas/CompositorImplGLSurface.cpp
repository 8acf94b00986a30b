// The GL compositor's surface drawing: scissor, stencil (on screen or in an
// offscreen target) and the blur.
#include "platform/canvas/CanvasSurfaceGL.h"
#include "platform/canvas/CompositorContextGL.h"
#include "platform/canvas/CompositorImplGL.h"
#include "platform/canvas/ShadowBlur.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLConstants.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

using namespace GLConstants;

namespace {


// Held as four edges rather than as an origin and a size, so that an intersection is a plain max
// and min of edges. Two boxes that do not meet intersect to an inverted box, which isEmpty
// reports, so no separate flag is needed.
struct VisibleBox {
    float left;
    float top;
    float right;
    float bottom;

    // Written as a negated comparison so that a box with a NaN edge counts as empty too, as do
    // boxes of zero width or height.
    bool isEmpty() const { return !(right > left && bottom > top); }
    // The comparisons are strict: boxes that merely share an edge have no pixel in common and do
    // not overlap.
    bool overlaps(const VisibleBox& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

// Starts from the first point, so count must be at least 1. For a rotated quad the result is the
// upright box around it, larger than the quad itself: a test against it may let through a quad
// that shows nothing, but does not drop one that shows.
VisibleBox quadBounds(const SkPoint* points, size_t count)
{
    VisibleBox box { points[0].fX, points[0].fY, points[0].fX, points[0].fY };
    for (size_t i = 1; i < count; ++i) {
        box.left = std::min(box.left, points[i].fX);
        box.top = std::min(box.top, points[i].fY);
        box.right = std::max(box.right, points[i].fX);
        box.bottom = std::max(box.bottom, points[i].fY);
    }
    return box;
}

// Does not check for a gap: spans 0 to 10 and 20 to 30 give left 20 and right 10. Callers must ask
// isEmpty before they use the result as a size.
VisibleBox intersectBoxes(const VisibleBox& a, const VisibleBox& b)
{
    return { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
}

} // namespace

// Takes a box measured from the top left with y downwards, while glScissor wants the lower left
// corner with y upwards. In a viewport 600 high, a box at y 100 and 50 high gets the scissor y 600
// - 150 = 450. The casts drop fractions.
void CompositorImplGL::setScissor(float x, float y, float width, float height)
{
    float H = static_cast<float>(m_viewportHeight);
    if (m_screenMatrix.isIdentity()) {
        m_gl->glScissor(static_cast<GLint>(x), static_cast<GLint>(H - (y + height)), static_cast<GLsizei>(width),
            static_cast<GLsizei>(height));
        return;
    }
    // Two opposite corners are enough as long as the screen matrix keeps boxes upright. A quarter
    // turn or a mirror can swap which corner is the smaller: corners mapped to x 100 and 50 must
    // still give an origin of 50 and a width of 50, hence the min and the absolute differences.
    SkPoint a = m_screenMatrix.mapXY(x, y);
    SkPoint b = m_screenMatrix.mapXY(x + width, y + height);
    float dx = std::fabs(b.fX - a.fX);
    float dy = std::fabs(b.fY - a.fY);
    m_gl->glScissor(static_cast<GLint>(std::min(a.fX, b.fX)), static_cast<GLint>(H - (std::min(a.fY, b.fY) + dy)),
        static_cast<GLsizei>(dx), static_cast<GLsizei>(dy));
}

// Opens a target and makes it current, with its own viewport; targets nest, and each call needs an
// endOffscreen. On return GL_TEXTURE_2D is bound to one of the target's own textures, so a caller
// must bind its source afterwards. The contents are undefined until the caller clears them or
// draws over the whole target.
void CompositorImplGL::beginOffscreen(int32_t width, int32_t height, bool stencil)
{
    // The framebuffer to return to after the outermost target: the one
    // bound when the pass began (the host's own, or the target buffer's).
    if (m_offscreens.empty())
        m_gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_framebufferBeforeOffscreen);
    // A depthStencil of 0 stands for none, which endOffscreen relies on when it deletes. The
    // viewport origin stays at 0, 0.
    Offscreen record { 0, 0, 0, 0, 0, width, height };
    m_gl->glGenFramebuffers(1, &record.framebuffer);
    record.color = m_context->takePooledTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (!record.color)
        m_gl->glGenTextures(1, &record.color);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, record.framebuffer);
    m_gl->glBindTexture(GL_TEXTURE_2D, record.color);
    m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // OpenGL ES 2 samples a texture whose size is not a power of two only with clamped edges and a
    // filter without mipmaps. The defaults are repeat and a mipmap filter, under which a new
    // texture would read as black.
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record.color, 0);
    m_context->checkError();
    if (stencil) {
        m_gl->glGenTextures(1, &record.depthStencil);
        m_gl->glBindTexture(GL_TEXTURE_2D, record.depthStencil);
        m_gl->glTexImage2D(GL_TEXTURE_2D, 0, kDepthStencil, width, height, 0, kDepthStencil, kUnsignedInt248, nullptr);
        // One packed texture serves both attachments, since core OpenGL ES 2 has no combined depth
        // and stencil attachment point.
        m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, record.depthStencil, 0);
        m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, record.depthStencil, 0);
        m_context->checkError();
    }
    m_gl->glViewport(0, 0, width, height);
    m_offscreens.push_back(record);
}

// Closes the innermost target and hands its colour texture to the caller, who must then pool or
// delete it. There must be an open target, as back() on an empty stack is undefined.
GLuint CompositorImplGL::endOffscreen()
{
    Offscreen record = m_offscreens.back();
    m_offscreens.pop_back();
    if (m_offscreens.empty()) {
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_framebufferBeforeOffscreen));
        m_gl->glViewport(0, 0, m_viewportWidth, m_viewportHeight);
    } else {
        // A blur inside a stencilled draw comes through here: its passes open a second target, and
        // drawing must go on in the stencilled one, not on screen.
        const Offscreen& previous = m_offscreens.back();
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, previous.framebuffer);
        m_gl->glViewport(previous.x, previous.y, previous.width, previous.height);
    }
    // Done after the other framebuffer is bound, because deleting the bound one would switch to
    // framebuffer 0, which need not be the one the pass began with. The colour texture outlives
    // the framebuffer it was attached to.
    m_gl->glDeleteFramebuffers(1, &record.framebuffer);
    if (record.depthStencil)
        m_gl->glDeleteTextures(1, &record.depthStencil);
    return record.color;
}

// Any blur radius above 0 takes the blurred path, with the tile's own pixel size as the size of
// the blur's targets.
void CompositorImplGL::drawTexture(const DrawTile& tile, const SkPoint quad[4], bool flipY)
{
    if (state().blurRadius > 0) {
        drawFilteredTexture(tile, quad, tile.pixelWidth, tile.pixelHeight, flipY);
        return;
    }
    drawPlainTexture(tile.target, tile.texture, quad, flipY);
}

void CompositorImplGL::useProgramFor(GLenum target, bool blur)
{
    // External images are sampled through a sampler type of their own in GLSL, so they cannot
    // share a program with ordinary 2D textures.
    if (target == kTextureExternal) {
        if (GLRendererHost* host = m_link->host)
            host->noteExternalImage();
        blur ? m_context->useExternalBlurProgram() : m_context->useExternalTextureProgram();
    } else {
        blur ? m_context->useBlurProgram() : m_context->useTextureProgram();
    }
}

// The quad is already in normalised coordinates and ordered for a triangle strip: top left, bottom
// left, top right, bottom right. Stencil, scissor and blending apply as the caller left them.
void CompositorImplGL::drawPlainTexture(GLenum target, GLuint texture, const SkPoint quad[4], bool flipY)
{
    useProgramFor(target, false);
    const CompositorContextGL::TextureProgram* program = m_context->currentTextureProgram();
    m_gl->glBindTexture(target, texture);
    uploadQuad(quad);
    // The null pointer is an offset into the bound array buffer, so this call must stand between
    // uploadQuad and the unbinding below. The attribute keeps its buffer after the unbinding.
    m_gl->glVertexAttribPointer(static_cast<GLuint>(program->position), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The alpha uniform rests at 1 between draws and is touched only for another opacity, then put
    // back. The draws in assembleTiles and at the end of drawSurface count on this, as they do not
    // set it.
    float opacity = state().opacity;
    if (opacity != 1.0f)
        m_gl->glUniform1f(program->alpha, opacity);
    // A uniform keeps its value from the program's last draw, so it is set for both cases, not
    // just for a flipped picture.
    m_gl->glUniform1f(m_gl->glGetUniformLocation(m_context->currentProgram(), "uFlipY"), flipY ? 1.0f : 0.0f);
    m_context->checkError();
    m_gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    m_context->checkError();
    if (opacity != 1.0f)
        m_gl->glUniform1f(program->alpha, 1.0f);
}

namespace {

// Acts on whatever texture is bound to the target, so the caller must bind the right one first.
void setTextureFilter(GL& gl, GLenum target, GLint filter)
{
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
}

} // namespace

void CompositorImplGL::drawFilteredTexture(
    const DrawTile& tile, const SkPoint quad[4], uint32_t width, uint32_t height, bool flipY)
{
    // Painting's blur, pass for pass: three boxes, each across the rows and
    // then down the columns, every pass truncated to bytes in a texture of
    // its own (the two offscreen targets of a pass pair take turns through
    // the texture pool). The picture is then drawn as any texture is.
    bool stencil = m_gl->glIsEnabled(GL_STENCIL_TEST);
    bool scissor = m_gl->glIsEnabled(GL_SCISSOR_TEST);
    bool blend = m_gl->glIsEnabled(GL_BLEND);
    bool dither = m_gl->glIsEnabled(GL_DITHER);
    // The scissor was set for the destination on screen. Left on, it would cut pieces out of the
    // passes, whose targets have the size of the texture and their own origin.
    m_gl->glDisable(GL_STENCIL_TEST);
    m_gl->glDisable(GL_SCISSOR_TEST);
    // Every pass replaces its whole target.
    m_gl->glDisable(GL_BLEND);
    m_gl->glDisable(GL_DITHER);
    int32_t spans[3][2];
    ShadowBlur::boxSpans(state().blurRadius, spans);
    // The corners of normalised space, in strip order, so that a pass covers its whole target and
    // nothing has to be cleared first.
    const SkPoint whole[4] = { { -1, -1 }, { -1, 1 }, { 1, -1 }, { 1, 1 } };
    GLenum sourceTarget = tile.target;
    GLuint source = tile.texture;
    m_gl->glBindTexture(sourceTarget, source);
    // With nearest sampling a fetch returns one texel unmixed. The filter belongs to the caller's
    // texture and is set to linear again after the first pass.
    setTextureFilter(*m_gl, sourceTarget, GL_NEAREST);
    // Pass / 2 picks the box and the parity picks the direction: pass 3 runs box 1 down the
    // columns. The target is a texture other than the source, as reading the texture being drawn
    // into is undefined.
    for (int pass = 0; pass < 6; ++pass) {
        const int32_t* span = spans[pass / 2];
        bool across = pass % 2 == 0;
        beginOffscreen(static_cast<int32_t>(width), static_cast<int32_t>(height), false);
        useProgramFor(sourceTarget, true);
        const CompositorContextGL::TextureProgram* program = m_context->currentTextureProgram();
        uploadQuad(whole);
        m_gl->glVertexAttribPointer(static_cast<GLuint>(program->position), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_gl->glUniform2f(program->blurDirection, across ? 1.0f : 0.0f, across ? 0.0f : 1.0f);
        m_gl->glUniform1f(program->textureWidth, static_cast<float>(width));
        m_gl->glUniform1f(program->textureHeight, static_cast<float>(height));
        // For spans of 3 and 2 the program is given -3 and 6: the offsets -3 to 2 are six texels,
        // the centre included.
        m_gl->glUniform2f(program->blurBox, static_cast<float>(-span[0]), static_cast<float>(span[0] + span[1] + 1));
        // The first pass turns a flipped surface upright.
        m_gl->glUniform1f(
            m_gl->glGetUniformLocation(m_context->currentProgram(), "uFlipY"), !pass && flipY ? 1.0f : 0.0f);
        // Must follow beginOffscreen, which left the pass's own target bound; without this a 2D
        // pass would read the texture it draws into.
        m_gl->glBindTexture(sourceTarget, source);
        m_gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (m_gl->glGetError() == kInvalidFramebufferOperation)
            QUENDRIL_LOG_ERROR("drawFilteredTexture got error 1286");
        GLuint result = endOffscreen();
        m_context->checkError();
        // The source of the first pass belongs to the caller and just gets its filter back. Later
        // sources are results of earlier passes and go to the pool, set to linear because a
        // texture taken from the pool may be used without setting its filter. The source is still
        // bound here, so this must come before the result is bound.
        if (pass) {
            setTextureFilter(*m_gl, GL_TEXTURE_2D, GL_LINEAR);
            m_context->poolTexture(width, height, source);
        } else {
            setTextureFilter(*m_gl, sourceTarget, GL_LINEAR);
        }
        sourceTarget = GL_TEXTURE_2D;
        source = result;
        m_gl->glBindTexture(GL_TEXTURE_2D, source);
        // The next pass needs unmixed texels, but after pass 5 the picture is drawn into a quad of
        // any size and is smoothed.
        setTextureFilter(*m_gl, GL_TEXTURE_2D, pass < 5 ? GL_NEAREST : GL_LINEAR);
    }
    // Restored before the final draw, so that the picture itself is clipped and blended as the
    // caller asked.
    if (stencil)
        m_gl->glEnable(GL_STENCIL_TEST);
    if (scissor)
        m_gl->glEnable(GL_SCISSOR_TEST);
    if (blend)
        m_gl->glEnable(GL_BLEND);
    if (dither)
        m_gl->glEnable(GL_DITHER);
    // The result is an upright 2D texture whatever the source was, hence the plain target and no
    // flip. The state's opacity is applied in this draw.
    drawPlainTexture(GL_TEXTURE_2D, source, quad, false);
    m_context->poolTexture(width, height, source);
}

// Called before drawSurface turns on its scissor, which would otherwise cut the assembled picture.
// The caller owns the returned texture. On 0 the caller keeps its separate tiles and blurs them
// one by one.
GLuint CompositorImplGL::assembleTiles(const std::vector<DrawTile>& tiles, uint32_t width, uint32_t height, bool flipY)
{
    uint32_t maximum = GLCapabilities::shared().maximumTextureSize;
    if (!width || !height || width > maximum || height > maximum)
        return 0;
    beginOffscreen(static_cast<int32_t>(width), static_cast<int32_t>(height), false);
    // Parts that no tile covers must be transparent, since a new target's contents are undefined.
    m_gl->glClearColor(0, 0, 0, 0);
    m_gl->glClear(GL_COLOR_BUFFER_BIT);
    m_context->useTextureProgram();
    const CompositorContextGL::TextureProgram* program = m_context->currentTextureProgram();
    m_gl->glUniform1f(m_gl->glGetUniformLocation(m_context->currentProgram(), "uFlipY"), flipY ? 1.0f : 0.0f);
    for (const DrawTile& tile : tiles) {
        // The surface's top edge at -1: the texture's first row is the top.
        float left = -1 + 2 * tile.x, top = -1 + 2 * tile.y;
        // The fractions 0 to 1 are stretched to the range -1 to 1: a tile at x 0.25 with a width
        // of 0.5 runs from -0.5 to 0.5.
        float right = left + 2 * tile.width, bottom = top + 2 * tile.height;
        SkPoint quad[4] = { { left, top }, { left, bottom }, { right, top }, { right, bottom } };
        m_gl->glBindTexture(GL_TEXTURE_2D, tile.texture);
        uploadQuad(quad);
        m_gl->glVertexAttribPointer(static_cast<GLuint>(program->position), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    GLuint texture = endOffscreen();
    m_context->checkError();
    return texture;
}

// Gathers the surface's textures as tiles, works out the visible region in device pixels, and
// clips to it with either the scissor or the stencil. The tiles are then drawn one by one, and an
// offscreen stencilled picture is finally drawn back to the framebuffer that was current. A null
// surface, one without pixels or textures, or an empty visible region draws nothing.
void CompositorImplGL::drawSurface(CanvasSurface* surface, const FloatRect& destination)
{
    if (!surface)
        return;
    std::vector<DrawTile> tiles;
    bool flipY = false;
    GLuint uploaded = 0;
    uint32_t uploadedWidth = 0, uploadedHeight = 0;
    if (auto* glSurface = dynamic_cast<CanvasSurfaceGL*>(surface)) {
        flipY = glSurface->flipY();
        GLenum target = glSurface->usesPlatformBuffer() ? kTextureExternal : GL_TEXTURE_2D;
        for (const CanvasSurfaceGL::Tile& tile : glSurface->tiles()) {
            // A tile may have no texture; it is left out, and the others still draw in their
            // places.
            if (tile.texture)
                tiles.push_back({ tile.texture, target, tile.pixelWidth, tile.pixelHeight, tile.x, tile.y, tile.width,
                    tile.height });
        }
    } else {
        // A memory surface made outside GL rendering: its pixels go into one
        // texture for this draw.
        uploadedWidth = static_cast<uint32_t>(surface->pixelWidth());
        uploadedHeight = static_cast<uint32_t>(surface->pixelHeight());
        uint32_t maximum = GLCapabilities::shared().maximumTextureSize;
        // Also keeps sizes out of glTexImage2D that the driver would refuse.
        if (!uploadedWidth || !uploadedHeight || uploadedWidth > maximum || uploadedHeight > maximum)
            return;
        MappedBuffer mapped = surface->mapBuffer(0, 0, uploadedWidth, uploadedHeight);
        if (!mapped.pixels)
            return;
        uploaded = m_context->takePooledTexture(uploadedWidth, uploadedHeight);
        // A pooled texture is used with the parameters it came with. Whatever goes into the pool
        // must therefore have linear filters and clamped edges, as set here for a new one.
        if (!uploaded) {
            m_gl->glGenTextures(1, &uploaded);
            m_gl->glBindTexture(GL_TEXTURE_2D, uploaded);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        m_gl->glBindTexture(GL_TEXTURE_2D, uploaded);
        GLenum format = GLCapabilities::shared().bgraTexture ? kBGRA : GL_RGBA;
        m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Core OpenGL ES 2 cannot be told a row length, so padded rows go up one at a time. At a
        // width of 100 a row holds 400 bytes; with a stride of 512, row 3 is read from byte 1536.
        if (mapped.stride == static_cast<size_t>(uploadedWidth) * 4) {
            m_gl->glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(uploadedWidth),
                static_cast<GLsizei>(uploadedHeight), 0, format, GL_UNSIGNED_BYTE, mapped.pixels);
        } else {
            m_gl->glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(uploadedWidth),
                static_cast<GLsizei>(uploadedHeight), 0, format, GL_UNSIGNED_BYTE, nullptr);
            for (uint32_t row = 0; row < uploadedHeight; ++row)
                m_gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(row), static_cast<GLsizei>(uploadedWidth),
                    1, format, GL_UNSIGNED_BYTE, static_cast<uint8_t*>(mapped.pixels) + mapped.stride * row);
        }
        m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // GL has copied the pixels by the time the upload calls return, so the mapping can end
        // before the draw. The region is all zeros because the pixels were just read.
        surface->unmapBufferAndNotifyUpdatedRegion(0, 0, 0, 0);
        // A single tile covering the fractions 0 to 1 lets the rest of the method treat this
        // surface like one with GL textures.
        tiles.push_back({ uploaded, GL_TEXTURE_2D, uploadedWidth, uploadedHeight, 0, 0, 1, 1 });
    }
    if (tiles.empty())
        return;
    // Copies, because the offscreen case below changes both, while the state and the final draw
    // back to the screen need the originals.
    SkMatrix transform = state().transform;
    SkMatrix screen = m_screenMatrix;
    VisibleBox viewport { 0, 0, static_cast<float>(m_viewportWidth), static_cast<float>(m_viewportHeight) };
    VisibleBox visible;
    bool scissor = false;
    bool stencil = false;
    ClipperLib::PolyTree clipped;
    // When the clip is made of rectangles, their common box is all the clipping needed. The
    // destination plays no part in it: a rotated surface is bounded by its own quad, and the
    // scissor just trims it.
    if (state().clipIsRects) {
        visible = viewport;
        for (const ClipperLib::Path& polygon : *state().clip) {
            // The box is taken from the first four corners; the min keeps the copy inside a
            // shorter polygon.
            ClipperLib::Path corners(polygon.begin(), polygon.begin() + std::min<size_t>(4, polygon.size()));
            FloatRect bounds = boundsOf({ corners });
            visible = intersectBoxes(visible, { bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height });
        }
        if (visible.isEmpty())
            return;
        scissor = true;
    } else {
        // Any other clip is intersected with the destination itself, so the result is the exact
        // shape to be shown.
        intersectWithClip(snappedCorners(destination, transform), clipped);
        ClipperLib::Paths paths;
        ClipperLib::PolyTreeToPaths(clipped, paths);
        if (paths.empty())
            return;
        FloatRect bounds = boundsOf(paths);
        visible = { bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height };
        if (visible.isEmpty())
            return;
        // The scissor can hold one upright box and nothing else. A result in several pieces, with
        // another number of corners, or under a transform that turns rectangles goes to the
        // stencil.
        if (paths.size() == 1 && paths[0].size() == 4 && state().rectStaysRect)
            scissor = true;
        else
            stencil = true;
    }
    // A blur reads across the edges of the surface's texture tiles: it
    // runs over the whole surface put together in one texture, so that the
    // tiles show no seams and each tile's halo reaches into its neighbours.
    GLuint assembled = 0;
    uint32_t assembledWidth = 0, assembledHeight = 0;
    if (state().blurRadius > 0 && tiles.size() > 1) {
        assembledWidth = static_cast<uint32_t>(surface->pixelWidth());
        assembledHeight = static_cast<uint32_t>(surface->pixelHeight());
        assembled = assembleTiles(tiles, assembledWidth, assembledHeight, flipY);
        if (assembled) {
            tiles.assign(1, { assembled, GL_TEXTURE_2D, assembledWidth, assembledHeight, 0, 0, 1, 1 });
            // The assembly has already applied the flip; doing it again would turn the picture
            // upside down.
            flipY = false;
        }
    }
    if (scissor) {
        m_gl->glEnable(GL_SCISSOR_TEST);
        setScissor(visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top);
    }

    // An offscreen target is opened just for want of stencil bits on screen. Scissor and stencil
    // exclude each other here, so the clears below cover their whole target.
    bool offscreenStencil = stencil && !GLCapabilities::shared().screenStencilBits;
    VisibleBox drawBox = visible;
    SkPoint shift { 0, 0 };
    int32_t boxWidth = static_cast<int32_t>(visible.right - visible.left);
    int32_t boxHeight = static_cast<int32_t>(visible.bottom - visible.top);
    if (offscreenStencil) {
        beginOffscreen(boxWidth, boxHeight, true);
        // The target holds just the visible box, moved to its origin. A box from 100, 50 to 300,
        // 150 gives a target of 200 x 100 and a shift of -100, -50, so device point 120, 60 lands
        // at 20, 10.
        shift = { -visible.left, -visible.top };
        // Added after the transform, so the shift counts in device pixels whatever the scale or
        // rotation.
        transform.postTranslate(shift.fX, shift.fY);
        // The screen matrix is applied once, when the finished picture is drawn back; using it
        // here too would apply it twice.
        screen.setIdentity();
        drawBox = { 0, 0, static_cast<float>(boxWidth), static_cast<float>(boxHeight) };
        m_gl->glClearColor(0, 0, 0, 0);
        m_gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    if (stencil) {
        m_gl->glEnable(GL_STENCIL_TEST);
        m_gl->glClearStencil(0);
        m_gl->glClear(GL_STENCIL_BUFFER_BIT);
        // The shape goes into the stencil alone: with colour writes off, the fill leaves no mark
        // in the picture. The mask is set after the clears, as it would also hold back a colour
        // clear.
        m_gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // Every fragment passes and writes 1 over the cleared 0, so the shape is marked with 1
        // however its triangles overlap.
        m_gl->glStencilFunc(GL_ALWAYS, 1, 1);
        m_gl->glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        m_context->useColorProgram();
        m_gl->glUniform4f(m_context->colorUniform(), 1, 1, 1, 1);
        fillTriangles(clipped, screen, shift);
        m_gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // From here on pixels outside the shape are rejected, and KEEP leaves the mask unchanged
        // from one tile to the next.
        m_gl->glStencilFunc(GL_EQUAL, 1, 1);
        m_gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }

    for (const DrawTile& tile : tiles) {
        // Fractions of the surface become a part of the destination: with a destination at x 10
        // and 200 wide, a tile at 0.5 starts at 110.
        float x = destination.x + tile.x * destination.width;
        float y = destination.y + tile.y * destination.height;
        float w = tile.width * destination.width;
        float h = tile.height * destination.height;
        SkPoint quad[4] = { { x, y }, { x, y + h }, { x + w, y }, { x + w, y + h } };
        transform.mapPoints(quad, quad, 4);
        // Compared before normalise, while the quad and drawBox are both in pixels of the same
        // target.
        if (!quadBounds(quad, 4).overlaps(drawBox))
            continue;
        for (SkPoint& point : quad)
            normalise(screen, point);
        drawTexture(tile, quad, flipY);
    }

    if (stencil)
        m_gl->glDisable(GL_STENCIL_TEST);
    // Uses visible and m_screenMatrix, not the shifted copies. The opacity went into the tiles as
    // they were drawn, so it is not applied a second time here.
    if (offscreenStencil) {
        GLuint texture = endOffscreen();
        m_context->useTextureProgram();
        const CompositorContextGL::TextureProgram* program = m_context->currentTextureProgram();
        // The offscreen picture's first row is its bottom one.
        SkPoint quad[4] = { { visible.left, visible.bottom }, { visible.left, visible.top },
            { visible.right, visible.bottom }, { visible.right, visible.top } };
        for (SkPoint& point : quad)
            normalise(m_screenMatrix, point);
        uploadQuad(quad);
        m_gl->glVertexAttribPointer(static_cast<GLuint>(program->position), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_gl->glUniform1f(m_gl->glGetUniformLocation(m_context->currentProgram(), "uFlipY"), 0.0f);
        m_gl->glBindTexture(GL_TEXTURE_2D, texture);
        m_gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        GLenum error = m_gl->glGetError();
        if (error == kInvalidFramebufferOperation)
            QUENDRIL_LOG_ERROR("fbo stencil clipping got error 1286");
        else if (error)
            QUENDRIL_LOG_ERROR("fbo stencil clipping got fatal error %d", static_cast<int>(error));
        m_context->poolTexture(static_cast<uint32_t>(boxWidth), static_cast<uint32_t>(boxHeight), texture);
    }
    if (scissor)
        m_gl->glDisable(GL_SCISSOR_TEST);
    // Pooled after the last draw that reads it: given back sooner, it could be taken by
    // beginOffscreen for a target of the same size and overwritten.
    if (uploaded)
        m_context->poolTexture(uploadedWidth, uploadedHeight, uploaded);
    if (assembled)
        m_context->poolTexture(assembledWidth, assembledHeight, assembled);
}

} // namespace Quendril
