// GL enumerations of the extensions the GL path uses (external images, BGRA
// uploads, packed depth-stencil, texture swizzles) and of GLES 3 queries.
#pragma once

#include <GLES2/gl2.h>

namespace Quendril {
namespace GLConstants {

constexpr GLenum kTextureExternal = 0x8D65; // GL_TEXTURE_EXTERNAL_OES
constexpr GLenum kBGRA = 0x80E1; // GL_BGRA_EXT
constexpr GLenum kDepthStencil = 0x84F9; // GL_DEPTH_STENCIL_OES
constexpr GLenum kUnsignedInt248 = 0x84FA; // GL_UNSIGNED_INT_24_8_OES
constexpr GLenum kUnpackRowLength = 0x0CF2;
constexpr GLenum kUnpackSkipRows = 0x0CF3;
constexpr GLenum kUnpackSkipPixels = 0x0CF4;
constexpr GLenum kTextureSwizzleRGBA = 0x8E46;
constexpr GLenum kMajorVersion = 0x821B; // GL_MAJOR_VERSION
constexpr GLenum kInvalidFramebufferOperation = 0x0506;
constexpr GLint kRed = 0x1903;
constexpr GLint kGreen = 0x1904;
constexpr GLint kBlue = 0x1905;

} // namespace GLConstants
} // namespace Quendril
