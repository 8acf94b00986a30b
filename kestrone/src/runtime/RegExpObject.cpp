#include "runtime/RegExpObject.h"

#include "grex/GrexSyntaxChecker.h"
#include "runtime/ErrorObject.h"
#include "runtime/String.h"

#include <cstring>

namespace Kestrone {

RegExpObject::Option RegExpObject::parseOption(ExecutionState& state, String* flags)
{
    static const char letters[] = "dgimsuvy";
    static const char* const repeated[] = { "RegExp has multiple 'd' flags", "RegExp has multiple 'g' flags",
        "RegExp has multiple 'i' flags", "RegExp has multiple 'm' flags", "RegExp has multiple 's' flags",
        "RegExp has multiple 'u' flags", "RegExp has multiple 'v' flags", "RegExp has multiple 'y' flags" };
    unsigned seen = None;
    const char* message = nullptr;
    StringBufferAccess access = flags->bufferAccess();
    for (size_t i = 0; i < access.length && !message; i++) {
        char16_t unit = access.charAt(i);
        const char* found = unit && unit < 128 ? std::char_traits<char>::find(letters, 8, char(unit)) : nullptr;
        if (!found) {
            message = "RegExp has invalid flag";
            break;
        }
        unsigned bit = 1u << (found - letters);
        if (seen & bit)
            message = repeated[found - letters];
        else if (bit == Unicode && (seen & UnicodeSets))
            message = "RegExp already have 'v' flag";
        else if (bit == UnicodeSets && (seen & Unicode))
            message = "RegExp already have 'u' flag";
        seen |= bit;
    }
    access.release();
    if (message)
        ErrorObject::throwBuiltinError(state, ErrorCode::SyntaxError, String::fromLatin1(message, strlen(message)));
    return static_cast<Option>(seen);
}

String* RegExpObject::checkSyntax(String* body, String* flags)
{
    const char* message = RUZ::Grex::errorMessage(RUZ::Grex::checkSyntax(body, flags));
    return message ? String::fromLatin1(message, strlen(message)) : nullptr;
}

} // namespace Kestrone
