/*
 * Gives a canvas CPU-writable pixels and keeps the GL textures that show them up to date.
 * Attaching a size picks the storage, a platform buffer if possible and process memory otherwise,
 * and lays out the tiles. A painter then calls mapBuffer, writes, and calls
 * unmapBufferAndNotifyUpdatedRegion, which uploads the touched part of each tile in the memory
 * form and just unmaps in the platform form. All teardown goes through release(), which also runs
 * before a new buffer is attached. GL work first needs ensureCurrent(), because the context
 * belongs to the renderer host.
 */
#include "platform/canvas/CanvasSurfaceGL.h"

#include "platform/canvas/CompositorContextGL.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLConstants.h"
#include "platform/logging/Logging.h"
#include "platform/stubs/hostlibs/brix/brix_surface.h"
#include "platform/time/LongTaskFinder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Quendril {

using namespace GLConstants;

namespace {


// Logs the failing function and aborts. It is a plain function call, not a debug macro, so the
// checks that use it stay active in release builds.
[[noreturn]] void surfaceAssertionFailed(const char* function)
{
    logWithLocation(LogPriorityError, "CanvasSurfaceGL.cpp", function, __LINE__, "RELEASE_ASSERT");
    abort();
}

} // namespace

CanvasSurfaceGL* CanvasSurfaceGL::create(
    GLRendererHost* host, float deviceScale, size_t width, size_t height, uint32_t flags, float scale)
{
    auto* surface = new CanvasSurfaceGL(host, deviceScale, flags, scale);
    surface->attachNativeBuffer(width, height, flags);
    // ensureCurrent() can fail here, for example with a null host; the surface is still returned,
    // and in the memory form it can be mapped and painted without GL.
    if (surface->ensureCurrent())
        surface->host()->compositorContextGL()->checkError();
    GC_register_finalizer_no_order(surface, &CanvasSurfaceGL::finalize, nullptr, nullptr, nullptr);
    return surface;
}

// Keeps the host's shared link, not the host pointer. host() reads the pointer through the link
// each time, so a null there makes ensureCurrent() answer false.
CanvasSurfaceGL::CanvasSurfaceGL(GLRendererHost* host, float deviceScale, uint32_t flags, float scale)
    : CanvasSurface(scale, flags)
    , m_link(host ? host->link() : nullptr)
    , m_deviceScale(deviceScale > 0 ? deviceScale : 1.0f)
{
}

CanvasSurfaceGL::~CanvasSurfaceGL()
{
    release();
    // Withdraws the finalizer, which would otherwise run on members that are already destroyed.
    GC_register_finalizer_no_order(this, nullptr, nullptr, nullptr, nullptr);
}

void CanvasSurfaceGL::finalize(void* object, void*)
{
    // The collector does not run the destructor on this path, so the members that own heap memory
    // are emptied by hand. The link goes last because release() reaches the GL context through it.
    auto* surface = static_cast<CanvasSurfaceGL*>(object);
    surface->release();
    std::vector<Tile>().swap(surface->m_tiles);
    surface->m_link.reset();
}

bool CanvasSurfaceGL::ensureCurrent() const
{
    GLRendererHost* renderer = host();
    // The context is made current before the compositor context is asked for. Code that has seen
    // true here uses host()->compositorContextGL() without a null check.
    return renderer && renderer->ensureGLCurrent() && renderer->compositorContextGL();
}

