// The script-facing page objects, called natively on a blank page: Base64
// and structured clone, web storage and its file, crypto, geolocation,
// navigator and screen.
#include "BlankPageFixture.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/page/Crypto.h"
#include "core/page/Geolocation.h"
#include "core/page/Navigator.h"
#include "core/page/Screen.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Storage.h"
#include "core/page/StorageArea.h"
#include "core/page/StorageDiskWriter.h"
#include "core/page/Window.h"
#include "core/page/WindowOrWorkerGlobalScope.h"
#include "core/url/URLSearchParams.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "platform/url/ResourceURL.h"
#include "support/LogCapture.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace Quendril;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

// Calls the page's script-facing objects from C++ on the engine thread and compares what they
// return, throw or write with literal values. Script values are made by evaluating source in the
// page and are read back as text, since they cannot be compared directly. The storage tests also
// look beneath the objects: they take areas by origin, read the file those areas write, and
// replace the engine and view on the same directory to see what lasts. Refusals arrive as thrown
// DOMException pointers. Results that come later are awaited outside the engine-thread turn that
// asked for them.
std::string readStorageFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that could not be opened adds nothing here, so a missing file reads as the empty
    // text, the same as an empty one. Binary mode keeps the bytes as they are for exact
    // comparisons.
    text << in.rdbuf();
    return text.str();
}

class PageAPIs : public VexaTest::BlankPageFixture {
protected:
    Window* window() { return view->mainContext()->window(); }
    // Runs the source in the current page's window. A name assigned without a declaration becomes
    // a global there, so a later call can use it again.
    Kestrone::ValueRef* evaluate(const char* source)
    {
        return window()->bindingInstance()->evaluateString(String::fromUTF8(source), nullptr);
    }
    // The value as JSON text.
    std::string json(Kestrone::ValueRef* value)
    {
        ScriptBindingWindowInstance* instance = window()->bindingInstance();
        // The value has no name that source text could mention, so a script function is made and
        // the value is passed to it as its argument.
        Kestrone::ValueRef* stringify = evaluate("(v) => JSON.stringify(v)");
        Kestrone::ValueRef* text = instance->callFunction(stringify, Kestrone::ValueRef::createUndefined(), 1, &value);
        return instance->valueToString(text)->toUTF8String();
    }
    std::string storagePath() const { return directory + "/localStorage.txt"; }
    // Reaches an origin's local area through the view's namespace, without showing a page of that
    // origin.
    StorageInternal* localArea(const char* origin)
    {
        return view->localStorageNamespace()->storageArea(
            SecurityOrigin::create(new ResourceURL(String::fromUTF8(origin))));
    }
    // A new engine and view on the same data directory (a restart).
    void restart()
    {
        // The view goes before the engine it runs on. Everything obtained from the old pair, such
        // as areas, windows and Storage objects, has to be fetched again after this.
        view->destroy();
        engine->destroy();
        StartupOptions options { directory.c_str(), 12, true, "flutter", RendererModeSoftware };
        engine = new ::Quendril::Quendril(options);
        (*roots)[0] = engine;
        view = makeView();
        (*roots)[1] = view;
    }
};

