#include "platform/network/curl/CookieJar.h"

#include <curl/curl.h>
#include <libpsl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace Quendril {

namespace CookieJar {

namespace {

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string toASCIILower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool hasLineBreaker(const std::string& text)
{
    for (char c : text) {
        if (c == '\t' || c == '\n' || c == '\r' || c == '\0')
            return true;
    }
    return false;
}

// A decimal integer with an optional sign and nothing else.
bool parseInteger(const std::string& text, long long& result)
{
    if (text.empty())
        return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    for (size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9')
            return false;
    }
    errno = 0;
    result = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

} // namespace

bool isIPAddressHost(const std::string& host)
{
    if (host.empty())
        return false;
    // IPv6 literals come bracketed, and only they hold a ":".
    if (host[0] == '[' || host.find(':') != std::string::npos)
        return true;
    // A host whose last label is a number is read as an IPv4 address by the
    // resolver ("127.1", "0x7f.1" and dotted quads alike).
    size_t end = host.size();
    if (host[end - 1] == '.')
        --end;
    size_t start = host.rfind('.', end ? end - 1 : 0);
    start = start == std::string::npos ? 0 : start + 1;
    if (start >= end)
        return false;
    std::string last = toASCIILower(host.substr(start, end - start));
    size_t digits = last.compare(0, 2, "0x") == 0 ? 2 : 0;
    for (size_t i = digits; i < last.size(); ++i) {
        char c = last[i];
        bool isDigit = c >= '0' && c <= '9';
        bool isHexLetter = digits && c >= 'a' && c <= 'f';
        if (!isDigit && !isHexLetter)
            return false;
    }
    return true;
}

bool isShareableDomain(const std::string& domain)
{
    std::string bare = toASCIILower(!domain.empty() && domain[0] == '.' ? domain.substr(1) : domain);
    if (!bare.empty() && bare.back() == '.')
        bare.pop_back();
    // One label ("com", "localhost") names a whole top-level domain.
    size_t dot = bare.find('.');
    if (bare.empty() || dot == std::string::npos || dot == 0)
        return false;
    if (isIPAddressHost(bare))
        return false;
    // Public suffixes ("co.uk", "github.io") are shared by unrelated sites.
    return !psl_is_public_suffix(psl_builtin(), bare.c_str());
}

std::vector<std::string> splitString(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

std::string trimWhiteSpace(const std::string& text)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && isWhiteSpace(text[start]))
        ++start;
    while (end > start && isWhiteSpace(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

std::string CookieLine::toFileLine() const
{
    std::string line = domain;
    line += '\t';
    line += (!domain.empty() && domain[0] == '.') ? "TRUE" : "FALSE";
    line += '\t';
    line += path;
    line += '\t';
    line += secure ? "TRUE" : "FALSE";
    line += '\t';
    line += std::to_string(expiry);
    line += '\t';
    line += name;
    line += '\t';
    line += value;
    return line;
}

std::string defaultCookiePath(const std::string& urlPath)
{
    // The page's directory: up to (not including) the last "/" of a path
    // that starts with "/". A page at the root, or a path that does not
    // start with "/", gives the whole site.
    size_t lastSlash = urlPath.rfind('/');
    if (!urlPath.empty() && urlPath[0] == '/' && lastSlash != 0 && lastSlash != std::string::npos)
        return urlPath.substr(0, lastSlash);
    return "/";
}

std::string setCookieName(const std::string& headerValue)
{
    std::string first = headerValue.substr(0, headerValue.find(';'));
    size_t equals = first.find('=');
    return trimWhiteSpace(equals == std::string::npos ? first : first.substr(0, equals));
}

std::vector<std::string> pathRepairLines(const std::vector<std::string>& list, const std::vector<std::string>& names,
    const std::string& host, const std::string& urlPath)
{
    static const std::string httpOnly = "#HttpOnly_";
    std::vector<std::string> lines;
    std::string path = defaultCookiePath(urlPath);
    for (const std::string& entry : list) {
        bool hidden = entry.compare(0, httpOnly.size(), httpOnly) == 0;
        std::vector<std::string> fields = splitString(hidden ? entry.substr(httpOnly.size()) : entry, '\t');
        if (fields.size() < 7 || (!fields[2].empty() && fields[2][0] == '/'))
            continue;
        if (std::find(names.begin(), names.end(), fields[5]) == names.end() || !domainMatches(fields[0], host))
            continue;
        auto join = [&](const std::string& cookiePath, const std::string& expiry) {
            std::string line = hidden ? httpOnly : std::string();
            for (size_t i = 0; i < fields.size(); ++i) {
                if (i)
                    line += '\t';
                line += i == 2 ? cookiePath : i == 4 ? expiry : fields[i];
            }
            return line;
        };
        // An expiry in the past replaces the stored cookie, which is then
        // dropped as expired.
        lines.push_back(join(fields[2], "1"));
        lines.push_back(join(path, fields[4]));
    }
    return lines;
}

bool buildCookieLine(const std::string& host, const std::string& urlPath, const std::string& cookieText,
    int64_t nowSeconds, const DateParser& parseDate, CookieLine& line)
{
    std::vector<std::string> parts = splitString(cookieText, ';');
    const std::string& first = parts[0];
    size_t equals = first.find('=');
    if (equals == std::string::npos) {
        line.name = trimWhiteSpace(first);
        line.value.clear();
    } else {
        // The value is everything after the first "=", so values that hold
        // "=" themselves (base64 padding, nested pairs) stay whole.
        line.name = trimWhiteSpace(first.substr(0, equals));
        line.value = trimWhiteSpace(first.substr(equals + 1));
    }
    if (line.name.empty() && line.value.empty())
        return false;
    if (hasLineBreaker(line.name) || hasLineBreaker(line.value))
        return false;
    if (line.name.size() + line.value.size() > kMaxNameAndValue)
        return false;

    // Host names compare without case: the jar keeps them in lower case.
    line.domain = toASCIILower(host);
    std::string defaultPath = defaultCookiePath(urlPath);
    line.path = defaultPath;
    line.secure = false;
    line.expiry = 0;
    line.deletes = false;

    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        size_t partEquals = part.find('=');
        if (partEquals == std::string::npos) {
            std::string flag = toASCIILower(trimWhiteSpace(part));
            if (flag == "secure")
                line.secure = true;
            // An HttpOnly cookie is the server's: a script can make none.
            if (flag == "httponly")
                return false;
            continue;
        }
        std::string key = toASCIILower(trimWhiteSpace(part.substr(0, partEquals)));
        std::string value = trimWhiteSpace(part.substr(partEquals + 1));
        if (hasLineBreaker(value) || key == "httponly")
            return false;
        if (key == "expires") {
            double milliseconds = 0;
            bool parsed = false;
            if (parseDate) {
                parsed = parseDate(value, milliseconds);
            } else {
                time_t seconds = curl_getdate(value.c_str(), nullptr);
                if (seconds != -1) {
                    milliseconds = static_cast<double>(seconds) * 1000.0;
                    parsed = true;
                }
            }
            if (parsed && milliseconds == milliseconds) {
                int64_t expiry = static_cast<int64_t>(milliseconds / 1000.0);
                // A date in the past deletes the cookie.
                if (expiry <= nowSeconds) {
                    line.deletes = true;
                    line.expiry = 1;
                } else {
                    line.deletes = false;
                    line.expiry = expiry;
                }
            }
        } else if (key == "max-age") {
            long long seconds = 0;
            if (!parseInteger(value, seconds))
                continue;
            if (seconds <= 0) {
                // Max-Age of zero or less deletes the cookie.
                line.deletes = true;
                line.expiry = 1;
            } else if (8.64e15 - static_cast<double>(nowSeconds) >= static_cast<double>(seconds)) {
                line.deletes = false;
                line.expiry = nowSeconds + seconds;
            }
        } else if (key == "domain") {
            if (value.empty())
                continue;
            // A page may widen a cookie to its own domain or a parent of it,
            // never hand one to an unrelated site.
            std::string bare = toASCIILower(value[0] == '.' ? value.substr(1) : value);
            std::string lowerHost = toASCIILower(host);
            bool covers = !bare.empty()
                && (lowerHost == bare
                    || (lowerHost.size() > bare.size() && lowerHost.compare(lowerHost.size() - bare.size(), bare.size(), bare) == 0
                        && lowerHost[lowerHost.size() - bare.size() - 1] == '.'));
            if (!covers)
                return false;
            // An IP address has no sub-domains, and a public suffix or a
            // single label would hand the cookie to every site below it:
            // such a Domain names the host itself at most, and then the
            // cookie stays with that host alone.
            if (isIPAddressHost(lowerHost) || !isShareableDomain(bare)) {
                if (bare != lowerHost)
                    return false;
                line.domain = lowerHost;
                continue;
            }
            // A Domain attribute shares the cookie with sub-domains; stored
            // without the leading dot, the cookie would not even reach the
            // page that set it when that page is on a sub-domain.
            line.domain = "." + bare;
        } else if (key == "path") {
            // Only an absolute path replaces the default one; "Path=foo"
            // or an empty value leaves the page's directory (later
            // attributes still win, so an invalid one restores it).
            line.path = !value.empty() && value[0] == '/' ? value : defaultPath;
        }
    }
    return true;
}

bool domainMatches(const std::string& storedDomain, const std::string& requestHost)
{
    // Host names compare without case, whatever case an older jar or a
    // caller used.
    std::string cookieDomain = toASCIILower(storedDomain);
    std::string host = toASCIILower(requestHost);
    if (cookieDomain.empty() || host.empty())
        return false;
    if (cookieDomain == host)
        return true;
    if (cookieDomain[0] != '.')
        return false;
    // A stored domain cookie on a public suffix or a part of an IP address
    // (from an older jar) reaches only the host it names.
    if (isIPAddressHost(host) || !isShareableDomain(cookieDomain))
        return cookieDomain.compare(1, std::string::npos, host) == 0;
    // ".example.org" covers example.org itself and every host below it, and
    // nothing else: a host that is only part of the domain ("exam") must not
    // read another site's cookies.
    if (cookieDomain.compare(1, std::string::npos, host) == 0)
        return true;
    return host.size() > cookieDomain.size()
        && host.compare(host.size() - cookieDomain.size(), cookieDomain.size(), cookieDomain) == 0;
}

bool pathMatches(const std::string& cookiePath, const std::string& urlPath)
{
    // The cookie's path is the request path itself, or a prefix of it that
    // ends in "/" or is followed in the request path by "/": "/x" covers
    // "/x/z" but not "/xy". A path that does not start with "/" (from an
    // older jar) covers nothing.
    if (cookiePath.empty() || cookiePath[0] != '/')
        return false;
    if (urlPath.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    return urlPath.size() == cookiePath.size() || cookiePath.back() == '/' || urlPath[cookiePath.size()] == '/';
}

bool hasHttpOnlyCookie(const std::vector<std::string>& list, const CookieLine& line)
{
    static const std::string prefix = "#HttpOnly_";
    std::string domain = toASCIILower(line.domain);
    std::string path = toASCIILower(line.path);
    std::string name = toASCIILower(line.name);
    for (const std::string& entry : list) {
        if (entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::vector<std::string> fields = splitString(entry.substr(prefix.size()), '\t');
        if (fields.size() >= 7 && toASCIILower(fields[0]) == domain && toASCIILower(fields[2]) == path
            && toASCIILower(fields[5]) == name)
            return true;
    }
    return false;
}

bool isLoopbackHost(const std::string& host)
{
    std::string lower = toASCIILower(host);
    if (!lower.empty() && lower.back() == '.')
        lower.pop_back();
    if (lower == "localhost" || (lower.size() > 10 && lower.compare(lower.size() - 10, 10, ".localhost") == 0))
        return true;
    if (lower == "[::1]" || lower == "::1")
        return true;
    // 127.a.b.c, four decimal parts each below 256.
    std::vector<std::string> parts = splitString(lower, '.');
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const std::string& part : parts) {
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        if (std::atoi(part.c_str()) > 255)
            return false;
    }
    return true;
}

bool isSecureCookieURL(bool https, const std::string& host)
{
    return https || isLoopbackHost(host);
}

std::string cookieHeaderValue(const std::vector<std::string>& list, const std::string& host,
    const std::string& urlPath, int64_t nowSeconds, bool secureURL)
{
    std::string path = urlPath.empty() ? std::string("/") : urlPath;
    std::string result;
    for (const std::string& entry : list) {
        std::vector<std::string> fields = splitString(entry, '\t');
        if (fields.size() < 7)
            continue;
        if (fields[0].compare(0, 10, "#HttpOnly_") == 0)
            continue;
        if (!domainMatches(fields[0], host))
            continue;
        if (!pathMatches(fields[2], path))
            continue;
        // A Secure cookie never travels in the clear.
        if (fields[3] == "TRUE" && !secureURL)
            continue;
        long long expiry = std::strtoll(fields[4].c_str(), nullptr, 10);
        if (expiry != 0 && expiry < nowSeconds)
            continue;
        if (!result.empty())
            result += "; ";
        result += fields[5];
        result += '=';
        result += fields[6];
    }
    return result;
}

bool writeCookieFile(const std::string& path, const std::vector<std::string>& lines)
{
    if (path.empty())
        return false;
    static std::atomic<unsigned> counter { 0 };
    std::string temporaryPath = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    FILE* file = std::fopen(temporaryPath.c_str(), "wb");
    if (!file)
        return false;
    std::string content = "# Netscape HTTP Cookie File\n"
                          "# This file is written by the engine; edits are lost at the next save.\n\n";
    for (const std::string& line : lines) {
        content += line;
        content += '\n';
    }
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    ok = std::fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = std::rename(temporaryPath.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporaryPath.c_str());
    return ok;
}

} // namespace CookieJar

} // namespace Quendril
