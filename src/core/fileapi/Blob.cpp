#include "core/fileapi/Blob.h"

#include "platform/text/String.h"

namespace Quendril {

Blob* Blob::create(const std::string& bytes, String* type)
{
    auto* blob = new Blob(bytes, type);
    GC_register_finalizer_no_order(blob, finalize, nullptr, nullptr, nullptr);
    return blob;
}

Blob::Blob(const std::string& bytes, String* type)
    : m_bytes(bytes)
    , m_type(type ? type : String::emptyString)
{
}

void Blob::finalize(void* object, void*)
{
    std::string().swap(static_cast<Blob*>(object)->m_bytes);
}

} // namespace Quendril
