// What one resource request asks for: method, URL, referrer, the fetch
// modes (request mode, credentials, cache, redirect, destination) and how
// the transfer runs. Created by the client before ResourceRequest::open.
#pragma once

#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class ReferrerURL;
class ResourceURL;
class String;

enum RequestMode : int32_t {
    RequestModeSameOrigin = 0,
    RequestModeCors = 1,
    RequestModeNoCors = 2,
    RequestModeNavigate = 3,
};

enum RequestCredentials : int32_t {
    RequestCredentialsOmit = 0,
    RequestCredentialsSameOrigin = 1,
    RequestCredentialsInclude = 2,
};

enum RequestCache : int32_t {
    RequestCacheDefault = 0,
    RequestCacheNoStore = 1,
    RequestCacheReload = 2,
    RequestCacheNoCache = 3,
    RequestCacheForceCache = 4,
    RequestCacheOnlyIfCached = 5,
};

enum RequestRedirect : int32_t {
    RequestRedirectFollow = 0,
    RequestRedirectError = 1,
    RequestRedirectManual = 2,
};

// The fetch destinations in the standard's order.
enum RequestDestination : int32_t {
    DestinationEmpty = 0,
    DestinationAudio = 1,
    DestinationAudioWorklet = 2,
    DestinationDocument = 3,
    DestinationEmbed = 4,
    DestinationFont = 5,
    DestinationImage = 6,
    DestinationManifest = 7,
    DestinationObject = 8,
    DestinationPaintWorklet = 9,
    DestinationReport = 10,
    DestinationScript = 11,
    DestinationServiceWorker = 12,
    DestinationSharedWorker = 13,
    DestinationStyle = 14,
    DestinationTrack = 15,
    DestinationVideo = 16,
    DestinationWorker = 17,
    DestinationXSLT = 18,
};

enum RequestSyncMode : int32_t {
    // Style-initiated image and font loads: a finished cached resource is
    // delivered at once.
    RequestSyncModeImmediate = 0,
    RequestSyncModeAsynchronous = 1,
    // The transfer runs on the engine thread inside send; caches are
    // bypassed.
    RequestSyncModeSynchronous = 2,
};

// Audio, audioworklet, font, image, manifest, paintworklet, script, style,
// track, video and xslt: the destinations of subresources.
bool isSubresourceDestination(int32_t destination);

class RequestData : public Collected {
public:
    RequestData();

    String* method;
    ReferrerURL* referrer;
    int32_t mode { RequestModeNoCors };
    int32_t credentials { RequestCredentialsSameOrigin };
    int32_t cache { RequestCacheDefault };
    int32_t redirect { RequestRedirectFollow };
    int32_t destination { DestinationEmpty };
    int32_t syncMode { RequestSyncModeAsynchronous };
    // A preflight is forced (XMLHttpRequest with upload listeners).
    bool useCORSPreflight { false };
    // The request comes from a script API and may carry unsafe methods and
    // headers.
    bool unsafeRequest { false };
    // 0 basic, 1 cors (every cross-origin network request).
    int32_t responseTainting { 0 };
    String* integrity;
    bool keepalive { false };
    // Set by the client.
    ResourceURL* url { nullptr };
};

// Keyword parsers of the fetch Request (ASCII case-insensitive).
int32_t parseRequestMode(String*);
int32_t parseRequestCredentials(String*);
int32_t parseRequestCache(String*);
int32_t parseRequestRedirect(String*);

} // namespace Quendril
