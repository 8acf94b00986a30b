/*
 * Tests cookie handling at three levels: the static CookieJar functions that parse, match and
 * write cookies, the store kept by NetworkSharedResourceManager with its jar file, and real
 * transfers to a loopback server. Cookies are handled as lines of the Netscape cookie file, seven
 * fields separated by tabs: domain, sub-domain flag, path, secure flag, expiry, name and value.
 * The manager is one shared instance, so tests that use it destroy it at the end to keep their
 * cookies from the next test. Where a jar file is used, its path is set before cookies are loaded
 * or stored.
 */
#include "LoopbackServer.h"
#include "TransferTestSupport.h"
#include "platform/network/curl/CookieJar.h"
#include "platform/url/ResourceURL.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ctime>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

using namespace Quendril;
using VexaTest::LoopbackServer;
using VexaTest::RecordingTransfer;
using VexaTest::TemporaryDirectory;

namespace {

// A fixed current time in seconds makes expiry values exact: Max-Age=60 must give 1700000060.
constexpr int64_t kNow = 1700000000;

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a refusal the
// test goes on with whatever the line then holds. The null argument means that no date parser is
// given.
CookieJar::CookieLine build(const std::string& host, const std::string& path, const std::string& text)
{
    CookieJar::CookieLine line;
    EXPECT_TRUE(CookieJar::buildCookieLine(host, path, text, kNow, nullptr, line)) << text;
    return line;
}

// The tab in front ties the match to the start of a field, so "a\t1" is not found in "data\t1".
// The end is open: "a\t" finds the cookie a with any value.
bool hasCookieLine(const std::string& file, const std::string& nameAndValue)
{
    return file.find("\t" + nameAndValue) != std::string::npos;
}

} // namespace

// The default path is the page's path up to its last slash, so "/x/y.html" gives "/x" and
// "/y.html" gives "/". A valid domain attribute turns the flag to TRUE and puts a dot in front.
// Expiry 0 marks a session cookie, which is also what an unreadable Max-Age leaves. In "Path=/a;
// Path=b" the last Path counts, and as it is no valid path the default applies, not "/a".
TEST(CookieLines, AssignmentBecomesOneFileLine)
{
    struct Case {
        const char* host;
        const char* path;
        const char* text;
        const char* line;
    } cases[] = {
        { "h", "/x/y.html", "a=b", "h\tFALSE\t/x\tFALSE\t0\ta\tb" },
        // The whole value, "=" included, is kept.
        { "h", "/x/y.html", "a=b=c", "h\tFALSE\t/x\tFALSE\t0\ta\tb=c" },
        { "h", "/", "flag", "h\tFALSE\t/\tFALSE\t0\tflag\t" },
        { "www.example.org", "/p/q", " a = b ; Secure; path=/p; domain=.example.org",
            ".example.org\tTRUE\t/p\tTRUE\t0\ta\tb" },
        // Domains are kept in lower case, so they match hosts of any case.
        { "www.Example.org", "/", "a=b; domain=example.ORG", ".example.org\tTRUE\t/\tFALSE\t0\ta\tb" },
        { "a.example.com", "/", "a=b; Domain=Example.com", ".example.com\tTRUE\t/\tFALSE\t0\ta\tb" },
        { "A.Example.com", "/", "a=b", "a.example.com\tFALSE\t/\tFALSE\t0\ta\tb" },
        // A path that does not start with "/" is no path: the page's directory stays.
        { "h", "/x/y.html", "n=v; Path=foo", "h\tFALSE\t/x\tFALSE\t0\tn\tv" },
        { "h", "/x/y.html", "n=v; Path=", "h\tFALSE\t/x\tFALSE\t0\tn\tv" },
        { "h", "/x/y.html", "n=v; Path=/a; Path=b", "h\tFALSE\t/x\tFALSE\t0\tn\tv" },
        { "h", "/x/y.html", "n=v; Path=/a/", "h\tFALSE\t/a/\tFALSE\t0\tn\tv" },
        // Default paths: the root, a page at the root, a path without "/".
        { "h", "/y.html", "a=b", "h\tFALSE\t/\tFALSE\t0\ta\tb" },
        { "h", "y.html", "a=b", "h\tFALSE\t/\tFALSE\t0\ta\tb" },
        { "h", "", "a=b", "h\tFALSE\t/\tFALSE\t0\ta\tb" },
        // A single label cannot be shared: naming the host keeps the cookie with it.
        { "h", "/", "a=b; domain=h", "h\tFALSE\t/\tFALSE\t0\ta\tb" },
        { "h", "/x", "a=b; Max-Age=60", "h\tFALSE\t/\tFALSE\t1700000060\ta\tb" },
        { "h", "/x", "a=b; max-age=junk", "h\tFALSE\t/\tFALSE\t0\ta\tb" },
        { "h", "/x", "a=b; expires=Wed, 21 Oct 2037 07:28:00 GMT", "h\tFALSE\t/\tFALSE\t2139722880\ta\tb" },
        // Later attributes win.
        { "h", "/x", "a=b; Max-Age=60; Max-Age=120", "h\tFALSE\t/\tFALSE\t1700000120\ta\tb" },
    };
    for (const Case& c : cases) {
        CookieJar::CookieLine line = build(c.host, c.path, c.text);
        EXPECT_EQ(line.toFileLine(), c.line) << c.text;
        // The deletes flag is separate from the expiry, so an ordinary session cookie with expiry
        // 0 must not be taken for a deletion.
        EXPECT_FALSE(line.deletes) << c.text;
    }
}

