/*
 * Holds immutable byte sequences for scripts, each as a view (offset and size) into a collected
 * memory block. Creating a Blob or File copies its parts into one new block; slicing, serializing
 * and deserializing only make new views of the same block. Nothing here writes to a block once it
 * is filled, and that has to remain so, since a change would show through every view.
 */
#include "core/fileapi/Blob.h"

#include "core/dom/ExecutionContext.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstring>
#include <limits>

namespace Quendril {

// The part owns its UTF-8 copy, so the String is not needed afterwards; null gives an empty part.
BlobPart BlobPart::fromString(String* text)
{
    BlobPart part;
    part.m_text = text ? text->toUTF8String() : std::string();
    return part;
}

// Only the pointer is kept, so the bytes must stay alive until the part has been copied into a
// block. Null data forces the size to 0.
BlobPart BlobPart::fromBytes(const char* data, uint64_t size)
{
    BlobPart part;
    part.m_data = data ? data : "";
    part.m_size = data ? size : 0;
    return part;
}

// Borrows the blob's own range, which for a slice is less than its block. The blob must not be
// null.
BlobPart BlobPart::fromBlob(const Blob* blob)
{
    return fromBytes(blob->data(), blob->size());
}

void BlobPropertyBag::setEndings(String* text)
{
    if (text && text->equals("transparent")) {
        endings = EndingTypeTransparent;
        hasEndings = true;
    } else if (text && text->equals("native")) {
        endings = EndingTypeNative;
        hasEndings = true;
    }
}

char* Blob::allocateStorage(uint64_t size)
{
    // One byte more, so that an empty Blob has a block of its own too.
    if (size >= std::numeric_limits<size_t>::max() / 2)
        return nullptr;
    // An atomic block is neither scanned for pointers nor cleared. The extra byte is therefore no
    // terminator, and readers must go by the size.
    return static_cast<char*>(GC_MALLOC_ATOMIC(static_cast<size_t>(size) + 1));
}

// Takes over the block without copying; offset plus size must lie within it.
Blob::Blob(ExecutionContext* context, const char* storage, uint64_t offset, uint64_t size, String* type)
    : ScriptWrappable()
    , m_context(context)
    , m_storage(storage)
    , m_offset(offset)
    , m_size(size)
    , m_type(type ? type : String::emptyString)
{
}

namespace {

// The parts' total size; false when it does not fit 64 bits.
bool blobPartsTotalSize(const std::vector<BlobPart>& parts, uint64_t& total)
{
    total = 0;
    for (const BlobPart& part : parts) {
        // Compares with the room left, because the sum itself would wrap: with a total of 2^64-10
        // there is room for 9, so a part of 20 is refused.
        if (part.size() > std::numeric_limits<uint64_t>::max() - total)
            return false;
        total += part.size();
    }
    return true;
}

// The parts copied back to back into a new block, or null.
char* concatenateBlobParts(const std::vector<BlobPart>& parts, uint64_t& size, char* (*allocate)(uint64_t))
{
    if (!blobPartsTotalSize(parts, size))
        return nullptr;
    char* storage = allocate(size);
    if (!storage)
        return nullptr;
    // Parts of 3, 0 and 5 bytes go to offsets 0, 3 and 3; the empty one is passed over without a
    // memcpy.
    uint64_t at = 0;
    for (const BlobPart& part : parts) {
        if (part.size())
            std::memcpy(storage + at, part.data(), static_cast<size_t>(part.size()));
        at += part.size();
    }
    return storage;
}

} // namespace

// Returns null when the sizes overflow or the block cannot be allocated, so callers have to check.
// The type is stored as given, without the lower-casing slice() does.
Blob* Blob::create(ExecutionContext* context, const std::vector<BlobPart>& parts, const BlobPropertyBag& options)
{
    uint64_t size = 0;
    char* storage = concatenateBlobParts(parts, size, allocateStorage);
    if (!storage)
        return nullptr;
    return new Blob(context, storage, 0, size, options.hasType ? options.type : nullptr);
}

Blob* Blob::create(ExecutionContext* context, const char* data, uint64_t size, String* type)
{
    // The bytes are copied, so the caller's buffer may go away afterwards. A null type ends up as
    // the empty string in the constructor.
    return create(context, { BlobPart::fromBytes(data, size) }, [type] {
        BlobPropertyBag options;
        options.type = type;
        options.hasType = true;
        return options;
    }());
}

Blob* Blob::create(const std::string& bytes, String* type)
{
    return create(nullptr, bytes.data(), bytes.size(), type);
}

ScriptBindingInstance* Blob::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

namespace {

// Clamps to 0..size, counting negative positions from the end. With size 10: 4 gives 4, 15 gives
// 10, -3 gives 7 and -20 gives 0.
uint64_t blobSlicePosition(int64_t position, uint64_t size)
{
    if (position < 0) {
        // -position as unsigned: INT64_MIN has no positive counterpart.
        uint64_t back = static_cast<uint64_t>(-(position + 1)) + 1;
        return back >= size ? 0 : size - back;
    }
    return static_cast<uint64_t>(position) < size ? static_cast<uint64_t>(position) : size;
}

} // namespace

// Positions are relative to this view, so slices nest: bytes 2 to 8 of a Blob have offset 2 and
// size 6, and slice(1, -1) of that has offset 3 and size 4. An end at or before the start gives an
// empty Blob. The source's type is not inherited.
Blob* Blob::slice(int64_t start, int64_t end, String* contentType) const
{
    uint64_t from = blobSlicePosition(start, m_size);
    uint64_t to = blobSlicePosition(end, m_size);
    uint64_t span = to > from ? to - from : 0;
    String* type = String::emptyString;
    if (contentType && !contentType->isEmpty()) {
        std::u32string lowered;
        bool printable = true;
        for (size_t i = 0; i < contentType->length() && printable; ++i) {
            char32_t c = contentType->charAt(i);
            // One character outside 0x20-0x7E ends the loop and discards the whole type; otherwise
            // "Text/HTML" becomes "text/html".
            printable = c >= 0x20 && c <= 0x7E;
            lowered.push_back(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        if (printable)
            type = String::fromUTF32StdStringAsASCII(lowered);
    }
    return new Blob(m_context, m_storage, m_offset + from, span, type);
}

String* Blob::text() const
{
    return String::fromUTF8(data(), static_cast<size_t>(m_size));
}

// A File has no offset parameter: it begins at its block's first byte, which deserializing relies
// on.
File::File(ExecutionContext* context, const char* storage, uint64_t size, String* type, String* name, int64_t lastModified)
    : Blob(context, storage, 0, size, type)
    , m_name(name ? name : String::emptyString)
    , m_lastModified(lastModified)
{
}

File* File::create(ExecutionContext* context, const std::vector<BlobPart>& parts, String* name, const FilePropertyBag& options)
{
    uint64_t size = 0;
    char* storage = concatenateBlobParts(parts, size, Blob::allocateStorage);
    if (!storage)
        return nullptr;
    // Without hasLastModified the time is 0, not the moment of the call.
    return new File(context, storage, size, options.hasType ? options.type : nullptr, name,
        options.hasLastModified ? options.lastModified : 0);
}

SerializedPlatformObjectData* Blob::serialize(SerializingMap&) { return new SerializedBlobData(this); }

SerializedBlobData::SerializedBlobData(const Blob* blob)
    : m_storage(blob->m_storage)
    , m_offset(blob->m_offset)
    , m_size(blob->m_size)
    , m_type(blob->m_type)
    , m_isFile(blob->isFile())
{
    // The cast relies on isFile() being true only for a File. For a plain Blob the name and time
    // are not set here, and createDeserializingInstance() does not read them.
    if (m_isFile) {
        auto* file = static_cast<const File*>(blob);
        m_name = file->m_name;
        m_lastModified = file->m_lastModified;
    }
}

// Can be called repeatedly: each call gives a separate object in the given context, over the same
// bytes.
ScriptWrappable* SerializedBlobData::createDeserializingInstance(ExecutionContext* context) const
{
    if (m_isFile)
        return new File(context, m_storage, m_size, m_type, m_name, m_lastModified); // a File starts its block
    return new Blob(context, m_storage, m_offset, m_size, m_type);
}

} // namespace Quendril
