/*
 * Parses one policy text into source lists by directive and answers whether a URL, inline content,
 * a nonce or eval passes. The constructor cuts the text at ";" and ",", addDirective finds the
 * slot by name, and addToken sorts each following word into a keyword flag, scheme, hash, nonce or
 * host source. The allow methods pick the list of a type, or default-src where that applies; with
 * no list to ask, the answer is yes. The lists are filled during construction and only read
 * afterwards. Comparisons work on UTF-8 std::string copies, and a collector finalizer frees the
 * strings the sources keep.
 */
#include "core/dom/ContentSecurityPolicyDirectiveList.h"

#include "core/util/Cryptographic.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <gc.h>

#include <cctype>

namespace Quendril {

namespace {

    bool isPolicySpace(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0d); }

    std::string lowerASCII(std::string text)
    {
        // The cast keeps UTF-8 bytes from 0x80 up from reaching tolower as negative values, which
        // it does not accept.
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    bool equalsIgnoringCase(const std::string& a, const std::string& b)
    {
        return a.size() == b.size() && lowerASCII(a) == lowerASCII(b);
    }

    bool startsWith(const std::string& text, const char* prefix)
    {
        return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
    }

    bool isSchemeChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

    std::string utf8(String* text) { return text ? text->toUTF8String() : std::string(); }

    std::string defaultPort(const std::string& protocol)
    {
        if (protocol == "http:")
            return "80";
        if (protocol == "https:")
            return "443";
        return std::string();
    }

    // A scheme source ("https:") against the URL's protocol: "http:"
    // also covers https.
    bool schemeMatches(const std::string& source, const std::string& protocol)
    {
        if (equalsIgnoringCase(source, "http:") && (protocol == "http:" || protocol == "https:"))
            return true;
        return equalsIgnoringCase(source, protocol);
    }

    // An empty port stands for the scheme's standard one on either side. For https, source "443"
    // fits a URL without a port and a source without a port fits "443", but source "8443" fits
    // only "8443". A scheme unknown to defaultPort needs equal ports.
    bool portsMatch(const std::string& sourcePort, const std::string& urlPort, const std::string& protocol)
    {
        if (sourcePort == urlPort)
            return true;
        std::string standard = defaultPort(protocol);
        if (sourcePort.empty())
            return urlPort.empty() || urlPort == standard;
        return urlPort.empty() && !standard.empty() && sourcePort == standard;
    }

    template <typename Object> void registerDestructor(Object* object)
    {
        // String and set members own memory outside the collected heap, which is freed only if the
        // destructor runs. The no-order form finalizes objects in any order, so a destructor must
        // not rely on another collected object.
        GC_register_finalizer_no_order(
            object, [](void* block, void*) { static_cast<Object*>(block)->~Object(); }, nullptr, nullptr, nullptr);
    }

    // The directive names in parse order, with the list slot each fills.
    struct DirectiveName {
        const char* name;
        ContentSecurityPolicy::DirectiveType type;
    };
    const DirectiveName directiveNames[] = {
        { "base-uri", ContentSecurityPolicy::BaseURI },
        { "connect-src", ContentSecurityPolicy::ConnectSrc },
        { "child-src", ContentSecurityPolicy::FrameSrc },
        { "default-src", ContentSecurityPolicy::DefaultSrc },
        { "form-action", ContentSecurityPolicy::FormAction },
        { "frame-src", ContentSecurityPolicy::FrameSrc },
        { "img-src", ContentSecurityPolicy::ImgSrc },
        { "media-src", ContentSecurityPolicy::MediaSrc },
        { "script-src", ContentSecurityPolicy::ScriptSrc },
        { "style-src", ContentSecurityPolicy::StyleSrc },
    };

    // The types that fall back to default-src in allowSource.
    bool fallsBackToDefault(ContentSecurityPolicy::DirectiveType type) { return (0x366 >> type) & 1; }

} // namespace

// ---- Host sources ------------------------------------------------------------------------------

ContentSecurityPolicySourceExpression* ContentSecurityPolicySourceExpression::parse(const std::string& token)
{
    auto* source = new ContentSecurityPolicySourceExpression;
    // Registered before any check can fail, so a source given up halfway still has its strings
    // freed.
    registerDestructor(source);
    size_t position = 0;
    size_t separator = token.find("://");
    if (separator != std::string::npos) {
        size_t run = 0;
        while (run < token.size() && isSchemeChar(token[run]))
            ++run;
        if (run == separator) {
            if (!std::isalpha(static_cast<unsigned char>(token[0])))
                return nullptr;
            source->m_scheme = token.substr(0, separator) + ":";
            source->m_noScheme = false;
            position = separator + 3;
        }
    }
    size_t hostEnd = token.find_first_of(":/", position);
    if (hostEnd == std::string::npos)
        hostEnd = token.size();
    std::string host = token.substr(position, hostEnd - position);
    if (host.empty())
        return nullptr;
    if (host == "*") {
        source->m_hostFirstLabelIsWildcard = true;
        source->m_hostIsSingleLabel = true;
        source->m_hostFirstLabel = "*";
    } else {
        for (size_t i = 0; i < host.size(); ++i) {
            char c = host[i];
            // A "*" may stand only at the start of the host, and the checks below demand that it
            // be the whole first label: "*.example.com" parses, "*example.com" and "a.*.com" do
            // not.
            bool wildcardStart = i == 0 && c == '*';
            if (!wildcardStart && !std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
                return nullptr;
        }
        size_t dot = host.find('.');
        if (dot == std::string::npos) {
            if (host[0] == '*')
                return nullptr;
            source->m_hostFirstLabel = host;
            source->m_hostIsSingleLabel = true;
        } else {
            source->m_hostFirstLabel = host.substr(0, dot);
            source->m_hostRest = host.substr(dot + 1);
            if (source->m_hostFirstLabel.empty() || source->m_hostRest.empty() || host.back() == '.')
                return nullptr;
            if (source->m_hostFirstLabel == "*")
                source->m_hostFirstLabelIsWildcard = true;
            else if (source->m_hostFirstLabel.find('*') != std::string::npos)
                return nullptr;
        }
    }
    position = hostEnd;
    if (position < token.size() && token[position] == ':') {
        size_t portEnd = token.find('/', position + 1);
        if (portEnd == std::string::npos)
            portEnd = token.size();
        std::string port = token.substr(position + 1, portEnd - position - 1);
        if (port == "*") {
            source->m_portIsWildcard = true;
        } else {
            if (port.empty())
                return nullptr;
            for (char c : port) {
                if (!std::isdigit(static_cast<unsigned char>(c)))
                    return nullptr;
            }
        }
        source->m_port = port;
        position = portEnd;
    }
    if (position < token.size()) {
        // Host and port both stop at a "/", so a stored path begins with one. A query or fragment
        // makes the whole source invalid, not just its tail.
        source->m_path = token.substr(position);
        if (source->m_path.find_first_of("?#") != std::string::npos)
            return nullptr;
    }
    return source;
}

bool ContentSecurityPolicySourceExpression::matches(ResourceURL* url) const
{
    // An opaque origin serializes as "null" and fits no host source, whatever the rest of the URL
    // holds.
    if (utf8(url->origin()) == "null")
        return false;
    std::string protocol = lowerASCII(utf8(url->protocol()));
    if (!m_noScheme && !schemeMatches(m_scheme, protocol))
        return false;
    if (!m_portIsWildcard && !portsMatch(m_port, utf8(url->port()), protocol))
        return false;
    std::string path = utf8(url->pathname());
    // An empty source path sets no limit. One that ends in "/" covers what lies below it, so
    // "/js/" fits "/js/app.js"; any other has to equal the whole path. The single "/" also fits a
    // URL whose path is empty.
    if (!m_path.empty()) {
        if (m_path == "/" && path.empty()) {
            // matches
        } else if (m_path.back() == '/') {
            if (path.compare(0, m_path.size(), m_path) != 0)
                return false;
        } else if (!equalsIgnoringCase(m_path, path)) {
            return false;
        }
    }
    std::string hostname = utf8(url->hostname());
    size_t dot = hostname.find('.');
    if (dot == std::string::npos)
        return m_hostFirstLabelIsWildcard || equalsIgnoringCase(m_hostFirstLabel, hostname);
    std::string first = hostname.substr(0, dot);
    if (!m_hostFirstLabelIsWildcard && !equalsIgnoringCase(m_hostFirstLabel, first))
        return false;
    return m_hostIsSingleLabel || equalsIgnoringCase(m_hostRest, hostname.substr(dot + 1));
}

// ---- Source lists --------------------------------------------------------------------------------

ContentSecurityPolicySourceList::ContentSecurityPolicySourceList(ResourceURL* selfURL)
    : m_selfURL(selfURL)
{
    registerDestructor(this);
}

// Sorts one word into the first kind that fits. The order matters: a scheme such as "data:" has to
// be taken before the host parser, which would refuse it for its empty port, and quoted words
// never reach that parser.
void ContentSecurityPolicySourceList::addToken(const std::string& token)
{
    std::string lower = lowerASCII(token);
    if (lower == "'self'") {
        m_allowSelf = true;
        return;
    }
    if (lower == "*") {
        m_allowStar = true;
        return;
    }
    if (lower == "'unsafe-eval'") {
        m_allowEval = true;
        return;
    }
    if (lower == "'unsafe-inline'") {
        m_allowInline = true;
        return;
    }
    // 'none' adds nothing. A list left without sources matches no URL, so alone it refuses, and
    // beside other sources it has no effect.
    if (lower == "'none'")
        return;
    if (token.size() > 1 && token.back() == ':') {
        bool scheme = true;
        for (size_t i = 0; i + 1 < token.size(); ++i)
            scheme = scheme && isSchemeChar(token[i]);
        if (scheme) {
            m_schemes.insert(token);
            return;
        }
    }
    static const struct {
        const char* prefix;
        int algorithm;
    } hashPrefixes[] = { { "'sha256-", Cryptographic::HashSHA256 }, { "'sha384-", Cryptographic::HashSHA384 },
        { "'sha512-", Cryptographic::HashSHA512 }, { "'sha-256-", Cryptographic::HashSHA256 },
        { "'sha-384-", Cryptographic::HashSHA384 }, { "'sha-512-", Cryptographic::HashSHA512 } };
    for (const auto& hash : hashPrefixes) {
        size_t length = std::char_traits<char>::length(hash.prefix);
        // The text up to the closing quote is kept as written, because base64 depends on letter
        // case: "'sha256-AbC='" has 13 characters and a prefix of 8, so 13 - 8 - 1 leaves the 4 of
        // "AbC=". An empty hash falls through and is dropped at the quote test.
        if (startsWith(token, hash.prefix) && token.size() > length + 1 && token.back() == '\'') {
            m_hashAlgorithmsUsed |= hash.algorithm;
            m_hashes.insert(token.substr(length, token.size() - length - 1));
            return;
        }
    }
    if (startsWith(token, "'nonce-")) {
        // A malformed nonce source is no host source either.
        if (token.size() > 8 && token.back() == '\'')
            m_nonces.insert(token.substr(7, token.size() - 8));
        return;
    }
    if (token[0] == '\'')
        return;
    if (ContentSecurityPolicySourceExpression* source = ContentSecurityPolicySourceExpression::parse(token))
        m_hostSources.append(source);
}

bool ContentSecurityPolicySourceList::allowsURL(ResourceURL* url) const
{
    std::string protocol = lowerASCII(utf8(url->protocol()));
    if (m_allowStar && protocol != "file:" && protocol != "blob:" && protocol != "data:")
        return true;
    if (m_allowSelf && m_selfURL) {
        if (equalsIgnoringCase(utf8(url->origin()), utf8(m_selfURL->origin())) && utf8(url->origin()) != "null")
            return true;
        std::string selfProtocol = lowerASCII(utf8(m_selfURL->protocol()));
        // A second way to be 'self', by protocol, host and port, where a written standard port and
        // a missing one count as the same. The test for an empty hostname keeps URLs without a
        // host from matching each other.
        if (protocol == selfProtocol && equalsIgnoringCase(utf8(url->hostname()), utf8(m_selfURL->hostname()))
            && !utf8(url->hostname()).empty()
            && portsMatch(utf8(m_selfURL->port()), utf8(url->port()), protocol))
            return true;
    }
    for (const std::string& scheme : m_schemes) {
        if (schemeMatches(scheme, protocol))
            return true;
    }
    for (ContentSecurityPolicySourceExpression* source : m_hostSources) {
        if (source->matches(url))
            return true;
    }
    return false;
}

bool ContentSecurityPolicySourceList::allowsNonce(String* nonce) const
{
    if (!nonce || nonce->isEmpty())
        return false;
    String* trimmed = nonce->trim();
    // Stored nonces hold no spaces, since the policy was split at them, so the given value is
    // trimmed before the exact, case-sensitive lookup. A value of spaces alone is not found.
    return m_nonces.count(utf8(trimmed));
}

bool ContentSecurityPolicySourceList::allowsHash(String* content) const
{
    if (!content || content->isEmpty() || !m_hashAlgorithmsUsed)
        return false;
    std::string bytes = utf8(content);
    // Only algorithms named by some source are computed. All hashes share one set, which cannot
    // mix up the algorithms because their base64 digests differ in length (44, 64 and 88
    // characters).
    for (int algorithm : { Cryptographic::HashSHA256, Cryptographic::HashSHA384, Cryptographic::HashSHA512 }) {
        if (!(m_hashAlgorithmsUsed & algorithm))
            continue;
        Cryptographic digest(algorithm);
        digest.update(algorithm, bytes);
        if (m_hashes.count(digest.digest(Cryptographic::DigestBase64)))
            return true;
    }
    return false;
}

// ---- Directive lists -----------------------------------------------------------------------------

ContentSecurityPolicyDirectiveList::ContentSecurityPolicyDirectiveList(
    ContentSecurityPolicy* policy, String* header, int headerType, ResourceURL* selfURL)
    : m_policy(policy)
    , m_selfURL(selfURL)
    , m_header(header && !header->isEmpty() ? header : nullptr)
    , m_headerType(headerType)
{
    std::string text = utf8(header);
    bool warnedUnknown = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(";,", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            addDirective(text.substr(start, end - start), warnedUnknown);
        start = end + 1;
    }
}

void ContentSecurityPolicyDirectiveList::addDirective(const std::string& text, bool& warnedUnknown)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isPolicySpace(text[i]))
            ++i;
        size_t begin = i;
        while (i < text.size() && !isPolicySpace(text[i]))
            ++i;
        if (i > begin)
            tokens.push_back(text.substr(begin, i - begin));
    }
    if (tokens.empty())
        return;
    const DirectiveName* found = nullptr;
    for (const DirectiveName& name : directiveNames) {
        if (equalsIgnoringCase(tokens[0], name.name)) {
            found = &name;
            break;
        }
    }
    if (!found) {
        // One line per policy text, however many unknown names it holds.
        if (!warnedUnknown) {
            warnedUnknown = true;
            QUENDRIL_LOG_WARN("Unrecognized Content-Security-Policy directive '%s' ignored", tokens[0].substr(0, 64).c_str());
        }
        return;
    }
    if (found->name == std::string("frame-src"))
        QUENDRIL_LOG_INFO("'frame-src' is deprecated. Using 'child-src' is recommended instead.");
    // The slot decides what is a repeat, so child-src after frame-src counts as one too and its
    // sources are not read.
    if (m_lists[found->type]) {
        m_policy->reportViolation(String::fromUTF8(tokens[0]), String::emptyString);
        return;
    }
    // A directive without sources still gets a list. The empty list matches nothing, which is a
    // refusal, while a null slot means the directive was not given.
    auto* list = new ContentSecurityPolicySourceList(m_selfURL);
    for (size_t t = 1; t < tokens.size(); ++t)
        list->addToken(tokens[t]);
    m_lists[found->type] = list;
}

