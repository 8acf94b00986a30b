// Pages loaded into a view: the builder decodes and parses the page, the
// document moves through its ready states with its events, and the host
// hears of the page's start, parse and load in that order.
#include "LoopbackServer.h"
#include "WebViewTestSupport.h"
#include "core/dom/DOMException.h"
#include "core/dom/DOMTestSupport.h"
#include "core/dom/Event.h"
#include "core/dom/EventListener.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/html/loader/HTMLDocumentBuilder.h"
#include "core/html/parser/HTMLParser.h"
#include "core/html/parser/HTMLTreeDump.h"
#include "core/page/BrowsingContext.h"
#include "core/page/HistoryManager.h"
#include "core/page/Window.h"
#include "platform/url/ResourceURL.h"
#include "support/LogCapture.h"

#include <atomic>
#include <mutex>

using namespace VexaTest;
using namespace Quendril;

namespace {

class DocumentLoadingTest : public WebViewFixture {
protected:
    // Loads url and waits for the host's page-loaded notice; journal holds
    // the document's and window's events and the host notices in order.
    bool load(const std::string& url)
    {
        // Reset first, as a test may load several pages: a leftover true from the page before
        // would end the wait below at once.
        loaded = false;
        onEngineThread([&] {
            // The handlers go in before loadURL so that the started notice has one to reach.
            for (auto kind : { OnPageStarted, OnPageParsed, OnPageLoaded }) {
                view->setPublicHandler(kind, [this, kind](void* data) {
                    // data points to a String pointer, not to the String itself, hence the extra
                    // dereference.
                    String* pageURL = *static_cast<String**>(data);
                    // Indexed by the numeric value of kind, so the order must follow the
                    // enumeration and not the loop above: loaded comes before parsed here.
                    const char* names[] = { "started", "loaded", "parsed" };
                    record(std::string("host ") + names[kind] + " " + pageURL->toUTF8String());
                    if (kind == OnPageLoaded)
                        loaded = true;
                });
            }
            view->loadURL(String::fromUTF8(url));
            // loadURL has already put the new document in the context, and its first
            // readystatechange comes in a later turn of the loop. Taking the document and adding
            // its listeners in this same task is what lets them hear that event.
            Document* document = view->mainContext()->document();
            auto* instance = new DOMTest::FakeBindingInstance;
            (*roots)[2] = instance;
            document->executionContext()->setScriptBindingInstance(instance);
            auto listen = [&](EventTarget* target, const char* type, const std::string& label) {
                target->addEventListener(String::fromASCII(type),
                    EventListener::create(instance->function([this, label, document](const DOMTest::FakeCall&) {
                        // Only readystatechange carries a number, the state at the time of the
                        // call: 1 is interactive and 2 complete.
                        record(label + (label == "readystatechange" ? " " + std::to_string(document->readyState()) : ""));
                        return Kestrone::ValueRef::createUndefined();
                    })),
                    false);
            };
            listen(document, "readystatechange", "readystatechange");
            listen(document, "DOMContentLoaded", "DOMContentLoaded");
            listen(document->window(), "load", "window load");
        });
        return waitUntil([&] { return loaded.load(); });
    }
    void record(const std::string& entry)
    {
        // Listeners and host notices are not in step with each other, so without the lock two
        // entries could be pushed at once.
        std::lock_guard<std::mutex> guard(lock);
        journal.push_back(entry);
    }
    Document* document() { return view->mainContext()->document(); }
    std::string dump() { return dumpTree(document()); }

