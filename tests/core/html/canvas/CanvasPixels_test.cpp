// The 2D context's drawing against expected images, and its pixel access:
// ImageData made, read and written back, and the canvas encoded as data
// URLs and blobs.
#include "CanvasContextFixture.h"

#include "binding/KestroneBindingInstance.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/ImageBitmap.h"
#include "core/fileapi/Blob.h"
#include "core/html/canvas/CanvasGradient.h"
#include "core/html/canvas/CanvasPattern.h"
#include "core/html/canvas/ImageData.h"
#include "core/svg/SVGImageElement.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/canvas/image/ImageDecoder.h"
#include "support/LogCapture.h"

#include <kestrone/ArrayBufferObjectRef.h>

#include <cmath>
#include <functional>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

// Draws on a canvas and checks what comes out in several forms: images compared with stored ones,
// single surface words, ImageData bytes and encoded files. Surface words are premultiplied ARGB
// while ImageData and decoded PNGs hold straight RGBA, so the same pixel has different numbers
// depending on the route. Work on the page happens inside onEngineThread, and results needed
// afterwards are copied into locals declared outside the closure. The SVG image test leaves the
// engine thread between its steps, because its image loads in the meantime.
class CanvasPixelsTest : public VexaTest::CanvasContextFixture {
};

// A 16 x 16 image of four 8 x 8 quadrants: red, green / blue, white.
BufferedNativeImageDataImpl* quadrantImage()
{
    // The pixels are written as ARGB words. All four colours are opaque, so their premultiplied
    // and straight values are the same.
    auto* image = BufferedNativeImageDataImpl::create(16, 16);
    for (size_t y = 0; y < 16; ++y) {
        // Rows are stride bytes apart, which can be more than 16 * 4, so the row address is worked
        // out in bytes before the cast to words.
        auto* row = reinterpret_cast<uint32_t*>(image->data() + y * image->stride());
        for (size_t x = 0; x < 16; ++x)
            row[x] = y < 8 ? (x < 8 ? 0xffff0000u : 0xff00ff00u) : (x < 8 ? 0xff0000ffu : 0xffffffffu);
    }
    return image;
}