// The last text shows that the later of two Max-Age attributes also decides on deletion: 60 alone
// would keep the cookie, the 0 after it deletes it.
TEST(CookieLines, ZeroOrNegativeMaxAgeAndPastExpiresDelete)
{
    for (const char* text : { "a=b; Max-Age=0", "a=b; Max-Age=-5", "a=b; expires=Thu, 01 Jan 1970 00:00:10 GMT",
             "a=b; Max-Age=60; Max-Age=0" }) {
        CookieJar::CookieLine line = build("h", "/", text);
        EXPECT_TRUE(line.deletes) << text;
        // A deletion needs an expiry in the past but above 0, because 0 in the file means a
        // session cookie and would keep the cookie instead.
        EXPECT_GT(line.expiry, 0) << text;
        EXPECT_LT(line.expiry, kNow) << text;
    }
}

TEST(CookieLines, RefusesTextThatWouldCorruptTheJar)
{
    CookieJar::CookieLine line;
    for (const char* text : { "", "a=b\tc", "a=b\nevil\tTRUE\t/\tFALSE\t0\tx\ty", "a\rb=c", "a=b; path=/x\ny" })
        EXPECT_FALSE(CookieJar::buildCookieLine("h", "/", text, kNow, nullptr, line)) << text;
    // A page cannot set cookies for another site.
    for (const char* text : { "a=b; domain=bank.example", "a=b; domain=.bank.example", "a=b; domain=ample.org",
             "a=b; domain=." })
        EXPECT_FALSE(CookieJar::buildCookieLine("www.example.org", "/", text, kNow, nullptr, line)) << text;
}

// The size limit counts name and value together, without the "=" and the attributes. "a=" with
// 4095 characters makes 4096 and passes even with a Path behind it; one more character is refused.
// HttpOnly is recognised in any case, with spaces around it or with a value.
TEST(CookieLines, AScriptSetsNoHttpOnlyCookieAndNoneOver4096Bytes)
{
    CookieJar::CookieLine line;
    const std::string refused[] = { "a=b; HttpOnly", "a=b;httponly ;path=/", "a=b; HTTPONLY=yes",
        "a=" + std::string(4096, 'x'), std::string(4096, 'n') + "=v", std::string(4097, 'n') };
    // Failure messages show only the first 40 characters, since the texts run to thousands.
    for (const std::string& text : refused)
        EXPECT_FALSE(CookieJar::buildCookieLine("h", "/", text, kNow, nullptr, line)) << text.substr(0, 40);
    for (const std::string& text : { "a=" + std::string(4095, 'x') + "; Path=/", std::string(4095, 'n') + "=v" })
        EXPECT_TRUE(CookieJar::buildCookieLine("h", "/", text, kNow, nullptr, line)) << text.substr(0, 40);
    // The attribute name has to match as a whole; a longer name that merely begins with HttpOnly
    // is an unknown attribute and does no harm.
    EXPECT_TRUE(CookieJar::buildCookieLine("h", "/", "a=b; HttpOnlyish", kNow, nullptr, line));
}

TEST(CookieLines, DomainCannotNameAPublicSuffixOrPartOfAnAddress)
{
    struct Case {
        const char* host;
        const char* text;
        const char* line; // null: the assignment is refused
    } cases[] = {
        { "a.example.com", "t=1; Domain=com", nullptr },
        { "a.example.com", "t=1; Domain=.COM", nullptr },
        { "a.b.co.uk", "t=1; Domain=co.uk", nullptr },
        { "user.github.io", "t=1; Domain=github.io", nullptr },
        { "127.0.0.1", "t=1; Domain=0.0.1", nullptr },
        { "127.0.0.1", "t=1; Domain=.0.1", nullptr },
        { "10.0.0.1", "t=1; Domain=0.0.1", nullptr },
        { "127.1", "t=1; Domain=1", nullptr },
        // Naming the host itself gives a cookie for that host alone.
        { "127.0.0.1", "t=1; Domain=127.0.0.1", "127.0.0.1\tFALSE\t/\tFALSE\t0\tt\t1" },
        { "127.0.0.1", "t=1; Domain=.127.0.0.1", "127.0.0.1\tFALSE\t/\tFALSE\t0\tt\t1" },
        { "[::1]", "t=1; Domain=[::1]", "[::1]\tFALSE\t/\tFALSE\t0\tt\t1" },
        { "localhost", "t=1; Domain=localhost", "localhost\tFALSE\t/\tFALSE\t0\tt\t1" },
        { "co.uk", "t=1; Domain=co.uk", "co.uk\tFALSE\t/\tFALSE\t0\tt\t1" },
        // Registrable domains still share with their sub-domains.
        { "a.b.co.uk", "t=1; Domain=b.co.uk", ".b.co.uk\tTRUE\t/\tFALSE\t0\tt\t1" },
        { "a.example.com", "t=1; Domain=example.com", ".example.com\tTRUE\t/\tFALSE\t0\tt\t1" },
    };
    for (const Case& c : cases) {
        CookieJar::CookieLine line;
        bool built = CookieJar::buildCookieLine(c.host, "/", c.text, kNow, nullptr, line);
        EXPECT_EQ(built, c.line != nullptr) << c.host << " " << c.text;
        // The line is compared only when the assignment was accepted and was meant to be; for a
        // refusal there is no expected text to compare with.
        if (built && c.line) {
            EXPECT_EQ(line.toFileLine(), c.line) << c.host << " " << c.text;
        }
    }
}

