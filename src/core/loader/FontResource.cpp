#include "core/loader/FontResource.h"

#include "core/fetch/HeaderTable.h"
#include "core/loader/ResponseData.h"

namespace Quendril {

namespace {

FontResource::FontFaceFactory s_factory = nullptr;

} // namespace

void FontResource::setFontFaceFactory(FontFaceFactory factory) { s_factory = factory; }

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
    m_fontFace = static_cast<FontResource*>(cached)->m_fontFace;
    Resource::didLoadFinished();
}

} // namespace Quendril
