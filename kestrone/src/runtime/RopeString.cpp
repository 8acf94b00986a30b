#include "runtime/RopeString.h"

#include "kestrone/HeapStress.h"
#include "heap/SmallBlocks.h"
#include "runtime/AppendableString.h"
#include "runtime/AtomicString.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/StringBuilder.h"
#include "runtime/StringKinds.h"
#include "runtime/VMInstance.h"

#include <charconv>
#include <cstring>
#include <gc.h>
#include <gc/gc_typed.h>
#include <new>
#include <vector>

namespace Kestrone {

// Indexing state shared by all ropes: whether a nested index is in progress,
// and the rope indexed last. That one is only compared by identity, never
// read, so it is kept hidden from the collector (complemented): holding it
// would keep a dropped rope of up to a gigabyte alive. A new rope at a freed
// one's address would at worst flatten one index early.
static bool ropeIndexingEnabled = true;
static uintptr_t lastIndexedRopeHidden;

static bool isUnflattenedRope(String* string)
{
    return string->isRopeString() && !static_cast<RopeString*>(string)->isFlattened();
}

// Copies the characters of an 8-bit string to `target` without flattening
// it: a short rope's halves are read in place (short ropes are shallow).
void RopeString::copyLatin1Characters(String* string, LChar* target)
{
    // Most pieces hold their characters behind the buffer word: copied
    // without the virtual calls of the kind tests and of a special buffer.
    if (!string->hasSpecialBuffer()) {
        memcpy(target, string->bufferWord(), string->length());
        return;
    }
    if (isUnflattenedRope(string)) {
        RopeString* rope = static_cast<RopeString*>(string);
        String* left = rope->leftOfUnflattened();
        copyLatin1Characters(left, target);
        copyLatin1Characters(static_cast<String*>(rope->m_buffer), target + left->length());
        return;
    }
    StringBufferAccess access = string->bufferAccess();
    memcpy(target, access.buffer, access.length);
    access.release();
}

String* RopeString::concatenateWithInt32(ExecutionState& state, String* text, int32_t number, bool numberFirst)
{
    AtomicStringMap& atoms = state.context()->vmInstance()->atomicStringSet();
    if (String* recent = atoms.findRecentConcatenation(text, number, numberFirst, SmallBlocks::collectionCount()))
        return recent;
    return buildWithInt32(state, atoms, text, number, numberFirst);
}

// Kept out of line: the hit above, the common case in a loop, then takes
// a frame with nothing to save.
__attribute__((noinline)) String* RopeString::buildWithInt32(
    ExecutionState& state, AtomicStringMap& atoms, String* text, int32_t number, bool numberFirst)
{
    size_t length = text->length();
    if (length && length <= 13 && text->has8BitContent()) {
        // At most 11 characters of digits and sign: the whole fits in 24.
        char digits[11];
        size_t digitCount = static_cast<size_t>(std::to_chars(digits, digits + sizeof(digits), number).ptr - digits);
        LChar buffer[24];
        StringBufferAccess access = text->bufferAccess();
        const LChar* characters = access.latin1();
        LChar* textPlace = numberFirst ? buffer + digitCount : buffer;
        LChar* digitPlace = numberFirst ? buffer : buffer + length;
        for (size_t i = 0; i < length; ++i)
            textPlace[i] = characters[i];
        for (size_t i = 0; i < digitCount; ++i)
            digitPlace[i] = static_cast<LChar>(digits[i]);
        access.release();
        // A key built again and again ("test" + n in a loop) is usually an
        // atom already: that string is the result, nothing is allocated and
        // the key needs no interning.
        StringBufferAccess built { true, length + digitCount, buffer, nullptr };
        if (String* atom = atoms.findRecent(built)) {
            atoms.rememberConcatenation(text, number, numberFirst, atom, true);
            return atom;
        }
        String* result = String::fromLatin1(buffer, length + digitCount);
        atoms.rememberConcatenation(text, number, numberFirst, result, false);
        return result;
    }
    String* numberText = Value(number).toString(state);
    return numberFirst ? createRopeString(numberText, text, &state) : createRopeString(text, numberText, &state);
}

String* RopeString::createRopeString(String* left, String* right, ExecutionState* state)
{
    if (left->isEmpty())
        return right;
    if (right->isEmpty())
        return left;
    size_t total = left->length() + right->length();
    bool is8Bit = left->has8BitContent() && right->has8BitContent();
    if (total <= 24) {
        if (is8Bit) {
            LChar buffer[24];
            StringBufferAccess a = left->bufferAccess();
            memcpy(buffer, a.buffer, a.length);
            a.release();
            StringBufferAccess b = right->bufferAccess();
            memcpy(buffer + a.length, b.buffer, b.length);
            b.release();
            return String::fromLatin1(buffer, total);
        }
        StringBuilder builder;
        builder.appendString(left);
        builder.appendString(right);
        return builder.finalize(nullptr);
    }
    // A short concatenation onto a rope (the second step of a + b + c) is
    // copied into one flat block: the chain's intermediate rope is then
    // garbage, and the result holds no pointer for the collector to follow.
    // A single short concatenation of two flat strings stays a rope that
    // shares their characters.
    if (is8Bit && total <= ShortLatin1String::maximumLength && (isUnflattenedRope(left) || isUnflattenedRope(right))) {
        LChar* characters;
        String* result = ShortLatin1String::createUninitialized(total, characters);
        copyLatin1Characters(left, characters);
        copyLatin1Characters(right, characters + left->length());
        return result;
    }
    if (state && total > String::maximumLength)
        ErrorObject::throwBuiltinError(*state, ErrorCode::RangeError, "", false, "", "Invalid string length");
    // A loop that appends short pieces (`text += c`) writes them into one
    // growing buffer instead of making a rope of one node a piece.
    if (is8Bit) {
        if (String* appended = AppendableString::tryAppend(left, right, total))
            return appended;
    }

    void* memory;
    if (is8Bit) {
        HeapStress::countAllocation();
        memory = SmallBlocks::allocateScanned(sizeof(RopeString));
    } else {
        static GC_descr descriptor = [] {
            GC_word bitmap[1] = { 0 };
            GC_set_bit(bitmap, 1);
            GC_set_bit(bitmap, 3);
            return GC_make_descriptor(bitmap, 4);
        }();
        HeapStress::countAllocation();
        memory = GC_malloc_explicitly_typed(sizeof(RopeString), descriptor);
    }
    return new (memory) RopeString(left, right, total, is8Bit);
}

void RopeString::flatten()
{
    if (isFlattened())
        return;
    size_t total = length();
    bool is8Bit = has8BitContent();
    void* buffer = GC_MALLOC_ATOMIC(is8Bit ? total : total * sizeof(char16_t));

    // An explicit stack instead of recursion: the rightmost leaf is copied
    // first, to the end of the buffer, so ropes of any depth are safe.
    std::vector<String*> stack;
    stack.push_back(leftOfUnflattened());
    stack.push_back(static_cast<String*>(m_buffer));
    size_t position = total;
    while (!stack.empty()) {
        String* string = stack.back();
        stack.pop_back();
        if (string->isRopeString() && !static_cast<RopeString*>(string)->isFlattened()) {
            RopeString* rope = static_cast<RopeString*>(string);
            stack.push_back(rope->leftOfUnflattened());
            stack.push_back(static_cast<String*>(rope->m_buffer));
            continue;
        }
        StringBufferAccess access = string->bufferAccess();
        position -= access.length;
        if (is8Bit) {
            memcpy(static_cast<LChar*>(buffer) + position, access.buffer, access.length);
        } else {
            char16_t* target = static_cast<char16_t*>(buffer) + position;
            if (access.has8BitContent) {
                for (size_t i = 0; i < access.length; i++)
                    target[i] = access.latin1()[i];
            } else {
                memcpy(target, access.buffer, access.length * sizeof(char16_t));
            }
        }
        access.release();
    }
    m_buffer = buffer;
    m_tag = 1;
    m_lengthAndFlags &= ~size_t(2);
}

char16_t RopeString::charAt(size_t index)
{
    if (isFlattened())
        return has8BitContent() ? static_cast<const LChar*>(m_buffer)[index] : static_cast<const char16_t*>(m_buffer)[index];

    bool enabled = ropeIndexingEnabled;
    uintptr_t self = ~reinterpret_cast<uintptr_t>(this);
    bool indexedTwiceInARow = lastIndexedRopeHidden == self;
    ropeIndexingEnabled = false;
    if (enabled)
        lastIndexedRopeHidden = self;

    char16_t unit;
    if (indexedTwiceInARow) {
        // Indexed twice in a row (a loop over the characters): flatten once.
        flatten();
        unit = has8BitContent() ? static_cast<const LChar*>(m_buffer)[index] : static_cast<const char16_t*>(m_buffer)[index];
    } else {
        String* node = this;
        while (node->isRopeString() && !static_cast<RopeString*>(node)->isFlattened()) {
            RopeString* rope = static_cast<RopeString*>(node);
            String* left = rope->leftOfUnflattened();
            size_t leftLength = left->length();
            if (index < leftLength) {
                node = left;
            } else {
                index -= leftLength;
                node = static_cast<String*>(rope->m_buffer);
            }
        }
        unit = node->charAt(index);
    }
    ropeIndexingEnabled = enabled;
    return unit;
}

UTF16StringData RopeString::toUTF16Buffer()
{
    flatten();
    return String::toUTF16Buffer();
}

UTF8StringData RopeString::toUTF8Buffer()
{
    flatten();
    return String::toUTF8Buffer();
}

std::string RopeString::toUTF8StdString(int)
{
    flatten();
    return String::toUTF8StdString(0);
}

const LChar* RopeString::latin1Data()
{
    flatten();
    return String::latin1Data();
}

const char16_t* RopeString::utf16Data()
{
    flatten();
    return String::utf16Data();
}

StringBufferAccess RopeString::specialBufferAccess()
{
    flatten();
    return { has8BitContent(), length(), m_buffer, nullptr };
}

} // namespace Kestrone
