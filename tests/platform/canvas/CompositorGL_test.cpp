// The GL compositor on the system's software GL (EGL surfaceless): fills,
// stencil clipping on screen and in an offscreen target, the blur (the box
// passes painting runs) and GL canvas surfaces. Skipped where no EGL device
// answers.
#include <gtest/gtest.h>

#if !VEXA_HAVE_GL

TEST(CompositorGL, NeedsTheGLPath) { GTEST_SKIP() << "this build has no GL path (EGL or GLES 2 missing)"; }

#else

#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasSurfaceGL.h"
#include "platform/canvas/CompositorContextGL.h"
#include "platform/canvas/CompositorImplGL.h"
#include "platform/canvas/GLRendererHost.h"
#include "platform/canvas/RendererMode.h"
#include "platform/canvas/ShadowBlur.h"
#include "platform/gl/GenericGL.h"
#include "platform/stubs/hostlibs/brix/brix_surface.h"
#include "support/EGLTestTarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace Quendril;

constexpr unsigned kSize = 100;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kGLRed = 0xffff0000u;

// A renderer stand-in: the test's EGL context, a GL wrapper and a context.
class TestHost final : public GLRendererHost {
public:
    explicit TestHost(VexaTest::EGLTestTarget& target)
        : m_target(target)
    {
        m_target.makeCurrent();
        m_gl.reset(GenericGL::create(
            [](void*, const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }, nullptr));
        m_context = std::make_unique<CompositorContextGL>(this);
    }
    ~TestHost() override
    {
        m_context.reset();
        detachGLHost();
    }

    bool ensureGLCurrent() override
    {
        m_target.makeCurrent();
        return true;
    }
    GL* gl() override { return m_gl.get(); }
    CompositorContextGL* compositorContextGL() override { return m_context.get(); }
    void noteExternalImage() override { }
    bool hasEGLExtension(const char* name) override { return m_target.hasExtension(name); }
    SkMatrix screenSkMatrix() override { return SkMatrix(); }
    uint32_t targetWidth() const override { return kSize; }
    uint32_t targetHeight() const override { return kSize; }
    float viewDevicePixelRatio() const override { return 1.0f; }
    float compositorScale() const override { return 1.0f; }

private:
    VexaTest::EGLTestTarget& m_target;
    std::unique_ptr<GL> m_gl;
    std::unique_ptr<CompositorContextGL> m_context;
};

class CompositorGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_target = std::make_unique<VexaTest::EGLTestTarget>(kSize, kSize);
        if (!m_target->usable())
            GTEST_SKIP() << "no EGL device answers (" << m_target->error() << "): the GL path is not tested here";
        m_host = std::make_unique<TestHost>(*m_target);
    }
    void TearDown() override
    {
        m_host.reset();
        m_target.reset();
    }

    // A GL surface of the size, filled with the colour.
    CanvasSurfaceGL* filledSurface(size_t width, size_t height, const Color& color)
    {
        CanvasSurfaceGL* surface = CanvasSurfaceGL::create(m_host.get(), 1.0f, width, height, 0, 1.0f);
        CanvasCairo* canvas = CanvasCairo::createForSurface(1.0f, surface, 0);
        canvas->clear(color);
        Canvas::destroy(canvas);
        return surface;
    }

    uint32_t pixel(const std::vector<uint32_t>& frame, unsigned x, unsigned y) { return frame[y * kSize + x]; }

    std::unique_ptr<VexaTest::EGLTestTarget> m_target;
    std::unique_ptr<TestHost> m_host;
};

