/*
 * Gives a request its starting values and turns the keyword strings of fetch options into enum
 * values. Each parser passes its own table to parseKeyword, whose fallback answers null and
 * unknown text alike, so a caller cannot tell a bad keyword from the fallback's own value.
 */
#include "core/loader/RequestData.h"

#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

struct Keyword {
    const char* text;
    int32_t value;
};

template<size_t Count>
int32_t parseKeyword(String* text, const Keyword (&keywords)[Count], int32_t fallback)
{
    if (!text)
        return fallback;
    for (const Keyword& keyword : keywords) {
        if (text->equalsWithoutCase(keyword.text))
            return keyword.value;
    }
    return fallback;
}

} // namespace

bool isSubresourceDestination(int32_t destination)
{
    // Documents, workers, embeds, objects, reports and the empty destination give false, and so
    // does a new enum value until it is listed here.
    switch (destination) {
    case DestinationAudio:
    case DestinationAudioWorklet:
    case DestinationFont:
    case DestinationImage:
    case DestinationManifest:
    case DestinationPaintWorklet:
    case DestinationScript:
    case DestinationStyle:
    case DestinationTrack:
    case DestinationVideo:
    case DestinationXSLT:
        return true;
    default:
        return false;
    }
}

// The "about:client" referrer stands until a client replaces it with a URL of its own.
RequestData::RequestData()
    : method(String::fromASCII("GET"))
    , referrer(new ReferrerURL(String::fromASCII("about:client"), ReferrerPolicyEmpty))
    , integrity(String::emptyString)
{
}

int32_t parseRequestMode(String* text)
{
    static const Keyword keywords[] = { { "navigate", RequestModeNavigate }, { "same-origin", RequestModeSameOrigin },
        { "cors", RequestModeCors } };
    // "no-cors" needs no table entry, because the fallback already yields it.
    return parseKeyword(text, keywords, RequestModeNoCors);
}

int32_t parseRequestCredentials(String* text)
{
    static const Keyword keywords[] = { { "omit", RequestCredentialsOmit },
        { "same-origin", RequestCredentialsSameOrigin }, { "include", RequestCredentialsInclude } };
    // Null gives omit here, while a RequestData left untouched has same-origin, so parsing a
    // missing option differs from not setting the field.
    return parseKeyword(text, keywords, RequestCredentialsOmit);
}

int32_t parseRequestCache(String* text)
{
    static const Keyword keywords[] = { { "default", RequestCacheDefault }, { "no-store", RequestCacheNoStore },
        { "reload", RequestCacheReload }, { "no-cache", RequestCacheNoCache }, { "force-cache", RequestCacheForceCache },
        { "only-if-cached", RequestCacheOnlyIfCached } };
    return parseKeyword(text, keywords, RequestCacheDefault);
}

int32_t parseRequestRedirect(String* text)
{
    static const Keyword keywords[] = { { "follow", RequestRedirectFollow }, { "error", RequestRedirectError },
        { "manual", RequestRedirectManual } };
    return parseKeyword(text, keywords, RequestRedirectFollow);
}

} // namespace Quendril
