// The OpenGL ES 2 compositor: one per compositing pass of a GL renderer,
// drawing into the current framebuffer with the programs, buffers and
// texture pool of the renderer's compositor context. It keeps its own state
// stack (transform, clip polygons, opacity, colour, blur radius) and clips
// with the scissor for rectangles, polygon intersection for fills, and the
// stencil buffer (on screen or in an offscreen target) for surfaces.
#pragma once

#include "platform/canvas/Compositor.h"
#include "platform/canvas/GLRendererHost.h"

#include <GLES2/gl2.h>

#include <clipper.hpp>

#include <memory>
#include <vector>

namespace Quendril {

class CanvasSurfaceGL;
class CompositorContextGL;
class GL;

class CompositorImplGL final : public Compositor {
public:
    // Null when the renderer's GL context cannot be made current.
    static CompositorImplGL* create(GLRendererHost*);
    ~CompositorImplGL() override;

    void clear(const Color&) override;
    void save() override;
    void restore() override;
    void scale(double sx, double sy) override;
    void rotate(double angle) override;
    void translate(double dx, double dy) override;
    using Compositor::translate;
    void transform(const SkMatrix&) override;
    SkMatrix getMatrix() const override { return state().transform; }
    void clipRect(const FloatRect&) override;
    void resetClipAndMatrix() override;
    void resetClip() override;
    // The colour's alpha takes the opacity in force now (as the software
    // compositor does); later layers' opacities do not change it.
    void setColor(const Color&) override;
    void beginLayer(const FloatRect& clip, float opacity) override;
    void endLayer() override { restore(); }
    void fillRect(const FloatRect&) override;
    void fillRect(const LayoutRect&) override;
    void clearRect(const FloatRect&) override;
    void drawSurface(CanvasSurface*, const FloatRect& destination) override;
    void mapPoint(LayoutPoint&) const override;
    void mapRect(LayoutRect&) const override;
    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void arc(double cx, double cy, double radius, double startAngle, double endAngle) override;
    void clipPath() override;
    void setBlurRadius(float radius) override { state().blurRadius = radius; }

    size_t stateDepth() const { return m_states.size(); }

private:
    explicit CompositorImplGL(GLRendererHost*);

    struct State {
        bool rectStaysRect { true };
        bool ownsClip { false };
        bool clipIsRects { false };
        SkMatrix transform;
        float opacity { 1.0f };
        float blurRadius { 0 };
        Color color;
        std::shared_ptr<ClipperLib::Paths> clip;
    };
    struct Offscreen {
        GLuint framebuffer;
        GLuint color;
        GLuint depthStencil;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    };
    // A texture to draw with its place in the surface (fractions).
    struct DrawTile {
        GLuint texture;
        GLenum target;
        uint32_t pixelWidth;
        uint32_t pixelHeight;
        float x;
        float y;
        float width;
        float height;
    };

    static FloatRect boundsOf(const ClipperLib::Paths&);
    State& state() { return m_states.back(); }
    const State& state() const { return m_states.back(); }
    void ownClip();
    ClipperLib::Path snappedCorners(const FloatRect&, const SkMatrix&) const;
    // The clip polygons intersected with the subject; even-odd fills.
    void intersectWithClip(const ClipperLib::Path& subject, ClipperLib::PolyTree& result) const;
    void applyInitialScale();
    // Device point through the screen matrix to normalised coordinates.
    void normalise(const SkMatrix& screen, SkPoint& point) const;
    void uploadQuad(const SkPoint quad[4]);
    // The state colour (premultiplied) times the coverage into uColor.
    void setColorUniform(float coverage);
    // A device rectangle in the colour program, the colour times coverage.
    void fillQuad(const FloatRect& box, float coverage);
    void fillTriangles(const ClipperLib::PolyTree&, const SkMatrix& screen, const SkPoint& shift);
    void setScissor(float x, float y, float width, float height);
    void drawTexture(const DrawTile&, const SkPoint quad[4], bool flipY);
    // The texture or blur program for a texture target made current (an
    // external image told to the renderer first).
    void useProgramFor(GLenum target, bool blur);
    // The texture into the quad under the state's opacity, unblurred.
    void drawPlainTexture(GLenum target, GLuint texture, const SkPoint quad[4], bool flipY);
    // The texture (width x height texels) blurred as painting blurs, then
    // drawn into the quad.
    void drawFilteredTexture(const DrawTile&, const SkPoint quad[4], uint32_t width, uint32_t height, bool flipY);
    // The tiles of a surface of width x height pixels drawn side by side
    // into one texture (its first row the surface's top one), for a blur
    // that reads across tile edges; 0 when it cannot be made.
    GLuint assembleTiles(const std::vector<DrawTile>&, uint32_t width, uint32_t height, bool flipY);
    void beginOffscreen(int32_t width, int32_t height, bool stencil);
    GLuint endOffscreen();
    float targetWidth() const;
    float targetHeight() const;

    std::shared_ptr<GLRendererHost::Link> m_link;
    CompositorContextGL* m_context;
    GL* m_gl;
    uint64_t m_width;
    uint64_t m_height;
    float m_scale;
    float m_devicePixelRatio;
    int32_t m_viewportWidth;
    int32_t m_viewportHeight;
    SkMatrix m_screenMatrix;
    std::vector<State> m_states;
    std::vector<Offscreen> m_offscreens;
    ClipperLib::Path m_path;
    GLint m_framebufferBeforeOffscreen { 0 };
    // Inside clear and clearRect: the fill replaces whole pixels.
    bool m_replacing { false };
};

} // namespace Quendril
