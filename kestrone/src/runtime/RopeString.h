// A concatenation longer than 24 units that remembers its two halves and
// builds its buffer the first time the characters are needed. Until then the
// buffer word holds the right half and the tag word the left half, tagged
// `left | 3`: still odd (a string), and told apart from a cached atom
// (`atom | 1`) by bit 1, so a rope is the four header words (32 bytes) and no
// more. Flattening sets the tag back to 1; an atom is cached in a rope's tag
// only after that (looking a string up in the atom set flattens it).
#pragma once

#include "runtime/String.h"

namespace Kestrone {

class AtomicStringMap;

class RopeString : public String {
public:
    // left + right; short results are flat strings and an empty operand
    // returns the other one. With a state, a result longer than the maximum
    // string length raises RangeError "Invalid string length".
    static String* createRopeString(String* left, String* right, ExecutionState* state = nullptr);
    // text + String(number), or String(number) + text when `numberFirst`:
    // a short Latin-1 result is written in one step, without a string for
    // the number.
    static String* concatenateWithInt32(ExecutionState& state, String* text, int32_t number, bool numberFirst);

private:
    // concatenateWithInt32 when the table of recent joins has no answer.
    static String* buildWithInt32(
        ExecutionState& state, AtomicStringMap& atoms, String* text, int32_t number, bool numberFirst);

public:
    bool isRopeString() const override { return true; }
    bool tracesTagWord() const override { return true; }
    bool isFlattened() const { return !hasSpecialBuffer(); }
    char16_t charAt(size_t index) override;
    UTF16StringData toUTF16Buffer() override;
    UTF8StringData toUTF8Buffer() override;
    std::string toUTF8StdString(int options = 0) override;
    const LChar* latin1Data() override;
    const char16_t* utf16Data() override;
    StringBufferAccess specialBufferAccess() override;

    void flatten();

    String* left() const { return isFlattened() ? nullptr : leftOfUnflattened(); }
    String* right() const { return isFlattened() ? nullptr : static_cast<String*>(m_buffer); }

private:
    RopeString(String* left, String* right, size_t length, bool is8Bit)
        : String(makeLengthAndFlags(length, is8Bit, true), right)
    {
        m_tag = reinterpret_cast<uintptr_t>(left) | leftHalfTagBits;
    }
    static void copyLatin1Characters(String* string, LChar* target);
    static constexpr uintptr_t leftHalfTagBits = 3;
    String* leftOfUnflattened() const { return reinterpret_cast<String*>(m_tag & ~leftHalfTagBits); }
};

} // namespace Kestrone
