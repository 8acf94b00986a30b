/*
 * Keeps a string's characters in a malloc buffer that can be traded for LZ4 blocks and back.
 * compress() replaces the buffer with blocks; the accessors go through touch(), which notes the
 * time and restores the buffer first. While an access is counted in m_accessCount, compress()
 * refuses, because the pointer lent out would dangle. The VM holds a list of these strings and a
 * total of their uncompressed bytes, which creation, compression, decompression and finalization
 * must keep in balance.
 */
#include "runtime/CompressibleString.h"

#include "kestrone/HeapStress.h"
#include "runtime/KestroneAssert.h"
#include "runtime/VMInstance.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gc.h>
#include <lz4.h>
#include <new>

namespace Kestrone {

int64_t CompressibleString::now()
{
    timespec time;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
    // Milliseconds: 3 s and 250000000 ns give 3250. The monotonic clock does not jump when the
    // system time is set.
    return static_cast<int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

void* CompressibleString::allocateStringDataBuffer(size_t byteLength)
{
    // malloc(0) may answer null, which would look like a failure for an empty string.
    void* buffer = malloc(byteLength ? byteLength : 1);
    if (!buffer)
        throw std::bad_alloc();
    return buffer;
}

CompressibleString::CompressibleString(VMInstance* vm, void* buffer, size_t length, bool is8Bit)
    : String(makeLengthAndFlags(length, is8Bit, true), buffer)
    , m_vmReleased(false)
    , m_isCompressed(false)
    , m_accessCount(0)
    , m_vm(vm)
    , m_lastAccessTime(now())
    , m_compressedBlocks(nullptr)
{
}

// Takes over `buffer`, which must come from malloc: it is freed here when the object cannot be
// allocated, and otherwise by compress() or the finalizer.
CompressibleString* CompressibleString::create(VMInstance* vm, void* buffer, size_t length, bool is8Bit)
{
    HeapStress::countAllocation();
    void* memory = GC_MALLOC(sizeof(CompressibleString));
    if (!memory) {
        free(buffer);
        throw std::bad_alloc();
    }
    auto* string = new (memory) CompressibleString(vm, buffer, length, is8Bit);
    vm->compressibleStrings().push_back(string);
    vm->addCompressibleStringBytes(string->uncompressedByteLength());
    // The object is collected but its buffer and blocks are not, so without the finalizer they
    // would leak and the VM's list would keep a dead pointer.
    GC_register_finalizer_no_order(memory, finalize, nullptr, nullptr, nullptr);
    return string;
}

CompressibleString* CompressibleString::createFromLatin1(VMInstance* vm, const LChar* characters, size_t length)
{
    void* buffer = allocateStringDataBuffer(length);
    memcpy(buffer, characters, length);
    return create(vm, buffer, length, true);
}

CompressibleString* CompressibleString::createFromUTF16(VMInstance* vm, const char16_t* units, size_t length)
{
    // `length` counts UTF-16 units, so 10 units need 20 bytes.
    void* buffer = allocateStringDataBuffer(length * sizeof(char16_t));
    memcpy(buffer, units, length * sizeof(char16_t));
    return create(vm, buffer, length, false);
}

CompressibleString* CompressibleString::createFromAdoptedBuffer(VMInstance* vm, void* buffer, size_t length, bool is8Bit)
{
    return create(vm, buffer, length, is8Bit);
}

void CompressibleString::finalize(void* object, void*)
{
    auto* string = static_cast<CompressibleString*>(object);
    bool wasCompressed = string->m_isCompressed;
    delete string->m_compressedBlocks;
    string->m_compressedBlocks = nullptr;
    free(string->m_buffer);
    string->m_buffer = nullptr;
    // Once the VM is released its list and byte total must not be touched; only the string's own
    // memory is freed.
    if (string->m_vmReleased)
        return;
    VMInstance* vm = string->m_vm;
    // compress() already took the bytes of a compressed string off the total; subtracting them
    // again would count them twice.
    if (!wasCompressed)
        vm->addCompressibleStringBytes(-static_cast<int64_t>(string->uncompressedByteLength()));
    std::vector<CompressibleString*>& list = vm->compressibleStrings();
    auto found = std::find(list.begin(), list.end(), string);
    if (found != list.end())
        list.erase(found);
}

bool CompressibleString::compress()
{
    if (isEmpty() || m_accessCount || m_isCompressed)
        return false;
    size_t total = uncompressedByteLength();
    auto* blocks = new std::vector<std::vector<char>>;
    std::vector<char> scratch;
    const char* input = static_cast<const char*>(m_buffer);
    // The blocks are compressed independently, and only the last may be short: two and a half
    // blocks of input make three entries.
    for (size_t offset = 0; offset < total; offset += blockSize) {
        int inputSize = static_cast<int>(std::min(blockSize, total - offset));
        size_t bound = static_cast<size_t>(LZ4_compressBound(inputSize));
        if (scratch.size() < bound)
            scratch.resize(bound);
        int written = LZ4_compress_default(input + offset, scratch.data(), inputSize, static_cast<int>(scratch.size()));
        if (written <= 0) {
            // The blocks made so far are dropped: the string stays as it was.
            delete blocks;
            return false;
        }
        blocks->emplace_back(scratch.data(), scratch.data() + written);
    }
    // Reached only when all blocks succeeded, so a failure leaves buffer and total unchanged. The
    // compressed size is not added to the total.
    m_vm->addCompressibleStringBytes(-static_cast<int64_t>(total));
    free(m_buffer);
    m_buffer = nullptr;
    m_compressedBlocks = blocks;
    m_isCompressed = true;
    return true;
}

// Needs m_compressedBlocks to be set, which touch() ensures by testing m_isCompressed.
void CompressibleString::decompress()
{
    size_t total = uncompressedByteLength();
    char* output = static_cast<char*>(allocateStringDataBuffer(total));
    size_t offset = 0;
    for (const std::vector<char>& block : *m_compressedBlocks) {
        // The input size of a block is not stored but worked out again from the string's length,
        // with the same blockSize steps as in compress().
        int expected = static_cast<int>(std::min(blockSize, total - offset));
        int read = LZ4_decompress_safe(block.data(), output + offset, static_cast<int>(block.size()), expected);
        // The original characters are gone, so a block that does not give back its exact size
        // leaves nothing to fall back on.
        if (read != expected)
            KESTRONE_RELEASE_ASSERT_NOT_REACHED();
        offset += blockSize;
    }
    delete m_compressedBlocks;
    m_compressedBlocks = nullptr;
    m_buffer = output;
    m_isCompressed = false;
    if (!m_vmReleased)
        m_vm->addCompressibleStringBytes(static_cast<int64_t>(total));
}

std::vector<size_t> CompressibleString::compressedBlockInputSizes() const
{
    std::vector<size_t> sizes;
    if (!m_compressedBlocks)
        return sizes;
    size_t total = uncompressedByteLength();
    for (size_t offset = 0; offset < total; offset += blockSize)
        sizes.push_back(std::min(blockSize, total - offset));
    return sizes;
}

void CompressibleString::touch()
{
    // The time is noted for uncompressed strings too, so it tells the last use and not the last
    // decompression.
    m_lastAccessTime = now();
    if (m_isCompressed)
        decompress();
}

StringBufferAccess CompressibleString::specialBufferAccess()
{
    // Must come before m_buffer is read, which is null while the string is compressed. The address
    // of the count goes along so that the access can give its share back.
    touch();
    m_accessCount++;
    return { has8BitContent(), length(), m_buffer, &m_accessCount };
}

char16_t CompressibleString::charAt(size_t index)
{
    StringBufferAccess access = bufferAccess();
    char16_t unit = access.charAt(index);
    // Released as soon as the unit is read, since an access still counted would block compress().
    access.release();
    return unit;
}

UTF16StringData CompressibleString::toUTF16Buffer()
{
    // Brings the characters back into m_buffer before the base class converts them; the two
    // conversions below do the same.
    touch();
    return String::toUTF16Buffer();
}

UTF8StringData CompressibleString::toUTF8Buffer()
{
    touch();
    return String::toUTF8Buffer();
}

std::string CompressibleString::toUTF8StdString(int options)
{
    touch();
    return String::toUTF8StdString(options);
}

} // namespace Kestrone
