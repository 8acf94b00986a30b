#include "bytecode/SourceLineIndex.h"

#include "runtime/String.h"

#include <gc.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kestrone {

namespace {

// Only the engine thread runs code and reads stacks, so one set of entries
// serves it. Made at the first insertion; the allocation may start a
// collection, whose clear() then finds no table yet.
SourceLineIndex::Entry* table = nullptr;
size_t nextVictim = 0;

size_t* findLineStarts(String* text)
{
    if (!table)
        return nullptr;
    for (size_t index = 0; index < SourceLineIndex::capacity; index++) {
        if (table[index].text == text)
            return table[index].lineStarts;
    }
    return nullptr;
}

std::vector<size_t> scanLineStarts(String* text)
{
    std::vector<size_t> starts { 0 };
    StringBufferAccess access = text->bufferAccess();
    size_t index = 0;
    while (index < access.length) {
        char16_t unit = access.charAt(index++);
        bool terminator
            = unit == '\n' || unit == '\r' || (!access.has8BitContent && (unit == 0x2028 || unit == 0x2029));
        if (!terminator)
            continue;
        if (unit == '\r' && index < access.length && access.charAt(index) == '\n')
            index++;
        starts.push_back(index);
    }
    access.release();
    return starts;
}

// Keeps a copy of `starts` for `text`; null when memory runs out.
size_t* keepLineStarts(String* text, const std::vector<size_t>& starts)
{
    auto* kept = static_cast<size_t*>(GC_MALLOC_ATOMIC(sizeof(size_t) * (starts.size() + 1)));
    if (!kept)
        return nullptr;
    kept[0] = starts.size();
    memcpy(kept + 1, starts.data(), sizeof(size_t) * starts.size());
    if (!table) {
        auto* entries = static_cast<SourceLineIndex::Entry*>(
            GC_MALLOC_UNCOLLECTABLE(sizeof(SourceLineIndex::Entry) * SourceLineIndex::capacity));
        if (!entries)
            return kept;
        table = entries;
    }
    table[nextVictim] = SourceLineIndex::Entry { text, kept };
    nextVictim = (nextVictim + 1) % SourceLineIndex::capacity;
    return kept;
}

} // namespace

SourceLineIndex::Position SourceLineIndex::positionOf(String* text, size_t index)
{
    std::vector<size_t> scanned;
    size_t* kept = findLineStarts(text);
    if (!kept) {
        scanned = scanLineStarts(text);
        kept = keepLineStarts(text, scanned);
    }
    // Without memory for a kept index, the one just made serves this once.
    const size_t* first = kept ? kept + 1 : scanned.data();
    const size_t* last = first + (kept ? kept[0] : scanned.size());
    size_t length = text->length();
    size_t end = std::min(index, length);
    // The lines that start at or before the offset.
    size_t line = static_cast<size_t>(std::upper_bound(first, last, end) - first);
    Position position { line, end - first[line - 1] + 1 };
    // An offset between the CR and the LF of a line break: the CR already
    // ended the line.
    if (end && end < length && text->charAt(end - 1) == '\r' && text->charAt(end) == '\n')
        position = { line + 1, 1 };
    return position;
}

void SourceLineIndex::clear()
{
    if (!table)
        return;
    for (size_t index = 0; index < capacity; index++)
        table[index] = Entry { nullptr, nullptr };
    nextVictim = 0;
}

} // namespace Kestrone
