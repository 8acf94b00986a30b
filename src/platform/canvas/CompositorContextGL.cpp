/*
 * Holds the GL state that one renderer's compositors share: shader programs, a pool of textures,
 * and the framebuffer that draws into a platform buffer. The first context probes the driver into
 * the process-wide GLCapabilities, which later decide the shader variants and how buffers are
 * imported. Programs are built on first use, and the current one is remembered so that repeated
 * requests cost no GL call. A pass runs between bindTargetBuffer and unbindTargetBuffer. The
 * renderer's GL context has to be current for nearly everything here, the destructor included.
 */
#include "platform/canvas/CompositorContextGL.h"

#include "platform/canvas/GLRendererHost.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLConstants.h"
#include "platform/logging/Logging.h"
#include "platform/stubs/hostlibs/brix/brix_surface.h"
#include "platform/time/LongTaskFinder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace Quendril {

using namespace GLConstants;

namespace {

constexpr uint32_t kNativeSurfaceTarget = 0x32A1;
constexpr int32_t kImagePreserved = 0x30D2;
// Ends both kinds of attribute list handed to createImage.
constexpr int32_t kEGLNone = 0x3038;
constexpr uint32_t kDmaBufTarget = 0x3270;

// Positions are already in clip space: no matrix is applied here, so transforms must be worked
// into the vertices before drawing.
const char* const kColorVertexShader = "attribute vec2 aPosition;\nvoid main() {\n  gl_Position = vec4(aPosition.xy, 0.0, 1.0);\n}";
const char* const kColorFragmentShader = "#ifdef GL_ES\n  precision mediump float;\n#endif\nuniform vec4 uColor;\nvoid main(void)\n{\n  gl_FragColor = uColor;\n}";
// The swapped variants exchange red and blue on output, for drivers where neither BGRA textures
// nor swizzling can do it. The choice is made when a program is built.
const char* const kColorFragmentShaderSwapped = "#ifdef GL_ES\n  precision mediump float;\n#endif\nuniform vec4 uColor;\nvoid main(void)\n{\n  gl_FragColor.r = uColor[2];\n  gl_FragColor.g = uColor[1];\n  gl_FragColor.b = uColor[0];\n  gl_FragColor.a = uColor[3];\n}";
// All four channels are multiplied by uAlpha, not just alpha, because the colours are
// premultiplied.
const char* const kTextureFragmentShader = "#ifdef GL_ES\n  precision mediump float;\n#endif\nuniform sampler2D uTexture;\nvarying vec2 vTexPos;\nuniform float uAlpha;\nvoid main(void)\n{\n  gl_FragColor = texture2D(uTexture, vTexPos) * uAlpha;\n}";
const char* const kTextureFragmentShaderSwapped = "#ifdef GL_ES\n  precision mediump float;\n#endif\nuniform sampler2D uTexture;\nvarying vec2 vTexPos;\nuniform float uAlpha;\nvoid main(void)\n{\n  vec4 texData = texture2D(uTexture, vTexPos) * uAlpha;\n  gl_FragColor.r = texData[2];\n  gl_FragColor.g = texData[1];\n  gl_FragColor.b = texData[0];\n  gl_FragColor.a = texData[3];\n}";
const char* const kExternalFragmentShader = "#extension GL_OES_EGL_image_external : require\n#ifdef GL_ES\n  precision mediump float;\n#endif\nuniform samplerExternalOES uTexture;\nvarying vec2 vTexPos;\nuniform float uAlpha;\nvoid main(void)\n{\n  gl_FragColor = texture2D(uTexture, vTexPos) * uAlpha;\n}";
const char* const kExternalFragmentShaderSwapped = "#extension GL_OES_EGL_image_external : require\n#ifdef GL_ES\n  precision mediump float;\n#endif\nuniform samplerExternalOES uTexture;\nvarying vec2 vTexPos;\nuniform float uAlpha;\nvoid main(void)\n{\n  vec4 texData = texture2D(uTexture, vTexPos) * uAlpha;\n  gl_FragColor.r = texData[2];\n  gl_FragColor.g = texData[1];\n  gl_FragColor.b = texData[0];\n  gl_FragColor.a = texData[3];\n}";
// With uFlipY at 1.0 a vertical coordinate of 0.25 samples at 0.75; at any other value it is used
// as it stands.
const char* const kTextureVertexShader = "\n            attribute vec2 aPosition;\n            attribute vec2 aTexPos;\n            uniform float uFlipY;\n            varying vec2 vTexPos;\n            void main() {\n              vTexPos = vec2(aTexPos.x, uFlipY == 1.0 ? 1.0 - aTexPos.y : aTexPos.y);\n              gl_Position = vec4(aPosition.xy, 0.0, 1.0);\n            }";

// Four x, y corners in triangle strip order: the first three and the last three each cover half
// the square. They serve as texture coordinates for the whole texture.
const float kUnitQuad[8] = { 0, 0, 0, 1, 1, 0, 1, 1 };

// The logged line number is the one inside this helper, so the function name is what tells callers
// apart.
[[noreturn]] void contextAssertionFailed(const char* function)
{
    logWithLocation(LogPriorityError, "CompositorContextGL.cpp", function, __LINE__, "RELEASE_ASSERT");
    abort();
}

} // namespace

