// The URL parser scripts see through URL and the a and area elements: the
// web's URL state machine (special and non-special schemes, opaque paths,
// IPv4 and IPv6 hosts, international domain names through ICU, per-component
// percent-encoding, file URLs with drive letters) and its setters. Its
// result is a ResourceURL whose string is the URL's serialisation and whose
// positions mark the components, so the rest of the engine reads it as any
// other URL. Text that makes no URL gives null.
#pragma once

namespace Quendril {

class ResourceURL;
class String;

class URLParser {
public:
    enum class Component { Protocol, Username, Password, Host, Hostname, Port, Pathname, Search, Hash };

    // input against base (null for none); null when input makes no URL.
    static ResourceURL* parse(String* input, const ResourceURL* base = nullptr);
    // The same with a base given as text, parsed first: null when either
    // fails.
    static ResourceURL* parse(String* input, String* base);
    // url with one component set to value, as the URL members' setters do;
    // url itself when the value does not apply. url must come from parse.
    static ResourceURL* setComponent(const ResourceURL* url, Component, String* value);

    // The members' getters where the URL's own text differs from the
    // positions' plain ranges: an empty query or fragment reads as "", a
    // path written with the "/." guard reads without it, and the origin is
    // the scheme, host and port of a network URL or "null".
    static String* pathname(const ResourceURL*);
    static String* search(const ResourceURL*);
    static String* hash(const ResourceURL*);
    static String* origin(const ResourceURL*);

    // A name or value of form-encoded text: "+" as a space, "%" and two
    // hexadecimal digits as that byte (any other "%" kept as written), the
    // bytes read as UTF-8 with U+FFFD for each malformed sequence.
    static String* decodeFormComponent(String*);

    // A domain name as a host name: lower-cased, mapped and Punycode-encoded;
    // null when it is no valid domain.
    static String* domainToASCII(String* domain);
};

} // namespace Quendril