bool CanvasSurfaceGL::attachNativeBuffer(size_t width, size_t height, uint32_t flags)
{
    if (width == m_width && height == m_height)
        return false;
    // The old storage goes first, while the members still hold its size: release() needs that to
    // correct the byte total and to pool textures.
    release();
    m_flags = flags;
    m_width = width;
    m_height = height;
    auto pixels = [this, flags](size_t logical) -> size_t {
        if (flags & 3)
            return logical;
        // With a device scale of 1.5 and a scale of 1, a logical 300 x 200 becomes 450 x 300
        // pixels. In the memory form that is a stride of 1800 and 540000 bytes.
        double scaled = static_cast<double>(logical) * static_cast<double>(m_deviceScale * m_scale);
        if (!(scaled >= 1))
            return 1;
        return scaled >= 1e9 ? static_cast<size_t>(1e9) : static_cast<size_t>(scaled);
    };
    m_pixelWidth = std::max<size_t>(1, pixels(width));
    m_pixelHeight = std::max<size_t>(1, pixels(height));
    if (m_pixelWidth > CanvasSurfaceSimple::kMaxPixelSide || m_pixelHeight > CanvasSurfaceSimple::kMaxPixelSide
        || m_pixelWidth * m_pixelHeight > CanvasSurfaceSimple::kMaxPixelCount) {
        QUENDRIL_LOG_WARN("canvas of %zux%zu is too large: no backing store", width, height);
        // Zero pixel sizes make mapBuffer answer null, and no tiles exist, so unmapping returns at
        // once. The result is still true because the former buffer is gone.
        m_pixelWidth = m_pixelHeight = m_stride = 0;
        return true;
    }
    const GLCapabilities& capabilities = GLCapabilities::shared();
    uint32_t maximum = capabilities.maximumTextureSize;
    // The platform form uses one texture for the whole surface, so both sides must fit the GL's
    // texture limit. If attachPlatformBuffer() fails, control falls through to the memory form.
    if (capabilities.externalImage && (capabilities.preferPlatformBuffers || (flags & 1))
        && m_pixelWidth <= maximum && m_pixelHeight <= maximum && attachPlatformBuffer())
        return true;
    m_usesPlatformBuffer = false;
    m_stride = m_pixelWidth * 4;
    // Counted now, although the memory itself is not allocated until the first mapBuffer.
    // m_counted makes release() subtract it exactly once.
    addAllocatedCanvasSurfaceSize(static_cast<int64_t>(m_pixelWidth * m_pixelHeight * 4));
    m_counted = true;
    ensureGenerateTexture();
    return true;
}

// Tries the platform form and returns false on failure. The members are set after the last step
// that can fail, so the caller can go on with the memory form, and each failing path destroys a
// buffer already created.
bool CanvasSurfaceGL::attachPlatformBuffer()
{
    if (!ensureCurrent())
        return false;
    brix_surface_h buffer;
    {
        LongTaskFinder finder(1, "brix_surface_create");
        buffer = brix_surface_create(static_cast<int>(m_pixelWidth), static_cast<int>(m_pixelHeight), BRIX_FORMAT_ARGB8888);
    }
    if (!buffer)
        return false;
    brix_surface_info info;
    {
        LongTaskFinder finder(1, "brix_surface_create_clear");
        if (brix_surface_map(buffer, BRIX_OPTION_WRITE, &info) != BRIX_ERROR_NONE) {
            brix_surface_destroy(buffer);
            return false;
        }
        if (info.num_planes != 1)
            surfaceAssertionFailed("attachNativeBuffer");
        // Clears by the plane's own stride, which may be wider than four bytes per pixel, so the
        // canvas starts out transparent.
        memset(info.planes[0].ptr, 0, static_cast<size_t>(info.planes[0].stride) * m_pixelHeight);
        brix_surface_unmap(buffer);
    }
    CompositorContextGL* context = host()->compositorContextGL();
    void* image = context->createPlatformImage(buffer);
    context->checkError();
    if (!image) {
        // The GL cannot sample the buffer: the memory form draws instead.
        QUENDRIL_LOG_INFO("result of eglCreateImageKHR is fail");
        brix_surface_destroy(buffer);
        return false;
    }
    m_usesPlatformBuffer = true;
    m_ownsPlatformBuffer = true;
    m_platformBuffer = buffer;
    m_image = image;
    // Rows must be addressed with the buffer's stride, not the pixel width times 4. mapBuffer
    // aborts if a later mapping reports another value.
    m_stride = info.planes[0].stride;
    m_bufferWidth = info.width;
    m_bufferHeight = info.height;
    addAllocatedCanvasSurfaceSize(static_cast<int64_t>(m_pixelWidth * m_pixelHeight * 4));
    m_counted = true;
    ensureGenerateTexture();
    return true;
}

