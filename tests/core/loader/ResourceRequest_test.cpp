/*
 * Runs whole loads of data, about, file and blob URLs and compares what a client hears, in order,
 * with the body, status, MIME type and error it is left with. Engine objects are made and used in
 * blocks on the engine thread, while the test thread waits for an asynchronous end outside them. A
 * journal gathers one request's events, and a list in the fixture gathers the errors the host is
 * told of. Two tests at the end need no page: they call the percent decoders and the keyword
 * parsers directly.
 */
#include "support/LoadingTestSupport.h"

#include "core/fileapi/Blob.h"
#include "core/loader/ResourceRequestJobDelegates.h"
#include "core/page/WebView.h"
#include "support/LogCapture.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace Quendril;
using VexaTest::Journal;
using VexaTest::onEngineThread;

namespace {

using Events = std::vector<std::string>;

class ResourceRequestTest : public VexaTest::LoadingFixture {
protected:
    // The base fixture goes first, because the root table and the view used here are not made in
    // this class.
    void SetUp() override
    {
        LoadingFixture::SetUp();
        onEngineThread([this] {
            // Root slots are shared out by number: 2 holds the page, 3 the latest request, 4 and 5
            // the blobs, 7 the file page. Writing a slot replaces what it held, so a new use needs
            // a free number.
            page = makeDocument("http://page.test/index.html");
            (*roots)[2] = page;
            view->setPublicHandler(OnReceivedError, [this](void* data) {
                auto* record = static_cast<ReceivedErrorRecord*>(data);
                hostErrors.push_back(std::to_string(record->errorCode) + " " + record->url->toUTF8String());
            });
        });
    }

    // Loads the URL asynchronously and waits for its end.
    void load(const std::string& url, Journal& journal, const std::function<void(RequestData*)>& configure = nullptr,
        Document* document = nullptr)
    {
        onEngineThread([&] {
            // Without a document the load belongs to the http page, which matters for the file
            // tests. The request also goes into slot 3, from where tests fetch it after the load
            // has ended.
            ResourceRequest* request = openRequest(document ? document : page, url, journal, RequestSyncModeAsynchronous, configure);
            (*roots)[3] = request;
            request->send(String::emptyString, true);
        });
        // The wait stays outside the engine block, since waiting inside would hold up the thread
        // that has to report the end. Settling afterwards lets work queued during the end run too,
        // which the active count test relies on.
        waitForEnd(journal);
        settle();
    }

