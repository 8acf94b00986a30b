#include "runtime/RegExpObject.h"

#include "grex/GrexSyntaxChecker.h"
#include "runtime/String.h"

#include <cstring>

namespace Kestrone {

String* RegExpObject::checkSyntax(String* body, String* flags)
{
    const char* message = RUZ::Grex::errorMessage(RUZ::Grex::checkSyntax(body, flags));
    return message ? String::fromLatin1(message, strlen(message)) : nullptr;
}

} // namespace Kestrone