TEST_F(PageAPIs, Base64BothWays)
{
    onEngineThread([&] {
        // The error of a call, or the empty text.
        auto refusal = [](auto call) -> std::string {
            // A call that throws nothing gives "", which differs from the expected name, so a
            // missing refusal fails the comparison as a wrong one does.
            try {
                call();
            } catch (DOMException* exception) {
                return exception->name()->toUTF8String();
            }
            return "";
        };
        // The input is UTF-8 but each character counts as one byte: U+00E9 takes two bytes in the
        // literal and is encoded as the single byte E9, whose bits 111010 01(0000) give "6Q" and
        // two "=". U+20AC and U+0100 do not fit into a byte.
        struct Case {
            const char* input;
            const char* encoded; // null: refused
        } cases[] = {
            { "", "" },
            { "a", "YQ==" },
            { "ab", "YWI=" },
            { "abc", "YWJj" },
            // One byte per character up to U+00FF.
            { "\xC3\xA9", "6Q==" },
            { "\xC3\xBF\x01", "/wE=" },
            // Above U+00FF: refused.
            { "\xE2\x82\xAC", nullptr },
            { "a\xC4\x80", nullptr },
        };
        for (const Case& c : cases) {
            String* input = String::fromUTF8(c.input);
            if (c.encoded) {
                EXPECT_EQ(WindowOrWorkerGlobalScope::btoa(nullptr, input)->toUTF8String(), c.encoded) << c.input;
            } else {
                EXPECT_EQ(refusal([&] { WindowOrWorkerGlobalScope::btoa(nullptr, input); }), "InvalidCharacterError")
                    << c.input;
            }
        }
        // Padding may be left out altogether but not in part: "YQ" holds 12 bits, of which 8 make
        // the "a" and 4 are dropped, while "YQ=" is refused. "YWJjZA" has 36 bits and gives four
        // bytes; a single character left over, as in "YWJjZ", has only 6 bits and cannot make a
        // byte.
        struct Decode {
            const char* input;
            const char* bytes; // UTF-8 of the Latin-1 result; null: refused
        } decodes[] = {
            { "YWJj", "abc" },
            // ASCII white space is dropped anywhere.
            { " Y W\nJ j\t", "abc" },
            { "YQ==", "a" },
            { "YQ=", nullptr },
            { "YQ", "a" },
            { "YWJjZA", "abcd" },
            // A length of 1 over a multiple of four, characters outside the
            // alphabet and "=" inside the text are refused.
            { "YWJjZ", nullptr },
            { "Y*Q=", nullptr },
            { "Y=Q=", nullptr },
            { "YQ==YQ==", nullptr },
            { "/w==", "\xC3\xBF" },
            { "6Q==", "\xC3\xA9" },
        };
        for (const Decode& d : decodes) {
            String* input = String::fromUTF8(d.input);
            if (d.bytes) {
                // The decoded bytes become characters of the same number, so the byte FF is U+00FF
                // and reads as C3 BF once the string is turned into UTF-8.
                EXPECT_EQ(WindowOrWorkerGlobalScope::atob(nullptr, input)->toUTF8String(), d.bytes) << d.input;
            } else {
                EXPECT_EQ(refusal([&] { WindowOrWorkerGlobalScope::atob(nullptr, input); }), "InvalidCharacterError")
                    << d.input;
            }
        }
    });
}

