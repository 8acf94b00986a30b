#include "core/loader/ImageResource.h"

namespace Quendril {

void ImageResource::didCacheHit(Resource* cached)
{
    m_statusCode = cached->statusCode();
    m_mimeType = cached->mimeType();
    Resource::didLoadFinished();
}

} // namespace Quendril