TEST_F(CompositorGL, FillsAreClippedToTheViewportAndPremultiplied)
{
    CompositorImplGL* compositor = CompositorImplGL::create(m_host.get());
    ASSERT_NE(compositor, nullptr);
    compositor->clear(Color(255, 255, 255));
    compositor->setColor(Color(0, 0, 255));
    compositor->fillRect(FloatRect { -50, -50, 500, 30 + 50 });
    // A saved clip stays in the saved state.
    compositor->save();
    compositor->clipRect(FloatRect { 0, 0, 10, 10 });
    compositor->restore();
    compositor->setColor(Color(255, 0, 0, 128));
    compositor->fillRect(FloatRect { 0, 40, 100, 10 });
    // Half a pixel column is half covered.
    compositor->setColor(Color(0, 0, 0));
    compositor->fillRect(FloatRect { 10.5f, 60, 5, 5 });
    Compositor::destroy(compositor);
    std::vector<uint32_t> frame = m_target->readFrame();
    EXPECT_EQ(pixel(frame, 0, 0), 0xff0000ffu);
    EXPECT_EQ(pixel(frame, 99, 29), 0xff0000ffu);
    EXPECT_EQ(pixel(frame, 99, 30), kWhite);
    // Red at alpha 128 over white.
    EXPECT_LE(VexaTest::channelDifference(pixel(frame, 50, 45), 0xffff7f7fu), 1);
    EXPECT_LE(VexaTest::channelDifference(pixel(frame, 10, 62), 0xff808080u), 2);
    EXPECT_EQ(pixel(frame, 11, 62), 0xff000000u);
}

TEST_F(CompositorGL, APolygonClipWithAHoleShowsTheHoleOnScreenAndOffscreen)
{
    GLCapabilities& capabilities = GLCapabilities::shared();
    int32_t stencil = capabilities.screenStencilBits;
    ASSERT_GT(stencil, 0);
    for (int32_t bits : { stencil, 0 }) {
        // Without stencil bits the clip goes through an offscreen target.
        capabilities.screenStencilBits = bits;
        CanvasSurfaceGL* surface = filledSurface(kSize, kSize, Color(255, 0, 0));
        CompositorImplGL* compositor = CompositorImplGL::create(m_host.get());
        compositor->clear(Color(255, 255, 255));
        compositor->save();
        // One ring: the outline, then the hole the other way round.
        compositor->moveTo(10, 10);
        compositor->lineTo(90, 10);
        compositor->lineTo(90, 90);
        compositor->lineTo(10, 90);
        compositor->lineTo(10, 10);
        compositor->lineTo(40, 40);
        compositor->lineTo(40, 60);
        compositor->lineTo(60, 60);
        compositor->lineTo(60, 40);
        compositor->lineTo(40, 40);
        compositor->clipPath();
        compositor->drawSurface(surface, FloatRect { 0, 0, kSize, kSize });
        compositor->restore();
        Compositor::destroy(compositor);
        std::vector<uint32_t> frame = m_target->readFrame();
        EXPECT_EQ(pixel(frame, 20, 20), kGLRed) << bits;
        EXPECT_EQ(pixel(frame, 50, 50), kWhite) << bits;
        EXPECT_EQ(pixel(frame, 5, 5), kWhite) << bits;
        EXPECT_EQ(pixel(frame, 95, 50), kWhite) << bits;
        EXPECT_EQ(pixel(frame, 80, 80), kGLRed) << bits;
        CanvasSurface::release(surface);
    }
    capabilities.screenStencilBits = stencil;
}

TEST_F(CompositorGL, ARotatedClipDrawsThroughTheStencil)
{
    CanvasSurfaceGL* surface = filledSurface(kSize, kSize, Color(255, 0, 0));
    CompositorImplGL* compositor = CompositorImplGL::create(m_host.get());
    compositor->clear(Color(255, 255, 255));
    compositor->translate(50, 50);
    compositor->rotate(M_PI / 4);
    compositor->clipRect(FloatRect { -20, -20, 40, 40 });
    compositor->rotate(-M_PI / 4);
    compositor->translate(-50, -50);
    compositor->drawSurface(surface, FloatRect { 0, 0, kSize, kSize });
    Compositor::destroy(compositor);
    std::vector<uint32_t> frame = m_target->readFrame();
    // A diamond: its centre and tips are red, the box's corners are not.
    EXPECT_EQ(pixel(frame, 50, 50), kGLRed);
    EXPECT_EQ(pixel(frame, 50, 25), kGLRed);
    EXPECT_EQ(pixel(frame, 32, 32), kWhite);
    EXPECT_EQ(pixel(frame, 68, 68), kWhite);
    CanvasSurface::release(surface);
}