TEST_F(PageAPIs, StructuredCloneCopiesTypedArraysAndBlobs)
{
    onEngineThread([&] {
        showPage("");
        ExecutionContext* context = window()->document()->executionContext();
        Kestrone::ContextRef* scriptContext = window()->bindingInstance()->context();
        // Compared as JSON text, where the clamped 300 reads as 255 and the hole in the array as
        // null. The pointer check beside it rules out that the original itself was returned.
        for (const char* source : { "new Float64Array([1.5, -2])", "new Float32Array([0.25])",
                 "new Uint8ClampedArray([300, 1])", "({ m: new Map([[1, 'x']]), d: [1, , 3] })" }) {
            Kestrone::ValueRef* original = evaluate(source);
            Kestrone::ValueRef* copy = WindowOrWorkerGlobalScope::structuredClone(context, scriptContext, original);
            EXPECT_NE(copy, original) << source;
            EXPECT_EQ(json(copy), json(original)) << source;
        }
        // The view starts at the second number of its buffer, so the copy must keep the offset:
        // its element 0 is 2, not 1.
        Kestrone::ValueRef* copy = WindowOrWorkerGlobalScope::structuredClone(
            context, scriptContext, evaluate("new Float64Array([1, 2]).subarray(1)"));
        EXPECT_EQ(json(copy), "{\"0\":2}");
        // Every view kind, BigInt arrays and DataView included, comes back as
        // the same kind over a copy of its whole buffer, at the same offset.
        ScriptBindingWindowInstance* instance = window()->bindingInstance();
        // Gives the kind, the offset, the length and then the bytes of the whole buffer, including
        // those outside the view, which JSON text would not show.
        Kestrone::ValueRef* describe
            = evaluate("(v) => Object.prototype.toString.call(v) + ' ' + v.byteOffset + ' '"
                       " + v.byteLength + ' [' + new Uint8Array(v.buffer) + ']'");
        auto description = [&](Kestrone::ValueRef* value) {
            return instance
                ->valueToString(instance->callFunction(
                    describe, Kestrone::ValueRef::createUndefined(), 1, &value))
                ->toUTF8String();
        };
        // The bytes are in little-endian order: -2 as a 64-bit integer is 254 followed by seven
        // 255s. The first view starts at byte 8 and covers only the 3, yet the -2 before it must
        // be in the copied buffer too.
        const struct {
            const char* source;
            const char* expected;
        } views[] = {
            { "new BigInt64Array([-2n, 3n]).subarray(1)",
                "[object BigInt64Array] 8 8 [254,255,255,255,255,255,255,255,3,0,0,0,0,0,0,0]" },
            { "new BigUint64Array([2n ** 64n - 1n])",
                "[object BigUint64Array] 0 8 [255,255,255,255,255,255,255,255]" },
            { "new DataView(new Uint8Array([1, 2, 3, 4]).buffer, 1, 2)",
                "[object DataView] 1 2 [1,2,3,4]" },
            { "new Int16Array(new Uint8Array([5, 0, 6, 0]).buffer, 2)",
                "[object Int16Array] 2 2 [5,0,6,0]" },
        };
        for (const auto& view : views) {
            Kestrone::ValueRef* original = evaluate(view.source);
            Kestrone::ValueRef* clone
                = WindowOrWorkerGlobalScope::structuredClone(context, scriptContext, original);
            EXPECT_NE(clone, original) << view.source;
            EXPECT_EQ(description(clone), view.expected) << view.source;
        }
        // A prototype that is a view without a buffer is copied as a plain
        // object, whose constructor cannot be cloned.
        try {
            WindowOrWorkerGlobalScope::structuredClone(context, scriptContext, evaluate("DataView.prototype"));
            // Reached only when nothing was thrown; without it a successful clone would pass
            // unnoticed. A plain try is used because the code and the message are both checked.
            ADD_FAILURE() << "DataView.prototype was cloned";
        } catch (DOMException* error) {
            EXPECT_EQ(error->code(), DOMException::DataCloneError);
            EXPECT_EQ(error->message()->toUTF8String(), "'function DataView() { [native code] }' could not be cloned.");
        }
    });
}

