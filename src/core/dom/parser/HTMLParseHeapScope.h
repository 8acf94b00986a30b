// Keeps the collector from working against a parse. A tree grows by about
// as many collected bytes as it has input; left alone, the collector runs
// each time a share of the live data has been allocated again, so a large
// page is marked over and over while it is built, and the heap grows in
// many small steps. For the scope's life the collector lets about
// bytesPerInputByte times the text's length be allocated between
// collections, and the heap is grown once by that much.
#pragma once

#include <cstddef>

namespace Quendril {

class HTMLParseHeapScope {
public:
    static constexpr size_t bytesPerInputByte = 8;
    // The most the scope lets pass between collections.
    static constexpr size_t maximumBytesBetweenCollections = size_t(256) << 20;

    explicit HTMLParseHeapScope(size_t textLength);
    ~HTMLParseHeapScope();
    HTMLParseHeapScope(const HTMLParseHeapScope&) = delete;
    HTMLParseHeapScope& operator=(const HTMLParseHeapScope&) = delete;

private:
    size_t m_savedMinimum { 0 };
    bool m_raised { false };
};

} // namespace Quendril
