// An 8-bit string made by a chain of appends (`text += c` in a loop) over a
// buffer with room to grow. The strings of one chain share the buffer, each
// reading its first `length` characters; the buffer's last word counts the
// characters written so far. An append to the newest string of the chain
// (the one whose length is that count) writes the piece into the spare room
// and makes a header over the same buffer; an append to an older one is left
// to a rope, so that no text is copied twice. A string of the chain holds its
// buffer alone: the strings before it are garbage once dropped, and its text
// is flat, with no rope to walk or flatten when it is read.
//
// A buffer's size is a power of two, the one after the length its chain
// started with plus 7: every string of the chain (up to the size less the
// count word) finds the size from its own length, so the header is the four
// words of any string.
#pragma once

#include "runtime/String.h"

namespace Kestrone {

class AppendableString : public String {
public:
    // The longest piece an append copies; a longer one makes a rope.
    static constexpr size_t longestPiece = 256;
    // The longest text a chain starts with (it is copied once), and the
    // longest pieces of the two appends that start it.
    static constexpr size_t longestStart = 4096;
    static constexpr size_t longestStartingPiece = 16;

    // left + right (8-bit both, `total` units together) as a string of a
    // chain: the newest string of a chain with a piece of up to longestPiece
    // after it, or a rope of a flat string and a piece of up to
    // longestStartingPiece with another such piece after it (the second
    // append of a loop, which starts the chain). Null for any other pair, and
    // when no memory is left.
    static String* tryAppend(String* left, String* right, size_t total)
    {
        // The left half is a chain's string, longer than the flat results of
        // short chains (see RopeString::createRopeString), or a rope not yet
        // flattened (its tag word has bit 1 set), which may start a chain.
        if (right->length() > longestPiece)
            return nullptr;
        if (left->hasSpecialBuffer() ? !(left->tag() & 2) : left->length() < shortestLength)
            return nullptr;
        return append(left, right, total);
    }
    static constexpr size_t shortestLength = 65;

    bool isAppendableString() const override { return true; }
    bool tracesTagWord() const override { return true; }
    char16_t charAt(size_t index) override { return static_cast<const LChar*>(m_buffer)[index]; }

private:
    static String* append(String* left, String* right, size_t total);
    AppendableString(size_t length, void* buffer)
        : String(makeLengthAndFlags(length, true, false), buffer)
    {
    }
    // A header over `buffer` for its first `length` characters, which then
    // counts as the chain's newest; null when no memory is left.
    static String* createNewest(LChar* buffer, size_t length);
    // The size of the buffer of a chain's string of `length` characters, and
    // a new buffer of the size for a chain that starts at `length`.
    static size_t bufferSize(size_t length) { return size_t(2) << (63 - __builtin_clzll(length + 7)); }
    static LChar* allocateBuffer(size_t length);
    // The count of characters written into a buffer of `size` bytes.
    static size_t& writtenCount(LChar* buffer, size_t size)
    {
        return *reinterpret_cast<size_t*>(buffer + size - sizeof(size_t));
    }
};

} // namespace Kestrone