TEST_F(CompositorGL, ABlurRadiusSpreadsTheSurface)
{
    // A red square in the middle of a transparent surface.
    CanvasSurfaceGL* surface = CanvasSurfaceGL::create(m_host.get(), 1.0f, kSize, kSize, 0, 1.0f);
    CanvasCairo* canvas = CanvasCairo::createForSurface(1.0f, surface, 0);
    canvas->clear(Color::transparent());
    canvas->setFillColor(Color(255, 0, 0));
    canvas->fillRect(FloatRect { 30, 30, 40, 40 });
    Canvas::destroy(canvas);
    CompositorImplGL* compositor = CompositorImplGL::create(m_host.get());
    compositor->clear(Color(255, 255, 255));
    compositor->setBlurRadius(10);
    compositor->drawSurface(surface, FloatRect { 0, 0, kSize, kSize });
    Compositor::destroy(compositor);
    std::vector<uint32_t> frame = m_target->readFrame();
    // Boxes of 19 texels, three each way, reach 27 texels: the centre, 20
    // inside the edges, keeps 239 of its 255 (over white), the far corner
    // has none.
    EXPECT_EQ(pixel(frame, 50, 50), 0xffff1010u);
    EXPECT_EQ(pixel(frame, 2, 2), kWhite);
    // Just outside the square's edge: partly red.
    uint32_t edge = pixel(frame, 50, 27);
    EXPECT_NE(edge, kWhite);
    EXPECT_NE(edge, kGLRed);
    CanvasSurface::release(surface);
}

TEST_F(CompositorGL, ABlurReadsAcrossTheTexturesOfASurface)
{
    // 200 x 100 pixels in textures of 128 and 72 columns: red up to the
    // texture edge at x = 128, transparent after it. Drawn 100 pixels to
    // the left, that edge is at x = 28 on screen.
    CanvasSurfaceGL* surface = CanvasSurfaceGL::create(m_host.get(), 1.0f, 200, kSize, 0, 1.0f);
    ASSERT_EQ(surface->tiles().size(), 2u);
    CanvasCairo* canvas = CanvasCairo::createForSurface(1.0f, surface, 0);
    canvas->clear(Color::transparent());
    canvas->setFillColor(Color(255, 0, 0));
    canvas->fillRect(FloatRect { 0, 0, 128, kSize });
    Canvas::destroy(canvas);
    CompositorImplGL* compositor = CompositorImplGL::create(m_host.get());
    compositor->clear(Color(255, 255, 255));
    compositor->setBlurRadius(3);
    compositor->drawSurface(surface, FloatRect { -100, 0, 200, kSize });
    Compositor::destroy(compositor);
    std::vector<uint32_t> frame = m_target->readFrame();
    // Blurred as one picture, the edge fades on both sides of the seam:
    // neither full red left of it nor white right of it, green rising.
    auto green = [&](unsigned x) { return int((pixel(frame, x, 50) >> 8) & 0xff); };
    EXPECT_EQ(pixel(frame, 10, 50), kGLRed);
    EXPECT_EQ(pixel(frame, 45, 50), kWhite);
    for (unsigned x = 24; x < 32; ++x)
        EXPECT_LT(green(x), green(x + 1)) << x;
    EXPECT_GT(green(27), 40);
    EXPECT_LT(green(28), 215);
    CanvasSurface::release(surface);
}

