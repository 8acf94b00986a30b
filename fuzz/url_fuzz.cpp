// Parses the input as a URL on its own and against a fixed base, and reads
// back every component: no input may crash the parser or its serialiser.
#include "FuzzSupport.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <cstddef>
#include <cstdint>

using namespace Quendril;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VexaFuzz::startCollectorOnce();
    String* text = String::fromUTF8(reinterpret_cast<const char*>(data), size);
    static const char base[] = "https://user:pass@example.com:8080/a/b/c?q=1#frag";
    ResourceURL* urls[] = {
        ResourceURL::create(text),
        new ResourceURL(text, String::fromUTF8(base, sizeof(base) - 1)),
    };
    for (ResourceURL* url : urls) {
        if (!url->isValid())
            continue;
        url->protocol();
        url->username();
        url->password();
        url->host();
        url->port();
        url->pathname();
        url->search();
        url->hash();
        url->origin();
        url->serialize(true);
        url->registrableDomain();
        url->serialize(false);
        url->baseURL();
        url->fragmentIdentifier();
    }
    return 0;
}