// Each case gets a new page and context, so no style, clip or transform leaks from one drawing
// into the next.
TEST_F(CanvasPixelsTest, DrawingMatchesTheExpectedImages)
{
    struct Case {
        const char* name;
        uint32_t width, height;
        // The execution context is passed along because the cases that draw from an image need it
        // to build an ImageBitmap.
        std::function<void(CanvasRenderingContext2D*, ExecutionContext*)> draw;
    };
    const Case cases[] = {
        { "context-arc-round-caps", 40, 40,
            [](CanvasRenderingContext2D* c, ExecutionContext*) {
                c->setStrokeStyle(CanvasStyleValue::fromText(str("#0000ff")));
                c->setLineWidth(6);
                c->setLineCap(str("round"));
                c->beginPath();
                // Angles run clockwise from the x axis as y points down, so 0 to pi is the lower
                // half. The stroke covers radii 9 to 15, and the round caps add 3 px above the
                // ends at (8, 20) and (32, 20).
                c->arc(20, 20, 12, 0, static_cast<float>(M_PI), false);
                c->stroke();
            } },
        { "context-radial-gradient", 40, 40,
            [](CanvasRenderingContext2D* c, ExecutionContext*) {
                // Inside radius 2 the colour is plain yellow. The corners are about 28 from the
                // centre, beyond the outer radius of 18, and take the last stop's half-transparent
                // blue, so the image also covers partial alpha.
                CanvasGradient* gradient = c->createRadialGradient(20, 20, 2, 20, 20, 18);
                gradient->addColorStop(0, str("yellow"));
                gradient->addColorStop(1, str("rgba(0, 0, 255, 0.5)"));
                c->setFillStyle(CanvasStyleValue::fromGradient(gradient));
                c->fillRect(0, 0, 40, 40);
            } },
        { "context-repeating-pattern", 40, 40,
            [](CanvasRenderingContext2D* c, ExecutionContext* context) {
                CanvasImageSource source { CanvasImageSource::ImageBitmap, new ImageBitmap(context, quadrantImage()) };
                CanvasPattern* pattern = c->createPattern(source, str("repeat"));
                c->setFillStyle(CanvasStyleValue::fromPattern(pattern));
                // The pattern is anchored at the canvas origin and not at the rectangle. Starting
                // at (4, 4) cuts 4 px off the first 16 px tile on both axes, which would look
                // different if tiling began at the rectangle's corner.
                c->fillRect(4, 4, 32, 28);
            } },
        { "context-clipped-draw-image", 40, 40,
            [](CanvasRenderingContext2D* c, ExecutionContext* context) {
                CanvasImageSource source { CanvasImageSource::ImageBitmap, new ImageBitmap(context, quadrantImage()) };
                c->beginPath();
                c->arc(20, 20, 14, 0, static_cast<float>(2 * M_PI), false);
                // The clip limits drawing that comes after it, so it has to precede drawImage.
                // Everything outside the circle of radius 14 stays transparent.
                c->clip();
                // The right half of the image, stretched over the canvas.
                c->drawImage(source, 8, 0, 8, 16, 0, 0, 40, 40);
            } },
        { "context-shadowed-rectangle", 40, 40,
            [](CanvasRenderingContext2D* c, ExecutionContext*) {
                // Shadow settings are read when the shape is drawn, so they come before fillRect.
                // The rectangle spans 6 to 26 and its shadow 11 to 31 before blurring, which
                // leaves room for the blur inside the 40 px canvas.
                c->setShadowColor(str("rgba(0, 0, 0, 0.75)"));
                c->setShadowBlur(4);
                c->setShadowOffsetX(5);
                c->setShadowOffsetY(5);
                c->setFillStyle(CanvasStyleValue::fromText(str("#ff8000")));
                c->fillRect(6, 6, 20, 20);
            } },
        { "context-fill-text", 32, 24,
            [](CanvasRenderingContext2D* c, ExecutionContext*) {
                c->setFont(str("16px sans-serif"));
                // With the baseline at y = 18 the descender of the "g" has the 6 rows below it in
                // the 24 px high canvas.
                c->setTextBaseline(str("alphabetic"));
                c->fillText(str("Ag"), 2, 18);
            } },
    };
    for (const Case& test : cases) {
        VexaTest::RGBAImage image;
        onEngineThread([&] {
            CanvasRenderingContext2D* context = makeContext(test.width, test.height);
            // A failed ASSERT inside the closure returns from the closure alone. The image then
            // stays empty and the comparison below still runs.
            ASSERT_NE(context, nullptr);
            test.draw(context, document->executionContext());
            image = rendered();
        });
        EXPECT_TRUE(VexaTest::matchesExpectedImage(test.name, image, 2)) << test.name;
    }
}

