// Window members whose arguments the generated shape cannot read: alert's
// two forms, Base64 in Latin-1, structuredClone with its options,
// createImageBitmap's two forms and postMessage's transfer list.
#include "binding/Promise.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/ImageBitmap.h"
#include "core/dom/ScrollOptions.h"
#include "core/fileapi/Blob.h"
#include "core/html/canvas/ImageBitmapFactory.h"
#include "core/html/canvas/ImageData.h"
#include "core/page/GlobalScope.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/page/WindowOrWorkerGlobalScope.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/logging/Logging.h"
#include "platform/memory/GCVector.h"
#include "platform/message_loop/MessageLoop.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/CanvasImageSourceConversions.h"
#include "wrappers/FetchPromises.h"
#include "wrappers/StructuredSerializeOptions.h"

#include <cmath>

namespace Quendril {

// alert() shows the empty message; alert(undefined) the text "undefined".
Kestrone::ValueRef* alertWindowCustom(Kestrone::ExecutionStateRef* state, Window* window, size_t argc,
    Kestrone::ValueRef** argv)
{
    window->alert(argc ? Bindings::toNativeString(state, argv[0]) : String::fromASCII(""));
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* btoaWindowCustom(Kestrone::ExecutionStateRef*, Window* window, String* data)
{
    return Bindings::stringResult(WindowOrWorkerGlobalScope::btoa(window->executionContext(), data));
}

Kestrone::ValueRef* atobWindowCustom(Kestrone::ExecutionStateRef*, Window* window, String* data)
{
    return Bindings::stringResult(WindowOrWorkerGlobalScope::atob(window->executionContext(), data));
}

// scroll, scrollTo and scrollBy: with at most one argument the options
// record (absent or undefined: no movement; scrollBy adds its members), with
// two or more the coordinates, the second converted first, NaN giving 0.
ScrollToOptions toScrollToOptions(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*);

namespace {

Kestrone::ValueRef* scrollWindow(Kestrone::ExecutionStateRef* state, Window* window, size_t argc,
    Kestrone::ValueRef** argv, bool by)
{
    if (argc >= 2) {
        double y = argv[1]->toNumber(state);
        double x = argv[0]->toNumber(state);
        if (by) {
            window->scrollBy(x, y);
        } else {
            ScrollToOptions options;
            options.left = std::isnan(x) ? 0 : x;
            options.top = std::isnan(y) ? 0 : y;
            options.hasLeft = options.hasTop = true;
            window->scrollTo(options);
        }
        return Kestrone::ValueRef::createUndefined();
    }
    if (!argc || argv[0]->isUndefined()) {
        window->scrollTo(ScrollToOptions());
        return Kestrone::ValueRef::createUndefined();
    }
    ScrollToOptions options = toScrollToOptions(state, argv[0]);
    if (by)
        window->scrollBy(options);
    else
        window->scrollTo(options);
    return Kestrone::ValueRef::createUndefined();
}

} // namespace

Kestrone::ValueRef* scrollWindowCustom(Kestrone::ExecutionStateRef* state, Window* window, size_t argc,
    Kestrone::ValueRef** argv)
{
    return scrollWindow(state, window, argc, argv, false);
}

Kestrone::ValueRef* scrollToWindowCustom(Kestrone::ExecutionStateRef* state, Window* window, size_t argc,
    Kestrone::ValueRef** argv)
{
    return scrollWindow(state, window, argc, argv, false);
}

Kestrone::ValueRef* scrollByWindowCustom(Kestrone::ExecutionStateRef* state, Window* window, size_t argc,
    Kestrone::ValueRef** argv)
{
    return scrollWindow(state, window, argc, argv, true);
}

namespace {

const char* const imageBitmapSourceMismatch
    = "Failed to execute 'createImageBitmap' on 'Window': The provided value is not of type '(Blob or "
      "HTMLCanvasElement or HTMLImageElement or HTMLVideoElement or ImageBitmap or ImageData or "
      "OffscreenCanvas or SVGImageElement or VideoFrame)'.";

// The image argument; false when it is none of the kinds.
bool toImageBitmapSource(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, ImageBitmapSource& source)
{
    source.drawable
        = toHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmapFromValueRef(
            state, value);
    if (source.drawable.kind != CanvasImageSource::None)
        return true;
    ScriptWrappable* native = value->isObject() ? nativeObjectFromValue(value) : nullptr;
    if (native && native->isImageData())
        source.imageData = static_cast<ImageData*>(native);
    else if (native && native->isBlob())
        source.blob = static_cast<Blob*>(native);
    return source.imageData || source.blob;
}

// A resize member: a whole number of the unsigned 32-bit range, else the
// message of the TypeError (null when the value fits).
const char* toResizeExtent(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, uint32_t& extent)
{
    double number = value->toNumber(state);
    if (!std::isfinite(number))
        return "Value is not of type 'unsigned long'.";
    number = std::trunc(number);
    if (number < 0 || number > 4294967295.0)
        return "Value is outside the 'unsigned long' value range.";
    extent = static_cast<uint32_t>(number);
    return nullptr;
}

// The options dictionary, its members read in name order; the message of
// the TypeError when it is no dictionary or a size is out of range.
const char* toImageBitmapOptions(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, ImageBitmapOptions& options)
{
    if (value->isUndefinedOrNull())
        return nullptr;
    if (!value->isObject())
        return "Failed to execute 'createImageBitmap' on 'Window': The provided value is not of type "
               "'ImageBitmapOptions'.";
    Kestrone::ObjectRef* object = value->asObject();
    // The members in name order: each string through its setter (an
    // unknown text is ignored), each size checked.
    using Setter = void (ImageBitmapOptions::*)(const String*);
    const struct {
        const char* name;
        Setter setter;
        uint32_t* extent;
        bool* given;
    } members[] = {
        { "colorSpaceConversion", &ImageBitmapOptions::setColorSpaceConversion, nullptr, nullptr },
        { "imageOrientation", &ImageBitmapOptions::setImageOrientation, nullptr, nullptr },
        { "premultiplyAlpha", &ImageBitmapOptions::setPremultiplyAlpha, nullptr, nullptr },
        { "resizeHeight", nullptr, &options.resizeHeight, &options.hasResizeHeight },
        { "resizeQuality", &ImageBitmapOptions::setResizeQuality, nullptr, nullptr },
        { "resizeWidth", nullptr, &options.resizeWidth, &options.hasResizeWidth },
    };
    for (const auto& entry : members) {
        Kestrone::ValueRef* member = object->get(state, Bindings::asciiString(entry.name));
        if (member->isUndefined())
            continue;
        if (entry.setter) {
            (options.*entry.setter)(Bindings::toNativeString(state, member));
            continue;
        }
        if (const char* error = toResizeExtent(state, member, *entry.extent))
            return error;
        *entry.given = true;
    }
    return nullptr;
}

void resolveWithBitmap(MessageLoopTask*, void* promise, void* bitmap)
{
    static_cast<Promise*>(promise)->resolve(
        Bindings::wrapperResult(static_cast<ImageBitmap*>(bitmap)));
}

} // namespace

// createImageBitmap(image, options) and (image, sx, sy, sw, sh, options).
// Whatever goes wrong after the arguments are counted rejects the promise
// (an argument of the wrong kind with a TypeError); a new bitmap resolves it
// from an idle callback, so the promise always settles after the call.
Kestrone::ValueRef* createImageBitmapWindowCustom(
    Kestrone::ExecutionStateRef* state, Window* window, size_t argc, Kestrone::ValueRef** argv)
{
    if (!argc || argc == 3 || argc == 4)
        Bindings::throwNoMatchingOverload(state, "", "Window");
    Promise* promise = Bindings::newPromise(state);
    bool cropped = argc >= 5;
    ImageBitmapSource source;
    if (!toImageBitmapSource(state, argv[0], source)) {
        Bindings::rejectPromise(promise, Kestrone::TypeError, imageBitmapSourceMismatch);
        return Bindings::anyResult(promise->promise());
    }
    int32_t crop[4] = { 0, 0, 0, 0 };
    for (size_t i = 0; cropped && i < 4; ++i)
        crop[i] = argv[i + 1]->toInt32(state);
    ImageBitmapOptions options;
    size_t optionsIndex = cropped ? 5 : 1;
    if (argc > optionsIndex) {
        if (const char* error = toImageBitmapOptions(state, argv[optionsIndex], options)) {
            Bindings::rejectPromise(promise, Kestrone::TypeError, error);
            return Bindings::anyResult(promise->promise());
        }
    }
    ExecutionContext* context = window->executionContext();
    ImageBitmapFactory::Outcome outcome = cropped
        ? ImageBitmapFactory::createImageBitmap(
            context, source, crop[0], crop[1], crop[2], crop[3], options)
        : ImageBitmapFactory::createImageBitmap(context, source, options);
    WebView* view = context ? context->webView() : nullptr;
    if (outcome.bitmap && view && view->messageLoop())
        view->messageLoop()->addIdler(
            window->globalScope(), resolveWithBitmap, promise, outcome.bitmap);
    else
        promise->reject(Bindings::exceptionValue(outcome.error
                ? outcome.error
                : new DOMException(context, DOMException::InvalidStateError)));
    return Bindings::anyResult(promise->promise());
}

// The options (undefined and null give none; another primitive is refused)
// and their transfer list are read before the value is cloned.
Kestrone::ValueRef* structuredCloneWindowCustom(Kestrone::ExecutionStateRef* state, Window* window,
    Kestrone::ValueRef* value, Kestrone::ValueRef* options)
{
    StructuredSerializeOptions serializeOptions = toStructuredSerializeOptionsFromValueRef(state, options);
    GCVector<Kestrone::ValueRef*>& list = serializeOptions.transfer;
    return WindowOrWorkerGlobalScope::structuredClone(window->executionContext(), state->context(), value,
        list.size() ? &list[0] : nullptr, list.size());
}

// The transfer list (an object with a length, else "Illegal invocation") is
// read before the target origin is converted; the sender is the calling
// script's window.
Kestrone::ValueRef* postMessageWindowCustom(Kestrone::ExecutionStateRef* state, Window* window,
    Kestrone::ValueRef* message, Kestrone::ValueRef* targetOrigin, Kestrone::ValueRef* transfer)
{
    GCVector<Kestrone::ValueRef*> list;
    if (transfer && !transfer->isUndefined()) {
        if (!transfer->isObject() || !transfer->isArrayObject())
            Bindings::throwIllegalInvocation(state);
        readTransferList(state, transfer, list);
    }
    String* origin = Bindings::toNativeString(state, targetOrigin);
    ScriptWrappable* caller = nativeObjectFromObject(state->callerGlobalObject());
    Window* source = caller && caller->isWindow() ? static_cast<Window*>(caller) : nullptr;
    window->postMessage(source, state->context(), message, origin, list.begin(), list.size());
    return Kestrone::ValueRef::createUndefined();
}

} // namespace Quendril