    Document* page { nullptr };
    std::vector<std::string> hostErrors;
};

// A synchronous job runs to its end inside send(), so the load's own events come before LoadStart,
// which an asynchronous load reports second. The checks that follow send() in the same block
// therefore already see the final state.
TEST_F(ResourceRequestTest, SynchronousDataURLReportsLoadStartLast)
{
    Journal journal;
    onEngineThread([&] {
        ResourceRequest* request = openRequest(page, "data:text/plain;base64,SGVsbG8=", journal, RequestSyncModeSynchronous);
        request->send(String::emptyString, false);
        EXPECT_EQ(request->response()->mimeType->toUTF8String(), "text/plain");
        // LoadEnd gave the body back; clients read it at Load.
        EXPECT_TRUE(request->response()->body.empty());
        // A finished synchronous load is never left in flight.
        EXPECT_EQ(page->executionContext()->resourceRequests().size(), 0u);
    });
    EXPECT_EQ(journal.events,
        (Events { "Opened", "HeadersReceived", "Loading", "Progress", "Done", "Load", "LoadEnd", "LoadStart" }));
    // The journal still has the text although the response's body is empty by now, so what a
    // client took at Load outlives the response's copy.
    EXPECT_EQ(journal.body, "Hello");
}

// Type and body are treated differently: "TEXT/HTML" is reported in lower case, while the body
// keeps its bytes. The base64 marker is found in any case and left out of the type. A URL that
// names no type reports an empty one, not the text/plain that the data URL standard assumes.
TEST_F(ResourceRequestTest, DataURLs)
{
    // The body is a std::string because one row holds a zero byte: built with the length 3, it
    // compares all three bytes where a plain C string would end after the first. For rows with an
    // error code, the type and body columns are not looked at.
    struct Case {
        const char* url;
        const char* mimeType;
        std::string body;
        uint32_t errorCode;
    } cases[] = {
        { "data:,A%20B", "", "A B", 0 },
        { "data:TEXT/HTML,x", "text/html", "x", 0 },
        { "data:text/plain;BASE64,SGk=", "text/plain", "Hi", 0 },
        { "data:text/plain;charset=UTF-8,%C3%A9", "text/plain;charset=utf-8", "\xC3\xA9", 0 },
        // No comma: no type, and the whole text is the body.
        { "data:plain", "", "data:plain", 0 },
        // Escapes give bytes, whether or not they make UTF-8.
        { "data:application/octet-stream,%FF%00%80", "application/octet-stream", std::string("\xFF\0\x80", 3), 0 },
        { "data:,%G0", "", "", ResourceErrorBadURL },
        // The fragment is no part of the body.
        { "data:text/html,<p id=f>x</p>#f", "text/html", "<p id=f>x</p>", 0 },
    };
    for (const Case& c : cases) {
        Journal journal;
        load(c.url, journal);
        EXPECT_EQ(journal.errorCode, c.errorCode) << c.url;
        if (!c.errorCode) {
            EXPECT_EQ(journal.mimeType, c.mimeType) << c.url;
            EXPECT_EQ(journal.body, c.body) << c.url;
            EXPECT_EQ(journal.status, 200u) << c.url;
        } else {
            // The failure comes after the headers and the loading were told.
            EXPECT_EQ(journal.events,
                (Events { "Opened", "LoadStart", "HeadersReceived", "Loading", "Done", "Progress", "Error", "LoadEnd" }))
                << c.url;
            // The status ends at 0 even though HeadersReceived was reported before the bad escape
            // came to light.
            EXPECT_EQ(journal.status, 0u);
        }
    }
}

// A scheme that is known but has nothing to load, or is not supported, still counts as a completed
// load: the answer shows in the status, 200 or 404, while the error code stays 0 and Load is
// reported instead of Error.
TEST_F(ResourceRequestTest, SchemesWithoutContent)
{
    struct Case {
        const char* url;
        uint32_t status;
    } cases[] = {
        { "about:blank", 200 }, { "about:BLANK", 200 }, { "about:srcdoc", 404 }, { "javascript:void(0)", 200 },
        { "ws://page.test/socket", 404 }, { "wss://page.test/socket", 404 }, { "gopher://page.test/", 404 },
    };
    for (const Case& c : cases) {
        Journal journal;
        load(c.url, journal);
        EXPECT_EQ(journal.status, c.status) << c.url;
        EXPECT_EQ(journal.errorCode, 0u) << c.url;
        EXPECT_EQ(journal.events.back(), "LoadEnd") << c.url;
        // Load is searched for, not compared by place, so this test fixes that it was heard and
        // that LoadEnd came last, but not the steps between.
        EXPECT_NE(std::find(journal.events.begin(), journal.events.end(), "Load"), journal.events.end()) << c.url;
    }
}

TEST_F(ResourceRequestTest, AbortBeforeTheIdlerKeepsTheJobFromRunning)
{
    Journal journal;
    onEngineThread([&] {
        ResourceRequest* request = openRequest(page, "data:,never", journal);
        (*roots)[3] = request;
        // An asynchronous send queues the job as one idler and reports LoadStart at once. Sending
        // and aborting stay in one engine block so that the idler gets no turn between them.
        request->send(String::emptyString, true);
        EXPECT_EQ(request->pendingIdlerCount(), 1u);
        request->abort(false);
        EXPECT_EQ(request->pendingIdlerCount(), 0u);
    });
    // Gives a job that had wrongly survived the abort the time to run; its HeadersReceived or
    // Loading would then show up in the list below.
    settle();
    onEngineThread([&] {
        EXPECT_EQ(journal.events, (Events { "Opened", "LoadStart", "Abort", "Done", "LoadEnd", "Unsent(false)" }));
        EXPECT_EQ(page->executionContext()->resourceRequests().size(), 0u);
    });
    // An abort is not a failure the host hears of.
    EXPECT_TRUE(hostErrors.empty());
}

TEST_F(ResourceRequestTest, AbortAfterDoneAndReopening)
{
    Journal journal;
    load("data:,x", journal);
    onEngineThread([&] {
        auto* request = static_cast<ResourceRequest*>((*roots)[3]);
        journal.events.clear();
        // The load has already reported Done, so this abort does not repeat it. Aborting a load
        // still under way does report Done between Abort and LoadEnd, as the reopening below
        // shows.
        request->abort(true);
        EXPECT_EQ(journal.events, (Events { "Abort", "LoadEnd", "Unsent(false)" }));

        // Opening a started request aborts it first, then reports Opened.
        auto* data = new RequestData();
        data->url = new ResourceURL(String::fromUTF8("data:,y"));
        request->open(data, HeaderTable::create());
        request->send(String::emptyString, true);
        // Cleared after send(), so the Opened and LoadStart of this load are gone and the list
        // below holds just what the second open() causes.
        journal.events.clear();
        request->open(data, HeaderTable::create());
        EXPECT_EQ(journal.events, (Events { "Abort", "Done", "LoadEnd", "Unsent(false)", "Opened" }));
    });
    EXPECT_TRUE(hostErrors.empty());
}

// A client that opens and sends the request again while it hears a step of
// the end (the usual reuse of one request object) starts a new load: the
// old load's remaining steps are not reported on the new one.
TEST_F(ResourceRequestTest, ReopeningWhileTheEndIsReportedStartsAFreshLoad)
{
    // The steps leave different amounts of the old end untold. The usual order is Progress, Done,
    // Load, LoadEnd, so reopening at Progress leaves three old events to be dropped, and reopening
    // at Load leaves one.
    for (const char* step : { "Progress", "Done", "Load" }) {
        Journal journal;
        size_t reopenedAt = 0;
        journal.onEvent = [&](ResourceRequest* request, const std::string& name) {
            // The second load reports the same step again. A non-zero reopenedAt marks that the
            // reopening has happened; without that check the request would be reopened over and
            // over. It cannot be zero once set, as Opened and LoadStart are in the journal by
            // then.
            if (name != step || reopenedAt)
                return;
            reopenedAt = journal.events.size();
            auto* data = new RequestData();
            data->url = new ResourceURL(String::fromUTF8("data:,second"));
            request->open(data, HeaderTable::create());
            request->send(String::emptyString, true);
            // The abort inside open() may itself have been recorded as an end. Resetting the flag
            // after send() makes load() wait for the second load and not return on the first one's
            // end.
            journal.ended = false;
        };
        load("data:,first", journal);
        ASSERT_NE(reopenedAt, 0u) << step;
        // Events of the abort that open() performs may come before Opened, so the comparison
        // starts at Opened. From there the list must match exactly: a late step of the old load
        // would appear as an extra event and fail it.
        Events afterReopen(journal.events.begin() + static_cast<std::ptrdiff_t>(reopenedAt), journal.events.end());
        auto opened = std::find(afterReopen.begin(), afterReopen.end(), "Opened");
        ASSERT_NE(opened, afterReopen.end()) << step;
        EXPECT_EQ(Events(opened, afterReopen.end()),
            (Events { "Opened", "LoadStart", "HeadersReceived", "Loading", "Progress", "Done", "Load", "LoadEnd" }))
            << step;
        EXPECT_EQ(journal.body, "second") << step;
    }
}

TEST_F(ResourceRequestTest, ActiveCountFollowsSendsAndSettles)
{
    Journal journal;
    load("data:,x", journal);
    onEngineThread([&] {
        auto* request = static_cast<ResourceRequest*>((*roots)[3]);
        // The idle callback queued at Done took the request off the map.
        EXPECT_EQ(page->executionContext()->activeSendCount(request), 0u);
        EXPECT_FALSE(request->hasJobDelegate());
    });
}

// Adds a real file and a page with a file URL, so that the same load can be tried from the web
// page and from a file page.
class FileRequestTest : public ResourceRequestTest {
protected:
    void SetUp() override
    {
        ResourceRequestTest::SetUp();
        // The name contains the three characters "%2F", not a slash, so this is one file directly
        // in the directory. A decoder that turned the escape into a slash would look for "b.txt"
        // in a folder "a" and find nothing.
        file = directory + "/a%2Fb.txt";
        std::ofstream(file) << "file body";
        // Only a page that is itself a file reads files.
        onEngineThread([&] {
            // This fixture writes no page.html; the document matters for its URL alone.
            filePage = makeDocument("file://" + directory + "/page.html");
            (*roots)[7] = filePage;
        });
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the file goes first, then whatever the base fixtures
        // hold.
        std::remove(file.c_str());
        ResourceRequestTest::TearDown();
    }
    // The percent sign of the file's name is itself escaped as "%25", which gives "%252F" in the
    // URL.
    std::string fileURL() const { return "file://" + directory + "/a%252Fb.txt"; }
    std::string file;
    Document* filePage { nullptr };
};

TEST_F(FileRequestTest, ReadsFilesAndReportsFailures)
{
    // "%252F" decodes to "%2F", which stays escaped: the file's name.
    Journal found;
    load(fileURL(), found, nullptr, filePage);
    EXPECT_EQ(found.body, "file body");
    EXPECT_EQ(found.status, 200u);
    // No type is derived from the ".txt" ending.
    EXPECT_EQ(found.mimeType, "");

    // The capture starts after the successful load, so the counts below cover the failing loads
    // alone.
    VexaTest::LogCapture log;
    Journal missing;
    std::string missingURL = "file://" + directory + "/missing.txt";
    load(missingURL, missing, nullptr, filePage);
    EXPECT_EQ(missing.errorCode, ResourceErrorFile);
    // A failure reports Done straight from Opened.
    EXPECT_EQ(missing.events, (Events { "Opened", "LoadStart", "Done", "Progress", "Error", "LoadEnd" }));
    EXPECT_EQ(log.linesContaining("failed to open, 295: " + missingURL).size(), 1u);
    // Comparing the whole list also shows that the successful load before reported no error to the
    // host.
    EXPECT_EQ(hostErrors, (std::vector<std::string> { "13 " + missingURL }));

    // This load comes from the web page, which may not read files, yet it ends with the bad URL
    // error and not the file error. The path is thus decoded before the page's right to read it is
    // checked.
    Journal undecodable;
    load("file:///tmp/%E0%80%80", undecodable);
    EXPECT_EQ(undecodable.errorCode, ResourceErrorBadURL);
    EXPECT_EQ(log.linesContaining("failed to open, 226: ").size(), 1u);
}

TEST_F(FileRequestTest, AWebPageReadsNoFile)
{
    // Neither by its own loads nor by its scripts' requests; each refusal
    // is one warning naming the URL.
    std::function<void(RequestData*)> fromScript = [](RequestData* data) { data->unsafeRequest = true; };
    VexaTest::LogCapture log;
    for (bool script : { false, true }) {
        Journal refused;
        load("file:///etc/hostname", refused, script ? fromScript : nullptr);
        EXPECT_EQ(refused.errorCode, ResourceErrorFile) << script;
        EXPECT_TRUE(refused.body.empty()) << script;
    }
    EXPECT_EQ(log.linesContaining("Refused to load file:///etc/hostname: ").size(), 2u);

    // A page that is itself a file loads it, but its scripts read it only
    // where the host allows file access from files; any page with web
    // security switched off may.
    Journal fileLoad;
    // From the file page a plain load passes, while the script's request for the same URL is
    // refused with another message, "Refused to read" in place of "Refused to load". The two rules
    // are checked apart.
    load(fileURL(), fileLoad, nullptr, filePage);
    EXPECT_EQ(fileLoad.body, "file body");
    Journal fileRead;
    load(fileURL(), fileRead, fromScript, filePage);
    EXPECT_EQ(fileRead.errorCode, ResourceErrorFile);
    EXPECT_TRUE(fileRead.body.empty());
    EXPECT_EQ(log.linesContaining("Refused to read " + fileURL() + ": ").size(), 1u);
    onEngineThread([&] { view->setAllowFileAccessFromFiles(true); });
    Journal fromFile;
    load(fileURL(), fromFile, fromScript, filePage);
    EXPECT_EQ(fromFile.body, "file body");
    // Switched back first, so that the loads below succeed through the web security mode and not
    // through this permission. They also come from the http page, as no document is passed.
    onEngineThread([&] { view->setAllowFileAccessFromFiles(false); });

    onEngineThread([&] { view->setWebSecurityMode(1); });
    Journal relaxed;
    load(fileURL(), relaxed, fromScript);
    EXPECT_EQ(relaxed.body, "file body");
    Journal relaxedLoad;
    load(fileURL(), relaxedLoad);
    EXPECT_EQ(relaxedLoad.body, "file body");
}

// Replaces the file access with host callbacks and lets them misbehave: a negative size, fewer
// bytes than the size promised, and a failed open. A short read fails the whole load; its 3 of 5
// bytes are not passed on as a body.
TEST_F(FileRequestTest, HostFileHandlersAreCheckedNotTrusted)
{
    struct Case {
        long size;
        size_t readCount;
        bool opens;
        uint32_t errorCode;
    } cases[] = {
        { 5, 5, true, 0 },
        { -1, 0, true, ResourceErrorFile },
        { 5, 3, true, ResourceErrorFile },
        { 5, 5, false, ResourceErrorFile },
    };
    for (const Case& c : cases) {
        int closes = 0;
        onEngineThread([&] {
            view->fileResolveHandler = [](const char* path) { return path; };
            // The handle is a dummy: it has to differ from null to count as open, and the
            // callbacks here do not look at it.
            view->fileOpenHandler = [&c](const char*) -> void* { return c.opens ? reinterpret_cast<void*>(1) : nullptr; };
            view->fileSizeHandler = [&c](void*) { return c.size; };
            // Fills the whole buffer whatever count it returns, so the short read can be noticed
            // by the return value alone.
            view->fileReadHandler = [&c](unsigned char* buffer, size_t size, void*) {
                for (size_t i = 0; i < size; ++i)
                    buffer[i] = 'h';
                return c.readCount;
            };
            view->fileCloseHandler = [&closes](void*) { ++closes; };
        });
        Journal journal;
        load("file:///host/file", journal, nullptr, filePage);
        EXPECT_EQ(journal.errorCode, c.errorCode) << c.size << " " << c.readCount;
        EXPECT_EQ(journal.body, c.errorCode ? "" : "hhhhh");
        // An opened file is closed exactly once, also when its size or read fails; a file that did
        // not open is not closed.
        EXPECT_EQ(closes, c.opens ? 1 : 0);
    }
    onEngineThread([&] { view->fileOpenHandler = nullptr; });
}

TEST_F(ResourceRequestTest, BlobURLsNeedARegisteredBlob)
{
    std::string url;
    std::string revokedURL;
    onEngineThread([&] {
        Blob* blob = Blob::create("blob bytes", String::fromASCII("text/x-test"));
        Blob* revoked = Blob::create("gone", String::emptyString);
        (*roots)[4] = blob;
        (*roots)[5] = revoked;
        BlobURLEntry entry = view->registerBlobURL(blob);
        // The address alone does not make the URL: the token and the origin go into its text as
        // well. Revoking later takes just the address, so the text made for the second blob
        // remains but no longer leads to it.
        url = createBlobURL(entry.address, entry.token, String::fromASCII("http://page.test"))->toUTF8String();
        BlobURLEntry gone = view->registerBlobURL(revoked);
        revokedURL = createBlobURL(gone.address, gone.token, String::fromASCII("http://page.test"))->toUTF8String();
        view->revokeBlobURL(gone.address);
    });
    Journal journal;
    load(url, journal);
    EXPECT_EQ(journal.body, "blob bytes");
    EXPECT_EQ(journal.mimeType, "text/x-test");

    // The third URL is the good one with its last character changed: a final "0" becomes "1",
    // anything else becomes "0", so it differs in every case. A near match must fail like a
    // revoked or malformed one.
    for (const std::string& bad : { revokedURL, std::string("blob:http://page.test/not-an-id"),
             url.substr(0, url.size() - 1) + (url.back() == '0' ? "1" : "0") }) {
        Journal failed;
        load(bad, failed);
        EXPECT_EQ(failed.errorCode, ResourceErrorBadURL) << bad;
    }
}

TEST(PercentDecoding, URLTextAndBytes)
{
    // These tests have no fixture to start the engine thread, so they do it themselves before
    // making any strings on it.
    VexaTest::startEngineThread();
    onEngineThread([] {
    // Malformed covers more than broken hex digits, as the decoded bytes must be valid UTF-8:
    // "%C0%80" and "%E0%80%80" are overlong forms, "%ED%A0%80" is a surrogate, and "%C3" lacks its
    // second byte. With keepReserved, "%2F" stays as written.
    struct Case {
        const char* text;
        bool keepReserved;
        const char* decoded; // null: malformed
    } cases[] = {
        { "a%20b", false, "a b" },
        { "a%2Fb", true, "a%2Fb" },
        { "a%2fb", false, "a/b" },
        { "%C3%A9", false, "\xC3\xA9" },
        { "%F0%9F%98%80", false, "\xF0\x9F\x98\x80" },
        { "%", false, nullptr },
        { "%4", false, nullptr },
        { "%ZZ", false, nullptr },
        { "%FF", false, nullptr },
        { "%C0%80", false, nullptr },
        { "%E0%80%80", false, nullptr },
        { "%ED%A0%80", false, nullptr },
        { "%F0%80%80%80", false, nullptr },
        { "%C3", false, nullptr },
        { "%C3%41", false, nullptr },
    };
    for (const Case& c : cases) {
        String* decoded = percentDecodeURLText(String::fromUTF8(c.text), c.keepReserved);
        if (!c.decoded)
            EXPECT_EQ(decoded, nullptr) << c.text;
        else
            EXPECT_EQ(decoded ? decoded->toUTF8String() : "(null)", c.decoded) << c.text;
    }
    std::string bytes;
    // The byte decoder accepts what the text decoder refuses. "%FF" and "%00" give one byte each
    // and the unescaped letter gives its two UTF-8 bytes, four in all.
    EXPECT_TRUE(percentDecodeToBytes(String::fromUTF8("%FF\xC3\xA9%00"), bytes));
    EXPECT_EQ(bytes, std::string("\xFF\xC3\xA9\0", 4));
    EXPECT_FALSE(percentDecodeToBytes(String::fromUTF8("%F"), bytes));
    });
}

// Unknown words are no error: each parser falls back to one value, here no-cors, omit, default and
// follow. For the mode, "other" and "no-cors" therefore give the same result.
TEST(RequestKeywords, ParseIgnoringCase)
{
    VexaTest::startEngineThread();
    onEngineThread([] {
    auto s = [](const char* text) { return String::fromUTF8(text); };
    EXPECT_EQ(parseRequestMode(s("NAVIGATE")), RequestModeNavigate);
    EXPECT_EQ(parseRequestMode(s("same-origin")), RequestModeSameOrigin);
    EXPECT_EQ(parseRequestMode(s("Cors")), RequestModeCors);
    EXPECT_EQ(parseRequestMode(s("no-cors")), RequestModeNoCors);
    EXPECT_EQ(parseRequestMode(s("other")), RequestModeNoCors);
    EXPECT_EQ(parseRequestCredentials(s("INCLUDE")), RequestCredentialsInclude);
    EXPECT_EQ(parseRequestCredentials(s("same-origin")), RequestCredentialsSameOrigin);
    EXPECT_EQ(parseRequestCredentials(s("other")), RequestCredentialsOmit);
    EXPECT_EQ(parseRequestCache(s("Only-If-Cached")), RequestCacheOnlyIfCached);
    EXPECT_EQ(parseRequestCache(s("no-store")), RequestCacheNoStore);
    EXPECT_EQ(parseRequestCache(s("other")), RequestCacheDefault);
    EXPECT_EQ(parseRequestRedirect(s("MANUAL")), RequestRedirectManual);
    EXPECT_EQ(parseRequestRedirect(s("error")), RequestRedirectError);
    EXPECT_EQ(parseRequestRedirect(s("other")), RequestRedirectFollow);
    });
}

} // namespace