// Builds the tile list for the current storage and requires an empty one, so release() has to come
// first. The memory form gets a grid without any GL call; the platform form gets one tile with a
// ready texture.
void CanvasSurfaceGL::ensureGenerateTexture()
{
    if (!m_tiles.empty())
        surfaceAssertionFailed("ensureGenerateTexture");
    if (!m_pixelWidth || !m_pixelHeight)
        return;
    if (!m_usesPlatformBuffer) {
        uint32_t edge = kCanvasSurfaceTileSize;
        bool single = m_flags & 2;
        // Rounds up so that a partial tile covers the remainder. With an edge of 128, 450 x 300
        // pixels give 4 columns and 3 rows; the last column starts at 384 and is 66 wide, the last
        // row starts at 256 and is 44 high.
        size_t columns = single ? 1 : (m_pixelWidth + edge - 1) / edge;
        size_t rows = single ? 1 : (m_pixelHeight + edge - 1) / edge;
        m_tiles.reserve(columns * rows);
        for (size_t j = 0; j < rows; ++j) {
            for (size_t i = 0; i < columns; ++i) {
                size_t x = i * edge, y = j * edge;
                size_t tileWidth = single ? m_pixelWidth : std::max<size_t>(1, std::min<size_t>(edge, m_pixelWidth - x));
                size_t tileHeight
                    = single ? m_pixelHeight : std::max<size_t>(1, std::min<size_t>(edge, m_pixelHeight - y));
                // Texture 0 means none yet; uploadTile supplies one when the tile first changes.
                // The floats are the tile's place and size as fractions of the surface, while the
                // last two fields are its origin in pixels.
                m_tiles.push_back({ 0, static_cast<uint32_t>(tileWidth), static_cast<uint32_t>(tileHeight),
                    static_cast<float>(static_cast<double>(x) / m_pixelWidth),
                    static_cast<float>(static_cast<double>(y) / m_pixelHeight),
                    static_cast<float>(static_cast<double>(tileWidth) / m_pixelWidth),
                    static_cast<float>(static_cast<double>(tileHeight) / m_pixelHeight), static_cast<uint32_t>(x),
                    static_cast<uint32_t>(y) });
            }
        }
        return;
    }
    if (!m_platformBuffer || !m_image || !ensureCurrent())
        surfaceAssertionFailed("ensureGenerateTexture");
    CompositorContextGL* context = host()->compositorContextGL();
    GL& gl = context->gl();
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(kTextureExternal, texture);
    context->checkError();
    gl.glTexParameteri(kTextureExternal, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(kTextureExternal, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(kTextureExternal, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(kTextureExternal, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    context->checkError();
    // Ties the texture to the platform buffer through the image, so what the CPU writes into the
    // buffer needs no upload.
    gl.imageTargetTexture2D(kTextureExternal, m_image);
    context->checkError();
    gl.glBindTexture(kTextureExternal, 0);
    context->checkError();
    m_tiles.push_back({ texture, static_cast<uint32_t>(m_pixelWidth), static_cast<uint32_t>(m_pixelHeight), 0, 0, 1,
        1, 0, 0 });
}

// Ignores the requested region and answers the whole surface. In either form, mapping again before
// an unmap gives the same pointer.
MappedBuffer CanvasSurfaceGL::mapBuffer(size_t, size_t, size_t, size_t)
{
    if (!m_pixelWidth || !m_pixelHeight)
        return MappedBuffer { nullptr, 0, 0, 0, 0, 0 };
    if (!m_usesPlatformBuffer) {
        // Allocated on first use, so a canvas that is never painted costs no pixel memory. The
        // zeroed block then stays until release().
        if (!m_pixels) {
            m_pixels = static_cast<uint8_t*>(calloc(m_pixelHeight * m_stride, 1));
            if (!m_pixels)
                surfaceAssertionFailed("mapBuffer");
        }
        return MappedBuffer { m_pixels, 0, 0, m_pixelWidth, m_pixelHeight, m_stride };
    }
    // An adopted buffer may be smaller than the computed pixel size.
    size_t width = std::min(m_pixelWidth, m_bufferWidth);
    // For an adopted 200 x 100 buffer at a device scale of 2 the computed size is 400 x 200, but
    // the mapping answers 200 x 100, so a painter stays inside the real memory.
    size_t height = std::min(m_pixelHeight, m_bufferHeight);
    if (!m_mapped) {
        LongTaskFinder finder(1, "brix_surface_map");
        brix_surface_info info;
        if (brix_surface_map(static_cast<brix_surface_h>(m_platformBuffer), BRIX_OPTION_WRITE, &info)
            != BRIX_ERROR_NONE)
            return MappedBuffer { nullptr, 0, 0, 0, 0, 0 };
        if (info.num_planes != 1 || info.planes[0].stride != m_stride)
            surfaceAssertionFailed("mapBuffer");
        m_mapped = info.planes[0].ptr;
    }
    return MappedBuffer { m_mapped, 0, 0, width, height, m_stride };
}

void CanvasSurfaceGL::unmapBufferAndNotifyUpdatedRegion(size_t x, size_t y, size_t width, size_t height)
{
    if (m_tiles.empty())
        return;
    // The GPU samples this buffer directly, so ending the CPU mapping is enough and the region is
    // not used.
    if (m_usesPlatformBuffer) {
        if (m_mapped) {
            LongTaskFinder finder(1, "brix_surface_unmap");
            brix_surface_unmap(static_cast<brix_surface_h>(m_platformBuffer));
            m_mapped = nullptr;
        }
        return;
    }
    // Tiles without pixel memory mean that mapBuffer was not called first, which counts as a
    // caller's error.
    if (!m_pixels)
        surfaceAssertionFailed("unmapBufferAndNotifyUpdatedRegion");
    if (!width || !height || !ensureCurrent())
        return;
    for (Tile& tile : m_tiles) {
        // Cuts the changed region to this tile, with exclusive right and bottom edges. A change
        // from x 100 with width 60 reaches 160: the tile at 0 takes 100 to 128, and the tile at
        // 128 takes 0 to 32 in its own coordinates.
        size_t x0 = std::max<size_t>(x, tile.pixelX);
        size_t y0 = std::max<size_t>(y, tile.pixelY);
        size_t x1 = std::min<size_t>(x + width, tile.pixelX + tile.pixelWidth);
        size_t y1 = std::min<size_t>(y + height, tile.pixelY + tile.pixelHeight);
        if (x0 >= x1 || y0 >= y1)
            continue;
        uploadTile(tile, x0 - tile.pixelX, y0 - tile.pixelY, x1 - tile.pixelX, y1 - tile.pixelY);
    }
    // The pixel memory is kept: painting repaints only its damage and the
    // next upload sends whole tiles that must hold the earlier picture.
}

// Sends the rectangle from (x0, y0) up to but not including (x1, y1), in tile coordinates, from
// m_pixels to the tile's texture. The caller must have made the context current and mapped the
// pixels.
void CanvasSurfaceGL::uploadTile(Tile& tile, size_t x0, size_t y0, size_t x1, size_t y1)
{
    LongTaskFinder finder(1, "update texture tile..");
    CompositorContextGL* context = host()->compositorContextGL();
    GL& gl = context->gl();
    const GLCapabilities& capabilities = GLCapabilities::shared();
    bool whole = x0 == 0 && y0 == 0 && x1 == tile.pixelWidth && y1 == tile.pixelHeight;
    bool fresh = false;
    if (!tile.texture) {
        // The pool is asked by exact size; a result of 0 leads to a newly generated texture below.
        // In both cases fresh is set, which forces a full upload.
        tile.texture = context->takePooledTexture(tile.pixelWidth, tile.pixelHeight);
        // A pooled texture's old picture is not this tile's.
        fresh = true;
    }
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!tile.texture) {
        gl.glGenTextures(1, &tile.texture);
        gl.glBindTexture(GL_TEXTURE_2D, tile.texture);
        context->checkError();
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (capabilities.textureSwizzle) {
            // Sampled red is read from the stored blue channel and the other way round, because
            // the pixels have blue first in memory while GL_RGBA expects red first.
            const GLint swizzle[] = { kBlue, kGreen, kRed, GL_ALPHA };
            gl.glTexParameteriv(GL_TEXTURE_2D, kTextureSwizzleRGBA, swizzle);
        }
    }
    // A texture that does not hold the tile's picture yet gets all of it.
    if (fresh) {
        whole = true;
        x0 = y0 = 0;
        x1 = tile.pixelWidth;
        y1 = tile.pixelHeight;
    }
    if (capabilities.notYetProbed)
        logWithLocation(LogPriorityError, "CanvasSurfaceGL.cpp", "textureFormat", __LINE__,
            "Read textureFormat before check compatibility");
    gl.glBindTexture(GL_TEXTURE_2D, tile.texture);
    GLenum format = capabilities.bgraTexture ? kBGRA : GL_RGBA;
    // Points at the tile's first pixel inside the surface-wide memory, not at the changed
    // rectangle; the skip settings below add x0 and y0.
    const uint8_t* source = m_pixels + m_stride * tile.pixelY + static_cast<size_t>(tile.pixelX) * 4;
    auto w = [](size_t value) { return static_cast<GLsizei>(value); };
    if (capabilities.gles3) {
        // Tile rows lie a whole surface row apart in memory. The row length tells GL so, and a
        // tile goes up in one call without a copy.
        gl.glPixelStorei(kUnpackRowLength, static_cast<GLint>(m_pixelWidth));
        if (whole) {
            gl.glPixelStorei(kUnpackSkipPixels, 0);
            gl.glPixelStorei(kUnpackSkipRows, 0);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w(tile.pixelWidth), w(tile.pixelHeight), 0,
                format, GL_UNSIGNED_BYTE, source);
        } else {
            gl.glPixelStorei(kUnpackSkipPixels, static_cast<GLint>(x0));
            gl.glPixelStorei(kUnpackSkipRows, static_cast<GLint>(y0));
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x0), static_cast<GLint>(y0), w(x1 - x0),
                w(y1 - y0), format, GL_UNSIGNED_BYTE, source);
        }
        // Pixel store settings belong to the context, not to the texture, so they go back to their
        // defaults before other code uploads.
        gl.glPixelStorei(kUnpackRowLength, 0);
        gl.glPixelStorei(kUnpackSkipPixels, 0);
        gl.glPixelStorei(kUnpackSkipRows, 0);
    } else {
        // Null data just allocates the texture's storage; the loop below then fills it, since a
        // full upload has y0 at 0 and y1 at the tile height.
        if (whole)
            gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w(tile.pixelWidth), w(tile.pixelHeight), 0,
                format, GL_UNSIGNED_BYTE, nullptr);
        // Without a row length setting GL would take the rows as adjacent, so each one is sent by
        // itself from its own address.
        for (size_t row = y0; row < y1; ++row) {
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x0), static_cast<GLint>(row), w(x1 - x0), 1,
                format, GL_UNSIGNED_BYTE, m_pixels + m_stride * (tile.pixelY + row) + (tile.pixelX + x0) * 4);
            context->checkError();
        }
    }
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    context->checkError();
}

