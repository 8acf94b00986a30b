/*
 * Adapts ICU's per-character functions, reached through the runtime binder, to the function types
 * the string code expects, and installs them as one set. The wrappers hold no state and only
 * convert between char32_t and ICU's signed code point.
 */
#include "core/util/ICUStringUnicodeHooks.h"

#include "platform/text/StringUnicodeHooks.h"
#include "runtime_icu_binder/ICUSignatures.h"

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;

namespace {

bool icuIsUpper(char32_t c)
{
    return call<ICU::u_isupper>(static_cast<int32_t>(c));
}

bool icuIsLower(char32_t c)
{
    return call<ICU::u_islower>(static_cast<int32_t>(c));
}

char32_t icuToLower(char32_t c)
{
    return static_cast<char32_t>(call<ICU::u_tolower>(static_cast<int32_t>(c)));
}

char32_t icuToUpper(char32_t c)
{
    return static_cast<char32_t>(call<ICU::u_toupper>(static_cast<int32_t>(c)));
}

int icuCharDirection(char32_t c)
{
    return call<ICU::u_charDirection>(static_cast<int32_t>(c));
}

} // namespace

void installICUStringUnicodeHooks()
{
    // The order matters: the two tests share a signature, as do the two mappings, so a swap would
    // still compile.
    StringUnicodeHooks hooks { icuIsUpper, icuIsLower, icuToLower, icuToUpper, icuCharDirection };
    installStringUnicodeHooks(hooks);
}

} // namespace Quendril