TEST_F(CanvasPixelsTest, ImageDataReadsAndWritesStraightColour)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* context = makeContext(20, 20);
        context->setFillStyle(CanvasStyleValue::fromText(str("#ff0000")));
        context->fillRect(0, 0, 10, 10);
        // For opaque red the straight and the premultiplied values agree, so this first read
        // checks the channel order without any rounding.
        ImageData* red = context->getImageData(0, 0, 1, 1);
        ASSERT_NE(red, nullptr);
        const uint8_t* bytes = red->pixels();
        EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int> { 255, 0, 0, 255 }));

        // A half-transparent fill (alpha 0.5 is 127.5 steps) comes back
        // within one step per channel.
        context->clearRect(0, 0, 20, 20);
        context->setFillStyle(CanvasStyleValue::fromText(str("rgba(40, 120, 200, 0.5)")));
        context->fillRect(0, 0, 4, 4);
        ImageData* half = context->getImageData(1, 1, 1, 1);
        // The surface keeps premultiplied bytes, so going back to straight colour loses a little.
        // At alpha 128, 40 is stored as about 20, and 20 * 255 / 128 gives 39.8.
        const int expected[] = { 40, 120, 200, 128 };
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(half->pixels()[channel], expected[channel], 1) << channel;

        // Writing back premultiplies (rounding up) and then reads the same.
        ImageData* written = context->createImageData(2, 2);
        // Red 255 at alpha 128 premultiplies to 128, which is 0x80. The surface word is therefore
        // 0x80800000: alpha 0x80, red 0x80, and no green or blue.
        const uint8_t pixel[] = { 255, 0, 0, 128 };
        for (int i = 0; i < 4; ++i)
            std::memcpy(written->pixels() + i * 4, pixel, 4);
        context->putImageData(written, 10, 10);
        EXPECT_EQ(pixelAt(context, 10, 10), 0x80800000u);
        EXPECT_EQ(pixelAt(context, 11, 11), 0x80800000u);

        // Outside the surface: the part that is not on it stays zero.
        ImageData* edge = context->getImageData(-1, -1, 2, 2);
        // The 2 x 2 read starts at (-1, -1), so its first pixel is off the canvas and its fourth
        // is canvas pixel (0, 0). The half-transparent fill still lies there, with its 127.5 held
        // as 127.
        EXPECT_EQ(edge->pixels()[0 * 4 + 3], 0);
        EXPECT_EQ(edge->pixels()[3 * 4 + 3], 127);
        // A negative size reads the rectangle before the point.
        ImageData* backwards = context->getImageData(12, 12, -2, -2);
        // The rectangle runs from (10, 10) to (12, 12), exactly the four pixels written above. The
        // first pixel returned is its top left corner, so the rows are not mirrored, and its alpha
        // of 128 survived the round trip.
        EXPECT_EQ(backwards->width(), 2u);
        EXPECT_EQ(backwards->pixels()[3], 128);
    });
}

TEST_F(CanvasPixelsTest, PutImageDataTouchesOnlyTheDirtyRectangle)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* context = makeContext(8, 8);
        ImageData* data = context->createImageData(4, 4);
        // Opaque white has the same bytes straight and premultiplied, so the comparison below
        // needs no rounding.
        std::memset(data->pixels(), 255, 4 * 4 * 4);
        // (3, 3, -2, -2) is the rectangle (1, 1, 2, 2) of the image.
        context->putImageData(data, 2, 2, 3, 3, -2, -2);
        size_t written = 0;
        for (size_t y = 0; y < 8; ++y) {
            for (size_t x = 0; x < 8; ++x) {
                // The image goes to (2, 2), so its part from (1, 1) of size 2 x 2 lands at 3 to 5
                // on both axes. The other pixels of the 4 x 4 image must leave the canvas
                // transparent.
                bool inside = x >= 3 && x < 5 && y >= 3 && y < 5;
                EXPECT_EQ(pixelAt(context, x, y), inside ? 0xffffffffu : 0u) << x << "," << y;
                written += inside;
            }
        }
        // Guards the loop itself: it must have met four pixels that were expected to be white, or
        // the checks above would prove little.
        EXPECT_EQ(written, 4u);
        // Far outside the canvas: nothing, and no failure.
        context->putImageData(data, -1000, 5);
    });
}

TEST_F(CanvasPixelsTest, ImageDataOverAViewWithAnOffsetReadsFromTheViewsStart)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* context = makeContext(4, 4);
        // A 2 x 1 image has 2 * 4 = 8 bytes, exactly what is copied into its buffer below.
        ImageData* whole = context->createImageData(2, 1);
        // A view of the last 4 bytes of an 8-byte buffer: one green pixel.
        Kestrone::Uint8ClampedArrayObjectRef* array = whole->data();
        uint8_t* buffer = array->buffer()->rawBuffer();
        // The first pixel is red and the second green, so the colour that arrives on the canvas
        // tells which offset was read.
        const uint8_t bytes[] = { 255, 0, 0, 255, 0, 255, 0, 255 };
        std::memcpy(buffer, bytes, 8);
        auto* binding = static_cast<KestroneBindingInstance*>(document->executionContext()->scriptBindingInstance());
        Kestrone::Uint8ClampedArrayObjectRef* view = binding->createUint8ClampedArray();
        view->setBuffer(array->buffer(), 4, 4, 4);
        // No height is given: 4 bytes at a width of 1 pixel make one row.
        ImageData* offsetData = ImageData::create(document->executionContext(), view, 1);
        context->putImageData(offsetData, 0, 0);
        // Reading from the start of the buffer instead of the view's offset would give red,
        // 0xffff0000.
        EXPECT_EQ(pixelAt(context, 0, 0), 0xff00ff00u);
    });
}

