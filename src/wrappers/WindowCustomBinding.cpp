// Window members whose arguments the generated shape cannot read: alert's
// two forms, Base64 in Latin-1, structuredClone with its options,
// createImageBitmap's two forms and postMessage's transfer list.
#include "binding/Promise.h"
#include "binding/generated/CanvasImageSourceOrBlobOrImageDataBinding.h"
#include "binding/generated/ImageBitmapOptionsBinding.h"
#include "binding/generated/ScrollToOptionsBinding.h"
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
#include "kestrone/Evaluator.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/logging/Logging.h"
#include "platform/memory/Collected.h"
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
    ScrollToOptions options = toScrollToOptionsFromValueRef(state, argv[0]);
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

// The arguments of createImageBitmap, converted in the order that the call
// takes them: the options, then sh, sw, sy and sx when they are given, then
// the image.
struct ImageBitmapArguments {
    size_t argc;
    Kestrone::ValueRef** argv;
    bool cropped;
    ImageBitmapOptions options;
    int32_t crop[4];
    CanvasImageSourceOrBlobOrImageData image;
};

Kestrone::ValueRef* convertImageBitmapArguments(Kestrone::ExecutionStateRef* state, ImageBitmapArguments* arguments)
{
    size_t optionsIndex = arguments->cropped ? 5 : 1;
    if (arguments->argc > optionsIndex)
        arguments->options = toImageBitmapOptionsFromValueRef(state, arguments->argv[optionsIndex]);
    for (size_t i = 4; arguments->cropped && i >= 1; --i)
        arguments->crop[i - 1] = arguments->argv[i]->toInt32(state);
    arguments->image = toCanvasImageSourceOrBlobOrImageDataFromValueRef(state, arguments->argv[0]);
    return Kestrone::ValueRef::createUndefined();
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
    // A conversion that throws rejects the promise with its exception.
    ImageBitmapArguments arguments { argc, argv, cropped, ImageBitmapOptions(), { 0, 0, 0, 0 }, {} };
    Kestrone::Evaluator::EvaluatorResult converted
        = Kestrone::Evaluator::execute(state->context(), convertImageBitmapArguments, &arguments);
    if (converted.stackTraceData.data)
        GC_FREE(converted.stackTraceData.data);
    if (!converted.isSuccessful()) {
        promise->reject(converted.error);
        return Bindings::anyResult(promise->promise());
    }
    ImageBitmapSource source;
    switch (arguments.image.kind) {
    case 1:
        source.drawable = arguments.image.canvasImageSource;
        break;
    case 2:
        source.blob = arguments.image.blob;
        break;
    case 3:
        source.imageData = arguments.image.imageData;
        break;
    default:
        Bindings::rejectPromise(promise, Kestrone::TypeError, imageBitmapSourceMismatch);
        return Bindings::anyResult(promise->promise());
    }
    const ImageBitmapOptions& options = arguments.options;
    const int32_t* crop = arguments.crop;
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
