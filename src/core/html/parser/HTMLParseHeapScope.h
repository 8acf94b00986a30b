// Keeps the collector from working against a parse. A tree grows by about
// as many collected bytes as it has input times bytesPerInputByte, and
// nearly all of it stays live until the parse ends: a collection in the
// middle marks the half-built tree and frees almost nothing, and each heap
// growth hands out fresh pages the kernel must fault in one at a time.
//
// For the scope's life the collector lets about bytesPerInputByte times the
// text's length be allocated between collections, and the heap is grown
// once by that much, so the parse finds free blocks all the way and the
// collector has no cause to run. A long text whose budget the free blocks
// cannot hold first collects when a part of the budget
// (1/collectAfterFraction) has been allocated since the last collection:
// the parse then reuses the pages it frees (the garbage of an earlier
// document, say) instead of growing the heap further, and the collection
// marks before the new tree exists. Pages added for a long text are advised
// as huge pages when the growth is large (hugePageGrowth), so the kernel
// maps them in 2 MiB steps.
//
// The tree's size follows its nodes more than its characters: a page of
// plain text makes a few bytes per character, one dense with tags up to
// bytesPerInputByte. Given the number of tag openings ('<') in the text, the
// budget is bytesPerTextByte per character plus bytesPerTagOpening per
// opening, at most bytesPerInputByte per character, so a page of text does
// not take a heap many times its tree's size for good.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quendril {

class SegmentedTextInput;

class HTMLParseHeapScope {
public:
    static constexpr size_t bytesPerInputByte = 32;
    // The budget of a text whose tags are counted: per character, and per
    // '<' (an element's start and end tag, the text node between them and
    // the element's attributes and strings, with room for the parse's
    // garbage). The parse runs without a collection (a 5 MB page of divs,
    // paragraphs and links allocates about 60 MB for its tree against a
    // budget of 70 MB), and the frames and lines made next fill the heap
    // it grew: the larger the budget, the longer the parse's garbage (its
    // text, the builder's records) stays beside them, touched, up to the
    // peak. On that page 160 per opening kept 3.5 MB more at the peak for
    // the same time, 256 kept 15 MB more; 80 and 60 collect during the
    // parse and grow the heap more after it.
    static constexpr size_t bytesPerTextByte = 4;
    static constexpr size_t bytesPerTagOpening = 110;
    // The most the scope lets pass between collections.
    static constexpr size_t maximumBytesBetweenCollections = size_t(512) << 20;
    // Texts from this length on may collect first and take huge pages:
    // below it a collection costs more than the heap growth it saves.
    static constexpr size_t longTextLength = size_t(1) << 20;
    // The heap growth from which its pages are advised as huge pages: on a
    // large growth the 2 MiB steps save thousands of faults, while on a
    // smaller one (a long page of text, whose tree is a few bytes per
    // character) the huge pages the tree only partly fills cost more memory
    // (1.5 MB on 5 MB of paragraphs) than the faults cost time.
    static constexpr size_t hugePageGrowth = size_t(64) << 20;
    // A long text collects first once this fraction of its budget was
    // allocated since the last collection (and the free blocks fall short).
    static constexpr size_t collectAfterFraction = 4;

    // A text of textLength characters of which tagOpenings are '<'; with
    // tagOpenings unknown, the budget is bytesPerInputByte per character.
    explicit HTMLParseHeapScope(size_t textLength, size_t tagOpenings = SIZE_MAX);
    // The text input has left; its tags are counted in its first
    // sampledLength characters and taken as that dense throughout.
    explicit HTMLParseHeapScope(const SegmentedTextInput& input);
    // The bytes the scope lets pass between collections (before the cap).
    static size_t budgetFor(size_t textLength, size_t tagOpenings);
    static constexpr size_t sampledLength = size_t(4) << 20;
    ~HTMLParseHeapScope();
    HTMLParseHeapScope(const HTMLParseHeapScope&) = delete;
    HTMLParseHeapScope& operator=(const HTMLParseHeapScope&) = delete;

private:
    static size_t tagOpeningsOf(const SegmentedTextInput&);

    size_t m_savedMinimum { 0 };
    bool m_raised { false };
};

} // namespace Quendril