// Made on the first call and shared by every context, so the answers outlive the context that
// probed them.
GLCapabilities& GLCapabilities::shared()
{
    static GLCapabilities capabilities;
    return capabilities;
}

CompositorContextGL::CompositorContextGL(GLRendererHost* host)
    : m_host(host)
    , m_gl(host->gl())
{
    QUENDRIL_LOG_INFO("CompositorContextGL::CompositorContextGL");
    GLCapabilities& capabilities = GLCapabilities::shared();
    // Later contexts reuse the first one's answers. This must come before any program is built,
    // since the shader sources depend on swapRedBlue.
    if (capabilities.notYetProbed)
        probe();
    m_gl->glEnable(GL_BLEND);
    // Blending for premultiplied colour: source + destination * (1 - source alpha).
    // Half-transparent red, (0.5, 0, 0, 0.5), over white gives (1, 0.5, 0.5).
    m_gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_gl->glGenBuffers(1, &m_unitQuadBuffer);
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, m_unitQuadBuffer);
    m_gl->glBufferData(GL_ARRAY_BUFFER, sizeof(kUnitQuad), kUnitQuad, GL_STATIC_DRAW);
    // While a buffer is bound, vertex pointers are read as offsets into it, so none is left bound
    // for later code.
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_gl->glGenBuffers(1, &m_dynamicBuffer);
    m_gl->glGenFramebuffers(1, &m_framebuffer);
    m_gl->glGenRenderbuffers(1, &m_renderbuffer);
}