ContentSecurityPolicySourceList* ContentSecurityPolicyDirectiveList::listFor(ContentSecurityPolicy::DirectiveType type) const
{
    return type >= 0 && type < 10 ? m_lists[type] : nullptr;
}

ContentSecurityPolicySourceList* ContentSecurityPolicyDirectiveList::listOrDefault(ContentSecurityPolicy::DirectiveType type) const
{
    ContentSecurityPolicySourceList* list = listFor(type);
    return list ? list : m_lists[ContentSecurityPolicy::DefaultSrc];
}

bool ContentSecurityPolicyDirectiveList::allowSource(ContentSecurityPolicy::DirectiveType type, ResourceURL* url) const
{
    if (lowerASCII(utf8(url->protocol())) == "about:")
        return true;
    ContentSecurityPolicySourceList* list = listFor(type);
    if (!list) {
        // base-uri and form-action have no fallback, so without a list of their own they pass even
        // when default-src is given; img-src, for one, is then judged by default-src.
        if (!fallsBackToDefault(type) || !m_lists[ContentSecurityPolicy::DefaultSrc])
            return true;
        list = m_lists[ContentSecurityPolicy::DefaultSrc];
    }
    return list->allowsURL(url);
}

bool ContentSecurityPolicyDirectiveList::allowInline(
    ContentSecurityPolicy::DirectiveType type, String* content, String* nonce) const
{
    ContentSecurityPolicySourceList* list = listOrDefault(type);
    if (!list)
        return true;
    // 'unsafe-inline' stops counting once the list holds a nonce or a hash; then the element needs
    // a matching nonce or its content a matching hash. Content is hashed last, only if the cheaper
    // tests failed.
    return list->allowsInline() || list->allowsNonce(nonce) || list->allowsHash(content);
}

bool ContentSecurityPolicyDirectiveList::allowNonceOrSource(
    ContentSecurityPolicy::DirectiveType type, String* nonce, ResourceURL* url) const
{
    ContentSecurityPolicySourceList* list = listOrDefault(type);
    if (!list)
        return true;
    // A matching nonce admits the load whatever its URL. Without one the URL is judged, here with
    // default-src as the fallback for every type, unlike in allowSource.
    if (list->allowsNonce(nonce))
        return true;
    if (lowerASCII(utf8(url->protocol())) == "about:")
        return true;
    return list->allowsURL(url);
}

bool ContentSecurityPolicyDirectiveList::allowEval(ContentSecurityPolicy::DirectiveType type) const
{
    ContentSecurityPolicySourceList* list = listOrDefault(type);
    return !list || list->allowsEval();
}

} // namespace Quendril
