/*
 * Turns text into a ResourceURL and edits single parts of one, by way of a mutable Record. Parsing
 * runs a character-driven state machine that fills the Record, and serialize then writes the text
 * once while noting the offset at which each part ends. Setters go the other way first: they parse
 * the existing URL's text back into a Record, restart the machine in the middle with a state
 * override, and serialize the result. Host names take their own path through percent-decoding,
 * IDNA and the IPv4 and IPv6 parsers. The part getters cut ranges out of the finished text by the
 * recorded offsets.
 */
#include "core/url/URLParser.h"

#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;

namespace {

// Stands for the end of input in the state machine and the IPv6 parser. It lies above 0x10FFFF, so
// it can't collide with a real code point.
constexpr char32_t kEnd = 0xFFFFFFFF;

// A parsed URL before it is written out. Every text is ASCII: what is not
// is percent-encoded or Punycode-encoded on the way in.
struct Record {
    std::string scheme;
    std::string username;
    std::string password;
    bool hasHost = false;
    std::string host;
    // -1 means no port is written, which includes a port that equals the scheme's default.
    int32_t port = -1;
    bool opaquePath = false;
    // Segments without their slashes, so "/a/" is held as "a" and "". With opaquePath set, the
    // first entry holds the whole path as one text.
    std::vector<std::string> path;
    // Kept apart from the text because "a:b?" and "a:b" are different URLs although both have an
    // empty query.
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;

    // Clearing matters for relative input such as "?x": the base's query has already been copied
    // in, and the new text would otherwise be appended to it.
    void startQuery()
    {
        hasQuery = true;
        query.clear();
    }
    void clearQuery()
    {
        hasQuery = false;
        query.clear();
    }
    // Drops older text as well, since the hash setter resets just the flag before it comes here.
    void startFragment()
    {
        hasFragment = true;
        fragment.clear();
    }
    void copyPathAndQuery(const Record& other)
    {
        path = other.path;
        hasQuery = other.hasQuery;
        query = other.query;
    }
    // The scheme is left out because the callers in the state machine have set it already.
    void copyAuthority(const Record& other)
    {
        username = other.username;
        password = other.password;
        hasHost = other.hasHost;
        host = other.host;
        port = other.port;
    }