TEST(CookieLines, ExpiresUsesTheGivenDateParser)
{
    CookieJar::CookieLine line;
    // Stands in for the caller's date parser: it receives the attribute's value, returns false for
    // text it cannot read, and reports milliseconds, which buildCookieLine turns into seconds.
    auto parser = [](const std::string& text, double& milliseconds) {
        if (text != "later")
            return false;
        milliseconds = (kNow + 10) * 1000.0;
        return true;
    };
    ASSERT_TRUE(CookieJar::buildCookieLine("h", "/", "a=b; expires=later", kNow, parser, line));
    EXPECT_EQ(line.expiry, kNow + 10);
    // A date the parser rejects is ignored, so the cookie becomes a session cookie. The same line
    // object still held 1700000010 from the call before, so the 0 also shows that old contents do
    // not remain.
    ASSERT_TRUE(CookieJar::buildCookieLine("h", "/", "a=b; expires=whenever", kNow, parser, line));
    EXPECT_EQ(line.expiry, 0);
}

// A domain without a leading dot matches only that very host. With the dot it matches the bare
// domain and sub-domains at any depth, but only at a label boundary, so "evil-example.org" stays
// out. Some hosts are shorter than the cookie's domain, so the comparison must not reach before
// their start.
TEST(CookieMatching, DomainAndPathRules)
{
    struct DomainCase {
        const char* domain;
        const char* host;
        bool matches;
    } domains[] = {
        { "h", "h", true }, { "example.org", "www.example.org", false }, { ".example.org", "www.example.org", true },
        { ".example.org", "example.org", true }, { "ample.org", "example.org", false },
        { "www.example.org", "example.org", false }, { ".example.org", "exam", false },
        { ".example.org", "example", false }, { ".example.org", "xample.org", false },
        { ".example.org", "evil-example.org", false }, { ".example.org", "a.b.example.org", true },
        { "", "", false }, { ".", "", false },
        // Domain cookies on public suffixes or address parts (from older jars) reach no other host.
        { ".0.0.1", "127.0.0.1", false }, { ".127.0.0.1", "127.0.0.1", true }, { ".com", "a.com", false },
        { ".co.uk", "a.co.uk", false }, { ".b.co.uk", "a.b.co.uk", true },
        // Host names compare without case.
        { ".Example.com", "a.example.com", true }, { ".example.com", "A.EXAMPLE.com", true },
        { "Host", "host", true },
    };
    for (const DomainCase& c : domains)
        EXPECT_EQ(CookieJar::domainMatches(c.domain, c.host), c.matches) << c.domain << " " << c.host;

    // A cookie path covers a URL path that equals it or goes on below it after a slash: "/x"
    // covers "/x" and "/x/z" but not "/xy". With a final slash, "/x/" covers "/x/y" but not "/x"
    // itself. Unlike host names, paths compare with case.
    struct PathCase {
        const char* cookie;
        const char* url;
        bool matches;
    } paths[] = {
        { "/x", "/x/z", true }, { "/x", "/", false }, { "/", "/anything/deep", true }, { "/x/", "/x/y", true },
        { "/x/y", "/x", false }, { "/x", "/xy", false },
        { "/x", "/x", true }, { "/x/", "/x", false }, { "/X", "/x", false },
        // Paths that do not start with "/" (from an older jar) cover nothing.
        { "foo", "/a/b", false }, { "", "/", false }, { "x", "x", false },
    };
    for (const PathCase& c : paths)
        EXPECT_EQ(CookieJar::pathMatches(c.cookie, c.url), c.matches) << c.cookie << " " << c.url;
}

