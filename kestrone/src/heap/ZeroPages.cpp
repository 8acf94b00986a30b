#include "heap/ZeroPages.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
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

// The ranges to give back, handed to the kernel together. Each call that
// unmaps pages ends in a flush of the address translations it removed, and
// for a few pages the kernel flushes them one by one: where that is slow (a
// virtual machine whose guest traps each flush to its host), the handful of
// runs a start gives back took longer than the rest of the start together.
// Handed over in one call (process_madvise on the process itself, which
// kernels from 6.13 accept for this advice, and from 6.16 flush once for
// the whole list), they are flushed at once. Where the call is refused, each
// run is given back by itself as before.
//
// The system calls go through syscall(), which every start runs already (the
// engine's thread set-up calls it): the C library's own wrappers of these are
// code nothing else of a start runs, and each page of library code a run
// touches keeps up to 64 KiB around it resident.
class GiveBackList {
public:
    GiveBackList() = default;
    GiveBackList(const GiveBackList&) = delete;
    GiveBackList& operator=(const GiveBackList&) = delete;
    ~GiveBackList()
    {
        if (m_processFile >= 0)
            close(m_processFile);
    }

    void add(uintptr_t begin, uintptr_t end)
    {
        if (m_count && reinterpret_cast<uintptr_t>(m_ranges[m_count - 1].iov_base) + m_ranges[m_count - 1].iov_len == begin) {
            m_ranges[m_count - 1].iov_len += end - begin;
            return;
        }
        if (m_count == capacity)
            submit();
        m_ranges[m_count].iov_base = reinterpret_cast<void*>(begin);
        m_ranges[m_count].iov_len = end - begin;
        m_count++;
    }

    // Gives back the ranges still listed; returns the number of pages given
    // back through this list.
    size_t finish()
    {
        submit();
        return m_pagesGivenBack;
    }

private:
    void submit()
    {
        size_t done = 0;
        if (m_count > 1 && m_processFile != refused) {
            if (m_processFile == unopened)
                m_processFile = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
            if (m_processFile < 0)
                m_processFile = refused;
            else {
                long advised = syscall(SYS_process_madvise, m_processFile, m_ranges, m_count, MADV_DONTNEED, 0);
                if (advised > 0) {
                    done = static_cast<size_t>(advised);
                } else if (advised < 0) {
                    close(m_processFile);
                    m_processFile = refused;
                }
            }
        }
        // Whatever the list call did not reach, range by range.
        size_t pages = done / zeroScanPageBytes;
        for (size_t i = 0; i < m_count; i++) {
            size_t length = m_ranges[i].iov_len;
            if (done >= length) {
                done -= length;
                continue;
            }
            uintptr_t begin = reinterpret_cast<uintptr_t>(m_ranges[i].iov_base) + done;
            if (!syscall(SYS_madvise, begin, length - done, MADV_DONTNEED))
                pages += (length - done) / zeroScanPageBytes;
            done = 0;
        }
        m_count = 0;
        m_pagesGivenBack += pages;
    }

    static constexpr size_t capacity = 64;
    static constexpr int unopened = -1;
    static constexpr int refused = -2;
    iovec m_ranges[capacity];
    size_t m_count = 0;
    size_t m_pagesGivenBack = 0;
    int m_processFile = unopened;
};

// Adds the zero pages among the resident ones of [begin, end) to the list.
void collectRange(uintptr_t begin, uintptr_t end, GiveBackList& list)
{
    constexpr uintptr_t chunkPages = 256;
    unsigned char residency[chunkPages];
    for (uintptr_t chunk = begin; chunk < end; chunk += chunkPages * zeroScanPageBytes) {
        uintptr_t chunkEnd = end - chunk > chunkPages * zeroScanPageBytes ? chunk + chunkPages * zeroScanPageBytes : end;
        if (syscall(SYS_mincore, chunk, chunkEnd - chunk, residency))
            return;
        for (uintptr_t page = chunk; page < chunkEnd; page += zeroScanPageBytes) {
            if ((residency[(page - chunk) / zeroScanPageBytes] & 1) && pageIsZero(page))
                list.add(page, page + zeroScanPageBytes);
        }
    }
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
    GiveBackList list;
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
                    collectRange(from, to, list);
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
    return list.finish();
}

} // namespace Kestrone