TEST_F(CanvasPixelsTest, ImageDataSizesAreCheckedBeforeAnythingIsAllocated)
{
    struct Case {
        double width, height;
        const char* message;
    };
    // The sizes target integer overflow. 536870912 is 2^29, and at 4 bytes a pixel that is 2^31,
    // one more than a signed 32-bit integer holds. 65536 * 65536 is 2^32, which wraps to 0 in 32
    // bits and would look harmless to a check made on the product. A zero side has the same error
    // code but its own message.
    const Case cases[] = {
        { 1e5, 1e5, "The requested image size exceeds the supported range." },
        { 536870912, 1, "The requested image size exceeds the supported range." },
        { 65536, 65536, "The requested image size exceeds the supported range." },
        { 0, 5, "sw and sh are must not zero" },
    };
    onEngineThread([&] {
        CanvasRenderingContext2D* context = makeContext(4, 4);
        for (const Case& test : cases) {
            // Zero stands for no exception, so a size that is accepted by mistake fails both
            // comparisons instead of passing unnoticed.
            uint16_t code = 0;
            std::string message;
            try {
                context->createImageData(test.width, test.height);
            } catch (DOMException* exception) {
                code = exception->code();
                message = exception->message()->toUTF8String();
            }
            EXPECT_EQ(code, DOMException::IndexSizeError) << test.width;
            EXPECT_EQ(message, test.message) << test.width;
        }
        // A negative side counts by its size.
        ImageData* data = context->createImageData(-3, 4);
        // Both sides come back positive: -3 gives a width of 3.
        EXPECT_EQ(data->width(), 3u);
        EXPECT_EQ(data->height(), 4u);
    });
}

TEST_F(CanvasPixelsTest, APostedImageDataArrivesWhole)
{
    onEngineThread([&] {
        CanvasRenderingContext2D* context = makeContext(4, 4);
        ImageData* data = context->createImageData(2, 3);
        // 2 * 3 pixels of 4 bytes are 24 bytes. The values rise from 0 to 230, so they fit a byte
        // and are all different, and a shifted, swapped or cut copy would show.
        for (size_t i = 0; i < 24; ++i)
            data->pixels()[i] = static_cast<uint8_t>(i * 10);
        SerializingMap map;
        // The image first becomes a record, and the record then builds a new object in an
        // execution context. Here that is the same page, which is enough to check both halves.
        SerializedPlatformObjectData* record = data->serialize(map);
        ASSERT_NE(record, nullptr);
        auto* copy = static_cast<ImageData*>(record->createDeserializingInstance(document->executionContext()));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->width(), 2u);
        EXPECT_EQ(copy->height(), 3u);
        EXPECT_EQ(std::vector<uint8_t>(copy->pixels(), copy->pixels() + 24),
            std::vector<uint8_t>(data->pixels(), data->pixels() + 24));
        // Equal contents are not enough: the copy must have pixel memory of its own, so that
        // writing to one image leaves the other alone.
        EXPECT_NE(copy->pixels(), data->pixels());
    });
}