TEST_F(PageAPIs, TransferredArrayBuffersAreDetachedOnlyWhenTheCloneSucceeds)
{
    onEngineThread([&] {
        showPage("");
        ExecutionContext* context = window()->document()->executionContext();
        Kestrone::ContextRef* scriptContext = window()->bindingInstance()->context();
        // The view starts at byte 1, so it reads 8 and 9 and has length 2. Both names are globals
        // that the later evaluations use.
        evaluate("buffer = new Uint8Array([7, 8, 9]).buffer; view = new Uint8Array(buffer, 1)");
        Kestrone::ValueRef* buffer = evaluate("buffer");
        // A failing clone leaves the transferred buffer as it was.
        Kestrone::ValueRef* failing = evaluate("[buffer, () => 1]");
        // The arrow function cannot be cloned. The buffer stands before it in the array, so this
        // also shows that reaching the buffer first does not detach it.
        EXPECT_THROW(
            WindowOrWorkerGlobalScope::structuredClone(context, scriptContext, failing, &buffer, 1),
            DOMException*);
        EXPECT_EQ(json(evaluate("[buffer.byteLength, view.length]")), "[3,2]");
        // A view of the buffer in the value travels as a copy made before the
        // buffer is detached.
        Kestrone::ValueRef* value = evaluate("({ buffer, view })");
        Kestrone::ValueRef* copy
            = WindowOrWorkerGlobalScope::structuredClone(context, scriptContext, value, &buffer, 1);
        // Detaching empties the original buffer and with it each view on it, so both lengths drop
        // to 0.
        EXPECT_EQ(json(evaluate("[buffer.byteLength, view.length]")), "[0,0]");
        ScriptBindingWindowInstance* instance = window()->bindingInstance();
        // Joins the bytes of the copied buffer and of the copied view: 7, 8, 9 from the first,
        // then 8, 9 from the view, which kept its offset of 1.
        Kestrone::ValueRef* read = evaluate("(c) => [...new Uint8Array(c.buffer), ...c.view]");
        EXPECT_EQ(
            json(instance->callFunction(read, Kestrone::ValueRef::createUndefined(), 1, &copy)),
            "[7,8,9,8,9]");
        // A detached buffer cannot be transferred again.
        try {
            // The buffer was detached by the successful clone above, so this step depends on the
            // order of the test.
            WindowOrWorkerGlobalScope::structuredClone(context, scriptContext, buffer, &buffer, 1);
            ADD_FAILURE() << "a detached buffer was transferred";
        } catch (DOMException* error) {
            EXPECT_EQ(error->code(), DOMException::DataCloneError);
            EXPECT_EQ(error->message()->toUTF8String(), "ArrayBuffer is already detached.");
        }
    });
}

TEST_F(PageAPIs, NamespacesFindTheAreaOfAnOriginByHash)
{
    onEngineThread([&] {
        // The provider is made directly on the storage path, apart from the view's own namespaces.
        auto* provider = new WebStorageNamespaceProvider(String::fromUTF8(storagePath().c_str()));
        // One local namespace per path; a new session namespace each time.
        EXPECT_EQ(provider->localStorageNamespace(), provider->localStorageNamespace());
        EXPECT_NE(provider->sessionStorageNamespace(), provider->sessionStorageNamespace());
        StorageNamespace* session = provider->sessionStorageNamespace();
        auto origin = [](const std::string& url) {
            return SecurityOrigin::create(new ResourceURL(String::fromUTF8(url)));
        };
        StorageInternal* a = session->storageArea(origin("http://a.example/x"));
        // Scheme, host and port decide the area, while path and query do not count. Port 81 and
        // https each lead to another area, and port 80, the default of http, leads back to this
        // one further down.
        EXPECT_EQ(session->storageArea(origin("http://a.example/y?q")), a);
        EXPECT_NE(session->storageArea(origin("http://a.example:81/")), a);
        EXPECT_NE(session->storageArea(origin("https://a.example/")), a);
        // An opaque origin is only itself; the file pages share one area.
        SecurityOrigin* data = origin("data:text/html,a");
        StorageInternal* opaque = session->storageArea(data);
        EXPECT_EQ(session->storageArea(data), opaque);
        // The same address gives a new opaque origin each time. Only the very object used before
        // finds its area again, so an equal address must not be enough.
        EXPECT_NE(session->storageArea(origin("data:text/html,a")), opaque);
        EXPECT_NE(session->storageArea(origin("about:blank")), opaque);
        EXPECT_NE(opaque, a);
        StorageInternal* files = session->storageArea(origin("file:///tmp/a.html"));
        EXPECT_EQ(session->storageArea(origin("file:///var/b.html")), files);
        EXPECT_NE(files, opaque);
        EXPECT_EQ(session->storageArea(origin("http://a.example:80/")), a);
        // Areas stay found while the table grows.
        for (int i = 0; i < 200; ++i)
            session->storageArea(origin("http://h" + std::to_string(i) + ".example/"))
                ->setItem(String::fromUTF8("i"), String::fromUTF8(std::to_string(i).c_str()));
        // Reading starts only after all 200 areas exist, so even the first ones are looked up in
        // the table at its full size. Each holds its own number, which would show an area mixed up
        // with another.
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(session->storageArea(origin("http://h" + std::to_string(i) + ".example/"))
                          ->getItem(String::fromUTF8("i"))
                          ->toUTF8String(),
                std::to_string(i));
        // The pointer taken before the table grew is still the answer, so growth must not replace
        // or move the areas themselves.
        EXPECT_EQ(session->storageArea(origin("http://a.example/")), a);
        // The session namespace writes nothing to the file.
        EXPECT_EQ(readStorageFile(storagePath()).find("h1.example"), std::string::npos);
    });
}