TEST_F(CompositorGL, TheBlurIsPaintingsBlurPixelForPixel)
{
    // Translucent noise (premultiplied) blurred by the compositor onto
    // transparent black reads back as painting's box blur of the same
    // pixels, byte for byte: with boxes of odd and even sizes, from one
    // texture and from two (drawn 100 pixels to the left: the texture
    // edge at x = 28), at the surface's edges, and from a surface stored
    // bottom row first (shown upright, blurred upright).
    struct Case {
        float radius;
        size_t width;
        float left;
        bool flip;
    };
    const Case cases[] = { { 0.5f, 100, 0, false }, { 1.5f, 100, 0, false }, { 3, 100, 0, false },
        { 4, 200, -100, false }, { 10, 200, -100, false }, { 4, 100, 0, true }, { 3, 200, -100, true } };
    for (const Case& c : cases) {
        CanvasSurfaceGL* surface = CanvasSurfaceGL::create(m_host.get(), 1.0f, c.width, kSize, 0, 1.0f);
        MappedBuffer mapped = surface->mapBuffer(0, 0, c.width, kSize);
        ASSERT_NE(mapped.pixels, nullptr);
        std::vector<uint8_t> expected(c.width * kSize * 4);
        uint32_t seed = 12345;
        for (size_t y = 0; y < kSize; ++y) {
            auto* row = static_cast<uint8_t*>(mapped.pixels) + y * mapped.stride;
            for (size_t x = 0; x < c.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Clear patches among the noise keep sharp edges in it.
                uint32_t alpha = (x / 16 + y / 16) % 3 ? (seed >> 24) : 0;
                for (int channel = 0; channel < 3; ++channel)
                    row[x * 4 + channel] = static_cast<uint8_t>((seed >> (channel * 8)) % (alpha + 1));
                row[x * 4 + 3] = static_cast<uint8_t>(alpha);
            }
            size_t shown = c.flip ? kSize - 1 - y : y;
            std::copy(row, row + c.width * 4, expected.begin() + static_cast<ptrdiff_t>(shown * c.width * 4));
        }
        surface->unmapBufferAndNotifyUpdatedRegion(0, 0, c.width, kSize);
        surface->setFlipY(c.flip);
        ShadowBlur blur(expected.data(), c.width * 4, static_cast<int32_t>(c.width), kSize);
        blur.process(c.radius);
        CompositorImplGL* compositor = CompositorImplGL::create(m_host.get());
        compositor->clear(Color::transparent());
        compositor->setBlurRadius(c.radius);
        compositor->drawSurface(surface, FloatRect { c.left, 0, static_cast<float>(c.width), kSize });
        Compositor::destroy(compositor);
        std::vector<uint32_t> frame = m_target->readFrame();
        size_t differing = 0;
        int largest = 0;
        for (unsigned y = 0; y < kSize; ++y) {
            for (unsigned x = 0; x < kSize; ++x) {
                uint32_t word;
                std::memcpy(&word, &expected[(y * c.width + x - static_cast<size_t>(c.left)) * 4], 4);
                int difference = VexaTest::channelDifference(pixel(frame, x, y), word);
                differing += difference > 0;
                largest = std::max(largest, difference);
            }
        }
        EXPECT_EQ(differing, 0u) << "radius " << c.radius << (c.flip ? " flipped" : "") << ": largest difference "
                                 << largest;
        CanvasSurface::release(surface);
    }
}

