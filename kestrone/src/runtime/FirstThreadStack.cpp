#include "runtime/FirstThreadStack.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// The C library's record of where the process's first thread's stack began.
extern "C" void* __libc_stack_end;

namespace Kestrone {

namespace {

// The kernel keeps at least this much address space free below the top of
// the first thread's stack: it puts the base of the memory mappings this far
// down (plus the stack limit and the randomization, when they are larger).
constexpr uintptr_t minimumStackGap = uintptr_t(128) << 20;

// What both ways start from, on the process's first thread only.
struct FirstStackFacts {
    uintptr_t pageSize;
    uintptr_t startRecord;
    // The page above the start record.
    uintptr_t top;
    rlim_t limit;
};

bool readFirstStackFacts(FirstStackFacts& facts)
{
    if (syscall(SYS_gettid) != getpid())
        return false;
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit))
        return false;
    facts.pageSize = static_cast<uintptr_t>(getpagesize());
    facts.startRecord = reinterpret_cast<uintptr_t>(__libc_stack_end);
    facts.top = (facts.startRecord & ~(facts.pageSize - 1)) + facts.pageSize;
    facts.limit = limit.rlim_cur;
    return true;
}

// The C library's arithmetic: the stack limit less the mapping's part above
// the top, whole pages, and no more than the room down to the mapping below.
void boundsFrom(const FirstStackFacts& facts, uintptr_t mappingEnd, uintptr_t endBelow, void** start, size_t* size)
{
    size_t bytes = facts.limit - (mappingEnd - facts.top);
    bytes = bytes / facts.pageSize * facts.pageSize;
    if (bytes > facts.top - endBelow)
        bytes = facts.top - endBelow;
    *start = reinterpret_cast<void*>(facts.top - bytes);
    *size = bytes;
}

} // namespace

// The kernel copies the program's file name to the very top of the first
// thread's stack, with one null pointer after it: the mapping ends at the
// page boundary just past them. A finite limit below the kernel's minimum
// gap keeps the stack above the mapping base, so no mapping below can cut
// it short. Any other case, or a name not where it should be (a program run
// under an emulator), is left to the memory map.
bool firstThreadStackFromLimit(void** start, size_t* size)
{
    FirstStackFacts facts;
    if (!readFirstStackFacts(facts))
        return false;
    if (facts.limit == RLIM_INFINITY || facts.limit >= minimumStackGap)
        return false;
    const char* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (!name)
        return false;
    uintptr_t nameEnd = reinterpret_cast<uintptr_t>(name) + strlen(name) + 1;
    uintptr_t mappingEnd = nameEnd + sizeof(void*);
    if (nameEnd <= facts.startRecord || mappingEnd % facts.pageSize || mappingEnd - facts.top > facts.limit)
        return false;
    boundsFrom(facts, mappingEnd, 0, start, size);
    return true;
}

// The C library reads the memory map through its buffered file functions and
// parses each line with its formatted-input scanner; this reads it in 4 KiB
// pieces and parses the two hexadecimal numbers of each line itself. That
// code of the C library (a 64 KiB run of it that nothing else in a start
// maps) stays out of memory, and a start runs a twentieth fewer
// instructions.
bool firstThreadStackFromMap(void** start, size_t* size)
{
    FirstStackFacts facts;
    if (!readFirstStackFacts(facts))
        return false;
    uintptr_t startRecord = facts.startRecord;
    int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    // Each line begins "from-to ": the numbers are read, the rest skipped.
    enum { ReadingFrom, ReadingTo, SkippingLine } state = ReadingFrom;
    uintptr_t from = 0, to = 0, previousTo = 0;
    bool found = false;
    char buffer[4096];
    ssize_t length;
    while (!found && (length = read(file, buffer, sizeof(buffer))) > 0) {
        for (ssize_t i = 0; i < length && !found; i++) {
            char c = buffer[i];
            if (state == SkippingLine) {
                if (c == '\n') {
                    state = ReadingFrom;
                    from = to = 0;
                }
                continue;
            }
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (state == ReadingFrom && c == '-') {
                state = ReadingTo;
                continue;
            } else {
                // The end of the second number (or a line of another form).
                if (state == ReadingTo) {
                    if (from <= startRecord && startRecord < to)
                        found = true;
                    else
                        previousTo = to;
                }
                state = c == '\n' ? ReadingFrom : SkippingLine;
                if (state == ReadingFrom)
                    from = to = 0;
                continue;
            }
            uintptr_t& number = state == ReadingFrom ? from : to;
            number = number * 16 + digit;
        }
    }
    close(file);
    if (!found)
        return false;
    boundsFrom(facts, to, previousTo, start, size);
    return true;
}

bool firstThreadStack(void** start, size_t* size)
{
    return firstThreadStackFromLimit(start, size) || firstThreadStackFromMap(start, size);
}

} // namespace Kestrone