TEST(CookieMatching, HeaderValueSkipsHttpOnlyExpiredAndForeignCookies)
{
    // Each line has one property that decides its fate: a narrower path, the secure flag, the
    // HttpOnly prefix, an expiry before kNow, one after it, and another host.
    std::vector<std::string> list = {
        "h\tFALSE\t/x\tFALSE\t0\ta\tb",
        "h\tFALSE\t/\tTRUE\t0\tsecure\tyes",
        "#HttpOnly_h\tFALSE\t/\tFALSE\t0\thidden\tno",
        "h\tFALSE\t/\tFALSE\t1000\told\tno",
        "h\tFALSE\t/\tFALSE\t1800000000\tfuture\tyes",
        "other\tFALSE\t/\tFALSE\t0\tforeign\tno",
    };
    // The last argument says whether secure cookies may be included. Pairs keep the order of the
    // list and are joined by "; ".
    EXPECT_EQ(CookieJar::cookieHeaderValue(list, "h", "/x/z", kNow, true), "a=b; secure=yes; future=yes");
    // An empty path behaves like the root: the cookie for "/x" drops out and those for "/" stay.
    EXPECT_EQ(CookieJar::cookieHeaderValue(list, "h", "", kNow, true), "secure=yes; future=yes");
    EXPECT_EQ(CookieJar::cookieHeaderValue(list, "nobody", "/", kNow, true), "");
    // Secure cookies stay off URLs that would carry them in the clear.
    EXPECT_EQ(CookieJar::cookieHeaderValue(list, "h", "/x/z", kNow, false), "a=b; future=yes");
}

TEST(CookieMatching, SecureCookiesGoToHttpsAndLoopbackOnly)
{
    struct Case {
        bool https;
        const char* host;
        bool secure;
    } cases[] = {
        { true, "site.test", true },
        { false, "site.test", false },
        { false, "localhost", true },
        { false, "app.localhost", true },
        { false, "LOCALHOST.", true },
        { false, "127.0.0.1", true },
        { false, "127.1.2.3", true },
        { false, "[::1]", true },
        { false, "127.0.0.1.site.test", false },
        { false, "localhost.site.test", false },
        { false, "127.0.0.256", false },
        { false, "128.0.0.1", false },
        { false, "mylocalhost", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CookieJar::isSecureCookieURL(c.https, c.host), c.secure) << c.host;
}

TEST(CookieFile, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    TemporaryDirectory directory;
    std::string path = directory.file("cookies.txt");
    VexaTest::writeWholeFile(path, "old content\n");
    ASSERT_TRUE(CookieJar::writeCookieFile(path, { "h\tFALSE\t/\tFALSE\t0\ta\tb" }));
    std::string content = VexaTest::readWholeFile(path);
    // A search backwards from position 0 can match only at the very start, so this checks that the
    // file begins with the header.
    EXPECT_EQ(content.rfind("# Netscape HTTP Cookie File\n", 0), 0u);
    // The line breaks on both sides make sure that the cookie fills a whole line of its own.
    EXPECT_NE(content.find("\nh\tFALSE\t/\tFALSE\t0\ta\tb\n"), std::string::npos);
    EXPECT_EQ(content.find("old content"), std::string::npos);

    // A jar that cannot be written leaves the old file as it was.
    ASSERT_EQ(chmod(directory.path().c_str(), 0500), 0);
    // The directory has lost its write permission, not the file. No file can be created or renamed
    // in it, while the old file could still be overwritten in place, so this tells the two ways of
    // writing apart.
    bool written = CookieJar::writeCookieFile(path, { "h\tFALSE\t/\tFALSE\t0\tnew\tvalue" });
    // Restored before any check, so that the directory can be changed again whatever the checks
    // find.
    chmod(directory.path().c_str(), 0700);
    // Permission bits do not hold back root, so for root the write may succeed and nothing is
    // expected of it.
    if (geteuid() != 0) {
        EXPECT_FALSE(written);
        EXPECT_EQ(VexaTest::readWholeFile(path), content);
    }
    int entries = 0;
    if (DIR* dir = opendir(directory.path().c_str())) {
        while (struct dirent* entry = readdir(dir)) {
            // Leaves out "." and "..", which readdir lists too.
            if (entry->d_name[0] != '.')
                ++entries;
        }
        closedir(dir);
    }
    // Only cookies.txt itself may remain after one successful and one refused write.
    EXPECT_EQ(entries, 1);
}

// Gives each test a new manager whose jar lies in a directory of its own. TearDown destroys the
// manager while the directory member still exists, because members are destroyed only after it has
// run.
class CookieStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = NetworkSharedResourceManager::instance();
        manager->setCookieFilePath(directory.file("cookies.txt"));
    }
    void TearDown() override { NetworkSharedResourceManager::destroy(); }
    // Reads the file anew at each call, so it shows what the manager has saved so far and nothing
    // that is only in memory.
    std::string jar() { return VexaTest::readWholeFile(directory.file("cookies.txt")); }

    TemporaryDirectory directory;
    NetworkSharedResourceManager* manager = nullptr;
};

// The cookie is set from "/x/y.html" and so belongs to "/x": "/x/z" gets it, "/" and other hosts
// do not. The jar is read without any explicit save, so setting a cookie must write the file by
// itself.
TEST_F(CookieStoreTest, SetCookieStoresWholeValuesAndSavesTheJar)
{
    EXPECT_FALSE(manager->hasCookies());
    manager->setCookieFromText("h", "/x/y.html", "a=b=c");
    EXPECT_TRUE(manager->hasCookies());
    EXPECT_EQ(manager->cookiesForURL("h", "/x/z", true), "a=b=c");
    EXPECT_EQ(manager->cookiesForURL("h", "/", true), "");
    EXPECT_EQ(manager->cookiesForURL("other", "/x/z", true), "");
    EXPECT_TRUE(hasCookieLine(jar(), "a\tb=c"));
}