// Fills the shared capabilities from the current GL context. Flags that no branch sets keep their
// default values.
void CompositorContextGL::probe()
{
    GLCapabilities& capabilities = GLCapabilities::shared();
    GLint maximum = 0;
    m_gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
    checkError();
    // A failed query leaves the maximum at 0 and ends here too. Past this point a canvas tile is
    // known to fit in one texture.
    if (maximum < static_cast<GLint>(kCanvasSurfaceTileSize) || maximum < 2048)
        contextAssertionFailed("initCompositorContextGl");
    capabilities.maximumTextureSize = static_cast<uint32_t>(maximum);
    GLint stencil = 0;
    m_gl->glGetIntegerv(GL_STENCIL_BITS, &stencil);
    QUENDRIL_LOG_INFO("screenStencilBufferSize %d", stencil);
    capabilities.screenStencilBits = stencil;
    GLint major = 0;
    m_gl->glGetIntegerv(kMajorVersion, &major);
    // GL versions without this query raise an error for it, which is taken to mean version 2.
    // Reading the error also clears it, so the check at the end does not report it.
    if (m_gl->glGetError()) {
        major = 2;
        QUENDRIL_LOG_INFO("GL_MAJOR_VERSION 2");
    } else {
        QUENDRIL_LOG_INFO("GL_MAJOR_VERSION %d", major);
    }
    capabilities.gles3 = major > 2;
    const char* extensions = reinterpret_cast<const char*>(m_gl->glGetString(GL_EXTENSIONS));
    // Null is possible where extensions are not offered as one string; the three extension flags
    // then stay as they were.
    if (!extensions) {
        QUENDRIL_LOG_INFO("GL_EXTENSIONS -> returns null...");
    } else {
        // Matches whole words in the space-separated list, as strstr alone would accept a longer
        // name. Searching for GL_OES_EGL_image_external, a hit inside
        // GL_OES_EGL_image_external_essl3 is followed by an underscore, so it is passed over and
        // the search goes on. The character before the hit is read only when the hit is not at the
        // very start.
        auto has = [extensions](const char* name) {
            size_t length = strlen(name);
            for (const char* at = strstr(extensions, name); at; at = strstr(at + 1, name)) {
                bool starts = at == extensions || at[-1] == ' ';
                bool ends = at[length] == ' ' || at[length] == 0;
                if (starts && ends)
                    return true;
            }
            return false;
        };
        capabilities.externalImage = has("GL_OES_EGL_image_external");
        capabilities.textureSwizzle = has("GL_ARB_texture_swizzle");
        capabilities.bgraTexture = has("GL_EXT_texture_format_BGRA8888");
    }
    if (capabilities.gles3)
        capabilities.preferPlatformBuffers = false;
    if (capabilities.externalImage)
        QUENDRIL_LOG_INFO("support EGLImageExternal!");
    if (capabilities.bgraTexture)
        QUENDRIL_LOG_INFO("support BGRA texture!");
    // Swizzling wins when both are offered, so at most one of the two flags is left set.
    if (capabilities.textureSwizzle) {
        QUENDRIL_LOG_INFO("support Texture Swizzle!");
        capabilities.bgraTexture = false;
    }
    // Either feature puts the channels in order at the texture, so the shaders need not swap them.
    if (capabilities.bgraTexture || capabilities.textureSwizzle)
        capabilities.swapRedBlue = false;
    // Decides which of the two import routes createPlatformImage takes.
    capabilities.nativeSurfaceImages = m_host->hasEGLExtension("EGL_CORRA_image_native_surface");
    capabilities.notYetProbed = false;
    checkError();
}

CompositorContextGL::~CompositorContextGL()
{
    QUENDRIL_LOG_INFO("CompositorContextGL::~CompositorContextGL");
    // A program still in use is only marked for deletion, so it is released first to let the
    // deletions below take effect at once.
    m_gl->glUseProgram(0);
    releasePooledTextures();
    deleteProgramsAndShaders();
    m_gl->glDeleteBuffers(1, &m_unitQuadBuffer);
    m_gl->glDeleteBuffers(1, &m_dynamicBuffer);
    if (m_renderbuffer)
        m_gl->glDeleteRenderbuffers(1, &m_renderbuffer);
    if (m_framebuffer)
        m_gl->glDeleteFramebuffers(1, &m_framebuffer);
}

GLRendererHost* CompositorContextGL::host() const { return m_host; }

// Frees just the textures lying in the pool; one handed out by takePooledTexture still belongs to
// its taker.
void CompositorContextGL::releasePooledTextures()
{
    for (const PooledTexture& pooled : m_texturePool)
        m_gl->glDeleteTextures(1, &pooled.texture);
    m_texturePool.clear();
}

// Zeroed names are what make the use functions build again, and the locations are reset with them
// because they mean nothing for another program.
void CompositorContextGL::deleteProgramsAndShaders()
{
    auto deleteShader = [this](GLuint& shader) {
        if (shader)
            m_gl->glDeleteShader(shader);
        shader = 0;
    };
    auto deleteProgram = [this](GLuint& program) {
        if (program)
            m_gl->glDeleteProgram(program);
        program = 0;
    };
    deleteShader(m_colorVertexShader);
    deleteShader(m_colorFragmentShader);
    deleteProgram(m_colorProgram);
    m_colorPosition = m_colorUniform = -1;
    // Texture programs may still have this shader attached; GL then keeps it until the last of
    // them is deleted in the loop below.
    deleteShader(m_textureVertexShader);
    for (TextureProgram* program :
        { &m_textureProgram, &m_externalProgram, &m_blurProgram, &m_externalBlurProgram }) {
        deleteShader(program->fragmentShader);
        deleteProgram(program->program);
        *program = TextureProgram();
    }
    // GL may give a new program a deleted one's number, and a remembered number would then make it
    // look current when it is not.
    forgetCurrentProgram();
}

