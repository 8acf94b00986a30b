/*
 * Creates engine strings from the embedder's characters and reads them back, with atomic strings
 * and symbol descriptions alongside. Ordinary strings need no VM, while compressible ones are made
 * for a given VM instance. Code that looks at the raw characters goes through a
 * StringBufferAccess, which carries a hold counter along with the buffer.
 */
#include "api/HandleConversion.h"
#include "runtime/AtomicString.h"
#include "runtime/CompressibleString.h"
#include "runtime/Context.h"
#include "runtime/String.h"
#include "runtime/Symbol.h"

#include <cstring>

namespace Kestrone {

StringRef* StringRef::createFromASCII(const char* characters, size_t length)
{
    return toRef<StringRef>(String::fromLatin1(characters, length));
}

StringRef* StringRef::createFromUTF8(const char* bytes, size_t length, bool maybeASCII)
{
    return toRef<StringRef>(String::fromUTF8(bytes, length, maybeASCII));
}

StringRef* StringRef::createFromUTF16(const char16_t* units, size_t length)
{
    return toRef<StringRef>(String::createUTF16(units, length));
}

StringRef* StringRef::emptyString()
{
    return toRef<StringRef>(String::emptyString());
}

StringRef* StringRef::createCompressibleFromLatin1(VMInstanceRef* vm, const unsigned char* characters, size_t length)
{
    return toRef<StringRef>(CompressibleString::createFromLatin1(toImpl(vm), characters, length));
}

StringRef* StringRef::createCompressibleFromUTF16(VMInstanceRef* vm, const char16_t* units, size_t length)
{
    return toRef<StringRef>(CompressibleString::createFromUTF16(toImpl(vm), units, length));
}

void* StringRef::allocateStringDataBufferForCompressibleString(size_t byteLength)
{
    return CompressibleString::allocateStringDataBuffer(byteLength);
}

StringRef* StringRef::createCompressibleFromAdoptedBuffer(VMInstanceRef* vm, void* buffer, size_t length, bool is8Bit)
{
    return toRef<StringRef>(CompressibleString::createFromAdoptedBuffer(toImpl(vm), buffer, length, is8Bit));
}

size_t StringRef::length()
{
    return toImpl(this)->length();
}

bool StringRef::hasCachedAtom()
{
    return toImpl(this)->hasCachedAtom();
}

char16_t StringRef::charAt(size_t index)
{
    // No bounds check is made at this level; the index goes to the engine as it is.
    return toImpl(this)->charAt(index);
}

bool StringRef::equals(StringRef* other)
{
    return toImpl(this)->equals(toImpl(other));
}

bool StringRef::equalsWithASCIIString(const char* characters, size_t length)
{
    String* string = toImpl(this);
    // Equal lengths let one index serve both sides of the loop below, and a mismatch is settled
    // without opening the buffer.
    if (string->length() != length)
        return false;
    StringBufferAccess access = string->bufferAccess();
    bool equal = true;
    // The loop ends through its condition instead of returning, so that release() runs on a
    // mismatch too. The cast matters where char is signed: byte 0xE9 would otherwise be read as
    // -23 and never equal the character 233.
    for (size_t i = 0; equal && i < length; i++)
        equal = access.charAt(i) == static_cast<unsigned char>(characters[i]);
    access.release();
    return equal;
}

StringRef* StringRef::substring(size_t from, size_t to)
{
    return toRef<StringRef>(toImpl(this)->substring(from, to));
}

std::string StringRef::toStdUTF8String()
{
    return toImpl(this)->toUTF8StdString();
}

StringRef::StringBufferAccessData StringRef::stringBufferAccessData()
{
    StringBufferAccess access = toImpl(this)->bufferAccess();
    // The access is not released here, unlike in equalsWithASCIIString: the hold counter goes to
    // the caller together with the buffer pointer.
    return StringBufferAccessData(access.has8BitContent, access.length, access.buffer, access.holdCounter);
}

AtomicStringRef* AtomicStringRef::create(ContextRef* context, const char* characters, size_t length)
{
    // The handle is the atom's String itself, not the AtomicString wrapper, which is a temporary.
    // That is why string() below only has to change the handle's type.
    return toRef<AtomicStringRef>(AtomicString(toImpl(context), characters, length).string());
}

AtomicStringRef* AtomicStringRef::create(ContextRef* context, const char* text)
{
    // The text must be non-null and end in a NUL; characters after the first NUL are not seen. Use
    // the overload with a length for those.
    return create(context, text, strlen(text));
}

AtomicStringRef* AtomicStringRef::emptyAtomicString()
{
    // This is the same String that StringRef::emptyString() gives, so no context is needed.
    return toRef<AtomicStringRef>(String::emptyString());
}

StringRef* AtomicStringRef::string()
{
    return toRef<StringRef>(toImpl(this));
}

StringRef* SymbolRef::description()
{
    return toRef<StringRef>(toImpl(this)->description());
}

} // namespace Kestrone