    bool includesCredentials() const { return !username.empty() || !password.empty(); }
    // The username, password and port setters check this first and leave the URL alone when it
    // holds, since there is no host for such parts to belong to.
    bool cannotHaveCredentialsOrPort() const { return !hasHost || host.empty() || scheme == "file"; }
};

// The states of runParser. None is not a state to run in: as an override it means a full parse,
// and other override values name the state in which a setter starts.
enum class State {
    None,
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Hostname,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// Gives -1 for a scheme without a default, the same value Record uses for "no port", so comparing
// the two is harmless when neither exists.
int defaultPort(const std::string& scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return -1;
}

// Special schemes accept a backslash as a slash, need a host (except "file") and have that host
// treated as a domain name or IP address.
bool isSpecialScheme(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp"
        || scheme == "file";
}

// Setting bit 0x20 folds upper case onto lower case, so one range test covers both: 'A' (0x41)
// becomes 'a' (0x61).
bool isASCIIAlpha(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isASCIIDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isASCIIHexDigit(char32_t c) { return isASCIIDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
char32_t toASCIILower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; }
// Expects a character that isASCIIHexDigit accepted. For 'F' the fold gives 'f', and 'f' - 'a' +
// 10 is 15.
int hexValue(char32_t c) { return isASCIIDigit(c) ? int(c - '0') : int((c | 0x20) - 'a' + 10); }

// The percent-encode sets, each a superset of the one before.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// '%' is in none of the sets, so escapes already present in the input pass through unchanged
// instead of being encoded twice.
bool inEncodeSet(char32_t c, EncodeSet set)
{
    // Control characters, DEL and everything outside ASCII are encoded in every set, which is what
    // keeps the Record's texts ASCII.
    if (c < 0x20 || c > 0x7E)
        return true;
    switch (set) {
    case EncodeSet::C0Control:
        return false;
    case EncodeSet::Fragment:
        // The backtick is listed here but not under Query, while '#' is listed under Query but not
        // here: inside a fragment a further '#' is ordinary text.
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
        // The apostrophe is what sets a query of a special scheme apart from other queries.
        return inEncodeSet(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path:
        return inEncodeSet(c, EncodeSet::Query) || c == '?' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
        // Encodes the characters that delimit an authority, so a name or password holding '@', ':'
        // or '/' can be written out and parsed back. The range '[' to '^' covers the brackets, the
        // backslash and the caret.
        return inEncodeSet(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@'
            || (c >= '[' && c <= '^') || c == '|';
    }
    return false;
}

// UTF-8 of a code point; a lone surrogate is written as U+FFFD.
void appendUTF8(std::string& out, char32_t c)
{
    // Surrogates have no UTF-8 form, so the replacement has to happen before the length is chosen.
    if (c >= 0xD800 && c <= 0xDFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void percentEncode(std::string& out, char32_t c, EncodeSet set)
{
    if (!inEncodeSet(c, set)) {
        // The narrowing loses nothing, because a character outside the set lies between 0x20 and
        // 0x7E.
        out += char(c);
        return;
    }
    static const char digits[] = "0123456789ABCDEF";
    // Escapes are made per UTF-8 byte, not per code point: U+00E9 is C3 A9 and is written as
    // "%C3%A9".
    std::string bytes;
    appendUTF8(bytes, c);
    for (unsigned char byte : bytes) {
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
}

// The result is raw bytes and need not be valid UTF-8; the callers pass it to decodeUTF8.
std::string percentDecode(const std::u32string& input)
{
    std::string bytes;
    for (char32_t c : input)
        appendUTF8(bytes, c);
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Needs two hex digits after the '%'. A lone or cut-off escape such as "%4" or "%zz" is
        // kept literally and is not an error.
        if (bytes[i] == '%' && i + 2 < bytes.size() + 0 && isASCIIHexDigit(char32_t(bytes[i + 1]))
            && isASCIIHexDigit(char32_t(bytes[i + 2]))) {
            out += char(hexValue(char32_t(bytes[i + 1])) * 16 + hexValue(char32_t(bytes[i + 2])));
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

// UTF-8 decoding that writes U+FFFD for each malformed sequence.
std::u32string decodeUTF8(const std::string& bytes)
{
    std::u32string out;
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += char32_t(b);
            ++i;
            continue;
        }
        int length = 0;
        char32_t c = 0;
        // The allowed range for the next byte. It is narrower just after certain lead bytes, to
        // refuse overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 2;
            c = b & 0xF;
            if (b == 0xE0)
                low = 0xA0;
            if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 3;
            c = b & 0x7;
            if (b == 0xF0)
                low = 0x90;
            if (b == 0xF4)
                high = 0x8F;
        } else {
            // A stray continuation byte or an impossible lead byte such as C0, C1 or F5 costs one
            // U+FFFD and one byte.
            out += char32_t(0xFFFD);
            ++i;
            continue;
        }
        size_t j = i + 1;
        int seen = 0;
        bool bad = false;
        while (seen < length) {
            if (j >= bytes.size()) {
                bad = true;
                break;
            }
            unsigned char next = static_cast<unsigned char>(bytes[j]);
            if (next < low || next > high) {
                bad = true;
                break;
            }
            // The narrowed range applies to the first continuation byte; the later ones use the
            // full 80 to BF.
            low = 0x80;
            high = 0xBF;
            c = (c << 6) | (next & 0x3F);
            ++j;
            ++seen;
        }
        out += bad ? char32_t(0xFFFD) : c;
        // On failure j points at the byte that did not fit, and that byte is looked at again as a
        // possible start. E2 82 41 therefore gives U+FFFD followed by 'A', so the letter isn't
        // swallowed.
        i = j;
    }
    return out;
}

bool isForbiddenHostCodePoint(char32_t c)
{
    switch (c) {
    case 0:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

// Stricter than the host test above: '%' is refused because the domain has been percent-decoded by
// then, so one that remains is literal.
bool isForbiddenDomainCodePoint(char32_t c)
{
    return isForbiddenHostCodePoint(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// ---- Hosts ------------------------------------------------------------------------------

bool parseIPv6(const std::u32string& input, std::string& out)
{
    uint16_t address[8] = { 0 };
    int pieceIndex = 0;
    int compress = -1;
    size_t pointer = 0;
    // Reading past the end yields kEnd, so the lookahead below needs no bounds checks.
    auto at = [&](size_t i) { return i < input.size() ? input[i] : kEnd; };
    if (at(0) == ':') {
        if (at(1) != ':')
            return false;
        pointer += 2;
        // A leading "::" stands for at least one zero piece, so piece 0 is left zero and filling
        // goes on at index 1.
        compress = ++pieceIndex;
    }
    while (at(pointer) != kEnd) {
        if (pieceIndex == 8)
            return false;
        // A colon here is the second of a pair, because the first was consumed after the previous
        // piece. A second "::" is refused, as the zeros could not be shared out between the two.
        if (at(pointer) == ':') {
            if (compress != -1)
                return false;
            ++pointer;
            compress = ++pieceIndex;
            continue;
        }
        uint32_t value = 0;
        int length = 0;
        while (length < 4 && isASCIIHexDigit(at(pointer))) {
            value = value * 16 + uint32_t(hexValue(at(pointer)));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.') {
            if (length == 0)
                return false;
            // The digits just read as hexadecimal were the first decimal number of an embedded
            // IPv4 address, so step back and read them again.
            pointer -= size_t(length);
            // The IPv4 tail fills two pieces, so it can begin at piece 6 at the latest.
            if (pieceIndex > 6)
                return false;
            int numbersSeen = 0;
            while (at(pointer) != kEnd) {
                int ipv4Piece = -1;
                if (numbersSeen > 0) {
                    if (at(pointer) == '.' && numbersSeen < 4)
                        ++pointer;
                    else
                        return false;
                }
                if (!isASCIIDigit(at(pointer)))
                    return false;
                while (isASCIIDigit(at(pointer))) {
                    int number = int(at(pointer) - '0');
                    if (ipv4Piece == -1)
                        ipv4Piece = number;
                    else if (ipv4Piece == 0)
                        return false;
                    else
                        ipv4Piece = ipv4Piece * 10 + number;
                    if (ipv4Piece > 255)
                        return false;
                    ++pointer;
                }
                // Two decimal numbers share a piece: 1.2 gives 1 * 0x100 + 2 = 0x0102, and the
                // index moves on after the second and fourth.
                address[pieceIndex] = uint16_t(address[pieceIndex] * 0x100 + ipv4Piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4)
                    ++pieceIndex;
            }
            if (numbersSeen != 4)
                return false;
            break;
        }
        if (at(pointer) == ':') {
            ++pointer;
            // A single trailing colon, as in "1:", promises a piece that does not follow.
            if (at(pointer) == kEnd)
                return false;
        } else if (at(pointer) != kEnd) {
            return false;
        }
        address[pieceIndex] = uint16_t(value);
        ++pieceIndex;
    }
    if (compress != -1) {
        // Moves the pieces read after "::" to the end, last one first. For "::1" the 1 sits in
        // piece 1 and compress is 1, so there is one swap, of pieces 7 and 1, which leaves zeros
        // in between.
        int swaps = pieceIndex - compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[pieceIndex], address[compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        return false;
    }

    // The longest run of two or more zero pieces (the first of equal ones)
    // is written as "::".
    int bestStart = -1, bestLength = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0)
            ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    out = "[";
    bool ignore0 = false;
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0)
            continue;
        ignore0 = false;
        if (i == bestStart) {
            // After an earlier piece one colon is already in the output, so a second completes the
            // "::": pieces 1, seven-minus-one zeros and 8 come out as "1::8". At the very start
            // both have to be written.
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        std::string piece;
        uint16_t v = address[i];
        // The do-while writes "0" for a zero piece, where a plain while would write nothing;
        // leading zeros are left off.
        do {
            piece.insert(piece.begin(), digits[v & 0xF]);
            v = uint16_t(v >> 4);
        } while (v);
        out += piece;
        if (i != 7)
            out += ':';
    }
    out += ']';
    return true;
}

// One dotted part of an IPv4 address: decimal, "0x" hexadecimal or "0"
// octal. Values past 32 bits stay above the limit without wrapping.
bool parseIPv4Number(const std::string& text, uint64_t& value)
{
    if (text.empty())
        return false;
    size_t start = 0;
    int radix = 10;
    // A bare "0x" passes with no digits after it and counts as 0, because the digit loop does not
    // run.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        start = 2;
        radix = 16;
    } else if (text.size() >= 2 && text[0] == '0') {
        start = 1;
        radix = 8;
    }
    value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        char32_t c = char32_t(text[i]);
        int digit;
        if (radix == 16 && isASCIIHexDigit(c))
            digit = hexValue(c);
        else if (radix != 16 && c >= '0' && c < char32_t('0' + radix))
            digit = int(c - '0');
        else
            return false;
        value = value * uint64_t(radix) + uint64_t(digit);
        // Pins the value just above 32 bits, so a long digit string can't wrap round to a small,
        // valid number; further digits keep it pinned.
        if (value > 0xFFFFFFFFull)
            value = 0x100000000ull;
    }
    return true;
}

std::vector<std::string> splitDots(const std::string& text)
{
    // Starts with one empty part, so the result is not empty even for empty text and parts.back()
    // is valid.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

enum class IPv4Result { Address, Domain, Failure };

// A host made of one to four dotted numbers (decimal, "0x" hexadecimal or
// "0" octal, the last one filling the remaining bytes) is an IPv4 address;
// one with a part that is no number is a domain; numbers out of range fail.
IPv4Result parseIPv4(const std::string& host, std::string& out)
{
    std::vector<std::string> parts = splitDots(host);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return IPv4Result::Domain;
    std::vector<uint64_t> numbers;
    for (const std::string& part : parts) {
        uint64_t n;
        if (!parseIPv4Number(part, n))
            return IPv4Result::Domain;
        numbers.push_back(n);
    }
    // Parts before the last stand for a single byte each; the last is checked against its own
    // limit below.
    for (size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return IPv4Result::Failure;
    }
    uint64_t limit = 1ull << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit)
        return IPv4Result::Failure;
    uint64_t address = numbers.back();
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    out.clear();
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift)
            out += '.';
    }
    return IPv4Result::Address;
}

// The UTS #46 processing the web applies to a host name: nontransitional,
// hyphens and DNS lengths unchecked, bidi and joiners checked, no STD3
// rules.
bool domainToASCIIText(const std::u32string& domain, std::string& out)
{
    // ASCII names that need no mapping skip ICU: lower-cased, and none of
    // their labels starting with the Punycode prefix.
    bool plain = true;
    for (size_t i = 0; i < domain.size() && plain; ++i) {
        char32_t c = domain[i];
        // Both non-ASCII text and a label that starts with "xn--" in either case need ICU, which
        // also validates existing Punycode.
        if (c >= 0x80)
            plain = false;
        else if ((i == 0 || domain[i - 1] == '.') && i + 3 < domain.size() && toASCIILower(c) == 'x'
            && toASCIILower(domain[i + 1]) == 'n' && domain[i + 2] == '-' && domain[i + 3] == '-')
            plain = false;
    }
    if (plain) {
        out.clear();
        for (char32_t c : domain)
            out += char(toASCIILower(c));
        return true;
    }

    // Opened once and kept for later calls. A failed open leaves it null, so the next call tries
    // again instead of using a broken handle.
    static RuntimeICUBinder::UIDNA* idna = nullptr;
    if (!idna) {
        RuntimeICUBinder::UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
        idna = call<ICU::uidna_openUTS46>(RuntimeICUBinder::UIDNA_CHECK_BIDI | RuntimeICUBinder::UIDNA_CHECK_CONTEXTJ
                | RuntimeICUBinder::UIDNA_NONTRANSITIONAL_TO_ASCII | RuntimeICUBinder::UIDNA_NONTRANSITIONAL_TO_UNICODE,
            &status);
        if (RuntimeICUBinder::U_FAILURE(status) || !idna) {
            idna = nullptr;
            return false;
        }
    }
    std::u16string units;
    for (char32_t c : domain) {
        if (c >= 0x10000) {
            // ICU takes UTF-16, so larger code points are split into a surrogate pair: U+1F600
            // gives 0xF600 after the subtraction, then D83D and DE00.
            units += char16_t(0xD800 + ((c - 0x10000) >> 10));
            units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += char16_t(c);
        }
    }
    std::u16string result(units.size() * 4 + 64, u'\0');
    RuntimeICUBinder::UIDNAInfo info;
    RuntimeICUBinder::UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    int32_t length = call<ICU::uidna_nameToASCII>(idna, units.data(), int32_t(units.size()), &result[0],
        int32_t(result.size()), &info, &status);
    // The first buffer is a guess. On overflow ICU reports the length it needs, so a second call
    // with that size is enough; status must be reset first, because ICU functions return at once
    // when passed a failure.
    if (status == RuntimeICUBinder::U_BUFFER_OVERFLOW_ERROR) {
        result.assign(size_t(length) + 1, u'\0');
        status = RuntimeICUBinder::U_ZERO_ERROR;
        info = RuntimeICUBinder::UIDNAInfo();
        length = call<ICU::uidna_nameToASCII>(idna, units.data(), int32_t(units.size()), &result[0],
            int32_t(result.size()), &info, &status);
    }
    if (RuntimeICUBinder::U_FAILURE(status))
        return false;
    // Errors about label length, name length and hyphen placement are masked out; whatever else
    // ICU reports rejects the name.
    constexpr uint32_t ignored = RuntimeICUBinder::UIDNA_ERROR_EMPTY_LABEL | RuntimeICUBinder::UIDNA_ERROR_LABEL_TOO_LONG
        | RuntimeICUBinder::UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | RuntimeICUBinder::UIDNA_ERROR_LEADING_HYPHEN
        | RuntimeICUBinder::UIDNA_ERROR_TRAILING_HYPHEN | RuntimeICUBinder::UIDNA_ERROR_HYPHEN_3_4;
    if (info.errors & ~ignored)
        return false;
    out.clear();
    for (int32_t i = 0; i < length; ++i) {
        if (result[size_t(i)] >= 0x80)
            return false;
        out += char(result[size_t(i)]);
    }
    return !out.empty() || domain.empty();
}

// Writes the normalized host to out. out is meaningful just when the result is true, so the
// callers parse into a local and store it afterwards.
bool parseHost(const std::u32string& input, bool notSpecial, std::string& out)
{
    if (!input.empty() && input[0] == '[') {
        if (input.back() != ']')
            return false;
        return parseIPv6(input.substr(1, input.size() - 2), out);
    }
    // Hosts of non-special schemes stay opaque: no decoding, no IDNA, no IPv4. Case is kept, and
    // an empty host passes.
    if (notSpecial) {
        out.clear();
        for (char32_t c : input) {
            if (isForbiddenHostCodePoint(c))
                return false;
            percentEncode(out, c, EncodeSet::C0Control);
        }
        return true;
    }
    // Decoding comes before IDNA, so "ex%61mple.com" and "example.com" end as the same host.
    std::u32string domain = decodeUTF8(percentDecode(input));
    std::string ascii;
    if (!domainToASCIIText(domain, ascii) || ascii.empty())
        return false;
    // Checked after the mapping, since both percent-decoding and IDNA can produce characters that
    // the input did not show, such as a '/' from "%2F".
    for (char c : ascii) {
        if (isForbiddenDomainCodePoint(char32_t(static_cast<unsigned char>(c))))
            return false;
    }
    switch (parseIPv4(ascii, out)) {
    case IPv4Result::Address:
        return true;
    case IPv4Result::Failure:
        return false;
    case IPv4Result::Domain:
        break;
    }
    out = ascii;
    return true;
}

// ---- The state machine -------------------------------------------------------------------

bool isWindowsDriveLetter(const std::u32string& s, bool normalized)
{
    return s.size() == 2 && isASCIIAlpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

bool isWindowsDriveLetter(const std::string& s, bool normalized)
{
    return s.size() == 2 && isASCIIAlpha(char32_t(s[0])) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

// Looks at the raw input and wants the letter pair to be a whole segment: "C:/x" and "C:" match,
// "C:x" does not.
bool startsWithWindowsDriveLetter(const std::u32string& input, size_t pointer)
{
    if (pointer + 2 > input.size())
        return false;
    if (!isASCIIAlpha(input[pointer]) || (input[pointer + 1] != ':' && input[pointer + 1] != '|'))
        return false;
    if (pointer + 2 == input.size())
        return true;
    char32_t c = input[pointer + 2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

void shortenPath(Record& url)
{
    if (url.scheme == "file" && url.path.size() == 1 && isWindowsDriveLetter(url.path[0], true))
        return;
    if (!url.path.empty())
        url.path.pop_back();
}

bool isSingleDot(const std::string& s) { return s == "." || s == "%2e" || s == "%2E"; }

// The dots may be percent-encoded in either case, one or both, so ".%2E" and "%2e%2e" climb a
// level just like "..".
bool isDoubleDot(const std::string& s)
{
    if (s.size() == 2)
        return s == "..";
    if (s.size() == 4) {
        std::string lower = s;
        for (char& c : lower)
            c = char(toASCIILower(char32_t(c)));
        return lower == ".%2e" || lower == "%2e.";
    }
    return s.size() == 6 && (s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e') && s[3] == '%' && s[4] == '2'
        && (s[5] | 0x20) == 'e';
}

// Runs the parser over input. Without an override, url starts empty and
// the result says whether input made a URL. With one, url is the URL a
// setter changes and the result says whether the change applies.
bool runParser(std::u32string input, const Record* base, Record& url, State stateOverride)
{
    // A full parse trims spaces and control characters at both ends; a setter's value keeps them,
    // and they are encoded where the part calls for it.
    if (stateOverride == State::None) {
        size_t start = 0, end = input.size();
        while (start < end && input[start] <= 0x20)
            ++start;
        while (end > start && input[end - 1] <= 0x20)
            --end;
        input = input.substr(start, end - start);
    }
    // Tabs and line breaks are dropped anywhere in the text, for setters too, so "ht\ntp:" reads
    // as "http:".
    std::u32string cleaned;
    for (char32_t c : input) {
        if (c != '\t' && c != '\n' && c != '\r')
            cleaned += c;
    }
    input.swap(cleaned);

    State state = stateOverride != State::None ? stateOverride : State::SchemeStart;
    std::u32string buffer;
    bool atSignSeen = false, insideBrackets = false, passwordTokenSeen = false;
    // Looks at url.scheme at the time of the call, so its answer changes once the scheme has been
    // set.
    auto special = [&] { return isSpecialScheme(url.scheme); };
    // '?' starts the query and '#' the fragment, from any state that may end
    // at either; false for every other code point.
    auto startsQueryOrFragment = [&](char32_t c) {
        if (c == '?') {
            url.startQuery();
            state = State::Query;
        } else if (c == '#') {
            url.startFragment();
            state = State::Fragment;
        } else {
            return false;
        }
        return true;
    };
    auto remainingStartsWith = [&](size_t pointer, char32_t c) {
        return pointer + 1 < input.size() && input[pointer + 1] == c;
    };
    // Plain narrowing; it suits the buffers passed in, which hold scheme characters,
    // percent-encoded path text or a drive letter.
    auto ascii = [](const std::u32string& s) {
        std::string out;
        for (char32_t c : s)
            out += char(c);
        return out;
    };

    // One round handles one character in one state. A state that wants the next one to see the
    // same character decrements pointer first; at index 0 this wraps to size_t(-1), and the
    // increment brings it back to 0.
    for (size_t pointer = 0;; ++pointer) {
        char32_t c = pointer < input.size() ? input[pointer] : kEnd;
        switch (state) {
        case State::None:
            return false;
        case State::SchemeStart:
            if (c != kEnd && isASCIIAlpha(c)) {
                buffer += toASCIILower(c);
                state = State::Scheme;
            } else if (stateOverride == State::None) {
                state = State::NoScheme;
                --pointer;
            } else {
                return false;
            }
            break;
        case State::Scheme:
            if (c != kEnd && (isASCIIAlpha(c) || isASCIIDigit(c) || c == '+' || c == '-' || c == '.')) {
                buffer += toASCIILower(c);
            } else if (c == ':') {
                std::string scheme = ascii(buffer);
                if (stateOverride != State::None) {
                    // A setter can't cross between special and other schemes: "http" may become
                    // "https" but not "foo", since host and path follow different rules there.
                    if (isSpecialScheme(url.scheme) != isSpecialScheme(scheme))
                        return false;
                    // A file URL has no place for credentials or a port, so a URL that has them
                    // can't become one; below, a file URL with an empty host can't become a scheme
                    // that needs a host.
                    if ((url.includesCredentials() || url.port >= 0) && scheme == "file")
                        return false;
                    if (url.scheme == "file" && url.hasHost && url.host.empty())
                        return false;
                }
                url.scheme = scheme;
                if (stateOverride != State::None) {
                    if (url.port == defaultPort(url.scheme))
                        url.port = -1;
                    return true;
                }
                buffer.clear();
                if (url.scheme == "file") {
                    state = State::File;
                } else if (special() && base && base->scheme == url.scheme) {
                    state = State::SpecialRelativeOrAuthority;
                } else if (special()) {
                    state = State::SpecialAuthoritySlashes;
                } else if (remainingStartsWith(pointer, '/')) {
                    state = State::PathOrAuthority;
                    ++pointer;
                } else {
                    // Neither special nor followed by '/', as in "a:b", so the rest is one opaque
                    // text. The single empty entry made here is what the OpaquePath state appends
                    // to.
                    url.opaquePath = true;
                    url.path.assign(1, std::string());
                    state = State::OpaquePath;
                }
            } else if (stateOverride == State::None) {
                buffer.clear();
                state = State::NoScheme;
                // No colon turned up, so what looked like a scheme was relative text. Reading
                // restarts at the first character, since the increment takes the pointer to 0.
                pointer = size_t(-1);
            } else {
                return false;
            }
            break;
        case State::NoScheme:
            // Relative text needs a base, and a base with an opaque path has no segments to
            // resolve against, so it accepts a fragment and nothing else.
            if (!base || (base->opaquePath && c != '#'))
                return false;
            if (base->opaquePath && c == '#') {
                url.scheme = base->scheme;
                url.path = base->path;
                url.opaquePath = true;
                url.hasQuery = base->hasQuery;
                url.query = base->query;
                url.startFragment();
                state = State::Fragment;
            } else if (base->scheme != "file") {
                state = State::Relative;
                --pointer;
            } else {
                state = State::File;
                --pointer;
            }
            break;
        case State::SpecialRelativeOrAuthority:
            if (c == '/' && remainingStartsWith(pointer, '/')) {
                state = State::SpecialAuthorityIgnoreSlashes;
                ++pointer;
            } else {
                state = State::Relative;
                --pointer;
            }
            break;
        case State::PathOrAuthority:
            if (c == '/') {
                state = State::Authority;
            } else {
                state = State::Path;
                --pointer;
            }
            break;
        case State::Relative:
            url.scheme = base->scheme;
            if (c == '/' || (special() && c == '\\')) {
                state = State::RelativeSlash;
            } else {
                url.copyAuthority(*base);
                url.copyPathAndQuery(*base);
                // Empty input keeps the base's path and query and drops its fragment. "?x"
                // replaces the query. Other text replaces the last segment too: "c" against
                // "/a/b?q" gives "/a/c".
                if (!startsQueryOrFragment(c) && c != kEnd) {
                    url.clearQuery();
                    shortenPath(url);
                    state = State::Path;
                    --pointer;
                }
            }
            break;
        case State::RelativeSlash:
            if (special() && (c == '/' || c == '\\')) {
                state = State::SpecialAuthorityIgnoreSlashes;
            } else if (c == '/') {
                state = State::Authority;
            } else {
                url.copyAuthority(*base);
                state = State::Path;
                --pointer;
            }
            break;
        case State::SpecialAuthoritySlashes:
            state = State::SpecialAuthorityIgnoreSlashes;
            if (c == '/' && remainingStartsWith(pointer, '/'))
                ++pointer;
            else
                --pointer;
            break;
        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state = State::Authority;
                --pointer;
            }
            break;
        case State::Authority:
            if (c == '@') {
                // An earlier '@' turned out to belong to the credentials, so it is put back in
                // encoded form: "u:a@b@h" gives the password "a%40b", and the last '@' ends the
                // credentials.
                if (atSignSeen)
                    buffer.insert(0, U"%40");
                atSignSeen = true;
                for (char32_t b : buffer) {
                    // The first colon parts name from password; later ones belong to the password
                    // and are encoded.
                    if (b == ':' && !passwordTokenSeen) {
                        passwordTokenSeen = true;
                        continue;
                    }
                    percentEncode(passwordTokenSeen ? url.password : url.username, b, EncodeSet::Userinfo);
                }
                buffer.clear();
            } else if (c == kEnd || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                // Credentials with nothing after the '@' have no host to apply to.
                if (atSignSeen && buffer.empty())
                    return false;
                // The buffer held the host and port, not credentials. Stepping back by its length
                // plus one makes the loop's increment land on its first character, for the Host
                // state to read again.
                pointer -= buffer.size() + 1;
                buffer.clear();
                state = State::Host;
            } else {
                buffer += c;
            }
            break;
        case State::Host:
        case State::Hostname:
            // The host setter starts here for file URLs too, but their hosts follow other rules,
            // such as being allowed to be empty.
            if (stateOverride != State::None && url.scheme == "file") {
                --pointer;
                state = State::FileHost;
            } else if (c == ':' && !insideBrackets) {
                if (buffer.empty())
                    return false;
                // The hostname setter gives up at a port and changes nothing, where the host
                // setter goes on to read it.
                if (stateOverride == State::Hostname)
                    return false;
                std::string host;
                if (!parseHost(buffer, !special(), host))
                    return false;
                // Stored before the port is read, so with the host setter a port that fails later
                // leaves this host in place.
                url.hasHost = true;
                url.host = host;
                buffer.clear();
                state = State::Port;
            } else if (c == kEnd || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                --pointer;
                if (special() && buffer.empty())
                    return false;
                // Credentials or a port need a host, so a setter can't empty it while either is
                // present.
                if (stateOverride != State::None && buffer.empty() && (url.includesCredentials() || url.port >= 0))
                    return false;
                std::string host;
                if (!parseHost(buffer, !special(), host))
                    return false;
                url.hasHost = true;
                url.host = host;
                buffer.clear();
                state = State::PathStart;
                if (stateOverride != State::None)
                    return true;
            } else {
                if (c == '[')
                    insideBrackets = true;
                if (c == ']')
                    insideBrackets = false;
                buffer += c;
            }
            break;
        case State::Port:
            if (c != kEnd && isASCIIDigit(c)) {
                buffer += c;
            } else if (c == kEnd || c == '/' || c == '?' || c == '#' || (special() && c == '\\')
                || stateOverride != State::None) {
                if (!buffer.empty()) {
                    uint32_t port = 0;
                    for (char32_t d : buffer) {
                        port = port * 10 + uint32_t(d - '0');
                        // Tested after each digit, so port can't overflow however long the text
                        // is.
                        if (port > 65535)
                            return false;
                    }
                    url.port = int32_t(port) == defaultPort(url.scheme) ? -1 : int32_t(port);
                    buffer.clear();
                }
                if (stateOverride != State::None)
                    return true;
                state = State::PathStart;
                --pointer;
            } else {
                return false;
            }
            break;
        case State::File:
            url.scheme = "file";
            url.hasHost = true;
            url.host.clear();
            if (c == '/' || c == '\\') {
                state = State::FileSlash;
            } else if (base && base->scheme == "file") {
                url.hasHost = base->hasHost;
                url.host = base->host;
                url.copyPathAndQuery(*base);
                if (!startsQueryOrFragment(c) && c != kEnd) {
                    url.clearQuery();
                    // A drive letter starts a new path, so the base's segments are dropped and not
                    // just shortened.
                    if (!startsWithWindowsDriveLetter(input, pointer))
                        shortenPath(url);
                    else
                        url.path.clear();
                    state = State::Path;
                    --pointer;
                }
            } else {
                state = State::Path;
                --pointer;
            }
            break;
        case State::FileSlash:
            if (c == '/' || c == '\\') {
                state = State::FileHost;
            } else {
                if (base && base->scheme == "file") {
                    url.hasHost = base->hasHost;
                    url.host = base->host;
                    if (!startsWithWindowsDriveLetter(input, pointer) && !base->path.empty()
                        && isWindowsDriveLetter(base->path[0], true))
                        url.path.push_back(base->path[0]);
                }
                state = State::Path;
                --pointer;
            }
            break;
        case State::FileHost:
            if (c == kEnd || c == '/' || c == '\\' || c == '?' || c == '#') {
                --pointer;
                if (stateOverride == State::None && isWindowsDriveLetter(buffer, false)) {
                    state = State::Path;
                } else if (buffer.empty()) {
                    url.hasHost = true;
                    url.host.clear();
                    if (stateOverride != State::None)
                        return true;
                    state = State::PathStart;
                } else {
                    std::string host;
                    if (!parseHost(buffer, !special(), host))
                        return false;
                    // For files, "localhost" is the same as no host name, so it is written as the
                    // empty host.
                    if (host == "localhost")
                        host.clear();
                    url.hasHost = true;
                    url.host = host;
                    if (stateOverride != State::None)
                        return true;
                    buffer.clear();
                    state = State::PathStart;
                }
            } else {
                buffer += c;
            }
            break;
        case State::PathStart:
            if (special()) {
                state = State::Path;
                if (c != '/' && c != '\\')
                    --pointer;
            } else if (stateOverride == State::None && c == '?') {
                url.startQuery();
                state = State::Query;
            } else if (stateOverride == State::None && c == '#') {
                url.startFragment();
                state = State::Fragment;
            } else if (c != kEnd) {
                state = State::Path;
                if (c != '/')
                    --pointer;
            } else if (stateOverride != State::None && !url.hasHost) {
                url.path.emplace_back();
            }
            break;
        case State::Path: {
            bool slash = c == '/' || (special() && c == '\\');
            // For the pathname setter '?' and '#' don't end the path; they fall to the encoding
            // branch and become "%3F" and "%23".
            if (c == kEnd || slash || (stateOverride == State::None && (c == '?' || c == '#'))) {
                std::string segment = ascii(buffer);
                // Dot segments are resolved as they are read: "/a/b/../c" gives "/a/c". When one
                // comes last, an empty segment is added to keep the trailing slash, so "/a/b/.."
                // gives "/a/".
                if (isDoubleDot(segment)) {
                    shortenPath(url);
                    if (!slash)
                        url.path.emplace_back();
                } else if (isSingleDot(segment) && !slash) {
                    url.path.emplace_back();
                } else if (!isSingleDot(segment)) {
                    // The first segment of a file path gets its drive letter normalized, "C|" to
                    // "C:", which is the form shortenPath recognizes.
                    if (url.scheme == "file" && url.path.empty() && isWindowsDriveLetter(segment, false))
                        segment[1] = ':';
                    url.path.push_back(segment);
                }
                buffer.clear();
                startsQueryOrFragment(c);
            } else {
                std::string encoded;
                // Encoding on the way into the buffer keeps it ASCII and lets the dot tests above
                // see the segment in its final form.
                percentEncode(encoded, c, EncodeSet::Path);
                for (char e : encoded)
                    buffer += char32_t(e);
            }
            break;
        }
        case State::OpaquePath:
            if (!startsQueryOrFragment(c) && c != kEnd) {
                percentEncode(url.path[0], c, EncodeSet::C0Control);
            }
            break;
        case State::Query:
            // For the search setter '#' is part of the value and gets encoded as "%23"; in a full
            // parse it starts the fragment.
            if ((stateOverride == State::None && c == '#') || c == kEnd) {
                EncodeSet set = special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
                for (char32_t b : buffer)
                    percentEncode(url.query, b, set);
                buffer.clear();
                if (c == '#') {
                    url.startFragment();
                    state = State::Fragment;
                }
            } else {
                buffer += c;
            }
            break;
        case State::Fragment:
            if (c != kEnd)
                percentEncode(url.fragment, c, EncodeSet::Fragment);
            break;
        }
        // The round that saw kEnd was the last, unless the state stepped back. The wrapped value
        // must be excluded, because it compares greater than the size while it really means "start
        // again at 0".
        if (pointer != size_t(-1) && pointer >= input.size())
            return true;
    }
}

// Null text gives an empty result, so parsing null acts like parsing an empty string: it fails
// without a base and resolves to the base otherwise.
std::u32string codePointsOf(String* text)
{
    std::u32string out;
    if (!text)
        return out;
    size_t length = text->length();
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        out += text->charAt(i);
    return out;
}

ResourceURL::SchemeKind kindOf(const std::string& scheme)
{
    static const struct {
        const char* scheme;
        ResourceURL::SchemeKind kind;
    } kinds[] = {
        { "file", ResourceURL::File },
        { "https", ResourceURL::Https },
        { "http", ResourceURL::Http },
        { "blob", ResourceURL::Blob },
        { "data", ResourceURL::Data },
        { "about", ResourceURL::About },
        { "javascript", ResourceURL::JavaScript },
        { "wss", ResourceURL::Wss },
        { "ws", ResourceURL::Ws },
    };
    for (const auto& entry : kinds) {
        if (scheme == entry.scheme)
            return entry.kind;
    }
    // Schemes not in the table share this kind, "ftp" among them although the parser treats it as
    // special.
    return ResourceURL::Other;
}

ResourceURL* serialize(const Record& url)
{
    std::string out = url.scheme + ":";
    ResourceURLParts parts;
    ResourceURL::Positions& p = parts.positions;
    p.schemeEnd = uint32_t(out.size());
    if (url.hasHost) {
        out += "//";
        p.authorityStart = uint32_t(out.size());
        out += url.username;
        p.userEnd = uint32_t(out.size());
        if (!url.password.empty())
            out += ":" + url.password;
        p.userinfoEnd = uint32_t(out.size());
        if (url.includesCredentials())
            out += "@";
        else
            p.userEnd = p.userinfoEnd = p.authorityStart;
        out += url.host;
        p.hostEnd = uint32_t(out.size());
        if (url.port >= 0)
            out += ":" + std::to_string(url.port);
    } else {
        // Without a host the authority offsets collapse onto schemeEnd; pathname relies on hostEnd
        // equalling schemeEnd to recognize this case.
        p.authorityStart = p.userEnd = p.userinfoEnd = p.hostEnd = p.schemeEnd;
    }
    p.pathStart = uint32_t(out.size());
    if (url.opaquePath) {
        out += url.path.empty() ? std::string() : url.path[0];
    } else {
        // A path that starts with an empty segment and no host would read
        // back as a host: "/." keeps it a path.
        if (!url.hasHost && url.path.size() > 1 && url.path[0].empty())
            out += "/.";
        for (const std::string& segment : url.path)
            out += "/" + segment;
    }
    // Recorded whether or not a query follows, so an absent part is an empty range and the offsets
    // stay in order.
    p.queryStart = uint32_t(out.size());
    if (url.hasQuery)
        out += "?" + url.query;
    p.fragmentStart = uint32_t(out.size());
    if (url.hasFragment)
        out += "#" + url.fragment;
    p.end = uint32_t(out.size());
    parts.kind = kindOf(url.scheme);
    return ResourceURL::createParsed(String::fromASCII(out), parts);
}

// A URL this parser wrote reads back into the record it came from.
bool recordOf(const ResourceURL* url, Record& record)
{
    return url && url->urlString() && runParser(codePointsOf(url->urlString()), nullptr, record, State::None);
}

String* rangeOf(const ResourceURL* url, uint32_t start, uint32_t end)
{
    if (start >= end)
        return String::emptyString;
    // The offsets count bytes of the serialized text, which is ASCII, so they fit the UTF-8 form
    // directly.
    return String::fromASCII(url->urlString()->toUTF8String().substr(start, end - start));
}

} // namespace

ResourceURL* URLParser::parse(String* input, const ResourceURL* base)
{
    // The base is read back from its text, because a ResourceURL holds offsets and not the Record
    // the state machine works on.
    Record baseRecord;
    if (base && !recordOf(base, baseRecord))
        return nullptr;
    Record url;
    if (!runParser(codePointsOf(input), base ? &baseRecord : nullptr, url, State::None))
        return nullptr;
    return serialize(url);
}

ResourceURL* URLParser::parse(String* input, String* base)
{
    if (!base)
        return parse(input, static_cast<const ResourceURL*>(nullptr));
    ResourceURL* baseURL = parse(base, static_cast<const ResourceURL*>(nullptr));
    // A base that fails to parse fails the whole call, even if input is an absolute URL.
    return baseURL ? parse(input, baseURL) : nullptr;
}

// Returns the same object when the part can't be set on this kind of URL, and a newly serialized
// one otherwise, even if the parser refused the value and the text came out equal.
ResourceURL* URLParser::setComponent(const ResourceURL* current, Component component, String* value)
{
    auto* unchanged = const_cast<ResourceURL*>(current);
    Record url;
    if (!recordOf(current, url))
        return unchanged;
    std::u32string input = codePointsOf(value);
    // A setter edits the URL as it goes: what it set before a later part
    // failed stays (a host with a port out of range still takes the host).
    Record edited = url;
    switch (component) {
    case Component::Protocol:
        // The Scheme state finishes at a colon, so one is supplied: "https" works like "https:",
        // and text after the first colon is ignored.
        input += ':';
        runParser(input, nullptr, edited, State::SchemeStart);
        break;
    case Component::Username:
    case Component::Password: {
        if (url.cannotHaveCredentialsOrPort())
            return unchanged;
        std::string& target = component == Component::Username ? edited.username : edited.password;
        target.clear();
        // Encoded directly and not through runParser, so tabs and line breaks are escaped here and
        // not dropped, and an '@' becomes "%40".
        for (char32_t c : input)
            percentEncode(target, c, EncodeSet::Userinfo);
        break;
    }
    case Component::Host:
    case Component::Hostname:
        if (url.opaquePath)
            return unchanged;
        runParser(input, nullptr, edited, component == Component::Host ? State::Host : State::Hostname);
        break;
    case Component::Port:
        if (url.cannotHaveCredentialsOrPort())
            return unchanged;
        // An empty value removes the port; the Port state would leave it as it was, since it
        // stores nothing when it has read no digits.
        if (input.empty())
            edited.port = -1;
        else
            runParser(input, nullptr, edited, State::Port);
        break;
    case Component::Pathname:
        if (url.opaquePath)
            return unchanged;
        // The parser appends segments, so the old ones have to go first.
        edited.path.clear();
        runParser(input, nullptr, edited, State::PathStart);
        break;
    case Component::Search:
    case Component::Hash: {
        // The empty value removes the part; one leading "?" or "#" is
        // dropped from any other.
        bool query = component == Component::Search;
        if (query)
            edited.clearQuery();
        else
            edited.hasFragment = false;
        if (input.empty())
            break;
        // A value of just "?" or "#" leaves empty text but still sets the flag below, so the URL
        // ends in the bare delimiter.
        if (input[0] == (query ? '?' : '#'))
            input.erase(0, 1);
        if (query)
            edited.startQuery();
        else
            edited.startFragment();
        runParser(input, nullptr, edited, query ? State::Query : State::Fragment);
        break;
    }
    }
    return serialize(edited);
}

String* URLParser::pathname(const ResourceURL* url)
{
    ResourceURL::Positions p = url->positions();
    uint32_t start = p.pathStart;
    std::string text = url->urlString()->toUTF8String();
    // The "/." that serialize put before a host-less path isn't part of the path, so "a:/.//b"
    // reports "//b".
    if (p.hostEnd == p.schemeEnd && text.compare(start, 4, "/.//") == 0)
        start += 2;
    return rangeOf(url, start, p.queryStart);
}

String* URLParser::search(const ResourceURL* url)
{
    ResourceURL::Positions p = url->positions();
    // A length of 0 means no query and 1 a bare "?"; both read as the empty string.
    return p.fragmentStart - p.queryStart <= 1 ? String::emptyString : rangeOf(url, p.queryStart, p.fragmentStart);
}

String* URLParser::hash(const ResourceURL* url)
{
    ResourceURL::Positions p = url->positions();
    return p.end - p.fragmentStart <= 1 ? String::emptyString : rangeOf(url, p.fragmentStart, p.end);
}

String* URLParser::origin(const ResourceURL* url)
{
    Record record;
    if (!recordOf(url, record))
        return String::fromASCII("null");
    if (record.scheme == "blob") {
        Record inner;
        std::u32string path;
        for (char c : record.path.empty() ? std::string() : record.path[0])
            path += char32_t(c);
        if (record.opaquePath && runParser(path, nullptr, inner, State::None)
            && (inner.scheme == "http" || inner.scheme == "https"))
            record = inner;
        else
            return String::fromASCII("null");
    }
    if (!isSpecialScheme(record.scheme) || record.scheme == "file")
        return String::fromASCII("null");
    // Credentials are left out, and the port shows up just when it isn't the default, as the
    // Record holds -1 for that.
    std::string out = record.scheme + "://" + record.host;
    if (record.port >= 0)
        out += ":" + std::to_string(record.port);
    return String::fromASCII(out);
}

String* URLParser::decodeFormComponent(String* text)
{
    std::u32string input = codePointsOf(text);
    // Must come before the decoding, so that an escaped plus survives: "a+b%2Bc" gives "a b+c".
    for (char32_t& c : input) {
        if (c == '+')
            c = ' ';
    }
    return String::fromUTF32Units(decodeUTF8(percentDecode(input)));
}

// Null reports a name that IDNA rejects; the host checks of parseHost are not applied here.
String* URLParser::domainToASCII(String* domain)
{
    std::string out;
    if (!domainToASCIIText(codePointsOf(domain), out))
        return nullptr;
    return String::fromASCII(out);
}

} // namespace Quendril
