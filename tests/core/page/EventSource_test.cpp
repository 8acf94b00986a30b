// Server-sent events against the loopback server's /events stream: whole
// characters across chunk borders, reconnection after the stream ends, and
// responses that are refused. The parser's line and field rules are
// checked on their own.
#include "LoopbackPageFixture.h"

#include "core/dom/DOMException.h"
#include "core/messaging/MessageEvent.h"
#include "core/page/EventSource.h"
#include "core/page/EventSourceParser.h"
#include "platform/text/String.h"

namespace {

using namespace Quendril;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

class EventSourceTest : public VexaTest::LoopbackPageFixture {
protected:
    // Opens a source on the server's path and records its events as
    // "<type> <data>" ("open", "error" alone), marking a message whose
    // source is not the document's window.
    EventSource* open(const std::string& path)
    {
        writeFile("page.html", "<!DOCTYPE html><body>events</body>");
        EXPECT_TRUE(load(fileURL("page.html")));
        EventSource* source = nullptr;
        // Source and listeners are made in one task, so no event can come from the loop before
        // there is a listener for it.
        onEngineThread([&] {
            source = new EventSource(document(), String::fromUTF8(server->url(path)));
            (*roots)[3] = source;
            // The binding instance must already be in slot 2 by now; the cast does not check it.
            auto* instance = static_cast<DOMTest::FakeBindingInstance*>((*roots)[2]);
            for (const char* type : { "open", "error", "message", "ping" }) {
                std::string name = type;
                source->addEventListener(String::fromASCII(type),
                    EventListener::create(instance->function([this, name](const DOMTest::FakeCall& call) {
                        Event* event = static_cast<Event*>(DOMTest::wrapperOf(call.arguments[0])->holder);
                        std::string entry = name;
                        if (event->isMessageEvent()) {
                            auto* message = static_cast<MessageEvent*>(event);
                            // open and error are plain events and get no data. The cast holds only
                            // while a message's data is a String, as with the text of these
                            // streams.
                            entry
                                += " " + reinterpret_cast<String*>(message->data())->toUTF8String();
                            // Each message names the document's window as its source.
                            if (message->source().window != document()->window())
                                entry += " (not from the window)";
                        }
                        record(entry);
                        return Kestrone::ValueRef::createUndefined();
                    })),
                    false);
            }
        });
        return source;
    }
};

TEST_F(EventSourceTest, ACharacterSplitBetweenChunksArrivesWhole)
{
    // The chunks cut twice: between C3 and A9, the two bytes of é, and between the carriage return
    // and the line feed after "data: a". That pair must count as one line end; taken as two it
    // would make a blank line and send ping with a alone instead of both lines.
    EventSource* source = open("/events?ms=150&c=data:%20%C3&c=%A9%0A%0Aevent:%20ping%0Adata:%20a%0D&c=%0Adata:%20b%0A%0A");
    EXPECT_TRUE(waitUntil([&] { return journalHas("ping a\nb"); }));
    EXPECT_EQ(entries()[0], "open");
    EXPECT_EQ(entries()[1], "message \xC3\xA9");
    onEngineThread([&] { source->close(); });
}

TEST_F(EventSourceTest, AnEndedStreamReconnectsAfterItsRetryTime)
{
    // The stream sets a retry of 200 milliseconds and the id 7, sends x and ends. The second open
    // can only come from a reconnection.
    EventSource* source = open("/events?ms=10&c=retry:%20200%0Aid:%207%0Adata:%20x%0A%0A");
    EXPECT_TRUE(waitUntil([&] {
        std::vector<std::string> seen = entries();
        return std::count(seen.begin(), seen.end(), "open") >= 2;
    }));
    onEngineThread([&] {
        EXPECT_EQ(source->reconnectionTime(), 200u);
        source->close();
        EXPECT_EQ(source->readyState(), EventSource::Closed);
    });
    std::vector<std::string> seen = entries();
    EXPECT_EQ(seen[0], "open");
    EXPECT_EQ(seen[1], "message x");
    EXPECT_EQ(seen[2], "error");
    // The second request names the last event id.
    EXPECT_NE(fetchLog(server.get()).find("Last-Event-ID: 7"), std::string::npos);
}

TEST_F(EventSourceTest, RefusedResponsesCloseTheSourceWithAnError)
{
    // A 404, a wrong type, and the right type with a charset of latin1: each is refused for good,
    // unlike an ended stream, whose error is followed by a new open.
    for (const char* path : { "/events?status=404", "/events?type=text/plain", "/events?type=text/event-stream;charset=latin1" }) {
        SCOPED_TRACE(path);
        {
            // Every path uses the same journal, so the error of the path before would satisfy the
            // wait below.
            std::lock_guard<std::mutex> guard(lock);
            journal.clear();
        }
        EventSource* source = open(path);
        EXPECT_TRUE(waitUntil([&] { return journalHas("error"); }));
        onEngineThread([&] { EXPECT_EQ(source->readyState(), EventSource::Closed); });
        EXPECT_EQ(entries(), (std::vector<std::string> { "error" }));
    }
}

TEST_F(EventSourceTest, ConstructionRefusesEmptyAndInvalidURLs)
{
    writeFile("page.html", "<!DOCTYPE html><body>events</body>");
    ASSERT_TRUE(load(fileURL("page.html")));
    onEngineThread([&] {
        // Port 99999 is above 65535, so that URL does not parse. The constructor itself throws, so
        // the caller gets an exception and not an error event.
        for (const char* url : { "", "http://127.0.0.1:99999/" }) {
            try {
                new EventSource(document(), String::fromUTF8(url));
                ADD_FAILURE() << url;
            } catch (DOMException* error) {
                EXPECT_EQ(error->code(), DOMException::SyntaxError) << url;
            }
        }
    });
}

// Keeps each message as type|data|id. A retry still at 0 means that the parser reported none.
struct EventCollector : EventSourceParser::Client {
    std::vector<std::string> events;
    uint32_t retry { 0 };
    void didReceiveMessage(String* type, String* data, String* id) override
    {
        events.push_back(type->toUTF8String() + "|" + data->toUTF8String() + "|" + id->toUTF8String());
    }
    void setReconnectionTime(uint32_t milliseconds) override { retry = milliseconds; }
};

TEST(EventSourceParserTest, FieldsAndLines)
{
    // There is no fixture here, so the test starts the engine thread itself.
    VexaTest::startEngineThread();
    VexaTest::onEngineThread([] {
    // An id with no data sends nothing but stays for the next message, hence "message|z|7". One
    // space after the colon is dropped, a second kept. Values of 0 and 5s leave the retry at 500,
    // while a bare retry gives 3000. Data without a closing blank line is not sent.
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> events;
        uint32_t retry;
    } cases[] = {
        { { "data: a\ndata: b\n\n" }, { "message|a\nb|" }, 0 },
        { { "data:x\n\ndata:  y\n\n" }, { "message|x|", "message| y|" }, 0 },
        { { "id: 7\n\n", "data: z\n\n" }, { "message|z|7" }, 0 },
        { { "\xEF\xBB\xBF", "data: bom\r", "\ndata: c\r\n\r\n" }, { "message|bom\nc|" }, 0 },
        { { ": comment\nevent: ping\ndata\n\n" }, { "ping||" }, 0 },
        { { "retry: 500\n", "retry: 0\nretry: 5s\n" }, {}, 500 },
        { { "retry\n" }, {}, 3000 },
        { { "data: unfinished" }, {}, 0 },
    };
    for (const Case& c : cases) {
        // New for each case, as the last id and the retry would otherwise carry over.
        EventCollector collector;
        EventSourceParser parser(&collector, EventSourceParser::Text());
        for (const std::string& chunk : c.chunks)
            parser.append(chunk.data(), chunk.size());
        EXPECT_EQ(collector.events, c.events) << c.chunks[0];
        EXPECT_EQ(collector.retry, c.retry) << c.chunks[0];
    }
    });
}

} // namespace
