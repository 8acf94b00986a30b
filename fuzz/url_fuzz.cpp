// Parses the input as a URL on its own and against a fixed base, through
// the loaders' parser and the one scripts see, reads back every component and
// sets each component of fixed URLs to the input: no input may crash a
// parser, a setter or a serialiser.
#include "FuzzSupport.h"
#include "core/url/URLParser.h"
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

    ResourceURL* special = URLParser::parse(String::fromUTF8(base, sizeof(base) - 1));
    static const char opaque[] = "foo:bar?x#y";
    ResourceURL* nonSpecial = URLParser::parse(String::fromUTF8(opaque, sizeof(opaque) - 1));
    ResourceURL* parsed[] = { URLParser::parse(text), URLParser::parse(text, special), URLParser::parse(text, nonSpecial) };
    for (ResourceURL* url : parsed) {
        if (!url)
            continue;
        url->serialize(false);
        URLParser::pathname(url);
        URLParser::search(url);
        URLParser::hash(url);
        URLParser::origin(url);
    }
    using Component = URLParser::Component;
    for (const ResourceURL* url : { special, nonSpecial }) {
        for (Component component : { Component::Protocol, Component::Username, Component::Password, Component::Host,
                 Component::Hostname, Component::Port, Component::Pathname, Component::Search, Component::Hash }) {
            if (ResourceURL* changed = URLParser::setComponent(url, component, text))
                changed->serialize(false);
        }
    }
    URLParser::decodeFormComponent(text);
    URLParser::domainToASCII(text);
    return 0;
}
