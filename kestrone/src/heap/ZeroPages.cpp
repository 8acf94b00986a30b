#include "heap/ZeroPages.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Kestrone {

namespace {

constexpr uintptr_t zeroScanPageBytes = 4096;

bool pageIsZero(uintptr_t page)
{
    // Zero in its first byte and, byte for byte, equal to itself one byte
    // further on: the C library's comparison reads it many bytes at a time.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(page);
    return !bytes[0] && !memcmp(bytes, bytes + 1, zeroScanPageBytes - 1);
}

// Gives back the zero pages among the resident ones of [begin, end). The
// system calls go through syscall(), which every start runs already (the
// engine's thread set-up calls it): the C library's own wrappers of these two
// are code nothing else of a start runs, and each page of library code a run
// touches keeps up to 64 KiB around it resident.
size_t giveBackRange(uintptr_t begin, uintptr_t end)
{
    constexpr uintptr_t chunkPages = 256;
    unsigned char residency[chunkPages];
    size_t givenBack = 0;
    uintptr_t runStart = 0, runEnd = 0;
    auto flush = [&] {
        if (runEnd != runStart && !syscall(SYS_madvise, runStart, runEnd - runStart, MADV_DONTNEED))
            givenBack += (runEnd - runStart) / zeroScanPageBytes;
        runStart = runEnd = 0;
    };
    for (uintptr_t chunk = begin; chunk < end; chunk += chunkPages * zeroScanPageBytes) {
        uintptr_t chunkEnd = end - chunk > chunkPages * zeroScanPageBytes ? chunk + chunkPages * zeroScanPageBytes : end;
        if (syscall(SYS_mincore, chunk, chunkEnd - chunk, residency))
            return givenBack;
        for (uintptr_t page = chunk; page < chunkEnd; page += zeroScanPageBytes) {
            if ((residency[(page - chunk) / zeroScanPageBytes] & 1) && pageIsZero(page)) {
                if (runEnd != page) {
                    flush();
                    runStart = page;
                }
                runEnd = page + zeroScanPageBytes;
            }
        }
    }
    flush();
    return givenBack;
}

uintptr_t parseHex(const char*& p, const char* end)
{
    uintptr_t number = 0;
    for (; p < end; p++) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else
            break;
        number = number * 16 + digit;
    }
    return number;
}

// One line of the memory map, "from-to perms offset device inode [name]":
// the range of a private writable mapping of no file and no name, else an
// empty one.
void anonymousRange(const char* p, const char* end, uintptr_t* from, uintptr_t* to)
{
    *from = *to = 0;
    uintptr_t begin = parseHex(p, end);
    if (p == end || *p != '-')
        return;
    uintptr_t limit = parseHex(++p, end);
    if (end - p < 6 || memcmp(p, " rw-p ", 6))
        return;
    // Past the offset and the device to the inode, which must be 0 and end
    // the line.
    p += 6;
    for (int field = 0; field < 2; field++) {
        while (p < end && *p != ' ')
            p++;
        while (p < end && *p == ' ')
            p++;
    }
    if (p == end || *p != '0')
        return;
    for (p++; p < end; p++) {
        if (*p != ' ')
            return;
    }
    *from = begin;
    *to = limit;
}

} // namespace

size_t ZeroPages::giveBack()
{
    int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    // Whole lines are taken from the buffer; the part of a line read so far
    // moves to its front. A line longer than the buffer (a long file name)
    // is skipped to its end.
    char buffer[4096];
    size_t used = 0;
    bool skipping = false;
    size_t givenBack = 0;
    ssize_t length;
    while ((length = read(file, buffer + used, sizeof(buffer) - used)) > 0) {
        used += static_cast<size_t>(length);
        const char* line = buffer;
        const char* bufferEnd = buffer + used;
        for (const char* p = buffer; p < bufferEnd; p++) {
            if (*p != '\n')
                continue;
            if (!skipping) {
                uintptr_t from, to;
                anonymousRange(line, p, &from, &to);
                if (from < to)
                    givenBack += giveBackRange(from, to);
            }
            skipping = false;
            line = p + 1;
        }
        used = static_cast<size_t>(bufferEnd - line);
        if (used == sizeof(buffer)) {
            skipping = true;
            used = 0;
        } else {
            memmove(buffer, line, used);
        }
    }
    close(file);
    return givenBack;
}

} // namespace Kestrone
