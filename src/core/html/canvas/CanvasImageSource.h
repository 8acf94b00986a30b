// The image argument of drawImage and createPattern: an image element, an
// SVG image element, a canvas element or an ImageBitmap, with the checks
// that decide whether it can be drawn and the image it draws.
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstdint>

namespace Quendril {

class DOMException;
class ExecutionContext;
class NativeImageData;

struct CanvasImageSource {
    enum Kind : int32_t {
        None = 0,
        ImageElement = 1,
        SVGImageElement = 2,
        CanvasElement = 3,
        ImageBitmap = 4,
    };
    int32_t kind { None };
    ScriptWrappable* object { nullptr };
};

class CanvasImageSourceUtils {
public:
    enum Usability { Usable, NotUsable, Error };
    struct Image {
        NativeImageData* image { nullptr };
        bool sameOrigin { true };
    };

    // Error sets *error to the exception to throw.
    static Usability checkUsability(ExecutionContext*, const CanvasImageSource&, DOMException** error);
    static Image toNativeImageData(ExecutionContext*, const CanvasImageSource&);
};

} // namespace Quendril
