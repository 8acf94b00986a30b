/*
 * Makes a font face from the loaded bytes through a replaceable factory, or takes over the face of
 * a cached resource. Both ways assign m_fontFace before they call Resource::didLoadFinished(), so
 * whoever is told of the end can already use the face.
 */
#include "core/loader/FontResource.h"

#include "core/fetch/HeaderTable.h"
#include "core/loader/ResponseData.h"
#include "platform/canvas/font/FontFaceImplCairo.h"

namespace Quendril {

namespace {

FontFace* faceFromData(const char* bytes, size_t length)
{
    return FontFaceImplCairo::createFromData(reinterpret_cast<const uint8_t*>(bytes), length);
}

FontResource::FontFaceFactory s_factory = faceFromData;

} // namespace

void FontResource::setFontFaceFactory(FontFaceFactory factory) { s_factory = factory ? factory : faceFromData; }

uint64_t FontResource::byteSize() const
{
    return m_fontFace ? m_fontFace->dataSize() : 0;
}

void FontResource::setRequestHeaders()
{
    if (m_request)
        m_request->requestHeaders()->set("Accept", "application/x-font-ttf,application/x-font-woff");
}

void FontResource::didLoadFinished()
{
    FontFace* face = nullptr;
    if (m_request && s_factory) {
        const std::vector<char>& body = m_request->response()->body;
        face = s_factory(body.data(), body.size());
    }
    // A transfer that succeeded still counts as a failed load when its bytes give no face.
    if (!face) {
        didLoadFailed();
        return;
    }
    m_fontFace = face;
    Resource::didLoadFinished();
}

void FontResource::didCacheHit(Resource* cached)
{
    m_statusCode = cached->statusCode();
    // The face is shared by pointer, not made again; the cast needs cached to be a FontResource.
    m_fontFace = static_cast<FontResource*>(cached)->m_fontFace;
    Resource::didLoadFinished();
}

} // namespace Quendril
