// createImageBitmap from page scripts: the promise it returns settles with a
// bitmap after the call, from a canvas or from a blob holding a PNG, and is
// rejected with the error of each refusal.
#include "NetworkPageFixture.h"

#include <string>

namespace {

class CreateImageBitmap : public VexaTest::NetworkPageFixture { };

// A 2 x 2 PNG: red, green / blue, transparent.
const char* const kPNG = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAE0lEQVR4nGP4z8DwHwyBNIhgA"
                         "AA/0gX7yxemzgAAAABJRU5ErkJggg==";

TEST_F(CreateImageBitmap, ThePromiseSettlesWithABitmapAfterTheCall)
{
    loadBlankPage();
    EXPECT_EQ(
        runAsync("const canvas = document.createElement('canvas');\n"
                 "canvas.width = 8; canvas.height = 4;\n"
                 "let settledLater = false;\n"
                 "const pending = createImageBitmap(canvas, { resizeWidth: 4 });\n"
                 "pending.then(bitmap => result = [pending instanceof Promise, settledLater,\n"
                 "  Object.prototype.toString.call(bitmap)].join());\n"
                 "settledLater = true;"),
        "true,true,[object ImageBitmap]");
    std::string blob = std::string("const bytes = Uint8Array.from(atob('") + kPNG
        + "'), c => c.charCodeAt(0));\n"
          "createImageBitmap(new Blob([bytes], { type: 'image/png' }), 0, 0, 2, 1)\n"
          "  .then(bitmap => result = String(bitmap), error => result = error.name);";
    EXPECT_EQ(runAsync(blob), "[object ImageBitmap]");
}

TEST_F(CreateImageBitmap, RefusalsRejectThePromise)
{
    loadBlankPage();
    const struct {
        const char* call;
        const char* expected;
    } cases[] = {
        { "createImageBitmap(canvas, 0, 0, 0, 4)", "TypeError: sw or sh is 0." },
        { "createImageBitmap(canvas, { resizeHeight: 0 })", "InvalidStateError" },
        { "createImageBitmap(canvas, { resizeWidth: -1 })",
            "TypeError: Value is outside the 'unsigned long' value range." },
        { "createImageBitmap(canvas, 7)", "TypeError: Failed to generate ImageBitmapOptions from non-object" },
        // Every member is read before any is checked; an enumeration takes
        // its values and the empty string.
        { "createImageBitmap(canvas, { imageOrientation: 'sideways',"
          " get premultiplyAlpha() { throw new TypeError('read first') } })",
            "TypeError: read first" },
        { "createImageBitmap(canvas, { resizeQuality: 'best' })",
            "TypeError: the provided value for ResizeQuality is not valid" },
        { "createImageBitmap(canvas, { resizeQuality: '', imageOrientation: 'flipY' })", "InvalidStateError" },
        { "createImageBitmap({})",
            "TypeError: Failed to execute 'createImageBitmap' on 'Window': The provided value is "
            "not of type "
            "'(Blob or HTMLCanvasElement or HTMLImageElement or HTMLVideoElement or ImageBitmap or "
            "ImageData or "
            "OffscreenCanvas or SVGImageElement or VideoFrame)'." },
        // A canvas of no size, an image that has not loaded and bytes that
        // hold no image give nothing to draw.
        { "createImageBitmap(canvas)", "InvalidStateError" },
        { "createImageBitmap(document.createElement('img'))", "InvalidStateError" },
        { "createImageBitmap(new Blob(['not an image']))", "InvalidStateError" },
    };
    for (const auto& c : cases) {
        std::string script = std::string("const canvas = document.createElement('canvas');\n"
                                         "canvas.width = 0;\n")
            + c.call
            + ".then(() => result = 'resolved', e => result = e.name + (e.name == 'TypeError' ? ': "
              "' + e.message : ''));";
        EXPECT_EQ(runAsync(script), c.expected) << c.call;
    }
    // Wrong argument counts throw at once.
    EXPECT_EQ(run("createImageBitmap(document.createElement('canvas'), 0, 0)"),
        "TypeError: Failed to execute '' on 'Window': No function was found that matched the "
        "signature provided.");
}

} // namespace