TEST_F(CompositorGL, TheCompositorFiltersLayersItsTexturesHold)
{
    // Probed by the test's context: the blur shaders need no red and blue
    // exchange, and a layer is blurred from one texture.
    const GLCapabilities& capabilities = GLCapabilities::shared();
    uint32_t largest = capabilities.maximumTextureSize;
    struct Case {
        int32_t mode;
        uint32_t width;
        uint32_t height;
        bool supported;
    };
    const Case cases[] = {
        { RendererModeGL, 1, 1, !capabilities.swapRedBlue },
        { RendererModeGL, largest, 10, !capabilities.swapRedBlue },
        { RendererModeGL, 10, largest + 1, false },
        { RendererModeSoftware, 1, 1, false },
        { RendererModeHeadless, 1, 1, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compositor::supportsFilterEffect(c.mode, c.width, c.height), c.supported)
            << c.mode << " " << c.width << "x" << c.height;
    // Painting's box passes: three boxes of 19 reach 27 pixels. The radius
    // for a blur's variance has that blur's boxes.
    EXPECT_EQ(Compositor::blurReach(10), 27);
    EXPECT_EQ(Compositor::blurReach(0), 0);
    EXPECT_EQ(ShadowBlur::kernelSize(Compositor::blurRadiusForVariance(ShadowBlur::variance(3))), 6);
    EXPECT_EQ(Compositor::blurRadiusForVariance(0), 0);
}

TEST_F(CompositorGL, SoftwareSurfacesAreTiledAndUploadedWhereChanged)
{
    // 300 x 130 pixels: 3 x 2 tiles of 128, 128 and 44 by 128 and 2.
    CanvasSurfaceGL* surface = CanvasSurfaceGL::create(m_host.get(), 1.0f, 300, 130, 0, 1.0f);
    ASSERT_EQ(surface->tiles().size(), 6u);
    EXPECT_EQ(surface->tiles()[2].pixelWidth, 44u);
    EXPECT_EQ(surface->tiles()[5].pixelHeight, 2u);
    EXPECT_FALSE(surface->attachNativeBuffer(300, 130, 0));
    // One tile for the whole surface with flags bit 1.
    CanvasSurfaceGL* single = CanvasSurfaceGL::create(m_host.get(), 1.0f, 1000, 20, 2, 1.0f);
    ASSERT_EQ(single->tiles().size(), 1u);
    EXPECT_EQ(single->tiles()[0].pixelWidth, 1000u);
    // A tile gets its texture with the first upload that touches it.
    MappedBuffer mapped = surface->mapBuffer(0, 0, 300, 130);
    ASSERT_NE(mapped.pixels, nullptr);
    surface->unmapBufferAndNotifyUpdatedRegion(130, 0, 10, 10);
    EXPECT_EQ(surface->tiles()[0].texture, 0u);
    EXPECT_NE(surface->tiles()[1].texture, 0u);
    surface->mapBuffer(0, 0, 300, 130);
    surface->unmapBufferAndNotifyUpdatedRegion(0, 0, 0, 130);
    EXPECT_EQ(surface->tiles()[0].texture, 0u);
    CanvasSurface::release(surface);
    CanvasSurface::release(single);
}

TEST(GenericGL, UnresolvedEGLImageEntryPointsDoNothing)
{
    // A renderer without GL resolves none of the four names.
    std::unique_ptr<GenericGL> gl(GenericGL::create(nullptr, nullptr));
    EXPECT_FALSE(gl->hasImageEntryPoints());
    EXPECT_TRUE(gl->supportsDmaBufImport());
    const int32_t attributes[] = { 0x3038 };
    EXPECT_EQ(gl->createImage(0x3270, nullptr, attributes), nullptr);
    gl->destroyImage(reinterpret_cast<void*>(1));
    gl->imageTargetTexture2D(GL_TEXTURE_2D, reinterpret_cast<void*>(1));
}

TEST(CompositorContextGLImport, APlatformBufferIsDescribedPlaneByPlane)
{
    brix_surface_h buffer = brix_surface_create(30, 20, BRIX_FORMAT_ARGB8888);
    ASSERT_NE(buffer, nullptr);
    std::vector<int32_t> attributes;
    ASSERT_TRUE(CompositorContextGL::dmaBufAttributes(buffer, attributes));
    // Width, height, format, one plane's three pairs, the end.
    ASSERT_EQ(attributes.size(), 13u);
    EXPECT_EQ(attributes[1], 30);
    EXPECT_EQ(attributes[3], 20);
    EXPECT_EQ(attributes[5], static_cast<int32_t>(BRIX_FORMAT_ARGB8888));
    EXPECT_EQ(attributes[6], 0x3272);
    EXPECT_EQ(attributes[10], 0x3274);
    EXPECT_EQ(attributes[11], 30 * 4);
    EXPECT_EQ(attributes[12], 0x3038);
    brix_surface_destroy(buffer);
}

} // namespace

#endif
