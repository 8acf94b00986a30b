/*
 * Builds the C locale on the first call and hands the same object to every later caller.
 */
#include "platform/text/CLocale.h"

#include "platform/logging/Assertions.h"

namespace Quendril {

locale_t cLocale()
{
    static locale_t locale = [] {
        locale_t created = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        RELEASE_ASSERT(created);
        return created;
    }();
    return locale;
}

} // namespace Quendril