TEST_F(PageAPIs, LocalStorageSurvivesARestartAndOriginsKeepEachOthersEntries)
{
    onEngineThread([&] {
        StorageInternal* a = localArea("http://a.example/");
        StorageInternal* b = localArea("http://b.example/");
        // Two views' areas would each have been made from the file once;
        // their writes interleave.
        a->setItem(String::fromUTF8("k"), String::fromUTF8("1"));
        b->setItem(String::fromUTF8("k"), String::fromUTF8("\"q\"\n\x01 é"));
        a->setItem(String::fromUTF8("k2"), String::fromUTF8("2"));
        // Removing a key that is not there must leave the entries as they were; the file checked
        // next shows no trace of it.
        b->removeItem(String::fromUTF8("absent"));
        // The last value was set in a's area after b had written its own, so finding both origins
        // shows that one area's write keeps the other's entries.
        EXPECT_EQ(readStorageFile(storagePath()),
            "{\"http://a.example\":{\"k\":\"1\",\"k2\":\"2\"},\"http://b.example\":{\"k\":\"\\\"q\\\"\\n\\u0001 é\"}}");
        restart();
        // The area is fetched anew because the old pointers belong to the destroyed engine. Its
        // value can now come only from the file, which also tests the reading of the escapes.
        StorageInternal* again = localArea("http://b.example/");
        EXPECT_EQ(again->getItem(String::fromUTF8("k"))->toUTF8String(), "\"q\"\n\x01 é");
        EXPECT_EQ(localArea("http://a.example/")->length(), 2u);
        // Removing the first of three keys moves the last into its place.
        StorageInternal* c = localArea("http://c.example/");
        for (const char* key : { "x", "y", "z" })
            c->setItem(String::fromUTF8(key), String::fromUTF8("v"));
        c->removeItem(String::fromUTF8("x"));
        c->clear();
        // A cleared origin stays in the file with an empty object instead of disappearing from it.
        EXPECT_NE(readStorageFile(storagePath()).find("\"http://c.example\":{}"), std::string::npos);
    });
}

TEST_F(PageAPIs, AnUnreadableStorageFileIsSetAsideAndANewOneBegun)
{
    // The temporary stream closes at the end of the statement, so the broken text is on disk
    // before the engine thread is asked for the area.
    std::ofstream(storagePath()) << "{\"http://a.example\": [not json";
    VexaTest::LogCapture log;
    onEngineThread([&] {
        StorageInternal* area = localArea("http://a.example/");
        // The unreadable text counts as no entries, and the area can still be written to right
        // away.
        EXPECT_EQ(area->length(), 0u);
        area->setItem(String::fromUTF8("k"), String::fromUTF8("v"));
    });
    EXPECT_FALSE(log.linesContaining("could not be read").empty());
    // The old text is kept byte for byte under the added ".bad", and the new file holds only what
    // was set afterwards.
    EXPECT_EQ(readStorageFile(storagePath() + ".bad"), "{\"http://a.example\": [not json");
    EXPECT_EQ(readStorageFile(storagePath()), "{\"http://a.example\":{\"k\":\"v\"}}");
}