TEST_F(CanvasPixelsTest, DataURLsEncodeTheCanvas)
{
    // Encoding happens on the engine thread and decoding afterwards, so the results are carried
    // out as plain strings and numbers with no engine objects among them.
    std::string png, jpeg, blankPNG;
    std::string webp, sized;
    size_t blobSize = 0;
    std::string blobType;
    onEngineThread([&] {
        CanvasRenderingContext2D* context = makeContext(20, 20);
        context->setFillStyle(CanvasStyleValue::fromText(str("#ff0000")));
        context->fillRect(0, 0, 10, 10);
        png = dataURLBytes(element->toDataURL(), "data:image/png;base64,");
        // The quality of 0.5 here and 0.9 for the blob below are compared by size further down, so
        // both must encode the same drawing.
        jpeg = dataURLBytes(element->toDataURL(str("image/jpeg"), 0.5), "data:image/jpeg;base64,");
        VexaTest::LogCapture log;
        // The full URL is kept, unlike for the other two types, because the expected answer is a
        // bare "data:," with no bytes to decode.
        webp = element->toDataURL(str("image/webp"))->toUTF8String();
        Blob* blob = element->toBlob(str("image/jpeg"), 0.9);
        // Without a blob the size is 0 and the type empty, so the checks below report the failure
        // instead of reading through null.
        blobSize = blob ? static_cast<size_t>(blob->size()) : 0;
        blobType = blob ? blob->type()->toUTF8String() : "";

        // A canvas without a context is a transparent image of its size.
        document->body()->setInnerHTML(str("<canvas id=plain width=7 height=5></canvas>"));
        auto* plain = static_cast<HTMLCanvasElement*>(byId(document, "plain"));
        blankPNG = dataURLBytes(plain->toDataURL(), "data:image/png;base64,");
    });
    VexaTest::RGBAImage image;
    // The pixels are indexed next, so a failed decode or a wrong width has to end the test here.
    ASSERT_TRUE(VexaTest::decodePNG(png.data(), png.size(), image));
    ASSERT_EQ(image.width, 20u);
    // A pixel starts at (y * width + x) * 4. (5, 5) lies in the red square, and (15, 15) below is
    // outside it, where just the alpha needs to be 0.
    EXPECT_EQ(std::vector<uint8_t>(&image.pixels[(5 * 20 + 5) * 4], &image.pixels[(5 * 20 + 5) * 4 + 4]),
        (std::vector<uint8_t> { 255, 0, 0, 255 }));
    EXPECT_EQ(image.pixels[(15 * 20 + 15) * 4 + 3], 0);
    // The engine's own decoder reads the same image.
    DecodedImage decoded = decodeImage(std::vector<uint8_t>(png.begin(), png.end()), true, 0, 1);
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 20u);
    // The EXPECT above does not stop the test, so the pixels can still be null here.
    if (decoded.pixels) {
        uint32_t word;
        std::memcpy(&word, decoded.pixels + 5 * decoded.stride + 5 * 4, 4);
        // This decoder gives ARGB words where decodePNG gives RGBA bytes, so the same red pixel is
        // written differently here. Its rows are also stepped by the stride and not by the width.
        EXPECT_EQ(word, 0xffff0000u);
    }
    // The decoded pixels are the caller's to release with free, which accepts null when decoding
    // failed.
    free(decoded.pixels);
    ASSERT_GE(jpeg.size(), 3u);
    // A JPEG file starts with the bytes ff d8. The cast is needed because char may be signed, and
    // 0xff would then compare as -1.
    EXPECT_EQ(static_cast<uint8_t>(jpeg[0]), 0xff);
    EXPECT_EQ(static_cast<uint8_t>(jpeg[1]), 0xd8);
    EXPECT_GT(blobSize, jpeg.size()) << "a higher quality gives more bytes";
    EXPECT_EQ(blobType, "image/jpeg");
    EXPECT_EQ(webp, "data:,");
    VexaTest::RGBAImage blank;
    ASSERT_TRUE(VexaTest::decodePNG(blankPNG.data(), blankPNG.size(), blank));
    // The canvas was never asked for a context, yet it encodes to a real PNG, and its size comes
    // from the attributes alone.
    EXPECT_EQ(blank.width, 7u);
    EXPECT_EQ(blank.height, 5u);
}

} // namespace