TEST_F(CookieStoreTest, DomainCookiesReachThePageAndItsSiblings)
{
    manager->setCookieFromText("www.example.org", "/", "shared=1; domain=example.org");
    EXPECT_EQ(manager->cookiesForURL("www.example.org", "/", true), "shared=1");
    EXPECT_EQ(manager->cookiesForURL("mail.example.org", "/", true), "shared=1");
    EXPECT_EQ(manager->cookiesForURL("example.org", "/", true), "shared=1");
    EXPECT_EQ(manager->cookiesForURL("example.com", "/", true), "");
    // A site cannot set a cookie for a domain it does not belong to, so this call stores nothing.
    manager->setCookieFromText("www.example.org", "/", "foreign=1; domain=example.com");
    EXPECT_EQ(manager->cookiesForURL("example.com", "/", true), "");
}

TEST_F(CookieStoreTest, MaxAgeZeroDeletesTheCookie)
{
    manager->setCookieFromText("h", "/", "a=1; Max-Age=3600");
    manager->setCookieFromText("h", "/", "keep=1");
    ASSERT_EQ(manager->cookiesForURL("h", "/", true), "a=1; keep=1");
    // The deletion finds its target by name, domain and path; the new value "gone" is not kept
    // anywhere.
    manager->setCookieFromText("h", "/", "a=gone; Max-Age=0");
    EXPECT_EQ(manager->cookiesForURL("h", "/", true), "keep=1");
    // With no value after the tab, this fails if the cookie a is left in the file with any value
    // at all.
    EXPECT_FALSE(hasCookieLine(jar(), "a\t"));
    EXPECT_TRUE(hasCookieLine(jar(), "keep\t1"));
}

// The cookie gets a Max-Age because loading skips session cookies: without it the reload would
// find nothing even if the file had not been emptied.
TEST_F(CookieStoreTest, ClearEmptiesStoreAndFileSoReloadBringsNothingBack)
{
    manager->setCookieFromText("h", "/", "a=1; Max-Age=3600");
    ASSERT_TRUE(hasCookieLine(jar(), "a\t1"));
    manager->clearCookies();
    EXPECT_FALSE(manager->hasCookies());
    EXPECT_FALSE(hasCookieLine(jar(), "a\t1"));
    manager->loadCookies();
    EXPECT_FALSE(manager->hasCookies());
}

TEST_F(CookieStoreTest, LoadSkipsSessionCookiesAndKeepsPersistentOnes)
{
    // The manager is given no time, so it judges expiry by the real clock; the fixed kNow would
    // already lie in the past.
    std::string future = std::to_string(static_cast<long long>(std::time(nullptr)) + 3600);
    VexaTest::writeWholeFile(directory.file("cookies.txt"),
        "# Netscape HTTP Cookie File\n"
        "h\tFALSE\t/\tFALSE\t0\tsession\t1\n"
        "h\tFALSE\t/\tFALSE\t"
            + future + "\tpersistent\t2\n");
    manager->loadCookies();
    EXPECT_EQ(manager->cookiesForURL("h", "/", true), "persistent=2");
    // The jar is written back from the store.
    EXPECT_FALSE(hasCookieLine(jar(), "session\t1"));
    EXPECT_TRUE(hasCookieLine(jar(), "persistent\t2"));
}

// The last argument tells whether the page setting the cookie is a secure origin, and leaving it
// out means that it is not. A cookie without the Secure attribute may come from either.
TEST_F(CookieStoreTest, ASecureCookieComesOnlyFromASecureOrigin)
{
    manager->setCookieFromText("h", "/", "insecure=1; Secure");
    manager->setCookieFromText("h", "/", "secure=1; Secure", nullptr, true);
    manager->setCookieFromText("h", "/", "plain=1");
    // The two names overlap on purpose: hasCookieLine's leading tab keeps "secure" from being
    // found inside "insecure".
    EXPECT_FALSE(hasCookieLine(jar(), "insecure\t1"));
    EXPECT_TRUE(hasCookieLine(jar(), "secure\t1"));
    EXPECT_TRUE(hasCookieLine(jar(), "plain\t1"));
}

TEST_F(CookieStoreTest, ScriptCannotReplaceOrDeleteAnHttpOnlyCookie)
{
    std::string future = std::to_string(static_cast<long long>(std::time(nullptr)) + 3600);
    // The HttpOnly cookie has to come in through the file, because setCookieFromText refuses to
    // create one. It needs a future expiry, or loading would skip it.
    VexaTest::writeWholeFile(directory.file("cookies.txt"),
        "# Netscape HTTP Cookie File\n"
        "#HttpOnly_h\tFALSE\t/\tFALSE\t"
            + future + "\tsid\tsecret\n");
    manager->loadCookies();
    // Tries a replacement by a session cookie, one by a persistent cookie, and a deletion. Each
    // must leave the stored line as it is.
    for (const char* text : { "sid=forged", "sid=forged; Max-Age=3600", "sid=; Max-Age=0" }) {
        manager->setCookieFromText("h", "/", text);
        EXPECT_TRUE(hasCookieLine(jar(), "sid\tsecret")) << text;
        EXPECT_FALSE(hasCookieLine(jar(), "sid\tforged")) << text;
    }
    // Other names, and the same name on another path, are still set.
    manager->setCookieFromText("h", "/", "other=1");
    // From this page the default path is "/x", and a cookie is identified by name, domain and path
    // together. This sid is therefore a new cookie beside the protected one on "/", not a
    // replacement.
    manager->setCookieFromText("h", "/x/y.html", "sid=2");
    std::string sent = manager->cookiesForURL("h", "/x/z", true);
    EXPECT_NE(sent.find("sid=2"), std::string::npos) << sent;
    EXPECT_NE(sent.find("other=1"), std::string::npos) << sent;
}

