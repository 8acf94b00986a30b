#include "core/html/parser/HTMLParseHeapScope.h"

#include "core/util/SegmentedTextInput.h"
#include "kestrone/Heap.h"

#include <gc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace Quendril {

namespace {

    struct AddressRange {
        uintptr_t start;
        uintptr_t end;
    };

    // The process's private, writable, anonymous mappings (the collector's
    // heap sections among them), from /proc/self/maps. Empty where that
    // cannot be read.
    std::vector<AddressRange> anonymousMappings()
    {
        std::vector<AddressRange> ranges;
        FILE* maps = std::fopen("/proc/self/maps", "r");
        if (!maps)
            return ranges;
        char line[8192];
        while (std::fgets(line, sizeof(line), maps)) {
            unsigned long start = 0, end = 0, offset = 0, inode = 0;
            unsigned major = 0, minor = 0;
            char permissions[8] = {};
            int nameStart = 0;
            if (std::sscanf(line, "%lx-%lx %7s %lx %x:%x %lu %n", &start, &end, permissions, &offset,
                    &major, &minor, &inode, &nameStart)
                < 7)
                continue;
            bool named = nameStart > 0 && line[nameStart] && line[nameStart] != '\n';
            if (inode || named || permissions[0] != 'r' || permissions[1] != 'w'
                || permissions[3] != 'p')
                continue;
            ranges.push_back({ start, end });
        }
        std::fclose(maps);
        return ranges;
    }

    // Advises the parts of the mappings in after that are not in before
    // and start with a block of the collector's heap as huge pages (2 MiB
    // aligned pieces only). The kernel then maps the parse's fresh heap in
    // 2 MiB steps instead of 4 KiB faults.
    void adviseHugePages(const std::vector<AddressRange>& before, const std::vector<AddressRange>& after)
    {
        constexpr uintptr_t hugePage = uintptr_t(2) << 20;
        for (AddressRange range : after) {
            // The part of range above every mapping it grew from: a heap
            // section mapped next to an older one joins its mapping.
            for (const AddressRange& old : before) {
                if (old.start <= range.start && old.end > range.start)
                    range.start = std::min(old.end, range.end);
            }
            if (range.start >= range.end || !GC_is_heap_ptr(reinterpret_cast<void*>(range.start)))
                continue;
            uintptr_t start = (range.start + hugePage - 1) & ~(hugePage - 1);
            uintptr_t end = range.end & ~(hugePage - 1);
            if (start < end)
                madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
        }
    }

} // namespace

size_t HTMLParseHeapScope::budgetFor(size_t textLength, size_t tagOpenings)
{
    size_t dense = textLength * bytesPerInputByte;
    if (tagOpenings >= textLength)
        return dense;
    return std::min(dense, textLength * bytesPerTextByte + tagOpenings * bytesPerTagOpening);
}

HTMLParseHeapScope::HTMLParseHeapScope(size_t textLength, size_t tagOpenings)
{
    size_t bytes = std::min(budgetFor(textLength, tagOpenings), maximumBytesBetweenCollections);
    m_savedMinimum = Kestrone::Heap::requestedBytesBetweenCollections();
    if (bytes <= m_savedMinimum)
        return;
    m_raised = true;
    // The free blocks fall short of what the parse may need, and a good
    // part of it was allocated since the last collection: most of that is
    // likely garbage (an earlier document), and collecting it now lets the
    // parse reuse its pages instead of growing the heap again. Waiting for
    // the whole budget to pass first would grow the heap on every other
    // parse of a page loaded again and again.
    bool longText = textLength >= longTextLength;
    size_t free = GC_get_free_bytes();
    if (longText && free < bytes && GC_get_bytes_since_gc() >= bytes / collectAfterFraction) {
        // The freed pages stay mapped: the parse takes them again at once,
        // and unmapping them would only have the kernel fault them in and
        // clear them once more, while the heap grows past the pages it gave
        // back.
        int unmaps = GC_get_force_unmap_on_gcollect();
        GC_set_force_unmap_on_gcollect(0);
        GC_gcollect();
        GC_set_force_unmap_on_gcollect(unmaps);
        free = GC_get_free_bytes();
    }
    Kestrone::Heap::requestBytesBetweenCollections(bytes);
    if (free >= bytes)
        return;
    if (!longText || bytes - free < hugePageGrowth) {
        GC_expand_hp(bytes - free);
        return;
    }
    std::vector<AddressRange> before = anonymousMappings();
    GC_expand_hp(bytes - free);
    if (!before.empty())
        adviseHugePages(before, anonymousMappings());
}

size_t HTMLParseHeapScope::tagOpeningsOf(const SegmentedTextInput& input)
{
    size_t length = input.length();
    // A text whose dense budget the scope would not raise the threshold for
    // is not scanned.
    if (length * bytesPerInputByte <= Kestrone::Heap::requestedBytesBetweenCollections())
        return SIZE_MAX;
    size_t sampled = std::min(length, sampledLength);
    size_t openings = input.countOf('<', sampled);
    if (sampled == length)
        return openings;
    return static_cast<size_t>(static_cast<double>(openings) * static_cast<double>(length) / sampled);
}

HTMLParseHeapScope::HTMLParseHeapScope(const SegmentedTextInput& input)
    : HTMLParseHeapScope(input.length(), tagOpeningsOf(input))
{
}

HTMLParseHeapScope::~HTMLParseHeapScope()
{
    if (m_raised)
        Kestrone::Heap::requestBytesBetweenCollections(m_savedMinimum);
}

} // namespace Quendril