TEST_F(PageAPIs, StorageObjectsShareTheirOriginsAreaAndSessionAreasStayInTheView)
{
    onEngineThread([&] {
        // A blank page of one http origin (a blank page's own origin is
        // opaque: only itself).
        auto showPageOfOrigin = [&]() {
            // A new origin object is made for each page. Since http origins are compared by value,
            // the pages still share their areas.
            SecurityOrigin* origin = SecurityOrigin::create(new ResourceURL(String::fromUTF8("http://a.example/")));
            showPage("")->setSecurityOrigin(origin);
        };
        showPageOfOrigin();
        Storage* first = window()->localStorage();
        Storage* second = window()->localStorage();
        // Each call gives a new Storage object, but both stand on one area, so what the first
        // writes the second reads at once.
        EXPECT_NE(first, second);
        first->setItem(String::fromUTF8("key"), String::fromUTF8("value"));
        EXPECT_EQ(second->getItem(String::fromUTF8("key"))->toUTF8String(), "value");
        EXPECT_EQ(second->key(0)->toUTF8String(), "key");
        // One key is stored, so index 1 is past the end and gives null instead of an error.
        EXPECT_EQ(second->key(1), nullptr);
        Storage* session = window()->sessionStorage();
        session->setItem(String::fromUTF8("s"), String::fromUTF8("1"));
        EXPECT_EQ(session->length(), 1u);
        // The same origin after a navigation: the same areas.
        showPageOfOrigin();
        EXPECT_EQ(window()->sessionStorage()->getItem(String::fromUTF8("s"))->toUTF8String(), "1");
        restart();
        showPageOfOrigin();
        // The restart separates the two kinds: session entries lived only in the old view, while
        // the local entry is read back from the file.
        EXPECT_EQ(window()->sessionStorage()->length(), 0u);
        EXPECT_EQ(window()->localStorage()->getItem(String::fromUTF8("key"))->toUTF8String(), "value");
        // This page keeps its own opaque origin, so it gets another area and must not see the key
        // stored for a.example.
        showPage("");
        EXPECT_EQ(window()->localStorage()->getItem(String::fromUTF8("key")), nullptr);
    });
}

TEST_F(PageAPIs, GetRandomValuesFillsIntegerArraysUpToItsLimit)
{
    onEngineThread([&] {
        showPage("");
        Crypto* crypto = window()->crypto();
        EXPECT_EQ(crypto, window()->crypto());
        // 65536 bytes is the largest request that is accepted; the first refused case below asks
        // for one byte more.
        Kestrone::ValueRef* bytes = evaluate("new Uint8Array(65536)");
        // The array is filled in place and returned, so the result must be the very value passed
        // in.
        EXPECT_EQ(crypto->getRandomValues(bytes), bytes);
        Kestrone::ArrayBufferViewRef* view = bytes->asArrayBufferView();
        size_t nonZero = 0;
        for (size_t i = 0; i < view->byteLength(); ++i)
            nonZero += view->rawBuffer()[i] != 0;
        // About 255 of every 256 bytes of a working source.
        EXPECT_GT(nonZero, 60000u);
        struct Refused {
            const char* source;
            uint16_t code;
        } refused[] = {
            { "new Uint8Array(65537)", DOMException::QuotaExceededError },
            { "new Float64Array(2)", DOMException::TypeMismatchError },
            { "new DataView(new ArrayBuffer(4))", DOMException::TypeMismatchError },
            { "[1, 2]", DOMException::TypeMismatchError },
        };
        for (const Refused& r : refused) {
            try {
                crypto->getRandomValues(evaluate(r.source));
                ADD_FAILURE() << r.source;
            } catch (DOMException* error) {
                EXPECT_EQ(error->code(), r.code) << r.source;
            }
        }
        // Both buffers start as zeros, so a call that fills nothing leaves them equal and fails
        // the check, as does a source that repeats itself.
        uint8_t first[64] = {};
        uint8_t second[64] = {};
        Crypto::fillRandomBytes(first, sizeof(first));
        Crypto::fillRandomBytes(second, sizeof(second));
        EXPECT_NE(memcmp(first, second, sizeof(first)), 0);
    });
}

