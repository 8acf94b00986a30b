#include "runtime/RegExpObject.h"

#include "runtime/String.h"

#include <cstring>

namespace Kestrone {

String* RegExpObject::checkSyntax(String*, String* flags)
{
    // Each of d, g, i, m, s, u, v, y at most once, and never u with v.
    static const char letters[] = "dgimsuvy";
    unsigned seen = 0;
    for (size_t i = 0; flags && i < flags->length(); i++) {
        char16_t unit = flags->charAt(i);
        const char* found = unit < 128 && unit ? strchr(letters, static_cast<char>(unit)) : nullptr;
        unsigned bit = found ? 1u << (found - letters) : 0;
        if (!bit || (seen & bit))
            seen = ~0u;
        else
            seen |= bit;
        if (seen == ~0u)
            break;
    }
    const unsigned unicodeBits = (1u << 5) | (1u << 6);
    if (seen == ~0u || (seen & unicodeBits) == unicodeBits) {
        static const char message[] = "Invalid regular expression: invalid flags";
        return String::fromASCII(message, sizeof(message) - 1);
    }
    return nullptr;
}

} // namespace Kestrone
