// Sees only the frozen declaration, like a host compiled against engine
// version 1.3.7. The tests are in WebContainerLayout_test.cpp and
// WebContainer_test.cpp.
#include "frozen/WebContainer.h"

#include "FrozenHostCalls.h"

namespace VexaTest {

namespace {

    using VexaDelegate::WebContainer;
    using Handler = std::function<void(WebContainer*, const std::string&)>;

    // Passed by address as the opaque data pointer. The recording container reads it back as an
    // int and logs the 3; at namespace scope it stays valid after the calls return.
    int hostIdleData = 3;
    // Does nothing; the recorder checks only that its address arrived.
    void hostCallback(void*) { }

} // namespace

// Calls go through the virtual table as the frozen declaration lays it out, and each trailing
// number is the position that call must reach. They run in rising order, except that 21 is held
// back to the end. settingsToGive passes to the container and must not be used by the caller
// afterwards if, like the recorder, it deletes them.
FrozenHostResults callEveryOperationByPosition(
    WebContainer* container, VexaDelegate::Settings* settingsToGive, bool destroy, bool deleteAfter)
{
    FrozenHostResults results;
    WebContainer* c = container;
    // The recorder runs this handler and logs the stride, so the 0 also shows that a struct
    // returned by value crosses intact.
    c->RegisterPreRenderingHandler([] { return WebContainer::RenderInfo { nullptr, 0 }; }); // 0
    c->RegisterOnRenderedHandler([](WebContainer*, const WebContainer::RenderResult&) {}); // 1
    // The stride is in bytes: 64 pixels of 4 bytes make 256.
    c->UpdateBuffer(nullptr, 64, 48, 256); // 2
    c->AddIdleCallback(&hostCallback, &hostIdleData); // 3
    // The id goes straight back to ClearTimeout, so a wrong return value here would show up as a
    // wrong argument at position 5.
    results.timeoutId = c->AddTimeout(&hostCallback, &hostIdleData, 100000); // 4
    c->ClearTimeout(results.timeoutId); // 5
    c->RegisterCanRenderingHandler([](WebContainer*) { return true; }); // 6
    // Kept for the caller, which deletes it in the layout test.
    results.settings = c->GetSettings(); // 7
    c->LoadURL("about:blank"); // 8
    results.url = c->GetURL(); // 9
    c->LoadData("abc"); // 10
    c->Reload(); // 11
    c->StopLoading(); // 12
    c->GoBack(); // 13
    c->GoForward(); // 14
    results.canGoBack = c->CanGoBack(); // 15
    results.canGoForward = c->CanGoForward(); // 16
    // Returns its argument: the recorder calls it with "x" and logs host.echo=x.
    c->AddJavaScriptInterface("host", "echo", [](const std::string& text) { return text; }); // 17
    results.evaluated = c->EvaluateJavaScript("1+1"); // 18
    // The callback selects the second overload, which has a position of its own next to 18.
    c->EvaluateJavaScript("2+2", [](const std::string&) {}); // 19
    c->ClearHistory(); // 20
    // The numbering skips 21, Destroy, because the container has to stay usable for the calls that
    // follow.
    c->Pause(); // 22
    c->Resume(); // 23
    c->ResizeTo(64, 48); // 24
    c->Focus(); // 25
    c->Blur(); // 26
    c->SetSettings(settingsToGive); // 27
    c->RemoveJavascriptInterface("host", "echo"); // 28
    c->ClearCache(); // 29
    c->RegisterOnReceivedErrorHandler([](WebContainer*, VexaDelegate::ResourceError*) {}); // 30
    c->RegisterOnPageParsedHandler(Handler([](WebContainer*, const std::string&) {})); // 31
    c->RegisterOnPageLoadedHandler(Handler([](WebContainer*, const std::string&) {})); // 32
    c->RegisterOnPageStartedHandler([](WebContainer*, const std::string&) {}); // 33
    c->RegisterOnLoadResourceHandler([](WebContainer*, const std::string&) {}); // 34
    c->RegisterShouldOverrideUrlLoadingHandler(
        [](WebContainer*, const std::string&) { return false; }); // 35
    c->RegisterOnProgressChangedHandler([](WebContainer*, int) {}); // 36
    c->RegisterOnDownloadStartHandler([](WebContainer*, const std::string&, const std::string&,
                                          const std::string&, const std::string&, long) {}); // 37
    c->RegisterShowDropdownMenuHandler(
        [](WebContainer*, const std::vector<std::string>*, int) {}); // 38
    c->RegisterShowAlertHandler(
        [](WebContainer*, const std::string&, const std::string&) {}); // 39
    // Only the first of the five functions is called by the recorder. It hands its argument back,
    // so "/p" must come out as "/p".
    c->RegisterCustomFileResourceRequestHandlers([](const char* path) { return path; },
        [](const char*) -> void* { return nullptr; },
        [](unsigned char*, size_t, void*) -> size_t { return 0; },
        [](void*) -> long { return 0; }, [](void*) {}); // 40
    c->RegisterDebuggerShouldInitHandler([](const std::string&, int, bool&) {}); // 41
    c->RegisterDebuggerShouldContinueWaitingHandler([](const std::string&, int, bool&) {}); // 42
    c->RegisterOnIdleHandler([](WebContainer*) {}); // 43
    c->CallHandler("noSuchHandler", nullptr); // 44
    c->SetUserAgentString("Frozen/1"); // 45
    results.userAgent = c->GetUserAgentString(); // 46
    c->SetCacheMode(2); // 47
    results.cacheMode = c->GetCacheMode(); // 48
    c->SetDefaultFontSize(20); // 49
    results.defaultFontSize = c->GetDefaultFontSize(); // 50
    // Fractions show that coordinates travel as floating-point values and are not cut to integers.
    c->DispatchMouseMoveEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, 1.5, 2.5); // 51
    // The one mouse call with a pressed button in the buttons argument, which tells that argument
    // apart from the button before it.
    c->DispatchMouseDownEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsPrimary, 3, 4); // 52
    c->DispatchMouseUpEvent(Vexa::MouseButtonPrimary, Vexa::MouseButtonsNone, 5, 6); // 53
    c->DispatchMouseWheelEvent(7, 8, -1); // 54
    c->DispatchKeyDownEvent(Vexa::KeyLowerA); // 55
    c->DispatchKeyPressEvent(Vexa::KeyLowerA); // 56
    c->DispatchKeyUpEvent(Vexa::KeyLowerA); // 57
    c->DispatchCompositionStartEvent("s"); // 58
    c->DispatchCompositionUpdateEvent("u"); // 59
    c->DispatchCompositionEndEvent("e"); // 60
    c->RegisterOnShowSoftwareKeyboardIfPossibleHandler([](WebContainer*) {}); // 61
    c->RegisterOnHideSoftwareKeyboardIfPossibleHandler([](WebContainer*) {}); // 62
    c->SetUserData("key", &hostIdleData); // 63
    // Fetched with the key just stored; what comes back depends on the container, and the recorder
    // answers with its own address.
    results.userData = c->GetUserData("key"); // 64
    results.title = c->GetTitle(); // 65
    c->ScrollTo(0, 10); // 66
    c->ScrollBy(0, 5); // 67
    results.scrollX = c->GetScrollX(); // 68
    results.scrollY = c->GetScrollY(); // 69
    results.width = c->Width(); // 70
    results.height = c->Height(); // 71
    c->RegisterSetNeedsRenderingCallback(
        [](WebContainer*, const std::function<void()>&) {}); // 72
    c->SetDevicePixelRatio(2.0f); // 73
    results.devicePixelRatio = c->GetDevicePixelRatio(); // 74
    // An identity matrix returned by value, nine numbers in all; the recorder reads scaleY from it
    // and expects 1.
    c->RegisterGetScreenMatrixHandler([](WebContainer*) {
        return WebContainer::TransformationMatrix { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    }); // 75
    c->SetNeedsFullRepainting(); // 76
    // Runs after every other operation, since only the delete below may follow it.
    if (destroy)
        c->Destroy(); // 21
    // Requires a container made with new. The results hold their own strings, so they stay valid
    // once the container is gone.
    if (deleteAfter)
        delete c; // 78
    return results;
}

} // namespace VexaTest
