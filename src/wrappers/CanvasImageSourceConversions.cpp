/*
 * Sorts a script value into one of the image kinds a canvas can draw, turns such a record back
 * into a script value, and answers the yes-or-no question by running the same conversion.
 */
#include "wrappers/CanvasImageSourceConversions.h"

#include "wrappers/BindingSupport.h"

namespace Quendril {

CanvasImageSource toHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmapFromValueRef(
    Kestrone::ExecutionStateRef*, Kestrone::ValueRef* value)
{
    CanvasImageSource source;
    // A primitive skips the native lookup and ends like an object with no native behind it: kind
    // None.
    ScriptWrappable* native = value->isObject() ? nativeObjectFromValue(value) : nullptr;
    if (!native)
        return source;
    if (native->isHTMLImageElement())
        source.kind = CanvasImageSource::ImageElement;
    else if (native->isSVGImageElement())
        source.kind = CanvasImageSource::SVGImageElement;
    else if (native->isHTMLCanvasElement())
        source.kind = CanvasImageSource::CanvasElement;
    else if (native->isImageBitmap())
        source.kind = CanvasImageSource::ImageBitmap;
    // A native of another type, say a Blob, matches no branch above, so its pointer is not handed
    // out under kind None.
    if (source.kind != CanvasImageSource::None)
        source.object = native;
    return source;
}

Kestrone::ValueRef* toValueRefFromHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmap(
    Kestrone::ExecutionStateRef*, const CanvasImageSource& source)
{
    // A record with a kind but a null object also gives undefined, so wrapperResult is not reached
    // with null.
    if (source.kind == CanvasImageSource::None || !source.object)
        return Kestrone::ValueRef::createUndefined();
    return Bindings::wrapperResult(source.object);
}

bool isHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmap(
    Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    return toHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmapFromValueRef(state, value).kind
        != CanvasImageSource::None;
}

} // namespace Quendril