void CanvasSurfaceGL::detachNativeBuffer() { release(); }

// Drops buffer, image, textures and byte count but leaves the object usable for another attach.
// Calling it twice is harmless, as the first call clears all it acts on.
void CanvasSurfaceGL::release()
{
    // Decides once whether GL can be used. Images and textures are handed back only with a
    // context, while process memory and an owned platform buffer are freed either way.
    bool glUsable = ensureCurrent();
    CompositorContextGL* context = glUsable ? host()->compositorContextGL() : nullptr;
    if (m_counted) {
        addAllocatedCanvasSurfaceSize(-static_cast<int64_t>(m_pixelWidth * m_pixelHeight * 4));
        m_counted = false;
    }
    if (m_usesPlatformBuffer) {
        // Order matters: the mapping ends and the image goes before the buffer they refer to is
        // destroyed. An adopted buffer is unmapped but not destroyed.
        if (m_mapped)
            brix_surface_unmap(static_cast<brix_surface_h>(m_platformBuffer));
        if (m_image && context)
            context->gl().destroyImage(m_image);
        if (m_ownsPlatformBuffer && m_platformBuffer) {
            LongTaskFinder finder(1, "brix_surface_destroy");
            brix_surface_destroy(static_cast<brix_surface_h>(m_platformBuffer));
        }
    }
    free(m_pixels);
    if (context) {
        for (const Tile& tile : m_tiles) {
            if (!tile.texture)
                continue;
            // A texture once bound to external images cannot become a 2D one.
            if (m_usesPlatformBuffer)
                context->gl().glDeleteTextures(1, &tile.texture);
            else
                context->poolTexture(tile.pixelWidth, tile.pixelHeight, tile.texture);
        }
    }
    m_tiles.clear();
    m_pixels = nullptr;
    m_mapped = nullptr;
    m_image = nullptr;
    m_platformBuffer = nullptr;
    m_usesPlatformBuffer = false;
    m_ownsPlatformBuffer = false;
    // SIZE_MAX stands for no size, so the next attach with a real size is not taken for unchanged.
    m_width = m_height = m_pixelWidth = m_pixelHeight = m_stride = SIZE_MAX;
    m_bufferWidth = m_bufferHeight = 0;
}

