// Immutable bytes with a MIME type: the data behind blob: URLs, the Blob and
// File constructors, FileReader and the bodies that hand out bytes. The
// bytes live in one pointer-free collected block that a Blob, its slices
// and its copies share: a slice points into its source's block and keeps it
// alive, so slicing never copies.
#pragma once

#include "binding/ScriptWrappable.h"
#include "binding/Serializable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

class Blob;
class ExecutionContext;
class String;

// One part of the Blob constructor: a string (as UTF-8), a Blob, or the
// bytes an ArrayBuffer or view covers.
struct BlobPart {
    static BlobPart fromString(String*);
    static BlobPart fromBytes(const char* data, uint64_t size);
    static BlobPart fromBlob(const Blob*);
    const char* data() const { return m_data ? m_data : m_text.data(); }
    uint64_t size() const { return m_data ? m_size : m_text.size(); }

private:
    std::string m_text;
    const char* m_data { nullptr };
    uint64_t m_size { 0 };
};

enum EndingType : int32_t {
    EndingTypeTransparent = 0,
    EndingTypeNative = 1,
};

struct BlobPropertyBag {
    String* type { nullptr };
    bool hasType { false };
    int32_t endings { EndingTypeTransparent };
    bool hasEndings { false };
    // "transparent" and "native" set endings; any other text leaves it
    // unset.
    void setEndings(String*);
};

struct FilePropertyBag : BlobPropertyBag {
    int64_t lastModified { 0 };
    bool hasLastModified { false };
};

class Blob : public ScriptWrappable, public Serializable {
public:
    // The parts' bytes back to back, typed by the options (unchanged: no
    // lower-casing, no check). Null when the bytes cannot be allocated: the
    // caller reports a RangeError.
    static Blob* create(ExecutionContext*, const std::vector<BlobPart>&, const BlobPropertyBag& = BlobPropertyBag());
    // A copy of the bytes; null when they cannot be allocated.
    static Blob* create(ExecutionContext*, const char* data, uint64_t size, String* type);
    static Blob* create(const std::string& bytes, String* type);

    QUENDRIL_WRAPPER_OF(Blob)
    ScriptBindingInstance* scriptBindingInstance() override;

    ExecutionContext* context() const { return m_context; }
    const char* data() const { return m_storage + m_offset; }
    uint64_t size() const { return m_size; }
    String* type() const { return m_type; }
    // A copy of the bytes.
    std::string bytes() const { return std::string(data(), m_size); }

    // The bytes from start to end (negative values count from the end,
    // both clamped to the size), typed by contentType lower-cased, or
    // untyped when it holds a character outside U+0020..U+007E. Always a
    // plain Blob sharing this one's bytes.
    Blob* slice(int64_t start, int64_t end, String* contentType) const;
    Blob* slice(int64_t start = 0) const { return slice(start, static_cast<int64_t>(m_size), nullptr); }

    // The bytes decoded as UTF-8 (malformed sequences become U+FFFD).
    String* text() const;

    // A structured clone shares the bytes (they never change) and keeps
    // the type, and for a File its name and time.
    bool isSerializable() const override { return true; }
    Serializable* asSerializable() override { return this; }
    SerializedPlatformObjectData* serialize(SerializingMap&) override;
    void deserialize(SerializedPlatformObjectData*, DeserializingMap&) const override { }

protected:
    Blob(ExecutionContext*, const char* storage, uint64_t offset, uint64_t size, String* type);

private:
    // Allocates an uninitialised pointer-free block; null when it cannot.
    static char* allocateStorage(uint64_t size);

    ExecutionContext* m_context;
    // The start of the shared block (kept so that the block stays alive
    // whatever the offset), and where this Blob's bytes begin in it.
    const char* m_storage;
    uint64_t m_offset;
    uint64_t m_size;
    String* m_type;

    friend class File;
    friend class SerializedBlobData;
};

class File final : public Blob {
public:
    // Null when the bytes cannot be allocated.
    static File* create(ExecutionContext*, const std::vector<BlobPart>&, String* name, const FilePropertyBag& = FilePropertyBag());

    QUENDRIL_WRAPPER_OF(File)

    String* name() const { return m_name; }
    int64_t lastModified() const { return m_lastModified; }

private:
    File(ExecutionContext*, const char* storage, uint64_t size, String* type, String* name, int64_t lastModified);

    String* m_name;
    int64_t m_lastModified;

    friend class SerializedBlobData;
};

// The record of a cloned Blob or File.
class SerializedBlobData final : public SerializedPlatformObjectData {
public:
    explicit SerializedBlobData(const Blob*);
    ScriptWrappable* createDeserializingInstance(ExecutionContext*) const override;

private:
    const char* m_storage;
    uint64_t m_offset;
    uint64_t m_size;
    String* m_type;
    bool m_isFile;
    String* m_name { nullptr };
    int64_t m_lastModified { 0 };
};

} // namespace Quendril