// The context stays usable: programs come back on their next use. The two vertex buffers, the
// framebuffer and the renderbuffer are kept until the destructor.
void CompositorContextGL::releaseAllResources()
{
    releasePooledTextures();
    m_gl->glUseProgram(0);
    deleteProgramsAndShaders();
}

// Takes one pending error off GL and only logs it. Since reading clears it, a call placed before
// some work keeps older errors from being blamed on that work.
void CompositorContextGL::checkError()
{
    GLenum error = m_gl->glGetError();
    if (error)
        QUENDRIL_LOG_ERROR("OpenGL error.. 0x%04x", error);
}

// Returns only a shader that compiled. A failure logs the source and the driver's message and ends
// the process, so callers do not check the result.
GLuint CompositorContextGL::loadShader(GLenum type, const std::string& source)
{
    checkError();
    LongTaskFinder finder(1, "loadShader");
    GLuint shader = m_gl->glCreateShader(type);
    const char* text = source.c_str();
    m_gl->glShaderSource(shader, 1, &text, nullptr);
    m_gl->glCompileShader(shader);
    GLint compiled = 0;
    m_gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    checkError();
    if (compiled)
        return shader;
    GLint length = 0;
    m_gl->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one character, so there is a place to write to and a terminated string to log even
    // when the driver reports no message.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    m_gl->glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
    QUENDRIL_LOG_ERROR("loadShader error.. shader source -> %s", source.c_str());
    QUENDRIL_LOG_ERROR("loadShader error.. error desc -> %s", log.c_str());
    m_gl->glDeleteShader(shader);
    logWithLocation(LogPriorityError, "CompositorContextGL.cpp", "loadShader", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
    abort();
}

// Compiled once and attached to each texture and blur program, so they all take the same two
// attributes.
GLuint CompositorContextGL::textureVertexShader()
{
    if (!m_textureVertexShader)
        m_textureVertexShader = loadShader(GL_VERTEX_SHADER, kTextureVertexShader);
    return m_textureVertexShader;
}

// Leaves the colour program current, building it on the first call. No vertex pointer is set on
// any path, so the caller supplies the positions.
GLuint CompositorContextGL::useColorProgram()
{
    if (m_colorProgram) {
        if (m_currentProgram != m_colorProgram) {
            m_gl->glUseProgram(m_colorProgram);
            m_currentProgram = m_colorProgram;
            // Kept in step with m_currentProgram: no texture program is current while the colour
            // program is.
            m_currentTextureProgram = nullptr;
        }
        return m_colorProgram;
    }
    bool swap = GLCapabilities::shared().swapRedBlue;
    m_colorVertexShader = loadShader(GL_VERTEX_SHADER, kColorVertexShader);
    m_colorFragmentShader = loadShader(GL_FRAGMENT_SHADER, swap ? kColorFragmentShaderSwapped : kColorFragmentShader);
    m_colorProgram = m_gl->glCreateProgram();
    m_gl->glAttachShader(m_colorProgram, m_colorVertexShader);
    m_gl->glAttachShader(m_colorProgram, m_colorFragmentShader);
    m_gl->glLinkProgram(m_colorProgram);
    checkError();
    m_gl->glUseProgram(m_colorProgram);
    m_currentProgram = m_colorProgram;
    m_currentTextureProgram = nullptr;
    m_colorPosition = m_gl->glGetAttribLocation(m_colorProgram, "aPosition");
    m_colorUniform = m_gl->glGetUniformLocation(m_colorProgram, "uColor");
    // Enabled arrays are not part of the program, so this is done when building and not at each
    // switch.
    m_gl->glEnableVertexAttribArray(static_cast<GLuint>(m_colorPosition));
    return m_colorProgram;
}

void CompositorContextGL::pointTexPositionAtUnitQuad(GLint location)
{
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, m_unitQuadBuffer);
    // GL records the buffer bound at this moment with the pointer, so unbinding it right after
    // does not lose it. Stride 0 means the pairs are tightly packed, and the null pointer is
    // offset 0 in the buffer.
    m_gl->glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    m_gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Links the fragment source with the shared vertex shader and leaves the program current, which
// the uniform calls need because they act on the program in use.
GLuint CompositorContextGL::buildTextureProgram(TextureProgram& program, const std::string& fragmentSource)
{
    program.fragmentShader = loadShader(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint vertex = textureVertexShader();
    program.program = m_gl->glCreateProgram();
    m_gl->glAttachShader(program.program, vertex);
    m_gl->glAttachShader(program.program, program.fragmentShader);
    m_gl->glLinkProgram(program.program);
    checkError();
    m_gl->glUseProgram(program.program);
    m_currentProgram = program.program;
    // The address is kept, so the structure must stay in place while its program is current.
    m_currentTextureProgram = &program;
    program.texPosition = m_gl->glGetAttribLocation(program.program, "aTexPos");
    program.position = m_gl->glGetAttribLocation(program.program, "aPosition");
    program.texture = m_gl->glGetUniformLocation(program.program, "uTexture");
    program.alpha = m_gl->glGetUniformLocation(program.program, "uAlpha");
    // Uniforms that the source does not declare get location -1, which GL ignores when set. Plain
    // texture programs have none of the blur ones, and blur programs have no uAlpha.
    program.blurDirection = m_gl->glGetUniformLocation(program.program, "uBlurRadius");
    program.textureWidth = m_gl->glGetUniformLocation(program.program, "uTextureWidth");
    program.textureHeight = m_gl->glGetUniformLocation(program.program, "uTextureHeight");
    program.blurBox = m_gl->glGetUniformLocation(program.program, "uBox");
    // Texture unit 0 is the one the constructor made active, so textures bound there are what the
    // sampler reads.
    m_gl->glUniform1i(program.texture, 0);
    m_gl->glEnableVertexAttribArray(static_cast<GLuint>(program.position));
    m_gl->glEnableVertexAttribArray(static_cast<GLuint>(program.texPosition));
    pointTexPositionAtUnitQuad(program.texPosition);
    if (program.alpha >= 0)
        m_gl->glUniform1f(program.alpha, 1.0f);
    return program.program;
}

// False means the program is not built yet, and the caller then builds it, which also makes it
// current.
bool CompositorContextGL::makeProgramCurrent(TextureProgram& program)
{
    if (!program.program)
        return false;
    if (m_currentProgram != program.program) {
        m_gl->glUseProgram(program.program);
        m_currentProgram = program.program;
        m_currentTextureProgram = &program;
        // Attribute locations can differ between programs, so the texture coordinates are pointed
        // again at each switch. When the program is already current nothing is redone: code that
        // moves this pointer has to put it back.
        pointTexPositionAtUnitQuad(program.texPosition);
    }
    return true;
}

// The external flag matters only while building. Later calls return the program as first built, so
// one TextureProgram must not serve both kinds of texture.
GLuint CompositorContextGL::useTexture(TextureProgram& program, bool external)
{
    if (makeProgramCurrent(program))
        return program.program;
    bool swap = GLCapabilities::shared().swapRedBlue;
    const char* source = external ? (swap ? kExternalFragmentShaderSwapped : kExternalFragmentShader)
                                  : (swap ? kTextureFragmentShaderSwapped : kTextureFragmentShader);
    return buildTextureProgram(program, source);
}

GLuint CompositorContextGL::useBlur(TextureProgram& program, bool external)
{
    if (makeProgramCurrent(program))
        return program.program;
    // There is no swapped blur source, which is why Compositor::supportsFilterEffect refuses while
    // swapRedBlue is set.
    return buildTextureProgram(program, blurFragmentShaderSource(external));
}

std::string CompositorContextGL::blurFragmentShaderSource(bool external)
{
    // With high precision the sums of whole bytes are exact (at most 501 x
    // 255) and the truncated mean is the one painting's box pass computes.
    // Without it (mediump's range ends at 2^14) the mean is taken of the
    // samples as they come: close, not exact.
    std::ostringstream out;
    // An extension line must come before any ordinary shader code, the precision statement
    // included.
    if (external)
        out << "#extension GL_OES_EGL_image_external : require\n";
    out << "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
        << "  precision highp float;\n"
        << "#else\n"
        << "  precision mediump float;\n"
        << "#endif\n";
    out << (external ? "uniform samplerExternalOES uTexture;\n" : "uniform sampler2D uTexture;\n");
    // One box pass along uBlurRadius: uBox.x is the first sample's offset and uBox.y the number of
    // samples. With uBox (-1, 3) and bytes 10, 20 and 31 the sum is 61, and floor(61.5 / 3) gives
    // 20. The added half keeps an exact quotient such as 60 / 3 from falling to 19 through
    // rounding, and is too small to reach the next whole number. The loop needs a constant bound,
    // hence the break; uBox.y must not exceed kLargestBlurBox, or samples would be missing from
    // the mean.
    out << "uniform vec2 uBlurRadius;\n"
        << "uniform float uTextureWidth;\n"
        << "uniform float uTextureHeight;\n"
        << "uniform vec2 uBox;\n"
        << "varying vec2 vTexPos;\n"
        << "void main(void) {\n"
        << "  vec2 step = uBlurRadius / vec2(uTextureWidth, uTextureHeight);\n"
        << "  vec4 sum = vec4(0.0);\n"
        << "  for (int i = 0; i < " << kLargestBlurBox << "; ++i) {\n"
        << "    if (float(i) >= uBox.y)\n"
        << "      break;\n"
        << "    vec4 texel = texture2D(uTexture, vTexPos + (uBox.x + float(i)) * step);\n"
        << "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
        << "    sum += floor(texel * 255.0 + 0.5);\n"
        << "#else\n"
        << "    sum += texel;\n"
        << "#endif\n"
        << "  }\n"
        << "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
        << "  gl_FragColor = floor((sum + 0.5) / uBox.y) / 255.0;\n"
        << "#else\n"
        << "  gl_FragColor = sum / uBox.y;\n"
        << "#endif\n"
        << "}\n";
    return out.str();
}

// Only an exact size matches. The texture leaves the pool and is the caller's until given back
// through poolTexture, with its old pixels still in it; 0 means the caller has to make one.
GLuint CompositorContextGL::takePooledTexture(uint32_t width, uint32_t height)
{
    for (size_t i = 0; i < m_texturePool.size(); ++i) {
        if (m_texturePool[i].width == width && m_texturePool[i].height == height) {
            GLuint texture = m_texturePool[i].texture;
            m_texturePool.erase(m_texturePool.begin() + static_cast<ptrdiff_t>(i));
            return texture;
        }
    }
    return 0;
}

void CompositorContextGL::poolTexture(uint32_t width, uint32_t height, GLuint texture)
{
    // Zero is kept out because takePooledTexture uses it for "none". The size is stored as given,
    // so it must be the texture's real one. Nothing limits the pool until releasePooledTextures
    // empties it.
    if (texture)
        m_texturePool.push_back({ width, height, texture });
}

// Describes the buffer to EGL as key and value pairs: size and format, then three pairs per plane.
// The list is usable only when the result is true.
bool CompositorContextGL::dmaBufAttributes(void* platformBuffer, std::vector<int32_t>& attributes)
{
    auto* surface = static_cast<brix_surface_h>(platformBuffer);
    brix_surface_info info;
    if (brix_surface_get_info(surface, &info) != BRIX_ERROR_NONE)
        return false;
    uint32_t planes = 0;
    if (brix_surface_internal_get_num_planes(info.format, &planes) != BRIX_ERROR_NONE)
        return false;
    // Four key triples exist; a buffer with more planes cannot be described.
    if (planes > 4) {
        QUENDRIL_LOG_WARN("platform buffer of %u planes cannot be imported", planes);
        return false;
    }
    // One row per plane, in the order the loop uses them: buffer handle, offset, stride.
    static const int32_t keys[4][3] = { { 0x3272, 0x3273, 0x3274 }, { 0x3275, 0x3276, 0x3277 },
        { 0x3278, 0x3279, 0x327A }, { 0x3440, 0x3441, 0x3442 } };
    attributes = { 0x3057 /* EGL_WIDTH */, static_cast<int32_t>(info.width), 0x3056 /* EGL_HEIGHT */,
        static_cast<int32_t>(info.height), 0x3271 /* EGL_LINUX_DRM_FOURCC_EXT */, static_cast<int32_t>(info.format) };
    for (uint32_t plane = 0; plane < planes; ++plane) {
        brix_bo_h bo = brix_surface_internal_get_bo(surface, brix_surface_internal_get_plane_bo_idx(surface, static_cast<int>(plane)));
        attributes.push_back(keys[plane][0]);
        attributes.push_back(brix_bo_get_handle(bo, BRIX_DEVICE_3D).s32);
        attributes.push_back(keys[plane][1]);
        attributes.push_back(static_cast<int32_t>(info.planes[plane].offset));
        attributes.push_back(keys[plane][2]);
        attributes.push_back(static_cast<int32_t>(info.planes[plane].stride));
    }
    attributes.push_back(kEGLNone);
    // Six entries come first, six follow per plane, and one ends the list: 13 for one plane, 31
    // for the four allowed, so the limit is met.
    return attributes.size() <= 50;
}

// The image belongs to the caller, who ends it with destroyImage; null means the buffer could not
// be imported.
void* CompositorContextGL::createPlatformImage(void* platformBuffer)
{
    if (GLCapabilities::shared().nativeSurfaceImages) {
        const int32_t attributes[] = { kImagePreserved, 1, kEGLNone };
        return m_gl->createImage(kNativeSurfaceTarget, platformBuffer, attributes);
    }
    std::vector<int32_t> attributes;
    if (!dmaBufAttributes(platformBuffer, attributes))
        return nullptr;
    // No buffer is passed on this route, as the attributes alone describe it.
    return m_gl->createImage(kDmaBufTarget, nullptr, attributes.data());
}

// Each call needs its unbindTargetBuffer, because the image and texture made here are held in
// single members that the next call overwrites.
void CompositorContextGL::bindTargetBuffer(void* platformBuffer)
{
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    m_gl->glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    m_targetImage = createPlatformImage(platformBuffer);
    if (!m_targetImage) {
        QUENDRIL_LOG_WARN("platform buffer cannot be a render target: drawing into the current framebuffer");
        // Drawing falls back to the default framebuffer. The null m_targetImage tells
        // unbindTargetBuffer that there is nothing of its own to undo.
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    m_gl->glGenTextures(1, &m_targetTexture);
    m_gl->glBindTexture(GL_TEXTURE_2D, m_targetTexture);
    // The default minifying filter expects mipmaps, which this texture lacks, so it would count as
    // incomplete.
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The image becomes the texture's storage, so what is drawn through the framebuffer lands in
    // the platform buffer without a copy.
    m_gl->imageTargetTexture2D(GL_TEXTURE_2D, m_targetImage);
    m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_targetTexture, 0);
}

void CompositorContextGL::unbindTargetBuffer(const std::function<void(bool)>& callback, bool finish)
{
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    if (m_targetImage)
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Waits until the GPU has carried out all drawing, so the buffer is complete when the callback
    // hears true.
    if (finish)
        m_gl->glFinish();
    // Called with false as well, so the owner learns of a pass without a frame. The image and
    // texture still exist at this point and are freed only afterwards.
    if (callback)
        callback(finish);
    if (m_targetImage) {
        m_gl->destroyImage(m_targetImage);
        m_targetImage = nullptr;
    }
    if (m_targetTexture) {
        m_gl->glDeleteTextures(1, &m_targetTexture);
        m_targetTexture = 0;
    }
}

} // namespace Quendril
