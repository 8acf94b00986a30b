/*
 * Looks up the text for an HTTP status by binary search, with a fallback for statuses that are not
 * listed.
 */
#include "core/fetch/ReasonPhrase.h"

#include <algorithm>

namespace Quendril {

namespace {

struct ReasonPhraseEntry {
    uint16_t status;
    const char* text;
};

#include "core/fetch/ReasonPhraseTable.h"

} // namespace

const char* reasonPhrase(uint32_t status)
{
    const ReasonPhraseEntry* end = reasonPhrases + sizeof(reasonPhrases) / sizeof(reasonPhrases[0]);
    // The table must be in ascending order of status, or listed entries can be missed.
    const ReasonPhraseEntry* found = std::lower_bound(reasonPhrases, end, status,
        [](const ReasonPhraseEntry& entry, uint32_t value) { return entry.status < value; });
    if (found != end && found->status == status)
        return found->text;
    // An unlisted 299 gives "OK", an unlisted 300 the empty text.
    return status >= 200 && status <= 299 ? "OK" : "";
}

} // namespace Quendril