// Cookies a server sets travel back on the next request with credentials,
// reach cookies.txt and are loaded by a fresh process. The fresh process is
// this test program again, run with the test below selected.
TEST(CookieRoundTrip, ServerCookiesComeBackAndSurviveARestart)
{
    LoopbackServer server(LoopbackServer::Mode::Http);
    ASSERT_TRUE(server.isRunning());
    TemporaryDirectory directory;
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    manager->setCookieFilePath(directory.file("cookies.txt"));
    manager->loadCookies();

    // Each c parameter is the percent-encoded text of one cookie header. Decoded they are
    // "sid=abc==; Path=/", "keep=1; Max-Age=3600; Path=/" and "hidden=2; Max-Age=3600; HttpOnly;
    // Path=/": a session cookie, a persistent one, and a persistent one that scripts may not see.
    RecordingTransfer set(server.url("/set-cookie?c=sid%3Dabc%3D%3D%3B%20Path%3D%2F"
                                     "&c=keep%3D1%3B%20Max-Age%3D3600%3B%20Path%3D%2F"
                                     "&c=hidden%3D2%3B%20Max-Age%3D3600%3B%20HttpOnly%3B%20Path%3D%2F"),
        server.host());
    set.request.includeCredentials = true;
    ASSERT_EQ(set.transfer.perform(), 0);

    // The server's answer contains the request it received, so the body shows which cookies were
    // really sent.
    RecordingTransfer echo(server.url("/echo"), server.host());
    echo.request.includeCredentials = true;
    ASSERT_EQ(echo.transfer.perform(), 0);
    size_t cookieLine = echo.body.find("Cookie: ");
    ASSERT_NE(cookieLine, std::string::npos) << echo.body;
    // Cuts out just the Cookie header, up to its line end, so that a pair is not found elsewhere
    // in the answer.
    std::string sent = echo.body.substr(cookieLine, echo.body.find("\r\n", cookieLine) - cookieLine);
    for (const char* pair : { "sid=abc==", "keep=1", "hidden=2" })
        EXPECT_NE(sent.find(pair), std::string::npos) << pair << " in " << sent;

    // Without credentials no cookie is sent.
    RecordingTransfer anonymous(server.url("/echo"), server.host());
    ASSERT_EQ(anonymous.transfer.perform(), 0);
    EXPECT_EQ(anonymous.body.find("Cookie:"), std::string::npos);

    // Scripts never see HttpOnly cookies.
    EXPECT_EQ(manager->cookiesForURL("127.0.0.1", "/", true), "sid=abc==; keep=1");

    // The pool clean-up brings the jar file up to date.
    manager->clearEasyHandlePool();
    std::string file = VexaTest::readWholeFile(directory.file("cookies.txt"));
    EXPECT_TRUE(hasCookieLine(file, "keep\t1"));
    // HttpOnly cookies are saved as well, marked by a prefix on the domain field that lets the
    // next process recognise them.
    EXPECT_NE(file.find("#HttpOnly_127.0.0.1"), std::string::npos);
    // The manager is gone before the new process starts, so what that process finds can come only
    // from the file.
    NetworkSharedResourceManager::destroy();

    // In the new process this link names its own program, which until the exec is still this test
    // binary, so the path works without knowing where the binary lies.
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=CookieRoundTripFreshProcess.*";
    std::string dirVariable = "VEXA_TEST_COOKIE_DIR=" + directory.path();
    std::string portVariable = "VEXA_TEST_SERVER_PORT=" + std::to_string(server.port());
    // The argument list needs writable char pointers and a null at the end. The strings it points
    // into are locals that live past the spawn.
    std::vector<char*> arguments = { &self[0], &filter[0], nullptr };
    std::vector<char*> environment;
    // The child gets the whole environment of this process plus the two variables, because
    // posix_spawn passes on exactly the list it is given.
    for (char** variable = environ; *variable; ++variable)
        environment.push_back(*variable);
    environment.push_back(&dirVariable[0]);
    environment.push_back(&portVariable[0]);
    environment.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments.data(), environment.data()), 0);
    int status = 0;
    // The server object stays alive in this process during the wait, since the child sends its
    // request to it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so WIFEXITED is checked before the code is
    // read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the fresh process failed";
}