void CanvasSurfaceGL::attachPlatformExternalBuffer(void* platformBuffer)
{
    // Whatever was attached goes first, even if the new buffer is null or refused, and the surface
    // is then left without tiles.
    release();
    brix_surface_info info;
    if (!platformBuffer || brix_surface_get_info(static_cast<brix_surface_h>(platformBuffer), &info) != BRIX_ERROR_NONE
        || !ensureCurrent())
        return;
    void* image = host()->compositorContextGL()->createPlatformImage(platformBuffer);
    if (!image) {
        QUENDRIL_LOG_INFO("result of eglCreateImageKHR is fail");
        return;
    }
    m_usesPlatformBuffer = true;
    // The host keeps ownership, and the surface stores just the pointer, so the buffer must stay
    // alive while attached. m_counted stays false, which keeps these bytes out of the total.
    m_ownsPlatformBuffer = false;
    m_platformBuffer = platformBuffer;
    m_image = image;
    m_width = info.width;
    m_height = info.height;
    m_bufferWidth = info.width;
    m_bufferHeight = info.height;
    m_stride = info.planes[0].stride;
    auto pixels = [this](size_t logical) {
        double scaled = static_cast<double>(logical) * static_cast<double>(m_deviceScale * m_scale);
        return scaled >= 1 ? static_cast<size_t>(std::min(scaled, 1e9)) : size_t(1);
    };
    // The buffer's own size serves as the logical size, and the pixel size is scaled from it, so
    // the two can differ; m_bufferWidth and m_bufferHeight keep the real extent for mapBuffer.
    m_pixelWidth = pixels(m_width);
    m_pixelHeight = pixels(m_height);
    ensureGenerateTexture();
}

} // namespace Quendril
