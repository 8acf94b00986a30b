// The container's operations keep the positions compiled hosts call them
// by: a host built against the frozen 1.3.7 declaration calls a container
// that implements the engine's current declaration and records which
// operation each call reached, with its arguments.
#include "public/delegate/Settings.h"
#include "public/delegate/WebContainer.h"

#include "FrozenHostCalls.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

namespace {

using VexaDelegate::Settings;
using VexaDelegate::WebContainer;

// One operation reached: its position in the declaration and its logged arguments joined by
// commas, empty where the recorder logs none.
struct Call {
    int position;
    std::string arguments;
};

// Implements the current declaration, each override logging the position it ought to have. The
// frozen host calls by table position, not by name, so an operation inserted before LoadURL, say,
// would make the host's call 8 land in the new one and shift the rest, and the logged sequence
// would no longer match.
class RecordingContainer final : public WebContainer {
public:
    // Keeps a reference to the caller's list, which must outlive the container because the
    // destructor writes to it as well.
    explicit RecordingContainer(std::vector<Call>& calls)
        : m_calls(calls)
    {
    }
    // Logs the delete, so 78 is the last entry of a container that is destroyed and then deleted.
    ~RecordingContainer() override { record(78); }

    void RegisterPreRenderingHandler(const std::function<RenderInfo()>& h) override
    {
        // Runs the handler instead of only noting it, which proves that the function object and
        // its returned struct survive the crossing.
        record(0, std::to_string(h().stride));
    }
    void RegisterOnRenderedHandler(
        const std::function<void(WebContainer*, const RenderResult&)>& h) override
    {
        record(0 + 1, h ? "set" : "");
    }
    void UpdateBuffer(void* b, unsigned w, unsigned h, unsigned s) override
    {
        // The first value tells whether the buffer was null, so the host's call gives
        // "1,64,48,256".
        record(2, text(b == nullptr, w, h, s));
    }
    // Reads the data pointer as an int, so the caller must pass the address of one; a set callback
    // and the value 3 give "1,3".
    void AddIdleCallback(void (*f)(void*), void* d) override { record(3, text(f != nullptr, *(int*)d)); }
    size_t AddTimeout(void (*)(void*), void*, size_t ms) override
    {
        record(4, std::to_string(ms));
        // An otherwise unused value, so that finding "41" at position 5 proves the host got this
        // return value and passed it on.
        return 41;
    }
    void ClearTimeout(size_t id) override { record(5, std::to_string(id)); }
    void RegisterCanRenderingHandler(const std::function<bool(WebContainer*)>& h) override
    {
        record(6, text(h(this)));
    }
    Settings* GetSettings() override
    {
        record(7);
        // A new object for each call, owned by the caller.
        return Settings::Create();
    }
    void LoadURL(const std::string& u) override { record(8, u); }
    std::string GetURL() override
    {
        record(9);
        return "url";
    }
    void LoadData(const std::string& h) override { record(10, h); }
    void Reload() override { record(11); }
    void StopLoading() override { record(12); }
    void GoBack() override { record(13); }
    void GoForward() override { record(14); }
    // The comma operator logs the call first and then yields the value to return; the other
    // one-line getters work the same way.
    bool CanGoBack() override { return record(15), false; }
    bool CanGoForward() override { return record(16), false; }
    void AddJavaScriptInterface(const std::string& o, const std::string& m,
        std::function<std::string(const std::string&)> f) override
    {
        // Calls the function with "x" and logs its answer, so the host's echo produces
        // "host.echo=x".
        record(17, o + "." + m + "=" + f("x"));
    }
    std::string EvaluateJavaScript(const std::string& s) override
    {
        record(18, s);
        return "2";
    }
    // The callback is neither run nor logged; the script text is enough to tell this overload from
    // the one before it.
    void EvaluateJavaScript(const std::string& s, std::function<void(const std::string&)>) override
    {
        record(19, s);
    }
    void ClearHistory() override { record(20); }
    void Destroy() override { record(21); }
    void Pause() override { record(22); }
    void Resume() override { record(23); }
    void ResizeTo(size_t w, size_t h) override { record(24, text(w, h)); }
    void Focus() override { record(25); }
    void Blur() override { record(26); }
    void SetSettings(const Settings* s) override
    {
        // The marker shows that the pointer is the very object the host gave. The cast is there to
        // call GetValue through a const pointer, and the read must come before the delete.
        record(27, const_cast<Settings*>(s)->GetValue("marker"));
        // The container takes ownership, so the object is gone when the host's call returns.
        delete s;
    }
    void RemoveJavascriptInterface(const std::string& o, const std::string& m) override
    {
        record(28, o + "." + m);
    }
    void ClearCache() override { record(29); }
    void RegisterOnReceivedErrorHandler(
        const std::function<void(WebContainer*, VexaDelegate::ResourceError*)>&) override
    {
        record(30);
    }
    // Takes its function by value, as the next one does, while the page-started handler takes a
    // const reference. The signature has to match the declaration exactly, or override stops the
    // build.
    void RegisterOnPageParsedHandler(
        std::function<void(WebContainer*, const std::string&)>) override
    {
        record(31);
    }
    void RegisterOnPageLoadedHandler(
        std::function<void(WebContainer*, const std::string&)>) override
    {
        record(32);
    }
    void RegisterOnPageStartedHandler(
        const std::function<void(WebContainer*, const std::string&)>&) override
    {
        record(33);
    }
    void RegisterOnLoadResourceHandler(
        const std::function<void(WebContainer*, const std::string&)>&) override
    {
        record(34);
    }
    void RegisterShouldOverrideUrlLoadingHandler(
        const std::function<bool(WebContainer*, const std::string&)>&) override
    {
        record(35);
    }
    void RegisterOnProgressChangedHandler(const std::function<void(WebContainer*, int)>&) override
    {
        record(36);
    }
    void RegisterOnDownloadStartHandler(
        const std::function<void(WebContainer*, const std::string&, const std::string&,
            const std::string&, const std::string&, long)>&) override
    {
        record(37);
    }
    void RegisterShowDropdownMenuHandler(
        const std::function<void(WebContainer*, const std::vector<std::string>*, int)>&) override
    {
        record(38);
    }
    void RegisterShowAlertHandler(
        const std::function<void(WebContainer*, const std::string&, const std::string&)>&) override
    {
        record(39);
    }
    void RegisterCustomFileResourceRequestHandlers(std::function<const char*(const char*)> resolve,
        std::function<void*(const char*)>, std::function<size_t(unsigned char*, size_t, void*)>,
        std::function<long(void*)>, std::function<void(void*)>) override
    {
        // Runs the path function alone; its result is copied into the log at once, so the returned
        // pointer need not stay valid.
        record(40, resolve("/p"));
    }
    void RegisterDebuggerShouldInitHandler(
        const std::function<void(const std::string&, int, bool&)>&) override
    {
        record(41);
    }
    void RegisterDebuggerShouldContinueWaitingHandler(
        const std::function<void(const std::string&, int, bool&)>&) override
    {
        record(42);
    }
    void RegisterOnIdleHandler(const std::function<void(WebContainer*)>&) override { record(43); }
    void CallHandler(const std::string& n, void*) override { record(44, n); }
    void SetUserAgentString(const std::string& u) override { record(45, u); }
    std::string GetUserAgentString() override { return record(46), "ua"; }
    void SetCacheMode(int m) override { record(47, std::to_string(m)); }
    int GetCacheMode() override { return record(48), 0; }
    void SetDefaultFontSize(unsigned s) override { record(49, std::to_string(s)); }
    unsigned GetDefaultFontSize() override { return record(50), 20; }
    // Button values are logged as their numbers: the host's primary button with none held gives
    // "0,0,1.5,2.5".
    void DispatchMouseMoveEvent(
        Vexa::MouseButtonValue b, Vexa::MouseButtonsValue bs, double x, double y) override
    {
        record(51, text(b, bs, x, y));
    }
    void DispatchMouseDownEvent(
        Vexa::MouseButtonValue b, Vexa::MouseButtonsValue bs, double x, double y) override
    {
        record(52, text(b, bs, x, y));
    }
    void DispatchMouseUpEvent(
        Vexa::MouseButtonValue b, Vexa::MouseButtonsValue bs, double x, double y) override
    {
        record(53, text(b, bs, x, y));
    }
    void DispatchMouseWheelEvent(double x, double y, int d) override { record(54, text(x, y, d)); }
    // Logs the key's numeric value; the host's lower-case a comes out as 97, its ASCII code.
    void DispatchKeyDownEvent(Vexa::KeyValue k) override { record(55, std::to_string(k)); }
    void DispatchKeyPressEvent(Vexa::KeyValue k) override { record(56, std::to_string(k)); }
    void DispatchKeyUpEvent(Vexa::KeyValue k) override { record(57, std::to_string(k)); }
    void DispatchCompositionStartEvent(const std::string& t) override { record(58, t); }
    void DispatchCompositionUpdateEvent(const std::string& t) override { record(59, t); }
    void DispatchCompositionEndEvent(const std::string& t) override { record(60, t); }
    void RegisterOnShowSoftwareKeyboardIfPossibleHandler(
        const std::function<void(WebContainer*)>&) override
    {
        record(61);
    }
    void RegisterOnHideSoftwareKeyboardIfPossibleHandler(
        const std::function<void(WebContainer*)>&) override
    {
        record(62);
    }
    // Like the idle callback's data, the pointer must lead to an int: the host's call logs
    // "key,3".
    void SetUserData(const std::string& k, void* d) override { record(63, text(k, *(int*)d)); }
    // Returns the container itself, a pointer the test can recognise without storing anything.
    void* GetUserData(const std::string& k) override { return record(64, k), this; }
    std::string GetTitle() override { return record(65), "title"; }
    void ScrollTo(int x, int y) override { record(66, text(x, y)); }
    void ScrollBy(int x, int y) override { record(67, text(x, y)); }
    // Horizontal and vertical getters return different values, 7 and 9 here and 64 and 48 below,
    // so a mix-up between neighbours shows in the results.
    int GetScrollX() override { return record(68), 7; }
    int GetScrollY() override { return record(69), 9; }
    size_t Width() override { return record(70), 64; }
    size_t Height() override { return record(71), 48; }
    void RegisterSetNeedsRenderingCallback(
        const std::function<void(WebContainer*, const std::function<void()>&)>&) override
    {
        record(72);
    }
    void SetDevicePixelRatio(float r) override { record(73, text(r)); }
    float GetDevicePixelRatio() override { return record(74), 2.0f; }
    void RegisterGetScreenMatrixHandler(
        const std::function<TransformationMatrix(WebContainer*)>& h) override
    {
        // Runs the handler and picks one member out of the returned matrix, so the struct has to
        // arrive with its layout unchanged.
        record(75, text(h(this).scaleY));
    }
    void SetNeedsFullRepainting() override { record(76); }

private:
    // Joins the values with commas from left to right, writing a comma only once something is
    // there: text(64, 48) gives "64", then "64,48".
    template <typename... T> static std::string text(T... values)
    {
        std::string out;
        ((out += (out.empty() ? "" : ",") + toText(values)), ...);
        return out;
    }
    static std::string toText(const std::string& value) { return value; }
    // Goes through the double version, so 2.0f is logged as "2".
    static std::string toText(float value) { return toText(static_cast<double>(value)); }
    static std::string toText(double value)
    {
        // %g keeps at most six significant digits and drops trailing zeros: 1.5 gives "1.5" and
        // 3.0 gives "3". Even the longest such number fits in 32 characters.
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
    // Takes integers, bools and enums, for which it is a closer match than the conversion to
    // double; true becomes "1" and a button its number.
    template <typename T> static std::string toText(T value) { return std::to_string(value); }

    // Appends in call order, without a lock: the list may be read only after the calling thread
    // has been joined.
    void record(int position, const std::string& arguments = "")
    {
        m_calls.push_back({ position, arguments });
    }
    std::vector<Call>& m_calls;
};

TEST(WebContainerLayout, EveryOperationKeepsItsPosition)
{
    std::vector<Call> calls;
    // Held by a plain pointer because the host deletes it at the end of its calls.
    auto* container = new RecordingContainer(calls);
    // Handed over at position 27 and deleted there, so this test must not delete it.
    Settings* given = Settings::Create();
    given->SetValue("marker", "given");
    VexaTest::FrozenHostResults results;
    // From a thread of the host's own, as hosts call.
    std::thread host([&] {
        results = VexaTest::callEveryOperationByPosition(container, given, true, true);
    });
    // Makes the log and the results complete and visible here before either is read.
    host.join();

    std::vector<int> expected;
    // Positions 0 to 76 without 21 make 76 entries; Destroy and the destructor bring the list to
    // 78.
    for (int position = 0; position <= 76; ++position) {
        if (position != 21)
            expected.push_back(position);
    }
    expected.push_back(21);
    expected.push_back(78);
    std::vector<int> positions;
    for (const Call& call : calls)
        positions.push_back(call.position);
    // Compares the whole sequence, so a missing, repeated or swapped operation fails, not just an
    // unknown one.
    EXPECT_EQ(positions, expected);

    // Arguments of every signature shape arrive intact.
    std::map<int, std::string> arguments;
    // Each position was logged once, as checked above, so no entry overwrites another.
    for (const Call& call : calls)
        arguments[call.position] = call.arguments;
    // Lists the positions whose logged arguments matter; the others are covered by the sequence
    // alone. At 52, for example, "0,1,3,4" stands for button 0, held buttons 1 and the point (3,
    // 4).
    const std::map<int, std::string> expectedArguments {
        { 0, "0" }, { 2, "1,64,48,256" }, { 3, "1,3" }, { 4, "100000" }, { 5, "41" },
        { 6, "1" }, { 8, "about:blank" }, { 10, "abc" }, { 17, "host.echo=x" }, { 18, "1+1" },
        { 19, "2+2" }, { 24, "64,48" }, { 27, "given" }, { 28, "host.echo" },
        { 40, "/p" }, { 44, "noSuchHandler" }, { 45, "Frozen/1" }, { 47, "2" }, { 49, "20" },
        { 51, "0,0,1.5,2.5" }, { 52, "0,1,3,4" }, { 53, "0,0,5,6" }, { 54, "7,8,-1" },
        { 55, "97" }, { 56, "97" }, { 57, "97" }, { 58, "s" }, { 59, "u" }, { 60, "e" },
        { 63, "key,3" }, { 64, "key" }, { 66, "0,10" }, { 67, "0,5" }, { 73, "2" },
        { 75, "1" },
    };
    // Looking up a position that was never logged yields an empty string, which fails the
    // comparison for that position and lets the rest go on.
    for (const auto& [position, text] : expectedArguments)
        EXPECT_EQ(arguments[position], text) << "position " << position;

    EXPECT_EQ(results.timeoutId, 41u);
    ASSERT_NE(results.settings, nullptr);
    // GetSettings made this object for the caller, so the test has to release it.
    delete results.settings;
    EXPECT_EQ(results.url, "url");
    EXPECT_FALSE(results.canGoBack);
    EXPECT_FALSE(results.canGoForward);
    EXPECT_EQ(results.evaluated, "2");
    EXPECT_EQ(results.userAgent, "ua");
    // Still 0 although the host set 2: the recorder stores nothing, so these checks cover how
    // return values travel, not whether setters take effect.
    EXPECT_EQ(results.cacheMode, 0);
    EXPECT_EQ(results.defaultFontSize, 20u);
    EXPECT_EQ(results.userData, container);
    EXPECT_EQ(results.title, "title");
    EXPECT_EQ(results.scrollX, 7);
    EXPECT_EQ(results.scrollY, 9);
    EXPECT_EQ(results.width, 64u);
    EXPECT_EQ(results.height, 48u);
    EXPECT_EQ(results.devicePixelRatio, 2.0f);
}

TEST(WebContainerLayout, GLConfigurationCopiesEveryMember)
{
    int calls = 0;
    // On the heap so that it can be destroyed before the copy is used.
    auto source = std::make_unique<WebContainer::RendererGLConfiguration>();
    source->makeCurrent = [&](WebContainer*) { calls += 1; };
    // The amounts 1, 10 and 20 keep the sum unambiguous: makeCurrent and an external present give
    // 1 + 20 = 21, while a lost true would give 11.
    source->present = [&](WebContainer*, bool external) { calls += external ? 20 : 10; };
    source->auxiliaryValue = [](WebContainer*) { return 5ul; };
    // Has the same signature as bindTarget, so the two accept different values, 5 and 6; copying
    // one into the other's place would compile but fail below.
    source->auxiliaryAction = [](WebContainer*, unsigned long v) { return v == 5; };
    source->unbindTarget = [](WebContainer*) { return true; };
    source->bindTarget = [](WebContainer*, unsigned long v) { return v == 6; };
    // Hands the name back as the address, so the later check compares pointers and not text.
    source->getProcAddress = [](WebContainer*, const char* name) { return (void*)name; };
    source->hasExtension = [](WebContainer*, const char* name) { return name[0] == 'E'; };
    WebContainer::RendererGLConfiguration copy(*source);
    // From here a copy that still referred to its source, instead of holding its own functions,
    // would fail.
    source.reset();
    // The null container does no harm, since none of these functions looks at it.
    copy.makeCurrent(nullptr);
    copy.present(nullptr, true);
    EXPECT_EQ(calls, 21);
    EXPECT_EQ(copy.auxiliaryValue(nullptr), 5ul);
    EXPECT_TRUE(copy.auxiliaryAction(nullptr, 5));
    EXPECT_TRUE(copy.unbindTarget(nullptr));
    EXPECT_TRUE(copy.bindTarget(nullptr, 6));
    const char* name = "eglCreateImageKHR";
    EXPECT_EQ(copy.getProcAddress(nullptr, name), name);
    // The function checks only for a leading E, so this shows that the name arrives, not that an
    // extension exists.
    EXPECT_TRUE(copy.hasExtension(nullptr, "EGL_CORRA_image_native_surface"));
}

} // namespace