TEST(CookieRoundTripFreshProcess, LoadsTheSavedJar)
{
    const char* directory = std::getenv("VEXA_TEST_COOKIE_DIR");
    const char* port = std::getenv("VEXA_TEST_SERVER_PORT");
    // In a normal run of all tests these variables are not set and there is no jar to load.
    if (!directory || !port)
        GTEST_SKIP() << "runs only as the fresh process of CookieRoundTrip";
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    manager->setCookieFilePath(std::string(directory) + "/cookies.txt");
    manager->loadCookies();
    // The session cookie ended with the first process.
    EXPECT_EQ(manager->cookiesForURL("127.0.0.1", "/", true), "keep=1");

    std::string host = std::string("127.0.0.1:") + port;
    RecordingTransfer echo("http://" + host + "/echo", host);
    echo.request.includeCredentials = true;
    ASSERT_EQ(echo.transfer.perform(), 0);
    // The request carries both persistent cookies. The HttpOnly one is hidden from scripts above
    // but still belongs in the header, and the session cookie was not loaded.
    EXPECT_NE(echo.body.find("keep=1"), std::string::npos);
    EXPECT_NE(echo.body.find("hidden=2"), std::string::npos);
    EXPECT_EQ(echo.body.find("sid="), std::string::npos);
    NetworkSharedResourceManager::destroy();
}

// Set-Cookie headers from /sub/dir/set-cookie, one a row: where the cookie
// is kept, and which paths it travels to. A Path that does not start with
// "/" (or is empty) gives the default path, the directory of the request.
TEST(CookieRoundTrip, ServerCookiePaths)
{
    LoopbackServer server(LoopbackServer::Mode::Http);
    ASSERT_TRUE(server.isRunning());
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    // The three flags stand for requests to "/sub/dir/echo", "/sub/echo" and "/other/echo". Path
    // "/sub", for example, covers the first two but not the third.
    struct Case {
        const char* header;
        const char* storedPath;
        bool toDirectory;
        bool toParent;
        bool toOther;
    } cases[] = {
        { "a=1; Path=foo", "/sub/dir", true, false, false },
        { "a=1; Path=", "/sub/dir", true, false, false },
        { "a=1; Path=/other; Path=foo/", "/sub/dir", true, false, false },
        { "a=1; Path=/other", "/other", false, false, true },
        { "a=1; Path=/", "/", true, true, true },
        { "a=1; Path=/sub", "/sub", true, true, false },
        { "a=1; HttpOnly; Path=foo", "/sub/dir", true, false, false },
    };
    // Escapes everything but letters and digits, so "; " becomes "%3B%20" and the header text
    // cannot break up the query. Characters are taken as unsigned because isalnum is undefined for
    // negative values. Four bytes hold the percent sign, two hex digits and the final null.
    auto escaped = [](const std::string& text) {
        std::string out;
        for (unsigned char c : text) {
            char piece[4];
            std::snprintf(piece, sizeof piece, "%%%02X", c);
            out += std::isalnum(c) ? std::string(1, char(c)) : std::string(piece);
        }
        return out;
    };
    // Makes a real request and looks for the cookie in the echoed text, so it tests what the
    // transfer sends and not what the store would answer.
    auto sentTo = [&](const std::string& path) {
        RecordingTransfer echo(server.url(path), server.host());
        echo.request.includeCredentials = true;
        EXPECT_EQ(echo.transfer.perform(), 0);
        return echo.body.find("a=1") != std::string::npos;
    };
    for (const Case& c : cases) {
        // All rows use the same cookie name and value, so one left from the row before would spoil
        // both the list size and the three requests.
        manager->clearCookies();
        RecordingTransfer set(server.url("/sub/dir/set-cookie?c=" + escaped(c.header)), server.host());
        set.request.includeCredentials = true;
        ASSERT_EQ(set.transfer.perform(), 0);
        std::vector<std::string> list = manager->cookieList();
        ASSERT_EQ(list.size(), 1u) << c.header;
        std::vector<std::string> fields = CookieJar::splitString(list[0], '\t');
        ASSERT_GE(fields.size(), 7u) << list[0];
        // Field 2 is the path, after the domain and the sub-domain flag.
        std::string path = fields[2];
        // curl keeps a default path with its final "/".
        if (path.size() > 1 && path.back() == '/')
            path.pop_back();
        EXPECT_EQ(path, c.storedPath) << c.header;
        EXPECT_EQ(sentTo("/sub/dir/echo"), c.toDirectory) << c.header;
        EXPECT_EQ(sentTo("/sub/echo"), c.toParent) << c.header;
        EXPECT_EQ(sentTo("/other/echo"), c.toOther) << c.header;
    }
    manager->clearCookies();
    NetworkSharedResourceManager::destroy();
}