TEST_F(PageAPIs, GeolocationRequestsEndInTheirErrorLater)
{
    // Notes the code of each error in a list owned by the test. The callbacks run after the first
    // turn has ended, so that list has to live outside the turn, as codes does.
    struct Recorder : PositionErrorCallback {
        std::vector<int>* codes;
        void handleError(PositionError* error) override { codes->push_back(error->code()); }
    };
    std::vector<int> codes;
    onEngineThread([&] {
        showPage("");
        Geolocation* geolocation = window()->navigator()->geolocation();
        auto* recorder = new Recorder;
        recorder->codes = &codes;
        geolocation->getCurrentPosition(recorder);
        // The first request uses the default options and ends as unavailable. A timeout of 0 makes
        // the second end in the timeout error instead, and even that must not arrive during the
        // call.
        PositionOptions immediate;
        immediate.timeout = 0;
        EXPECT_EQ(geolocation->watchPosition(recorder, immediate), 0);
        // A request without an error callback is accepted and adds no code, and clearing watch 0
        // does not take back the error of the watch above: exactly two codes are awaited below.
        geolocation->getCurrentPosition(nullptr);
        geolocation->clearWatch(0);
        // Nothing during the call.
        EXPECT_TRUE(codes.empty());
        (*roots)[3] = recorder;
    });
    // The wait is outside the turn because the engine thread can deliver the errors only once that
    // turn has ended.
    EXPECT_TRUE(waitUntil([&] {
        bool done = false;
        // The list is filled on the engine thread, so its size is read there too and not from the
        // waiting thread.
        onEngineThread([&] { done = codes.size() == 2; });
        return done;
    }));
    // The codes come in the order of the requests, the zero timeout not overtaking the request
    // made before it.
    EXPECT_EQ(codes, (std::vector<int> { PositionError::PositionUnavailable, PositionError::Timeout }));
}

TEST_F(PageAPIs, NavigatorAndScreenReportTheViewAndTheMachine)
{
    onEngineThread([&] {
        showPage("");
        Navigator* navigator = window()->navigator();
        // The version is the whole user agent text, not a part of it.
        EXPECT_EQ(navigator->appVersion()->toUTF8String(), navigator->userAgent()->toUTF8String());
        EXPECT_EQ(navigator->language()->toUTF8String(), view->locale());
        EXPECT_EQ(Navigator::appCodeName()->toUTF8String(), "Mozilla");
        EXPECT_EQ(Navigator::product()->toUTF8String(), "Gecko");
        // Only a space is asked for, as in "Linux x86_64", because the text depends on the machine
        // running the test.
        EXPECT_NE(Navigator::platform()->toUTF8String().find(' '), std::string::npos);
        Screen* screen = window()->screen();
        EXPECT_EQ(screen, window()->screen());
        // The screen has the size of the view, not that of a monitor.
        EXPECT_EQ(screen->width(), kWidth);
        EXPECT_EQ(screen->height(), kHeight);
        EXPECT_EQ(screen->pixelDepth(), screen->colorDepth());
        EXPECT_EQ(window()->devicePixelRatio(), 1.0);
    });
}

TEST_F(PageAPIs, SearchParamsIterationWalksTheLiveList)
{
    onEngineThread([&] {
        auto* params = new URLSearchParams(nullptr, String::fromUTF8("a=1&b=2"));
        URLSearchParamsIterationSource* source = params->createIterationSource();
        String* name;
        String* value;
        std::string seen;
        // The length of seen limits the appending: after "a=1;" it is 4 and c=3 is added, after
        // "b=2;" it is 8 and nothing more is. Without that limit each step would add another pair
        // and the walk would never end.
        while (source->next(&name, &value)) {
            seen += name->toUTF8String() + "=" + value->toUTF8String() + ";";
            // Appended during the walk: visited.
            if (seen.size() < 6)
                params->append(String::fromUTF8("c"), String::fromUTF8("3"));
        }
        EXPECT_EQ(seen, "a=1;b=2;c=3;");
    });
}

} // namespace
