/*
 * Connects engine strings with the name table. The map finds a name through hashNameKey and
 * NameKeyEqual, which must agree: names with equal contents have to hash alike whichever width
 * stores them.
 */
#include "grex/GrexNamedGroups.h"

#include "grex/GrexNameHash.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/StringConversions.h"

namespace RUZ {
namespace Grex {

void appendNameCodePoint(Kestrone::StringBuilder& builder, uint32_t codePoint)
{
    char16_t units[2];
    unsigned count = Kestrone::codePointToUTF16(codePoint, units);
    for (unsigned i = 0; i < count; i++)
        builder.appendChar(units[i]);
}

uint32_t hashNameKey(Kestrone::String* name)
{
    if (!name)
        return 0;
    Kestrone::StringBufferAccess access = name->bufferAccess();
    uint32_t length = static_cast<uint32_t>(access.length);
    uint32_t hash = access.has8BitContent ? hashString8(access.latin1(), length) : hashString16(access.utf16(), length);
    // The hash reads the units through access, so the release comes after it.
    access.release();
    return hash;
}

bool NameKeyEqual::operator()(Kestrone::String* a, Kestrone::String* b) const
{
    // Past this test both strings are non-null, as equals needs.
    if (!a || !b)
        return a == b;
    return a == b || a->equals(b);
}

const NamedGroupNumbers* findNamedGroup(const NamedGroupMap& namedGroups, Kestrone::String* name)
{
    auto found = namedGroups.find(name);
    return found == namedGroups.end() ? nullptr : &found->second;
}

} // namespace Grex
} // namespace RUZ
