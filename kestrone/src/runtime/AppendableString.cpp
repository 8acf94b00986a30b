#include "runtime/AppendableString.h"

#include "kestrone/HeapStress.h"
#include "heap/SmallBlocks.h"
#include "runtime/RopeString.h"
#include "runtime/StringKinds.h"

#include <cstring>
#include <new>

namespace Kestrone {

namespace {

// Whether the characters of `string` are read without flattening anything:
// any kind but a rope not yet flattened, whose tag word alone has bit 1 set.
bool readsInPlace(String* string)
{
    return !(string->tag() & 2);
}

// Copies the 8-bit characters of a string (a rope is flattened first);
// pieces of a few characters without a call.
void copyCharacters(String* string, LChar* target)
{
    StringBufferAccess access = string->bufferAccess();
    const LChar* source = access.latin1();
    if (access.length <= 16) {
        for (size_t i = 0; i < access.length; i++)
            target[i] = source[i];
    } else {
        memcpy(target, source, access.length);
    }
    access.release();
}

} // namespace

LChar* AppendableString::allocateBuffer(size_t length)
{
    HeapStress::countAllocation();
    return static_cast<LChar*>(SmallBlocks::allocatePointerFree(bufferSize(length)));
}

String* AppendableString::createNewest(LChar* buffer, size_t length)
{
    HeapStress::countAllocation();
    void* memory = SmallBlocks::allocateScanned(sizeof(AppendableString));
    if (!memory)
        return nullptr;
    writtenCount(buffer, bufferSize(length)) = length;
    return new (memory) AppendableString(length, buffer);
}

static_assert(AppendableString::shortestLength == ShortLatin1String::maximumLength + 1,
    "a chain starts past the short chains' flat results");

String* AppendableString::append(String* left, String* right, size_t total)
{
    size_t pieceLength = right->length();
    size_t leftLength = left->length();
    if (!left->hasSpecialBuffer()) {
        if (!left->isAppendableString())
            return nullptr;
        LChar* buffer = static_cast<LChar*>(static_cast<AppendableString*>(left)->m_buffer);
        size_t size = bufferSize(leftLength);
        if (writtenCount(buffer, size) != leftLength)
            return nullptr;
        if (total <= size - sizeof(size_t)) {
            // Past the count nothing reads the buffer: a failed allocation
            // below leaves the chain as it was.
            copyCharacters(right, buffer + leftLength);
            return createNewest(buffer, total);
        }
        LChar* grown = allocateBuffer(total);
        if (!grown)
            return nullptr;
        memcpy(grown, buffer, leftLength);
        copyCharacters(right, grown + leftLength);
        return createNewest(grown, total);
    }
    // The start of a chain: a flat string with a short piece after it, as a
    // rope, and now another piece.
    if (leftLength > longestStart || pieceLength > longestStartingPiece || readsInPlace(left))
        return nullptr;
    RopeString* rope = static_cast<RopeString*>(left);
    String* first = rope->left();
    String* second = rope->right();
    if (second->length() > longestStartingPiece || !readsInPlace(first) || !readsInPlace(second))
        return nullptr;
    LChar* buffer = allocateBuffer(total);
    if (!buffer)
        return nullptr;
    copyCharacters(first, buffer);
    copyCharacters(second, buffer + first->length());
    copyCharacters(right, buffer + leftLength);
    return createNewest(buffer, total);
}

} // namespace Kestrone