    std::mutex lock;
    std::vector<std::string> journal;
    std::atomic<bool> loaded { false };
};

TEST_F(DocumentLoadingTest, ReadyStatesEventsAndHostNoticesComeInOrder)
{
    const std::string url = "data:text/html,%3C!DOCTYPE%20html%3E%3Cp%3Ex";
    ASSERT_TRUE(load(url));
    std::vector<std::string> expected = { "host started " + url, "readystatechange 1", "DOMContentLoaded",
        "host parsed " + url, "readystatechange 2", "window load", "host loaded " + url };
    // The host's notices are asynchronous: only their own order is fixed,
    // and each comes after the event it follows.
    std::vector<std::string> events, notices;
    for (const std::string& entry : journal)
        (entry.compare(0, 5, "host ") == 0 ? notices : events).push_back(entry);
    EXPECT_EQ(events, (std::vector<std::string> { "readystatechange 1", "DOMContentLoaded", "readystatechange 2", "window load" }));
    EXPECT_EQ(notices, (std::vector<std::string> { "host started " + url, "host parsed " + url, "host loaded " + url }));
    onEngineThread([&] {
        EXPECT_EQ(document()->readyState(), Document::ReadyStateComplete);
        EXPECT_EQ(dump(), "| <!DOCTYPE html>\n| <html>\n|   <head>\n|   <body>\n|     <p>\n|       \"x\"\n");
    });
}

TEST_F(DocumentLoadingTest, ResponsesBecomeDocuments)
{
    // characterSet is the name the document reports, which can differ from the label in the page:
    // iso-8859-1 becomes windows-1252, and utf-16 declared in ASCII bytes becomes UTF-8. tree is
    // the expected dump.
    struct Case {
        const char* url;
        const char* characterSet;
        const char* contentType;
        const char* tree;
    };
    // Trees are compared as UTF-8 whatever the page was in: é is C3 A9 here whether it was sent as
    // E9, as E9 00 after a UTF-16LE mark or as C3 A9. Without a usable label, the pages that are
    // empty or plain ASCII report UTF-8, while the bytes 82 A0 82 A2 are read as windows-1252, one
    // character each. A literal is split where a hex digit follows an escape, since that digit
    // would otherwise be read as part of the escape.
    const Case cases[] = {
        // Plain text is shown as text: its markup stays characters.
        { "data:text/plain,a%3Cb%3Ec", "UTF-8", "text/plain",
            "| <html>\n|   <head>\n|   <body>\n|     <pre>\n|       style=\"word-wrap: break-word; white-space: pre-wrap;\"\n"
            "|       \"a<b>c\"\n" },
        // A meta element names the charset; the content type stays the MIME type.
        { "data:text/html,<!DOCTYPE html><meta charset=\"iso-8859-1\"><p>%E9", "windows-1252", "text/html",
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|     <meta>\n|       charset=\"iso-8859-1\"\n|   <body>\n|     <p>\n"
            "|       \"\xC3\xA9\"\n" },
        // A byte-order mark decides the encoding, whatever a meta says.
        { "data:text/html,%FF%FE%3C%00p%00%3E%00%E9%00", "UTF-16LE", "text/html",
            "| <html>\n|   <head>\n|   <body>\n|     <p>\n|       \"\xC3\xA9\"\n" },
        { "data:text/html,%EF%BB%BF<meta charset=iso-8859-1><p>%C3%A9", "UTF-8", "text/html",
            "| <html>\n|   <head>\n|     <meta>\n|       charset=\"iso-8859-1\"\n|   <body>\n|     <p>\n|       \"\xC3\xA9\"\n" },
        { "data:text/html,", "UTF-8", "text/html", "| <html>\n|   <head>\n|   <body>\n" },
        // Labels outside the encoding list name nothing: UTF-7 markup stays text.
        { "data:text/html,<!DOCTYPE html><meta charset=\"utf-7\"><p>+ADw-script+AD4-alert(1)+ADw-/script+AD4-", "UTF-8",
            "text/html",
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|     <meta>\n|       charset=\"utf-7\"\n|   <body>\n|     <p>\n"
            "|       \"+ADw-script+AD4-alert(1)+ADw-/script+AD4-\"\n" },
        { "data:text/html;charset=utf-7,<!DOCTYPE html>+ADw-img src+AD0-x onerror+AD0-alert(1)+AD4-", "UTF-8", "text/html",
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|   <body>\n|     \"+ADw-img src+AD0-x onerror+AD0-alert(1)+AD4-\"\n" },
        // A page that declares UTF-16 in ASCII bytes is UTF-8.
        { "data:text/html,<!DOCTYPE html><meta charset=\"utf-16\"><p>hello", "UTF-8", "text/html",
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|     <meta>\n|       charset=\"utf-16\"\n|   <body>\n|     <p>\n"
            "|       \"hello\"\n" },
        { "data:text/html,<!DOCTYPE html><meta charset=\"utf-32\"><p>hello", "UTF-8", "text/html",
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|     <meta>\n|       charset=\"utf-32\"\n|   <body>\n|     <p>\n"
            "|       \"hello\"\n" },
        { "data:text/html,<!DOCTYPE html><meta charset=\"bocu-1\"><p>hello", "UTF-8", "text/html",
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|     <meta>\n|       charset=\"bocu-1\"\n|   <body>\n|     <p>\n"
            "|       \"hello\"\n" },
        // Undeclared bytes are never guessed to be UTF-16 (which made this
        // page one line of CJK text).
        { "data:text/html,<!DOCTYPE html><p>%82%A0%82%A2</p>", "windows-1252", "text/html",
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|   <body>\n|     <p>\n"
            "|       \"\xE2\x80\x9A\xC2\xA0\xE2\x80\x9A\xC2\xA2\"\n" },
        // Malformed bytes are U+FFFD.
        { "data:text/html,<!DOCTYPE html><meta charset=\"shift_jis\"><p>A%82 B%FF", "Shift_JIS", "text/html",
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|     <meta>\n|       charset=\"shift_jis\"\n|   <body>\n|     <p>\n"
            "|       \"A\xEF\xBF\xBD B\xEF\xBF\xBD\"\n" },
        { "data:text/html,<!DOCTYPE html><meta charset=\"euc-jp\"><p>A%80B%82C", "EUC-JP", "text/html",
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|     <meta>\n|       charset=\"euc-jp\"\n|   <body>\n|     <p>\n"
            "|       \"A\xEF\xBF\xBD" "B\xEF\xBF\xBD" "C\"\n" },
        // Encodings that could smuggle markup decode to one U+FFFD.
        { "data:text/html,<meta charset=\"hz-gb-2312\"><p>~{<:Ky2;S{#,NpJ)l6HK!#~}", "replacement", "text/html",
            "| <html>\n|   <head>\n|   <body>\n|     \"\xEF\xBF\xBD\"\n" },
    };
    // A load that fails ends the whole test, while a wrong charset or tree lets the later cases
    // run; the URL in the message tells which case it was.
    for (const Case& c : cases) {
        ASSERT_TRUE(load(c.url)) << c.url;
        onEngineThread([&] {
            EXPECT_EQ(document()->characterSet()->toUTF8String(), c.characterSet) << c.url;
            EXPECT_EQ(document()->contentType()->toUTF8String(), c.contentType) << c.url;
            EXPECT_EQ(dump(), c.tree) << c.url;
        });
    }
}

TEST_F(DocumentLoadingTest, GeneratedPagesEscapeTheURL)
{
    // An image is shown by one img element naming the page; a page that
    // cannot be opened says so. The URL is text in both, never markup (a
    // character reference in it stays as written).
    const std::string image = "data:image/png;x=&amp;,";
    ASSERT_TRUE(load(image));
    onEngineThread([&] {
        Element* img = document()->body()->firstElementChild();
        ASSERT_TRUE(img);
        EXPECT_EQ(img->localName()->toUTF8String(), "img");
        EXPECT_FALSE(img->nextElementSibling());
        // Pasted into markup unescaped, the character reference would have come back as a bare
        // ampersand, so equality shows that the URL was kept as text.
        EXPECT_EQ(img->getAttribute(String::fromASCII("src"))->toUTF8String(), image);
        EXPECT_EQ(img->getAttribute(String::fromASCII("alt"))->toUTF8String(), image);
    });
    // A missing file still counts as loaded: the error page goes through the same notices, so load
    // returns true.
    ASSERT_TRUE(load("file:///nonexistent-dir/a&amp;b.html"));
    onEngineThread([&] {
        EXPECT_EQ(document()->body()->textContent()->toUTF8String(), "Cannot open page file:///nonexistent-dir/a&amp;b.html");
    });
}

TEST_F(DocumentLoadingTest, APageWithoutDoctypeIsInQuirksModeAndSaysSoOnce)
{
    LogCapture log;
    ASSERT_TRUE(load("data:text/html,x"));
    onEngineThread([&] {
        // The document keeps and reports quirks mode even though the log says that it is processed
        // in no-quirks mode.
        EXPECT_EQ(document()->compatibilityMode(), Document::QuirksMode);
        EXPECT_EQ(document()->compatMode()->toUTF8String(), "BackCompat");
    });
    // A count of exactly 1 catches a repeated message as well as a missing one.
    for (const char* line : { "No doctype is found or quirks mode is given in data:text/html,x",
             "Please make sure the document starts with \"<!DOCTYPE html>\"", "Quirks mode is not supported.",
             "Processing the document in no-quirks mode." })
        EXPECT_EQ(log.linesContaining(line).size(), 1u) << line;
    log.clear();
    ASSERT_TRUE(load("data:text/html,<!DOCTYPE html>"));
    EXPECT_TRUE(log.linesContaining("Quirks mode").empty());
    onEngineThread([&] { EXPECT_EQ(document()->compatMode()->toUTF8String(), "CSS1Compat"); });
}

TEST_F(DocumentLoadingTest, ARedirectMovesURLOriginAndBaseURL)
{
    LoopbackServer server(LoopbackServer::Mode::Http);
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(load(server.url("/redirect/1")));
    // load asked for /redirect/1, and the server sends the client on to this address. URL, base
    // URL, origin and the history entry must all come from here and not from the requested
    // address.
    std::string target = server.url("/redirect/0");
    onEngineThread([&] {
        EXPECT_EQ(document()->URL()->toUTF8String(), target);
        EXPECT_EQ(document()->executionContext()->baseURL()->urlString()->toUTF8String(), target);
        EXPECT_TRUE(document()->securityOrigin()->isSameOrigin(SecurityOrigin::create(new ResourceURL(String::fromUTF8(target)))));
        EXPECT_EQ(view->sessionHistory()->currentEntry()->url->urlString()->toUTF8String(), target);
    });
}

TEST_F(DocumentLoadingTest, ResponseHeadersReachTheDocument)
{
    LoopbackServer server(LoopbackServer::Mode::Http);
    ASSERT_TRUE(server.isRunning());
    // Each h becomes one response header and b the body, here the single byte E9. The header's
    // iso-8859-1 is reported as windows-1252 and turns E9 into é, which is C3 A9 in the UTF-8
    // check below; the charset parameter does not show in contentType.
    ASSERT_TRUE(load(server.url("/page?h=Referrer-Policy:no-referrer&h=Content-Language:de&h=Content-Type:text/html;%20charset=iso-8859-1&b=%E9")));
    onEngineThread([&] {
        EXPECT_EQ(document()->referrerPolicy(), ReferrerPolicyNoReferrer);
        EXPECT_EQ(document()->contentLanguage()->toUTF8String(), "de");
        EXPECT_EQ(document()->characterSet()->toUTF8String(), "windows-1252");
        EXPECT_EQ(document()->contentType()->toUTF8String(), "text/html");
        EXPECT_EQ(document()->body()->textContent()->toUTF8String(), "\xC3\xA9");
    });
}

TEST_F(DocumentLoadingTest, ScriptsWriteDocuments)
{
    // Loaded once for all the cases: they write into the same document one after another, each
    // starting from the state the one before left. The word old must be gone from the first tree
    // on.
    ASSERT_TRUE(load("data:text/html,%3C!DOCTYPE%20html%3E%3Cbody%3Eold"));
    auto strings = [](std::initializer_list<const char*> texts) {
        std::vector<String*> out;
        for (const char* text : texts)
            out.push_back(String::fromUTF8(text));
        return out;
    };
    struct Case {
        const char* name;
        std::function<void(Document*)> steps;
        const char* tree;
    };
    // The type given to open is trimmed and cut at the semicolon, so " text/html ; charset=x"
    // parses as HTML, whereas text/plain puts the markup into a pre as characters. The last case
    // writes after the previous close, which starts a new parse without a call to open, and its
    // second close finds nothing to end and changes nothing.
    const Case cases[] = {
        // A write after the load opens a new parse; strings keep their order.
        { "write after load", [&](Document* d) { d->write(strings({ "a", "b" })); d->close(); },
            "| <html>\n|   <head>\n|   <body>\n|     \"ab\"\n" },
        { "writeln", [&](Document* d) { d->open(String::fromASCII("replace")); d->writeln(strings({ "<p>x" })); d->close(); },
            "| <html>\n|   <head>\n|   <body>\n|     <p>\n|       \"x\n\"\n" },
        { "plain text", [&](Document* d) { d->open(String::fromASCII("text/plain")); d->write(strings({ "<b>" })); d->close(); },
            "| <html>\n|   <head>\n|   <body>\n|     <pre>\n|       \"<b>\"\n" },
        { "html with parameters", [&](Document* d) { d->open(String::fromASCII(" text/html ; charset=x")); d->write(strings({ "<i>" })); d->close(); },
            "| <html>\n|   <head>\n|   <body>\n|     <i>\n" },
        { "close without open", [&](Document* d) { d->write(strings({ "<u>" })); d->close(); d->close(); },
            "| <html>\n|   <head>\n|   <body>\n|     <u>\n" },
    };
    for (const Case& c : cases) {
        onEngineThread([&] {
            // Drops the load's entries and those of earlier cases. The comparison comes in the
            // same task, so it sees just what the steps fire synchronously; the listeners added by
            // load are still on the document after the write has reopened it.
            journal.clear();
            c.steps(document());
            EXPECT_EQ(dump(), c.tree) << c.name;
            EXPECT_EQ(document()->readyState(), Document::ReadyStateInteractive) << c.name;
            // Only the first parse leaves "complete"; later ones find the
            // state interactive already.
            std::vector<std::string> expected;
            if (&c == &cases[0])
                expected.push_back("readystatechange 1");
            EXPECT_EQ(journal, expected) << c.name;
        });
    }
    onEngineThread([&] {
        // An XML document cannot be written to: write, open and close must each throw
        // InvalidStateError. The try sits inside the loop so that a throw from one call does not
        // skip the next, and the failure line is reached only by a call that returns.
        auto* xml = new XMLDocument(document()->window(), document()->url(), nullptr, String::fromASCII("UTF-8"));
        for (int call = 0; call < 3; ++call) {
            try {
                if (call == 0)
                    xml->write(strings({ "x" }));
                else if (call == 1)
                    xml->open(nullptr);
                else
                    xml->close();
                ADD_FAILURE() << call;
            } catch (DOMException* exception) {
                EXPECT_EQ(exception->code(), DOMException::InvalidStateError);
            }
        }
    });
}

TEST_F(DocumentLoadingTest, TheParserResumesFromTheLoopUntilParsingEnds)
{
    ASSERT_TRUE(load("data:text/html,"));
    onEngineThread([&] {
        document()->open(nullptr);
        // Goes straight into the parser's input and not through write, so the text stays unparsed
        // until a resume.
        document()->builder()->parser()->input().append(String::fromASCII("<p>later"));
        document()->resumeParserLater();
        // open has emptied the tree, and the resume waits for a turn of the loop that cannot come
        // inside this task.
        EXPECT_EQ(dump(), "");
    });
    // The predicate runs on the test's thread, so each try goes to the engine thread to read the
    // tree.
    EXPECT_TRUE(waitUntil([&] {
        bool parsed = false;
        onEngineThread([&] { parsed = dump().find("<p>") != std::string::npos; });
        return parsed;
    }));
    onEngineThread([&] {
        // The end of parsing cancels a pending resume.
        document()->resumeParserLater();
        document()->close();
        // Closing ends the parse and the document lets go of its builder, so a resume left pending
        // would have no parser to feed.
        EXPECT_FALSE(document()->builder());
    });
    // Read in a later task, so the loop may have run in between; the text must still stand there
    // just once.
    onEngineThread([&] { EXPECT_EQ(dump(), "| <html>\n|   <head>\n|   <body>\n|     <p>\n|       \"later\"\n"); });
}

} // namespace
