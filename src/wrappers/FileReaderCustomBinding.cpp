// FileReader's result: the text, an ArrayBuffer of the bytes read (made once
// per read) or the empty string.
#include "core/fileapi/Blob.h"
#include "core/fileapi/FileReader.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <cstring>

namespace Quendril {

Kestrone::ValueRef* resultFileReaderGetterCustom(Kestrone::ExecutionStateRef* state, FileReader* reader)
{
    if (String* text = reader->resultText())
        return Bindings::stringResult(text);
    Blob* bytes = reader->resultBytes();
    if (!bytes)
        return Bindings::stringResult(nullptr);
    if (Kestrone::ValueRef* cached = reader->scriptResult(bytes))
        return cached;
    Kestrone::ArrayBufferObjectRef* buffer = Kestrone::ArrayBufferObjectRef::create(state);
    buffer->allocateBuffer(state, static_cast<size_t>(bytes->size()));
    if (bytes->size())
        std::memcpy(buffer->rawBuffer(), bytes->data(), static_cast<size_t>(bytes->size()));
    reader->setScriptResult(bytes, buffer);
    return buffer;
}

} // namespace Quendril
