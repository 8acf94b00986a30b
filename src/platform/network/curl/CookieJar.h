// The engine side of the cookie jar, in byte strings: turning a
// document.cookie assignment into one Netscape cookie-file line, choosing the
// stored cookies that apply to a URL, and writing the jar file so that it is
// never seen half-written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quendril {

namespace CookieJar {

// One cookie in the seven fields of a cookie-file line.
struct CookieLine {
    std::string domain;
    std::string path;
    bool secure = false;
    // Seconds since 1970; 0 for a cookie that ends with the session.
    int64_t expiry = 0;
    std::string name;
    std::string value;
    // The assignment asked for the cookie to be deleted (Max-Age of 0 or
    // less, or an Expires date in the past).
    bool deletes = false;

    // "domain<TAB>TRUE|FALSE<TAB>path<TAB>secure<TAB>expiry<TAB>name<TAB>value".
    std::string toFileLine() const;
};

using DateParser = std::function<bool(const std::string& text, double& milliseconds)>;

// The most bytes a cookie's name and value may hold together.
constexpr size_t kMaxNameAndValue = 4096;

// Builds the line for an assignment (by a page script, never a server) on a
// URL with the given host name and path. False when the text cannot make a
// cookie: an empty text, a name or value holding a tab or line break (which
// would corrupt the jar file), a name and value longer than kMaxNameAndValue
// bytes together, an HttpOnly attribute (only servers set such cookies), or
// a Domain attribute that is neither the host nor a parent domain of it, or
// that names a public suffix, a single label or part of an IP address other
// than the host itself. A Domain naming the host, when the host is an IP
// address or cannot be shared with sub-domains, makes a host-only cookie.
bool buildCookieLine(const std::string& host, const std::string& urlPath, const std::string& cookieText,
    int64_t nowSeconds, const DateParser& parseDate, CookieLine& line);

// The path a cookie set from a URL path takes when it names none, or names
// one that does not start with "/": the directory of the URL path ("/x" for
// "/x/y.html"), or "/".
std::string defaultCookiePath(const std::string& urlPath);

// The name of the cookie a Set-Cookie header value sets.
std::string setCookieName(const std::string& headerValue);

// curl keeps the Path attribute of a Set-Cookie header as it came ("foo"),
// and matches such a cookie as if its path were "/", so that it goes to
// every path of the site. For each listed cookie (curl's list form) of one
// of the names, on a domain that matches host, whose path does not start
// with "/": a line that removes it (the stored line with an expiry in the
// past) and then the line that stores it again on the default path of
// urlPath.
std::vector<std::string> pathRepairLines(const std::vector<std::string>& list, const std::vector<std::string>& names,
    const std::string& host, const std::string& urlPath);

// True for hosts that are IP addresses: IPv6 literals and hosts whose last
// label is a decimal or "0x" number.
bool isIPAddressHost(const std::string& host);
// True when a cookie may be shared with the sub-domains of the domain (a
// leading "." ignored): it has at least two labels, is no IP address and is
// not a public suffix.
bool isShareableDomain(const std::string& domain);

// The cookie-domain test of a stored domain field against a host name.
bool domainMatches(const std::string& cookieDomain, const std::string& host);
// The cookie-path test of a stored path against a URL path.
bool pathMatches(const std::string& cookiePath, const std::string& urlPath);

// "name=value; ..." of the listed cookies (curl's list form, one cookie-file
// line each) that apply to host and path and have not expired. HttpOnly
// cookies are never included, Secure ones only for a secure URL.
std::string cookieHeaderValue(const std::vector<std::string>& list, const std::string& host,
    const std::string& urlPath, int64_t nowSeconds, bool secureURL);

// Whether the listed cookies (curl's list form) hold an HttpOnly cookie that
// the line would replace: the same name, domain (a leading "." included)
// and path, in any letter case, as curl matches them.
bool hasHttpOnlyCookie(const std::vector<std::string>& list, const CookieLine& line);

// True for names that always mean this machine: "localhost" and names under
// it, 127.0.0.0/8 written as a dotted quad, and "[::1]" (or "::1").
bool isLoopbackHost(const std::string& host);
// Whether Secure cookies may go to a URL of this scheme and host: https,
// and plain http to a loopback host, whose traffic never leaves the machine.
bool isSecureCookieURL(bool https, const std::string& host);

// Writes the header and the lines to a temporary file beside path, flushes it
// to disk and renames it over path. On failure the old file is untouched.
bool writeCookieFile(const std::string& path, const std::vector<std::string>& lines);

std::vector<std::string> splitString(const std::string& text, char separator);
std::string trimWhiteSpace(const std::string& text);

} // namespace CookieJar

} // namespace Quendril
