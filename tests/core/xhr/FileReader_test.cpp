/*
 * Drives a FileReader through reads and aborts, checking which events it reports, in what order,
 * and the result it holds afterwards. The reader is created and called on the engine thread, and
 * an observer appends its events to a vector owned by the test. A read finishes only after the
 * starting task has returned, so a test starts it in one onEngineThread call, waits for the event
 * count to grow, and inspects the outcome in another call.
 */
#include "support/LoadingTestSupport.h"

#include "core/dom/DOMException.h"
#include "core/dom/Event.h"
#include "core/fileapi/Blob.h"
#include "core/fileapi/FileReader.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace FileReaderTests {

using Events = std::vector<std::string>;

class RecordingReaderObserver final : public FileReaderObserver {
public:
    explicit RecordingReaderObserver(Events* events)
        : m_events(events)
    {
    }
    void onEvent(FileReader* reader, Event* event) override
    {
        // The state is sampled during delivery, so "load@2" shows that the reader had already
        // moved to state 2 when load was reported.
        m_events->push_back(event->type()->toUTF8String() + "@" + std::to_string(reader->readyState()));
    }

private:
    Events* m_events;
};

class FileReaderTest : public VexaTest::LoadingFixture {
protected:
    void SetUp() override
    {
        LoadingFixture::SetUp();
        onEngineThread([this] {
            page = makeDocument("http://a.test/page.html");
            (*roots)[2] = page;
        });
    }

    FileReader* create(Events& events)
    {
        // Slot 3 of roots is overwritten on each call, so it holds only the newest reader.
        auto* reader = new FileReader(page->executionContext());
        (*roots)[3] = reader;
        reader->setObserver(new RecordingReaderObserver(&events));
        return reader;
    }

    // Lets the engine thread's loop turn until the reader has reported
    // count events.
    void waitForEvents(const Events& events, size_t count)
    {
        // The size is read on the engine thread, where the reader is driven, so the vector needs
        // no lock. 500 tries with 5 ms sleeps give at least 2.5 seconds before the expectation
        // fails instead of hanging.
        bool reached = false;
        for (int i = 0; i < 500 && !reached; ++i) {
            onEngineThread([&] { reached = events.size() >= count; });
            if (!reached)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(reached);
    }

    Document* page { nullptr };
};

TEST_F(FileReaderTest, ReadsAfterTheCallReturns)
{
    // The invalid byte FF becomes U+FFFD. Lower-case "utf-16" falls back to UTF-8, so the NUL
    // stays a character; the explicit length 2 keeps it in the string. With "UTF-16", FF FE stays
    // as U+FEFF, 41 00 gives A, and the odd fifth byte is dropped.
    struct Case {
        const char* label;
        std::string bytes;
        std::function<void(FileReader*, Blob*)> read;
        std::u16string text;
    } cases[] = {
        { "UTF-8", "caf\xC3\xA9\xFF", [](FileReader* r, Blob* b) { r->readAsText(b); }, u"caf\u00E9\uFFFD" },
        { "utf-16 is UTF-8", std::string("A\0", 2), [](FileReader* r, Blob* b) { r->readAsText(b, String::fromASCII("utf-16")); },
            std::u16string(u"A\0", 2) },
        { "UTF-16", std::string("\xFF\xFE\x41\x00\x42", 5),
            [](FileReader* r, Blob* b) { r->readAsText(b, String::fromASCII("UTF-16")); }, u"\uFEFFA" },
    };
    for (const Case& c : cases) {
        Events events;
        FileReader* reader = nullptr;
        onEngineThread([&] {
            reader = create(events);
            EXPECT_EQ(reader->resultText(), nullptr);
            c.read(reader, Blob::create(c.bytes, nullptr));
            EXPECT_EQ(events, (Events { "loadstart@1" })) << c.label;
            EXPECT_EQ(reader->readyState(), FileReader::Loading);
            // A second read while one is pending is refused.
            try {
                // ADD_FAILURE is reached only if nothing was thrown. The refused call must also
                // leave the pending read alone, as the three events checked below show.
                reader->readAsArrayBuffer(Blob::create("x", nullptr));
                ADD_FAILURE() << c.label;
            } catch (DOMException* exception) {
                EXPECT_EQ(exception->code(), DOMException::InvalidStateError);
            }
        });
        waitForEvents(events, 3);
        onEngineThread([&] {
            EXPECT_EQ(events, (Events { "loadstart@1", "load@2", "loadend@2" })) << c.label;
            ASSERT_TRUE(reader->resultText()) << c.label;
            EXPECT_EQ(reader->resultText()->toUTF16NonGCString(), c.text) << c.label;
        });
    }
}

TEST_F(FileReaderTest, BytesAndAbort)
{
    Events events;
    FileReader* reader = nullptr;
    onEngineThread([&] {
        reader = create(events);
        // Nothing to abort yet: no events.
        reader->abort();
        EXPECT_TRUE(events.empty());
        reader->readAsArrayBuffer(Blob::create("bytes", nullptr));
        // Abort reports its two events before it returns, without a load event.
        reader->abort();
        EXPECT_EQ(events, (Events { "loadstart@1", "abort@2", "loadend@2" }));
    });
    settle();
    onEngineThread([&] {
        // The aborted read never ran.
        EXPECT_EQ(events.size(), 3u);
        EXPECT_EQ(reader->resultBytes(), nullptr);
        reader->readAsArrayBuffer(Blob::create("bytes", nullptr));
    });
    // Six events are three from the aborted read plus three from the new one on the same reader.
    waitForEvents(events, 6);
    onEngineThread([&] {
        ASSERT_TRUE(reader->resultBytes());
        EXPECT_EQ(reader->resultBytes()->bytes(), "bytes");
        events.clear();
        // Abort after a finished read still reports, and clears the result.
        reader->abort();
        EXPECT_EQ(events, (Events { "abort@2", "loadend@2" }));
        EXPECT_EQ(reader->resultBytes(), nullptr);
    });
}

} // namespace FileReaderTests