namespace {

TEST_F(CanvasPixelsTest, ImageSourcesDrawOnlyWhenTheyHavePixels)
{
    onEngineThread([&] {
        document = showPage("<canvas id=c width=10 height=10></canvas><canvas id=s width=4 height=4></canvas>"
                            "<canvas id=z width=0 height=4></canvas><img id=i>");
        // The page was not built by makeContext, so element is set by hand. The reads at the end
        // of this test go through it.
        element = static_cast<HTMLCanvasElement*>(byId(document, "c"));
        auto* context = static_cast<CanvasRenderingContext2D*>(element->getContext(str("2d")));
        // An image without pixels yet draws nothing and makes no pattern.
        CanvasImageSource image { CanvasImageSource::ImageElement, byId(document, "i") };
        // A missing image is not an error: createPattern returns null and drawImage returns
        // quietly. Neither call is guarded here, so a thrown exception would not be caught.
        EXPECT_EQ(context->createPattern(image, str("repeat")), nullptr);
        context->drawImage(image, 0, 0);
        EXPECT_EQ(pixelAt(context, 0, 0), 0u);

        // Another canvas draws its pixels.
        auto* source = static_cast<HTMLCanvasElement*>(byId(document, "s"));
        auto* sourceContext = static_cast<CanvasRenderingContext2D*>(source->getContext(str("2d")));
        sourceContext->setFillStyle(CanvasStyleValue::fromText(str("#0000ff")));
        sourceContext->fillRect(0, 0, 4, 4);
        // The 4 x 4 source covers 2 to 6 on both axes, so (3, 3) is blue and (7, 7) is untouched.
        context->drawImage({ CanvasImageSource::CanvasElement, source }, 2, 2);
        EXPECT_EQ(pixelAt(context, 3, 3), 0xff0000ffu);
        EXPECT_EQ(pixelAt(context, 7, 7), 0u);

        // Errors: a canvas with a zero side, a repetition outside the table,
        // a radius below 0.
        struct Case {
            std::function<void()> call;
            uint16_t code;
        };
        // Each row is wrong in one respect. "REPEAT" fails because the keywords are matched with
        // their case, 1.0001 is just past the end of the range 0 to 1, and an empty string is no
        // colour. A bad stop offset is a range error while a bad stop colour is a syntax error.
        const Case errors[] = {
            { [&] { context->drawImage({ CanvasImageSource::CanvasElement, byId(document, "z") }, 0, 0); },
                DOMException::InvalidStateError },
            { [&] { context->createPattern({ CanvasImageSource::CanvasElement, source }, str("REPEAT")); },
                DOMException::SyntaxError },
            { [&] { context->createRadialGradient(0, 0, -1, 0, 0, 5); }, DOMException::IndexSizeError },
            { [&] { context->createLinearGradient(0, 0, 1, 1)->addColorStop(1.0001, str("red")); },
                DOMException::IndexSizeError },
            { [&] { context->createLinearGradient(0, 0, 1, 1)->addColorStop(0.5, str("")); }, DOMException::SyntaxError },
        };
        for (const Case& test : errors) {
            // Reset for each row, so an error left from the row before cannot stand in for one
            // that was not thrown.
            uint16_t code = 0;
            try {
                test.call();
            } catch (DOMException* exception) {
                code = exception->code();
            }
            EXPECT_EQ(code, test.code);
        }

        // Once an image of another origin was drawn, pixels cannot be read.
        context->setOriginClean(false);
        for (const std::function<void()>& read : std::vector<std::function<void()>> {
                 [&] { context->getImageData(0, 0, 1, 1); }, [&] { element->toDataURL(); } }) {
            uint16_t code = 0;
            try {
                read();
            } catch (DOMException* exception) {
                code = exception->code();
            }
            EXPECT_EQ(code, DOMException::SecurityError);
        }
    });
}

// An SVG image element draws once its image has loaded; before, and while
// a new load is under way, it draws nothing; a broken image is an error.
TEST_F(CanvasPixelsTest, SVGImageElementsDrawTheirLoadedImage)
{
    // The element is used across several separate engine-thread calls, so it is held in a root
    // slot between them.
    VexaTest::EngineRoots<SVGImageElement, 1> roots;
    CanvasRenderingContext2D* context = nullptr;
    // To be called on the engine thread. It clears the canvas first, so a pixel from an earlier
    // round cannot pass for a new one. If createPattern throws, drawImage is skipped and
    // madePattern keeps its former value, so madePattern means something only when code is 0.
    auto drawOnce = [&](uint16_t& code, uint32_t& pixel, bool& madePattern) {
        context->clearRect(0, 0, 10, 10);
        code = 0;
        try {
            madePattern = context->createPattern({ CanvasImageSource::SVGImageElement, roots[0] }, str("repeat"));
            context->drawImage({ CanvasImageSource::SVGImageElement, roots[0] }, 0, 0);
        } catch (DOMException* exception) {
            code = exception->code();
        }
        pixel = pixelAt(context, 1, 1);
    };
    uint16_t code = 0;
    uint32_t pixel = 0;
    bool madePattern = false;
    onEngineThread([&] {
        document = showPage("<canvas id=c width=10 height=10></canvas><canvas id=s width=4 height=4></canvas>"
                            "<svg><image id=v width=4 height=4></image></svg>");
        element = static_cast<HTMLCanvasElement*>(byId(document, "c"));
        context = static_cast<CanvasRenderingContext2D*>(element->getContext(str("2d")));
        roots[0] = static_cast<SVGImageElement*>(byId(document, "v"));
        // Nothing to draw without an href.
        drawOnce(code, pixel, madePattern);
        // Without an image both calls return quietly: no exception, no pixel and no pattern.
        EXPECT_EQ(code, 0);
        EXPECT_EQ(pixel, 0u);
        EXPECT_FALSE(madePattern);

        auto* source = static_cast<HTMLCanvasElement*>(byId(document, "s"));
        auto* sourceContext = static_cast<CanvasRenderingContext2D*>(source->getContext(str("2d")));
        sourceContext->setFillStyle(CanvasStyleValue::fromText(str("#0000ff")));
        sourceContext->fillRect(0, 0, 4, 4);
        // The source canvas is encoded into a data URL, so the image needs no file or network, and
        // its blue is a colour the test canvas does not have yet.
        roots[0]->setAttribute(str("href"), source->toDataURL());
        // Loading: nothing yet.
        drawOnce(code, pixel, madePattern);
        // The load cannot have finished within this same engine-thread call, so the element must
        // behave as it did without an href.
        EXPECT_EQ(code, 0);
        EXPECT_EQ(pixel, 0u);
    });
    // Each poll enters the engine thread and leaves it again, which gives the load a chance to go
    // on in between. Waiting inside one engine-thread call would hold up the very work being
    // waited for.
    bool loaded = VexaTest::waitUntil([&] {
        bool done = false;
        // Both conditions are needed: before the load ends there may be no image, and without a
        // pending resource alone the state could be that of an element with nothing to load.
        onEngineThread([&] { done = roots[0]->image() && !roots[0]->pendingResource(); });
        return done;
    });
    ASSERT_TRUE(loaded);
    onEngineThread([&] {
        drawOnce(code, pixel, madePattern);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(pixel, 0xff0000ffu);
        EXPECT_TRUE(madePattern);
        // The good image is replaced while it is still in place, so the last part also shows that
        // it is not drawn in place of the failed one.
        roots[0]->setAttribute(str("href"), str("data:image/png;base64,AAAA"));
    });
    bool failed = VexaTest::waitUntil([&] {
        bool done = false;
        // Here the end of loading is the whole condition. Testing image() as well would not tell
        // failure from success, since a failed load leaves a placeholder image behind.
        onEngineThread([&] { done = !roots[0]->pendingResource(); });
        return done;
    });
    ASSERT_TRUE(failed);
    onEngineThread([&] {
        // Data that does not decode leaves the broken-image placeholder.
        ASSERT_EQ(roots[0]->image(), document->brokenImage());
        drawOnce(code, pixel, madePattern);
        // A failed image is treated differently from a missing one: where drawing without an href
        // or during a load is silent, the placeholder makes the call throw.
        EXPECT_EQ(code, DOMException::InvalidStateError);
    });
}

} // namespace
