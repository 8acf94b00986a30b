/*
 * Turns a URL and an optional base into one resolved string plus offsets that mark its components.
 * construct trims, percent-encodes and resolves the reference, then splitComponents finds the
 * offsets, a second time if dot segments were removed. The accessors cut substrings at those
 * offsets, so offsets and m_urlString must change together. The createWith functions splice new
 * text in at the offsets and parse the whole result again as a new object. ReferrerURL builds on
 * origins and kinds to choose what a request reveals, and the functions at the end encode and
 * decode percent escapes.
 */
#include "platform/url/ResourceURL.h"

#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/StringUtilities.h"

#include <gc/gc_typed.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace Quendril {

namespace {

using CodePoints = std::u32string;
constexpr size_t npos = CodePoints::npos;

// Copies a string into a buffer that can be searched and spliced. Null gives empty text, which is
// why many callers pass their argument on without a null test.
CodePoints unitsOf(const String* string)
{
    CodePoints text;
    if (!string)
        return text;
    size_t length = string->length();
    text.resize(length);
    for (size_t i = 0; i < length; ++i)
        text[i] = string->charAt(i);
    return text;
}

String* makeString(const CodePoints& text)
{
    if (text.empty())
        return String::emptyString;
    return String::fromUTF32Units(text);
}

CodePoints ascii(const char* text)
{
    CodePoints result;
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended into a huge
    // code point.
    for (; *text; ++text)
        result.push_back(static_cast<unsigned char>(*text));
    return result;
}

// Folds A to Z alone; other letters stay as they are, so comparisons do not depend on a locale.
char32_t lowerASCII(char32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

CodePoints toLowerASCII(CodePoints text)
{
    for (char32_t& c : text)
        c = lowerASCII(c);
    return text;
}

// Compares from the given offset; text that ends before the prefix does is a mismatch.
bool startsWithIgnoringCase(const CodePoints& text, const char* prefix, size_t offset = 0)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (offset + i >= text.size() || lowerASCII(text[offset + i]) != lowerASCII(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool startsWith(const CodePoints& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size() || text[i] != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

bool equalsIgnoringCase(const CodePoints& a, const CodePoints& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerASCII(a[i]) != lowerASCII(b[i]))
            return false;
    }
    return true;
}

bool equalsIgnoringCase(const CodePoints& a, const char* b)
{
    return equalsIgnoringCase(a, ascii(b));
}

size_t findText(const CodePoints& text, const char* needle, size_t start = 0)
{
    return text.find(ascii(needle), start);
}

// Leading and trailing C0 controls and spaces are no part of a URL.
bool isTrimmedCodePoint(char32_t c) { return c <= 0x20; }

bool isASCIIAlphanumeric(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "%" counts as kept, so text that is already escaped passes unchanged. Without that, each new
// parse of a URL, as the createWith functions do, would turn "%20" into "%2520". Space, quotes,
// "<", ">", backslash and everything outside ASCII are among what gets escaped.
bool isKeptInURLMode(char32_t c)
{
    if (isASCIIAlphanumeric(c))
        return true;
    switch (c) {
    case ':': case '/': case '?': case '#': case '[': case ']': case '@':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
    case '-': case '.': case '_': case '~': case '%':
        return true;
    default:
        return false;
    }
}

// Stricter than URL mode: "%", "+", "&" and "=" are escaped too, so a form value cannot be
// mistaken for the separators around it.
bool isKeptInFormMode(char32_t c)
{
    return isASCIIAlphanumeric(c) || c == '*' || c == '-' || c == '.' || c == '_';
}

// Takes a value from 0 to 255, since the high half indexes the digit table directly; 0xE9 gives
// "%E9".
void appendPercentByte(CodePoints& out, unsigned byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(static_cast<unsigned char>(digits[byte >> 4]));
    out.push_back(static_cast<unsigned char>(digits[byte & 0xF]));
}

// Resolves "." and ".." segments by copying the path to out and dropping the last copied segment
// at each "..". For "/a/b/../c", out is "/a/b/" when ".." is reached, is cut back to "/a/", and
// ends as "/a/c". A path without such segments is returned as it is, with changed false.
CodePoints removeDotSegmentsOf(const CodePoints& path, bool& changed)
{
    changed = false;
    if (path.size() < 2)
        return path;
    // A dot matters when it begins a segment made of nothing but "." or "..", so names such as
    // "/.hidden" or "/a..b" do not count.
    bool hasDotSegment = false;
    for (size_t i = 0; i + 1 < path.size() && !hasDotSegment; ++i) {
        if (path[i] != '/' || path[i + 1] != '.')
            continue;
        size_t after = i + 2;
        if (after == path.size() || path[after] == '/')
            hasDotSegment = true;
        else if (path[after] == '.' && (after + 1 == path.size() || path[after + 1] == '/'))
            hasDotSegment = true;
    }
    if (!hasDotSegment)
        return path;

    CodePoints out;
    // The first character is copied unseen, which makes path[i - 1] valid from the first step of
    // the loop.
    out.push_back(path[0]);
    size_t n = path.size();
    size_t i = 1;
    // Removes the trailing slash and then the name before it, leaving the slash in front. A lone
    // "/" stays, so "/../a" becomes "/a" and cannot climb above the root.
    auto dropLastSegment = [&out] {
        if (out.size() > 1 && out.back() == '/')
            out.pop_back();
        while (!out.empty() && out.back() != '/')
            out.pop_back();
    };
    while (i < n) {
        // Looks back in the input rather than in out, so a dot right after a skipped "../" is
        // still seen as the start of a segment.
        if (path[i] == '.' && path[i - 1] == '/') {
            if (i + 1 < n && path[i + 1] == '/') {
                i += 2;
                continue;
            }
            if (i + 1 == n) {
                i += 1;
                continue;
            }
            if (path[i + 1] == '.' && (i + 2 == n || path[i + 2] == '/')) {
                // Skips the slash after ".." as well, because out already ends with one.
                i += (i + 2 == n) ? 2 : 3;
                dropLastSegment();
                continue;
            }
        }
        out.push_back(path[i++]);
    }
    // Reached when the path did not begin with a slash: "a/.." drops everything and becomes "/".
    if (out.empty())
        out.push_back('/');
    changed = out != path;
    return out;
}

// Escapes each code point outside the mode's kept set as the percent-encoded bytes of its UTF-8
// form. The changed flag lets callers go on using their original string when nothing had to be
// escaped.
CodePoints percentEncode(const CodePoints& text, bool formMode, bool& changed)
{
    changed = false;
    bool needsEncoding = false;
    for (char32_t c : text) {
        if (formMode ? !isKeptInFormMode(c) : !isKeptInURLMode(c)) {
            needsEncoding = true;
            break;
        }
    }
    if (!needsEncoding)
        return text;
    changed = true;
    size_t length = text.size();
    // Trailing NULs are dropped instead of becoming "%00". NUL is in neither kept set, so text
    // that ends in one does get past the early return above.
    while (length && text[length - 1] == 0)
        --length;
    CodePoints out;
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (formMode ? isKeptInFormMode(c) : isKeptInURLMode(c)) {
            out.push_back(c);
            continue;
        }
        // A real "+" is not kept in form mode and becomes "%2B", so the two stay distinguishable.
        if (formMode && c == ' ') {
            out.push_back('+');
            continue;
        }
        // UTF-8 by size of the code point. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 |
        // 0x02 and 0x80 | 0x2C give "%E2%82%AC".
        if (c < 0x80) {
            appendPercentByte(out, c);
        } else if (c < 0x800) {
            appendPercentByte(out, 0xC0 | (c >> 6));
            appendPercentByte(out, 0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            appendPercentByte(out, 0xE0 | (c >> 12));
            appendPercentByte(out, 0x80 | ((c >> 6) & 0x3F));
            appendPercentByte(out, 0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            appendPercentByte(out, 0xF0 | (c >> 18));
            appendPercentByte(out, 0x80 | ((c >> 12) & 0x3F));
            appendPercentByte(out, 0x80 | ((c >> 6) & 0x3F));
            appendPercentByte(out, 0x80 | (c & 0x3F));
        } else {
            QUENDRIL_LOG_INFO("Got invalid unicode while convert to PercentEncoding(URI Encoding). Ignore it");
        }
    }
    return out;
}

// The index of the ":" that ends a scheme at the start of text (a letter,
// then letters, digits, "+", "-" or "."), or npos when text does not start
// with one.
size_t schemeEnd(const CodePoints& text)
{
    // Setting bit 0x20 folds an ASCII capital to lower case, so one range test covers both cases.
    if (text.empty() || !((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z'))
        return npos;
    for (size_t i = 1; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == ':')
            return i;
        // A "/", "?" or "#" before the first ":" ends the search here, so "a/b:c" is a relative
        // reference.
        if (!isASCIIAlphanumeric(c) && c != '+' && c != '-' && c != '.')
            return npos;
    }
    return npos;
}

// Schemes whose URLs always have a host and a hierarchical path.
bool isSpecialScheme(const CodePoints& lowerScheme)
{
    // Exact comparison: the caller passes the scheme in lower case and without its ":".
    for (const char* name : { "http", "https", "ws", "wss", "ftp", "file" }) {
        if (lowerScheme == ascii(name))
            return true;
    }
    return false;
}

// Where the path, query and fragment of a base URL start (each the end of
// the text when absent). The authority after "//" ends at the first "/",
// "?" or "#".
struct BaseParts {
    size_t pathStart;
    size_t queryStart;
    size_t fragmentStart;
};

BaseParts splitBase(const CodePoints& base, size_t colon)
{
    BaseParts parts;
    size_t position = colon + 1;
    if (position + 1 < base.size() && base[position] == '/' && base[position + 1] == '/') {
        position += 2;
        while (position < base.size() && base[position] != '/' && base[position] != '?' && base[position] != '#')
            ++position;
    }
    parts.pathStart = position;
    parts.fragmentStart = base.find('#', position);
    if (parts.fragmentStart == npos)
        parts.fragmentStart = base.size();
    parts.queryStart = base.find('?', position);
    // A "?" behind the "#" belongs to the fragment, so the query is then empty and starts where
    // the fragment does.
    if (parts.queryStart == npos || parts.queryStart > parts.fragmentStart)
        parts.queryStart = parts.fragmentStart;
    return parts;
}

// Builds the collector's layout for a typed object: words whose bit is set are followed as
// pointers, the others are ignored. A new pointer field in these classes must be added to the word
// lists, or what it points to may be collected while still in use.
GC_descr makeDescriptor(size_t objectSize, std::initializer_list<size_t> pointerWords)
{
    GC_word bitmap[GC_BITMAP_SIZE(ResourceURL) + 1] = { 0 };
    for (size_t word : pointerWords)
        GC_set_bit(bitmap, word);
    return GC_make_descriptor(bitmap, objectSize / sizeof(GC_word));
}

// Word indices of the three string fields: they follow the virtual table.
constexpr size_t kInputStringWord = 1;
// These indices mirror the declaration order of the fields; reordering the fields without changing
// them would make the collector look at the wrong words.
constexpr size_t kURLStringWord = 2;
constexpr size_t kBaseStringWord = 3;

} // namespace

void* ResourceURL::allocate(size_t size, GC_descr descriptor)
{
    void* object = GC_malloc_explicitly_typed(size, descriptor);
    RELEASE_ASSERT(object);
    return object;
}

void* ResourceURL::operator new(size_t size)
{
    static const GC_descr descriptor = makeDescriptor(sizeof(ResourceURL), { kInputStringWord, kURLStringWord, kBaseStringWord });
    // A larger subclass without its own operator new would end up here with a descriptor that does
    // not cover its fields; the assertion stops that.
    RELEASE_ASSERT(size == sizeof(ResourceURL));
    return allocate(size, descriptor);
}

void ResourceURL::operator delete(void* block) noexcept
{
    GC_FREE(block);
}

void* ReferrerURL::operator new(size_t size)
{
    static const GC_descr descriptor = makeDescriptor(sizeof(ReferrerURL), { kInputStringWord, kURLStringWord, kBaseStringWord });
    RELEASE_ASSERT(size == sizeof(ReferrerURL));
    return allocate(size, descriptor);
}

void ReferrerURL::operator delete(void* block) noexcept
{
    GC_FREE(block);
}

// Adds one pointer word to the layout. The index is the base size rounded up to whole words: with
// 8-byte words, a base of 68 bytes would give (68 + 7) / 8 = 9. The constructor checks that the
// field really is there.
void* DocumentURL::operator new(size_t size)
{
    // The submission record follows the URL's own fields, pointer-aligned.
    static const size_t submissionWord = (sizeof(ResourceURL) + sizeof(GC_word) - 1) / sizeof(GC_word);
    static const GC_descr descriptor
        = makeDescriptor(sizeof(DocumentURL), { kInputStringWord, kURLStringWord, kBaseStringWord, submissionWord });
    RELEASE_ASSERT(size == sizeof(DocumentURL));
    return allocate(size, descriptor);
}

void DocumentURL::operator delete(void* block) noexcept
{
    GC_FREE(block);
}

ResourceURL::ResourceURL(String* url, String* base)
{
    construct(url, base);
}

ResourceURL::ResourceURL(String* url)
{
    construct(url, String::emptyString);
}

// Shares the strings and copies the offsets, so nothing is parsed again.
ResourceURL::ResourceURL(const ResourceURL& other)
    : gc()
    , m_inputString(other.m_inputString)
    , m_urlString(other.m_urlString)
    , m_baseString(other.m_baseString)
    , m_schemeEnd(other.m_schemeEnd)
    , m_authorityStart(other.m_authorityStart)
    , m_userEnd(other.m_userEnd)
    , m_userinfoEnd(other.m_userinfoEnd)
    , m_hostEnd(other.m_hostEnd)
    , m_pathStart(other.m_pathStart)
    , m_queryStart(other.m_queryStart)
    , m_fragmentStart(other.m_fragmentStart)
    , m_end(other.m_end)
    , m_kind(other.m_kind)
    , m_isValid(other.m_isValid)
{
}

ResourceURL* ResourceURL::create(String* url)
{
    return new ResourceURL(url, String::emptyString);
}

// Builds a URL from offsets computed beforehand and skips construct altogether. The parts must
// describe exactly this string, already encoded and resolved, because neither the port nor the
// host is checked and the URL is marked valid.
ResourceURL* ResourceURL::createParsed(String* url, const ResourceURLParts& parts)
{
    auto* result = new ResourceURL();
    result->m_inputString = url;
    result->m_urlString = url;
    result->m_baseString = String::emptyString;
    const Positions& p = parts.positions;
    result->m_schemeEnd = p.schemeEnd;
    result->m_authorityStart = p.authorityStart;
    result->m_userEnd = p.userEnd;
    result->m_userinfoEnd = p.userinfoEnd;
    result->m_hostEnd = p.hostEnd;
    result->m_pathStart = p.pathStart;
    result->m_queryStart = p.queryStart;
    result->m_fragmentStart = p.fragmentStart;
    result->m_end = p.end;
    result->m_kind = parts.kind;
    result->m_isValid = true;
    return result;
}

// Parses into a temporary and returns just the text. Failure is not reported: a relative reference
// without a base comes back as "about:blank".
String* ResourceURL::resolve(String* base, String* url)
{
    return ResourceURL(url, base).urlString();
}

// The order of the steps matters: trimming and encoding come first, so resolution sees the final
// characters; then the reference is joined to the base, the kind is set, the text is split, dot
// segments are removed, and validity is judged last from the finished offsets.
void ResourceURL::construct(String* url, String* base)
{
    if (!base)
        base = String::emptyString;
    if (!url)
        url = String::emptyString;
    if (base->isStringView())
        base = base->toNonViewString();

    // Trim: C0 controls and spaces at both ends, unless nothing else is
    // left.
    CodePoints input = unitsOf(url);
    size_t start = 0;
    size_t stop = input.size();
    while (start < stop && isTrimmedCodePoint(input[start]))
        ++start;
    while (stop > start && isTrimmedCodePoint(input[stop - 1]))
        --stop;
    // Input made up of trimmed characters alone is left whole, so two spaces become "%20%20" and
    // not an empty reference.
    bool trimmed = start < stop && (start > 0 || stop < input.size());
    if (trimmed)
        input = input.substr(start, stop - start);

    bool encoded = false;
    CodePoints u = percentEncode(input, false, encoded);
    // Keeps the caller's string object when its text is already final; a view or changed text gets
    // a new string.
    if (!encoded && !trimmed && !url->isStringView())
        m_inputString = url;
    else
        m_inputString = makeString(u);

    m_schemeEnd = m_authorityStart = m_userEnd = m_userinfoEnd = m_hostEnd = 0;
    m_pathStart = m_queryStart = m_fragmentStart = m_end = 0;
    m_kind = Other;
    m_isValid = false;

    // Resolution, as URL parsing does it: a reference that starts with a
    // scheme and ":" is absolute; anything else is relative and needs a base
    // with a hierarchical path (a "#" alone may follow an opaque one).
    CodePoints b = unitsOf(base);
    size_t colon = schemeEnd(u);
    bool absolute = colon != npos;
    size_t baseColon = schemeEnd(b);
    CodePoints baseScheme = baseColon != npos ? toLowerASCII(b.substr(0, baseColon)) : CodePoints();
    // "http:x" against an http base is a relative reference in the base's
    // scheme.
    if (absolute && baseColon != npos && isSpecialScheme(baseScheme) && !(baseScheme == ascii("file"))
        && toLowerASCII(u.substr(0, colon)) == baseScheme && !(colon + 1 < u.size() && u[colon + 1] == '/')) {
        u = u.substr(colon + 1);
        absolute = false;
    }
    if (absolute) {
        // Schemes are case-insensitive and written lower-case.
        for (size_t i = 0; i < colon; ++i) {
            if (u[i] >= 'A' && u[i] <= 'Z')
                u[i] = u[i] | 0x20;
        }
        // A special scheme other than file always has an authority: what
        // follows the ":", past any slashes, is the host ("https:x" is
        // "https://x/").
        CodePoints scheme = u.substr(0, colon);
        if (isSpecialScheme(scheme) && !(scheme == ascii("file"))
            && !(colon + 2 < u.size() && u[colon + 1] == '/' && u[colon + 2] == '/')) {
            size_t rest = colon + 1;
            while (rest < u.size() && u[rest] == '/')
                ++rest;
            CodePoints tail = u.substr(rest);
            size_t hostEnd = 0;
            while (hostEnd < tail.size() && tail[hostEnd] != '/' && tail[hostEnd] != '?' && tail[hostEnd] != '#')
                ++hostEnd;
            if (hostEnd == tail.size() || tail[hostEnd] != '/')
                tail.insert(hostEnd, 1, U'/');
            u = u.substr(0, colon + 1) + ascii("//") + tail;
        }
    }
    bool failed = false;
    if (!absolute) {
        if (b.empty()) {
            // No base: nothing to resolve against. The text stays harmless.
            u = ascii("about:blank");
            failed = true;
        } else if (baseColon == npos) {
            // A base without a scheme cannot be resolved against; the reference keeps its text and
            // the URL ends up invalid.
            failed = true;
        } else {
            BaseParts parts = splitBase(b, baseColon);
            // Opaque means a scheme outside the special list with no "/" after its colon, such as
            // "about:blank". Against that base "#x" gives "about:blank#x", and other relative
            // references fail.
            bool opaque = !isSpecialScheme(baseScheme) && !(baseColon + 1 < b.size() && b[baseColon + 1] == '/');
            if (opaque) {
                if (startsWith(u, "#"))
                    u = b.substr(0, parts.fragmentStart) + u;
                else
                    failed = true;
            } else if (startsWith(u, "//")) {
                // Takes the scheme from the base and everything else from the reference.
                u = b.substr(0, baseColon + 1) + u;
            } else if (startsWith(u, "/")) {
                u = b.substr(0, parts.pathStart) + u;
            } else if (u.empty()) {
                // An empty reference names the base itself, without its fragment.
                u = b.substr(0, parts.fragmentStart);
            } else if (u[0] == '?') {
                u = b.substr(0, parts.queryStart) + u;
            } else if (u[0] == '#') {
                u = b.substr(0, parts.fragmentStart) + u;
            } else {
                // Replace the last segment of the base's path; an empty path
                // counts as "/".
                CodePoints path = b.substr(parts.pathStart, parts.queryStart - parts.pathStart);
                size_t lastSlash = path.rfind('/');
                CodePoints directory = lastSlash == npos ? ascii("/") : path.substr(0, lastSlash + 1);
                u = b.substr(0, parts.pathStart) + directory + u;
            }
        }
    }
    m_urlString = makeString(u);
    m_baseString = base;

    // Scheme kind: prefix tests on the whole resolved string.
    static const struct {
        const char* prefix;
        SchemeKind kind;
    } kinds[] = { { "file", File }, { "https", Https }, { "http", Http }, { "blob", Blob }, { "data", Data },
        { "about", About }, { "javascript", JavaScript }, { "wss", Wss }, { "ws", Ws } };
    // The first match wins, so "https" must stand before "http" and "wss" before "ws"; otherwise
    // the shorter prefix would claim both.
    for (const auto& entry : kinds) {
        if (startsWithIgnoringCase(u, entry.prefix)) {
            m_kind = entry.kind;
            break;
        }
    }

    // Needs m_urlString and m_kind set beforehand: it splits the former and treats file, blob and
    // data URLs differently by the latter.
    splitComponents();

    // Dot segments of hierarchical paths.
    if (m_schemeEnd && m_schemeEnd < u.size() && u[m_schemeEnd] == '/') {
        // Without a "/" after the scheme the text is opaque, and dots in it, as in a data URL, are
        // left alone. The query is outside the cut, so dots there survive as well.
        CodePoints path = u.substr(m_pathStart, m_queryStart - m_pathStart);
        bool changed = false;
        CodePoints normalized = removeDotSegmentsOf(path, changed);
        if (changed) {
            u = u.substr(0, m_pathStart) + normalized + u.substr(m_queryStart);
            m_urlString = makeString(u);
            // The path has changed length, so each offset from the query on is stale until the
            // text is split again.
            splitComponents();
        }
    }

    m_isValid = !failed && hasValidPort();
    // A URL of a special scheme other than file names a host: a host-less
    // one ("https:/", "http://") names nothing, whether written so or
    // resolved against such a base.
    if (m_isValid && m_schemeEnd) {
        CodePoints scheme = toLowerASCII(u.substr(0, m_schemeEnd - 1));
        if (isSpecialScheme(scheme) && !(scheme == ascii("file")) && m_hostEnd == hostStart())
            m_isValid = false;
    }
}

void ResourceURL::splitComponents()
{
    CodePoints u = unitsOf(m_urlString);
    m_schemeEnd = m_authorityStart = m_userEnd = m_userinfoEnd = m_hostEnd = 0;
    m_pathStart = m_queryStart = m_fragmentStart = m_end = 0;
    size_t colon = u.find(':');
    if (colon == npos)
        return;
    // Reads 0 past the end, so the look-ahead for slashes needs no bounds checks.
    auto at = [&u](size_t i) -> char32_t { return i < u.size() ? u[i] : 0; };
    size_t length = u.size();
    m_schemeEnd = static_cast<uint32_t>(colon + 1);
    size_t authority;
    if (at(m_schemeEnd) == '/' && at(m_schemeEnd + 1) == '/') {
        authority = m_schemeEnd + 2;
        if (m_kind != File) {
            while (at(authority) == '/')
                ++authority;
        }
    } else if (at(m_schemeEnd) == '/') {
        authority = m_schemeEnd + 1;
    } else {
        authority = m_schemeEnd;
    }
    if (authority > length)
        authority = length;
    m_authorityStart = m_userEnd = m_userinfoEnd = static_cast<uint32_t>(authority);

    // The authority ends at the first "/", "?" or "#", where curl ends it
    // too: the host that origins and cookies are judged by must be the host
    // curl connects to, so text after a "?" or "#" ("#@other.example/")
    // never passes for the host. A backslash never gets here: URL-mode percent-encoding escapes it.
    // A "#" before the first "?" starts the fragment, and the "?" belongs to it.
    size_t authorityEnd = authority;
    while (authorityEnd < length && u[authorityEnd] != '/' && u[authorityEnd] != '?' && u[authorityEnd] != '#')
        ++authorityEnd;
    size_t slash = authorityEnd < length && u[authorityEnd] == '/' ? authorityEnd : npos;
    size_t hostEnd;
    size_t queryStart;
    size_t fragmentStart;
    if (slash != npos) {
        size_t question = u.find('?', slash);
        size_t numberSign = u.find('#', slash);
        // The "#" comes first, so the "?" is ordinary fragment text and there is no query.
        if (numberSign != npos && (question == npos || numberSign < question))
            question = npos;
        hostEnd = slash;
        queryStart = question != npos ? question : (numberSign != npos ? numberSign : length);
        fragmentStart = numberSign != npos ? numberSign : length;
    } else {
        size_t question = u.find('?', authority);
        size_t numberSign = u.find('#', authority);
        if (question != npos && (numberSign == npos || question < numberSign)) {
            hostEnd = queryStart = question;
            fragmentStart = u.find('#', question);
            if (fragmentStart == npos)
                fragmentStart = length;
        } else {
            hostEnd = queryStart = fragmentStart = numberSign != npos ? numberSign : length;
        }
    }
    // Host end starts out equal to path start and moves back if a port colon is found below. That
    // difference is how port() and hasValidPort tell whether a port was written.
    m_hostEnd = m_pathStart = static_cast<uint32_t>(hostEnd);
    m_queryStart = static_cast<uint32_t>(queryStart);
    m_fragmentStart = static_cast<uint32_t>(fragmentStart);
    m_end = static_cast<uint32_t>(length);

    // The user information ends at the last "@" of the authority, as curl
    // reads it: an "@" inside the password ("a:b@c@host") is not the start of
    // the host, so the host judged here is the host curl connects to.
    size_t atSign = npos;
    // Runs to the end of the authority without stopping, so the last "@" wins.
    for (size_t i = authority; i < m_hostEnd; ++i) {
        if (u[i] == '@')
            atSign = i;
    }
    if (atSign != npos) {
        m_userEnd = m_userinfoEnd = static_cast<uint32_t>(atSign);
        // The first ":" divides user from password; any later one is part of the password.
        size_t userColon = u.find(':', authority);
        if (userColon != npos && userColon < atSign)
            m_userEnd = static_cast<uint32_t>(userColon);
        // A ":" inside the password is not the port separator.
        size_t portColon = u.find(':', m_userinfoEnd + 1);
        if (portColon != npos && portColon < m_hostEnd)
            m_hostEnd = static_cast<uint32_t>(portColon);
    } else {
        size_t portColon = u.find(':', m_userinfoEnd);
        if (portColon != npos && portColon < m_hostEnd)
            m_hostEnd = static_cast<uint32_t>(portColon);
    }

    // These kinds have no authority, so the offsets collapse and user, host and port read as
    // empty. The path then begins at the authority's start: "data:text/plain,x" has the path
    // "text/plain,x".
    if (m_kind == Blob || m_kind == Data)
        m_userEnd = m_userinfoEnd = m_hostEnd = m_pathStart = m_authorityStart;
}

bool ResourceURL::hasValidPort() const
{
    if (m_hostEnd == m_pathStart)
        return true;
    uint32_t start = m_hostEnd + 1;
    uint32_t length = m_pathStart - start;
    // Limiting the length first keeps the sum at 99999 or below, so it cannot overflow. It also
    // refuses "000080", whatever its value.
    if (length > 5)
        return false;
    uint32_t value = 0;
    for (uint32_t i = start; i < m_pathStart; ++i) {
        char32_t c = m_urlString->charAt(i);
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value < 65536;
}

ResourceURL::Positions ResourceURL::positions() const
{
    Positions p;
    p.schemeEnd = m_schemeEnd;
    p.authorityStart = m_authorityStart;
    p.userEnd = m_userEnd;
    p.userinfoEnd = m_userinfoEnd;
    p.hostEnd = m_hostEnd;
    p.pathStart = m_pathStart;
    p.queryStart = m_queryStart;
    p.fragmentStart = m_fragmentStart;
    p.end = m_end;
    return p;
}

// An empty or reversed range gives the empty string, so accessors can ask for absent components
// without a test of their own.
String* ResourceURL::range(uint32_t start, uint32_t end) const
{
    if (end <= start)
        return String::emptyString;
    return m_urlString->substring(start, end - start);
}

// With user information present, its end is the position of the "@", and the host begins one
// further on.
uint32_t ResourceURL::hostStart() const
{
    return m_userinfoEnd != m_authorityStart ? m_userinfoEnd + 1 : m_userinfoEnd;
}

// The result includes the ":", since the scheme's end lies just past it; origin, serialize and
// isDefaultPort count on that form.
String* ResourceURL::protocol() const
{
    if (!m_schemeEnd)
        return String::emptyString;
    CodePoints scheme = toLowerASCII(unitsOf(m_urlString).substr(0, m_schemeEnd));
    return makeString(scheme);
}

String* ResourceURL::username() const
{
    return range(m_authorityStart, m_userEnd);
}

String* ResourceURL::password() const
{
    // Without a password both ends coincide. Otherwise the user's end is the ":", which the + 1
    // below steps over.
    if (m_userEnd == m_userinfoEnd)
        return String::emptyString;
    return range(m_userEnd + 1, m_userinfoEnd);
}

String* ResourceURL::hostname() const
{
    return range(hostStart(), m_hostEnd);
}

String* ResourceURL::port() const
{
    if (m_hostEnd == m_pathStart)
        return String::emptyString;
    return range(m_hostEnd + 1, m_pathStart);
}

String* ResourceURL::host() const
{
    String* name = hostname();
    String* portText = port();
    // An empty port is left out along with its colon, so "h:" reads as "h".
    if (!portText->length())
        return name;
    return makeString(unitsOf(name) + ascii(":") + unitsOf(portText));
}

String* ResourceURL::pathname() const
{
    if (m_pathStart == m_queryStart)
        return String::fromASCII("/");
    return range(m_pathStart, m_queryStart);
}

String* ResourceURL::search() const
{
    return range(m_queryStart, m_fragmentStart);
}

String* ResourceURL::hash() const
{
    return range(m_fragmentStart, m_end);
}

// Chooses the origin text by kind. Http and Https give scheme, host and port; blob, data, about
// and javascript URLs fall through to "null", as do web URLs without a host name.
String* ResourceURL::origin() const
{
    switch (m_kind) {
    case File:
        return makeString(toLowerASCII(unitsOf(m_urlString).substr(0, 7)));
    case Http:
    case Https: {
        if (!hostname()->length())
            return String::fromASCII("null");
        return makeString(unitsOf(protocol()) + ascii("//") + unitsOf(host()));
    }
    case Ws:
    case Wss:
        if (!hostname()->length())
            return String::fromASCII("null");
        return host();
    case Other: {
        String* scheme = protocol();
        if (scheme->length())
            return makeString(unitsOf(scheme) + ascii("//"));
        if (!m_baseString->length())
            return String::fromASCII("null");
        // The base is parsed with an empty base of its own, so this recursion goes one level deep
        // at most.
        return ResourceURL(m_baseString).origin();
    }
    default:
        return String::fromASCII("null");
    }
}

String* ResourceURL::baseURL() const
{
    if (m_kind == Data || m_kind == About || m_kind == JavaScript)
        return String::emptyString;
    CodePoints u = unitsOf(m_urlString);
    size_t scheme = findText(u, "://");
    size_t searchFrom = scheme == npos ? 0 : scheme + 3;
    if (u.find('/', searchFrom) == npos)
        return m_urlString;
    // Searching backwards from the query's start leaves slashes in the query and fragment out of
    // account.
    size_t lastSlash = u.rfind('/', m_queryStart);
    if (lastSlash == npos)
        return m_urlString;
    return range(0, static_cast<uint32_t>(lastSlash + 1));
}

String* ResourceURL::urlStringWithoutQueryAndFragment() const
{
    CodePoints u = unitsOf(m_urlString);
    size_t cut = u.find_first_of(ascii("?#"));
    if (cut == npos)
        return m_urlString;
    return range(0, static_cast<uint32_t>(cut));
}

// Rebuilds the text from its components, which leaves out user name and password and writes the
// scheme in lower case.
String* ResourceURL::serialize(bool excludeFragment) const
{
    CodePoints result = unitsOf(protocol());
    CodePoints hostText = unitsOf(host());
    if (!hostText.empty())
        result += ascii("//") + hostText;
    else if (result == ascii("file:"))
        result += ascii("//");
    result += unitsOf(pathname());
    result += unitsOf(search());
    if (!excludeFragment)
        result += unitsOf(hash());
    return makeString(result);
}

// Keeps the last two labels by counting dots: "a.b.example.com" gives "example.com", while a name
// with one dot or none is returned whole.
String* ResourceURL::registrableDomain() const
{
    if (m_kind != Http && m_kind != Https)
        return String::emptyString;
    CodePoints name = unitsOf(hostname());
    size_t last = name.rfind('.');
    // Testing for 0 also protects the next search, where last - 1 would wrap around.
    if (last == npos || last == 0)
        return hostname();
    size_t secondLast = name.rfind('.', last - 1);
    if (secondLast == npos)
        return hostname();
    return makeString(name.substr(secondLast + 1));
}

String* ResourceURL::fragmentIdentifier() const
{
    if (m_fragmentStart == m_end)
        return String::emptyString;
    uint32_t stop = m_end;
    // One closing parenthesis at the end is not part of the identifier: "a#b)" yields "b".
    if (m_urlString->charAt(stop - 1) == ')' && stop - 1 > m_fragmentStart)
        --stop;
    return range(m_fragmentStart + 1, stop);
}

// Replaces everything up to and including the scheme's ":". The value may come with or without its
// colon; an empty or null one gives a fresh object for the same URL.
ResourceURL* ResourceURL::createWithProtocol(String* value) const
{
    CodePoints v = unitsOf(value);
    if (v.empty())
        return create(m_urlString);
    if (v.back() != ':')
        v.push_back(':');
    return create(makeString(v + unitsOf(m_urlString).substr(m_schemeEnd)));
}

ResourceURL* ResourceURL::createWithUsername(String* value) const
{
    if (m_kind != Http && m_kind != Https)
        return create(m_urlString);
    CodePoints u = unitsOf(m_urlString);
    CodePoints result = u.substr(0, m_authorityStart) + unitsOf(value);
    if (m_userinfoEnd == m_authorityStart)
        result += ascii("@");
    result += u.substr(m_userEnd);
    return create(makeString(result));
}

ResourceURL* ResourceURL::createWithPassword(String* value) const
{
    if (m_kind != Http && m_kind != Https)
        return create(m_urlString);
    CodePoints u = unitsOf(m_urlString);
    CodePoints result;
    if (m_userEnd == m_userinfoEnd) {
        result = u.substr(0, m_userinfoEnd) + ascii(":") + unitsOf(value);
        if (m_userinfoEnd == m_authorityStart)
            result += ascii("@");
        result += u.substr(m_userinfoEnd);
    } else {
        result = u.substr(0, m_userEnd + 1) + unitsOf(value) + u.substr(m_userinfoEnd);
    }
    return create(makeString(result));
}

// A value with a ":" replaces host and port together, one without keeps the old port: "h:81" set
// to "x" gives "x:81". An empty value returns this very object, not a copy.
ResourceURL* ResourceURL::createWithHost(String* value) const
{
    CodePoints v = unitsOf(value);
    if (v.empty())
        return const_cast<ResourceURL*>(this);
    CodePoints u = unitsOf(m_urlString);
    bool withPort = v.find(':') != npos;
    return create(makeString(u.substr(0, hostStart()) + v + u.substr(withPort ? m_pathStart : m_hostEnd)));
}

ResourceURL* ResourceURL::createWithHostname(String* value) const
{
    CodePoints v = unitsOf(value);
    // A ":" would bring a port along, so such a value is refused and this same object is returned.
    if (v.empty() || v.find(':') != npos)
        return const_cast<ResourceURL*>(this);
    CodePoints u = unitsOf(m_urlString);
    return create(makeString(u.substr(0, hostStart()) + v + u.substr(m_hostEnd)));
}

ResourceURL* ResourceURL::createWithPort(String* value) const
{
    if (m_kind != Http && m_kind != Https)
        return create(m_urlString);
    CodePoints u = unitsOf(m_urlString);
    CodePoints result = u.substr(0, m_hostEnd);
    // A null or empty value adds nothing, and since the copy resumes at the path, the old port
    // disappears.
    if (value && value->length()) {
        std::string text = value->toUTF8String();
        long number = std::strtol(text.c_str(), nullptr, 10);
        int32_t port = static_cast<int32_t>(number);
        // Wraps the number into 0 to 65535; the added 65536 turns a negative remainder positive.
        // "65537" becomes 1 and "-1" becomes 65535. Text without leading digits reads as 0.
        int32_t wrapped = ((port % 65536) + 65536) % 65536;
        result += ascii(":") + ascii(std::to_string(wrapped).c_str());
    }
    result += u.substr(m_pathStart);
    return create(makeString(result));
}

// Supplies a missing leading slash, so an empty value sets the path to "/". Query and fragment are
// kept.
ResourceURL* ResourceURL::createWithPathname(String* value, bool normalize) const
{
    CodePoints v = unitsOf(value);
    if (v.empty() || v[0] != '/')
        v = ascii("/") + v;
    if (normalize) {
        bool changed = false;
        v = removeDotSegmentsOf(v, changed);
    }
    CodePoints u = unitsOf(m_urlString);
    return create(makeString(u.substr(0, m_pathStart) + v + u.substr(m_queryStart)));
}

ResourceURL* ResourceURL::createWithSearch(String* value) const
{
    CodePoints v = unitsOf(value);
    CodePoints u = unitsOf(m_urlString);
    CodePoints result = u.substr(0, m_queryStart);
    if (!v.empty() && v[0] != '?')
        result += ascii("?");
    result += v + u.substr(m_fragmentStart);
    return create(makeString(result));
}

ResourceURL* ResourceURL::createWithHash(String* value) const
{
    CodePoints v = unitsOf(value);
    // Cuts before the old "#", so an empty value removes the fragment together with its sign.
    CodePoints result = unitsOf(m_urlString).substr(0, m_fragmentStart);
    if (!v.empty() && v[0] != '#')
        result += ascii("#");
    result += v;
    return create(makeString(result));
}

// The protocol must carry its ":", as protocol() returns it. Just the pairs 80 with http and 443
// with https count; a null or empty argument gives false.
bool ResourceURL::isDefaultPort(String* port, String* protocol)
{
    if (!port || !protocol || !port->length() || !protocol->length())
        return false;
    CodePoints scheme = unitsOf(protocol);
    if (port->equals("80"))
        return equalsIgnoringCase(scheme, "http:");
    if (port->equals("443"))
        return equalsIgnoringCase(scheme, "https:");
    return false;
}

bool ResourceURL::isValidAbsoluteURL(String* url)
{
    if (!url)
        return false;
    CodePoints u = unitsOf(url);
    static const char* prefixes[] = { "http://", "https://", "file://", "blob://", "data:", "about:", "javascript:", "ws://",
        "wss://" };
    bool prefixed = false;
    for (const char* prefix : prefixes) {
        if (startsWith(u, prefix)) {
            prefixed = true;
            break;
        }
    }
    if (!prefixed)
        return false;
    for (char32_t c : u) {
        if (isASCIIAlphanumeric(c) || c == '`')
            continue;
        switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
        case '-': case '.': case '/': case ':': case ';': case '=': case '?': case '@': case '[': case ']': case '_': case '~':
            continue;
        default:
            return false;
        }
    }
    return true;
}

String* ResourceURL::removeDotSegments(String* path)
{
    bool changed = false;
    CodePoints result = removeDotSegmentsOf(unitsOf(path), changed);
    // Unchanged text returns the caller's own pointer, which includes null for a null path.
    return changed ? makeString(result) : path;
}

ReferrerURL::ReferrerURL(String* url, ReferrerPolicy policy)
    : ResourceURL(url, String::emptyString)
    , m_policy(policy)
{
}

ReferrerURL::ReferrerURL(const ResourceURL& url, ReferrerPolicy policy)
    : ResourceURL(url)
    , m_policy(policy)
{
}

namespace {

// The index is the policy's numeric value, in policyString as in parseReferrerPolicy, so this list
// must stay in the order of the enumeration.
const char* const kPolicyKeywords[] = { "no-referrer", "no-referrer-when-downgrade", "origin", "origin-when-cross-origin",
    "same-origin", "strict-origin", "strict-origin-when-cross-origin", "unsafe-url" };

} // namespace

String* ReferrerURL::policyString() const
{
    // A policy outside the table has no keyword and must not be used as an index.
    if (m_policy < 0 || m_policy > ReferrerPolicyUnsafeURL)
        return String::emptyString;
    return String::fromASCII(kPolicyKeywords[m_policy]);
}

// Works out the full referrer, the origin, and how the two URLs relate, then lets the policy
// choose among full text, origin and nothing. The target must not be null.
String* ReferrerURL::computeReferrer(const ResourceURL* target) const
{
    // The whole URL as a referrer still leaves out the user name, the
    // password and the fragment: they are the page's, not the server's.
    String* full = urlString();
    Positions at = positions();
    if (at.userinfoEnd != at.authorityStart || at.fragmentStart != at.end) {
        CodePoints text = unitsOf(full);
        uint32_t hostBegin = at.userinfoEnd != at.authorityStart ? at.userinfoEnd + 1 : at.userinfoEnd;
        full = makeString(text.substr(0, at.authorityStart) + text.substr(hostBegin, at.fragmentStart - hostBegin));
    }
    String* ownOrigin = origin();
    bool sameOrigin = equalsIgnoringCase(unitsOf(ownOrigin), unitsOf(target->origin()));
    // Covers the step from Https to Http; targets of other kinds do not count as a downgrade here.
    bool downgrade = kind() == Https && target->kind() == Http;
    switch (m_policy) {
    case ReferrerPolicyNoReferrer:
        return String::emptyString;
    case ReferrerPolicyOrigin:
        return ownOrigin;
    case ReferrerPolicyOriginWhenCrossOrigin:
        return sameOrigin ? full : ownOrigin;
    case ReferrerPolicySameOrigin:
        return sameOrigin ? full : String::emptyString;
    case ReferrerPolicyStrictOrigin:
        // Tests more widely than the downgrade flag: any target kind other than Https gets no
        // referrer from an Https page.
        return (kind() == Https && target->kind() != Https) ? String::emptyString : ownOrigin;
    case ReferrerPolicyStrictOriginWhenCrossOrigin:
        if (sameOrigin)
            return full;
        return downgrade ? String::emptyString : ownOrigin;
    case ReferrerPolicyUnsafeURL:
        return full;
    case ReferrerPolicyNoReferrerWhenDowngrade:
    // An empty or unknown policy is treated as no-referrer-when-downgrade.
    case ReferrerPolicyEmpty:
    default:
        return downgrade ? String::emptyString : full;
    }
}

DocumentURL::DocumentURL(String* url, FormSubmissionBody* submission)
    : ResourceURL(url, String::emptyString)
    , m_formSubmission(submission)
{
    // Checks that the field sits at the word which operator new told the collector about;
    // otherwise the submission would not be kept alive through this object.
    RELEASE_ASSERT(reinterpret_cast<char*>(&m_formSubmission) - reinterpret_cast<char*>(this)
        == static_cast<ptrdiff_t>((sizeof(ResourceURL) + sizeof(GC_word) - 1) / sizeof(GC_word) * sizeof(GC_word)));
}

// Matches keywords without ASCII case. Null or empty text gives the empty policy, and an unknown
// keyword gives no-referrer-when-downgrade.
ReferrerPolicy parseReferrerPolicy(String* keyword)
{
    CodePoints text = unitsOf(keyword);
    if (equalsIgnoringCase(text, "no-referrer"))
        return ReferrerPolicyNoReferrer;
    if (text.empty())
        return ReferrerPolicyEmpty;
    // Starts at 1 because the keyword at index 0 was tested above.
    for (int i = 1; i <= ReferrerPolicyUnsafeURL; ++i) {
        if (equalsIgnoringCase(text, kPolicyKeywords[i]))
            return static_cast<ReferrerPolicy>(i);
    }
    return ReferrerPolicyNoReferrerWhenDowngrade;
}

// Unlike parseReferrerPolicy, which has a result for any text, this accepts the listed keywords
// alone; empty text is not valid.
bool isValidReferrerPolicy(String* keyword)
{
    CodePoints text = unitsOf(keyword);
    for (const char* policy : kPolicyKeywords) {
        if (equalsIgnoringCase(text, policy))
            return true;
    }
    return false;
}

String* createPercentEncodingString(String* text, bool formMode)
{
    if (!text)
        return String::emptyString;
    // Most texts need nothing: answer without copying them.
    size_t length = text->length();
    size_t i = 0;
    while (i < length && (formMode ? isKeptInFormMode(text->charAt(i)) : isKeptInURLMode(text->charAt(i))))
        ++i;
    // The same object goes back to the caller, so pointer equality shows that nothing was escaped.
    if (i == length)
        return text;
    bool changed = false;
    CodePoints result = percentEncode(unitsOf(text), formMode, changed);
    return changed ? makeString(result) : text;
}

// Decodes escapes as UTF-8 and copies other characters through. At the first malformed escape or
// byte sequence decoding stops, and the text decoded up to there is the result: "a%zzb" gives "a".
String* createPercentDecodingString(String* text, bool plusAsSpace)
{
    if (!text)
        return String::emptyString;
    CodePoints in = unitsOf(text);
    CodePoints out;
    size_t n = in.size();
    // The value of the escape at i, or -1 if it is cut short, does not start with "%" or has a
    // digit that is not hexadecimal.
    auto byteAt = [&in, n](size_t i) -> int {
        if (i + 2 >= n)
            return -1;
        if (in[i] != '%')
            return -1;
        int high = asciiHexValue(in[i + 1]);
        int low = asciiHexValue(in[i + 2]);
        return (high < 0 || low < 0) ? -1 : high * 16 + low;
    };
    size_t i = 0;
    while (i < n) {
        char32_t c = in[i];
        if (c != '%') {
            out.push_back(plusAsSpace && c == '+' ? U' ' : c);
            ++i;
            continue;
        }
        int lead = byteAt(i);
        if (lead < 0)
            break;
        if (lead < 0x80) {
            out.push_back(static_cast<char32_t>(lead));
            i += 3;
            continue;
        }
        // The lead byte's high bits give the sequence length. A continuation byte (80 to BF) in
        // this place, or F8 and above, leaves it at 0 and is refused, as are C0 and C1, which
        // could only encode ASCII in two bytes.
        int length = 0;
        if ((lead & 0xE0) == 0xC0)
            length = 2;
        else if ((lead & 0xF0) == 0xE0)
            length = 3;
        else if ((lead & 0xF8) == 0xF0)
            length = 4;
        if (!length || lead == 0xC0 || lead == 0xC1)
            break;
        // Masks off the length bits. For "%E2%82%AC", 0xE2 & 0x0F is 2; adding six bits from each
        // following byte gives 0x82 and then 0x20AC.
        char32_t codePoint = static_cast<char32_t>(lead & (0xFF >> (length + 1)));
        bool ok = true;
        int second = -1;
        for (int k = 1; k < length; ++k) {
            // An escape takes three characters, so continuation byte k lies 3 * k further on and
            // must be escaped itself. The -1 of a bad escape fails the range test below as well.
            int next = byteAt(i + 3 * k);
            if (next < 0x80 || next > 0xBF) {
                ok = false;
                break;
            }
            if (k == 1)
                second = next;
            codePoint = (codePoint << 6) | static_cast<char32_t>(next & 0x3F);
        }
        if (!ok)
            break;
        // Refuses surrogates, and E0 followed by less than A0, which would spell a code point
        // below U+0800 in more bytes than it needs.
        if (length == 3 && ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || (lead == 0xE0 && second < 0xA0)))
            break;
        // The same rule for four bytes: after F0, a second byte below 90 would encode something
        // under U+10000.
        if (length == 4 && lead == 0xF0 && second < 0x90)
            break;
        // Lead bytes F5 to F7, and F4 with a second byte from 0x90, would
        // give code points past U+10FFFF, which no string can hold.
        if (codePoint > 0x10FFFF)
            break;
        out.push_back(codePoint);
        i += 3 * static_cast<size_t>(length);
    }
    return makeString(out);
}

} // namespace Quendril