TEST(CookieRoundTrip, ClearedCookiesStayClearedForLaterRequests)
{
    LoopbackServer server(LoopbackServer::Mode::Http);
    ASSERT_TRUE(server.isRunning());
    TemporaryDirectory directory;
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    manager->setCookieFilePath(directory.file("cookies.txt"));
    manager->loadCookies();

    // With no Path attribute the cookie gets the directory of "/set-cookie", which is the root, so
    // without the clear it would travel to "/echo" below.
    RecordingTransfer set(server.url("/set-cookie?c=keep%3D1%3B%20Max-Age%3D3600"), server.host());
    set.request.includeCredentials = true;
    ASSERT_EQ(set.transfer.perform(), 0);
    // Brings the file up to date, so that the next check proves the cookie was really saved before
    // it is cleared.
    manager->clearEasyHandlePool();
    ASSERT_TRUE(hasCookieLine(VexaTest::readWholeFile(directory.file("cookies.txt")), "keep\t1"));

    manager->clearCookies();
    RecordingTransfer echo(server.url("/echo"), server.host());
    // Credentials are on, so a missing Cookie header can only come from the clear.
    echo.request.includeCredentials = true;
    ASSERT_EQ(echo.transfer.perform(), 0);
    EXPECT_EQ(echo.body.find("Cookie:"), std::string::npos) << echo.body;
    EXPECT_FALSE(manager->hasCookies());
    NetworkSharedResourceManager::destroy();
}

TEST_F(CookieStoreTest, DocumentCookieFormsTakeURLs)
{
    // Has to come before the URL and string objects below, which are created on the collected
    // heap.
    VexaTest::initializeCollectorForTests();
    ResourceURL* page = new ResourceURL(String::fromUTF8("http://h/x/y.html"));
    manager->setCookie(page, String::fromUTF8("a=b"));
    manager->setCookie(page, String::fromUTF8("later=1; expires=someday"), [](const std::string& text, double& milliseconds) {
        // The parser answers in milliseconds, and the jar must hold 4102444800 seconds. That
        // number does not fit a signed 32-bit integer, so the expiry has to be kept in a wider
        // type.
        milliseconds = 4102444800000.0; // 2100-01-01
        return text == "someday";
    });
    EXPECT_EQ(manager->getCookies(new ResourceURL(String::fromUTF8("http://h/x/z")))->toUTF8String(), "a=b; later=1");
    EXPECT_EQ(manager->getCookies(new ResourceURL(String::fromUTF8("http://h/")))->toUTF8String(), "");
    EXPECT_TRUE(hasCookieLine(jar(), "later\t1"));
    EXPECT_NE(jar().find("\t4102444800\tlater"), std::string::npos);
}

// A Secure cookie set over https reaches https requests and document.cookie
// of https pages, never a plain http request or page of a host that is not
// loopback. The servers are reached as "site.test" through curl's resolve
// list.
TEST(CookieRoundTrip, SecureCookiesStayOffPlainHttp)
{
    VexaTest::initializeCollectorForTests();
    LoopbackServer secure(LoopbackServer::Mode::Https);
    LoopbackServer plain(LoopbackServer::Mode::Http);
    ASSERT_TRUE(secure.isRunning());
    ASSERT_TRUE(plain.isRunning());
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    // Starts from an empty store, because the exact cookie strings compared at the end allow no
    // others.
    manager->clearCookies();
    // Builds a request to "site.test" that really goes to the loopback server. The real address
    // would not do, because a loopback host counts as secure even over plain http.
    auto named = [](const LoopbackServer& server, const char* scheme, const std::string& path) {
        std::string host = "site.test:" + std::to_string(server.port());
        auto recording = std::make_unique<RecordingTransfer>(std::string(scheme) + "://" + host + path, host);
        recording->request.resolve.push_back(host + ":127.0.0.1");
        recording->request.includeCredentials = true;
        recording->transfer.ignoreSSLVerify = true;
        return recording;
    };
    // Decoded, the two cookies are "token=1; Secure; Path=/" and "open=2; Path=/". They differ
    // only in the Secure attribute, so any difference in where they travel comes from it.
    auto set = named(secure, "https", "/set-cookie?c=token%3D1%3B%20Secure%3B%20Path%3D%2F&c=open%3D2%3B%20Path%3D%2F");
    ASSERT_EQ(set->transfer.perform(), 0);

    auto overHttps = named(secure, "https", "/echo");
    ASSERT_EQ(overHttps->transfer.perform(), 0);
    EXPECT_NE(overHttps->body.find("token=1"), std::string::npos) << overHttps->body;
    // The plain server listens on another port, but cookies are not kept apart by port, so both
    // cookies would match this host.
    auto overHttp = named(plain, "http", "/echo");
    ASSERT_EQ(overHttp->transfer.perform(), 0);
    // That open=2 arrives shows that cookies do reach this server, so the missing token was held
    // back on purpose.
    EXPECT_NE(overHttp->body.find("open=2"), std::string::npos) << overHttp->body;
    EXPECT_EQ(overHttp->body.find("token=1"), std::string::npos) << overHttp->body;

    // Asks the store as a page's script would; here the scheme of the URL alone decides whether
    // the Secure cookie is included.
    auto cookiesOf = [manager](const char* url) {
        return manager->getCookies(new ResourceURL(String::fromUTF8(url)))->toUTF8String();
    };
    EXPECT_EQ(cookiesOf("https://site.test/"), "token=1; open=2");
    EXPECT_EQ(cookiesOf("http://site.test/"), "open=2");
    manager->clearCookies();
    NetworkSharedResourceManager::destroy();
}
