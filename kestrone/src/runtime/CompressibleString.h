// A string whose characters live in the process heap and may be kept
// LZ4-compressed while nobody reads them (large script sources). Its VM
// decides when to compress it; any read decompresses it again. Readers that
// hold its buffer (a buffer access with a hold counter) keep it from being
// compressed until they release it.
#pragma once

#include "runtime/String.h"

#include <cstdint>
#include <vector>

namespace Kestrone {

class VMInstance;

class CompressibleString : public String {
public:
    // Input bytes per compressed block; LZ4_compressBound of it is 1 MiB.
    static constexpr size_t blockSize = 1044465;

    // A process-heap buffer for the adopting form.
    static void* allocateStringDataBuffer(size_t byteLength);
    static CompressibleString* createFromLatin1(VMInstance* vm, const LChar* characters, size_t length);
    static CompressibleString* createFromUTF16(VMInstance* vm, const char16_t* units, size_t length);
    // Takes over a buffer from allocateStringDataBuffer.
    static CompressibleString* createFromAdoptedBuffer(VMInstance* vm, void* buffer, size_t length, bool is8Bit);

    bool isCompressibleString() const override { return true; }
    char16_t charAt(size_t index) override;
    UTF16StringData toUTF16Buffer() override;
    UTF8StringData toUTF8Buffer() override;
    std::string toUTF8StdString(int options = 0) override;
    StringBufferAccess specialBufferAccess() override;

    // Refuses (false) for an empty string and while a reader holds the
    // buffer; a block that cannot be made leaves the string as it was.
    bool compress();
    void decompress();

    bool isCompressed() const { return m_isCompressed; }
    size_t accessCount() const { return m_accessCount; }
    size_t uncompressedByteLength() const { return has8BitContent() ? length() : 2 * length(); }
    int64_t lastAccessTime() const { return m_lastAccessTime; }
    // The input bytes of each compressed block, in order.
    std::vector<size_t> compressedBlockInputSizes() const;
    // Called when the owning VM goes away before the string.
    void detachFromVM() { m_vmReleased = true; }

    // Milliseconds of the coarse monotonic clock.
    static int64_t now();

private:
    CompressibleString(VMInstance* vm, void* buffer, size_t length, bool is8Bit);
    static CompressibleString* create(VMInstance* vm, void* buffer, size_t length, bool is8Bit);
    static void finalize(void* object, void*);
    void touch();

    bool m_vmReleased;
    bool m_isCompressed;
    size_t m_accessCount;
    VMInstance* m_vm;
    int64_t m_lastAccessTime;
    // Process heap: one byte vector per compressed block.
    std::vector<std::vector<char>>* m_compressedBlocks;
};

} // namespace Kestrone
