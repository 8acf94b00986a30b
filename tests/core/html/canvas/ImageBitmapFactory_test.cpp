// createImageBitmap natively: the pixels of the new bitmap for each source
// kind, crop rectangles inside and outside the image, resizing, flipping,
// the refusals, and the origin flag that travels with the pixels.
#include "CanvasContextFixture.h"

#include "core/dom/ExecutionContext.h"
#include "core/dom/ImageBitmap.h"
#include "core/fileapi/Blob.h"
#include "core/html/canvas/ImageBitmapFactory.h"
#include "core/html/canvas/ImageData.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include <cstring>
#include <string>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

// Makes bitmaps from a small canvas of known colours and checks their size, single pixels, origin
// flag or error text. Each test runs its whole body through onEngineThread and begins with
// quadrantCanvas(), whose source is then passed to ImageBitmapFactory with a crop, options or
// both. The Outcome that comes back holds a bitmap, read through pixel(), or an error, turned into
// text by refusal(). Colours are compared as 32-bit words with alpha in the top byte, then red,
// green and blue, so these constants are opaque.
constexpr uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu,
                   kWhite = 0xffffffffu;

class ImageBitmapFactoryTest : public VexaTest::CanvasContextFixture {
protected:
    // A 16 x 16 canvas of four 8 x 8 quadrants: red, green / blue, white.
    ImageBitmapSource quadrantCanvas()
    {
        // The local name hides the context() method inside this function: here it is the drawing
        // context, not the ExecutionContext.
        CanvasRenderingContext2D* context = makeContext(16, 16);
        const struct {
            const char* colour;
            float x, y;
        } quadrants[] = { { "#ff0000", 0, 0 }, { "#00ff00", 8, 0 }, { "#0000ff", 0, 8 },
            { "#ffffff", 8, 8 } };
        for (const auto& quadrant : quadrants) {
            context->setFillStyle(CanvasStyleValue::fromText(str(quadrant.colour)));
            context->fillRect(quadrant.x, quadrant.y, 8, 8);
        }
        ImageBitmapSource source;
        // The element comes from the fixture, so the source is built only after makeContext has
        // run.
        source.drawable = { CanvasImageSource::CanvasElement, element };
        return source;
    }
    // Reads the fixture's document. The tests call it only after quadrantCanvas().
    ExecutionContext* context() { return document->executionContext(); }

    // Returns one pixel's word, or 0 when the bitmap has no image or the position lies outside it.
    // A fully transparent pixel is 0 too, so the size has to be checked separately. The bitmap
    // itself must not be null, which is why callers assert that first.
    static uint32_t pixel(ImageBitmap* bitmap, size_t x, size_t y)
    {
        BufferedNativeImageDataImpl* image = bitmap->image();
        uint32_t word = 0;
        // The offset goes by stride, not width * 4, because rows may be padded. The bounds test
        // has to come before the copy.
        if (image && x < image->width() && y < image->height())
            std::memcpy(&word, image->data() + y * image->stride() + x * 4, 4);
        return word;
    }
    // Gives the error code, followed by a space and the message if there is one. A success gives
    // "no error", which can't equal a numeric code, so a call that wrongly succeeds fails the
    // comparison and shows why.
    static std::string refusal(const ImageBitmapFactory::Outcome& outcome)
    {
        if (!outcome.error)
            return "no error";
        std::string text = std::to_string(outcome.error->code());
        return outcome.error->message()->isEmpty()
            ? text
            : text + " " + outcome.error->message()->toUTF8String();
    }
};

TEST_F(ImageBitmapFactoryTest, CropResizeAndFlipPlaceTheSourcePixels)
{
    onEngineThread([&] {
        ImageBitmapSource source = quadrantCanvas();
        struct Case {
            const char* name;
            bool crop;
            int32_t sx, sy, sw, sh;
            ImageBitmapOptions options;
            uint32_t width, height;
            // Expected words at the output's four corners (top left, top
            // right, bottom left, bottom right).
            uint32_t corners[4];
        };
        // The nearest pixel keeps the corners exact when scaling.
        ImageBitmapOptions none;
        none.resizeQuality = ImageBitmapOptions::Pixelated;
        ImageBitmapOptions flip = none;
        // Copied from none, so the flipped case keeps the nearest-pixel quality as well; the other
        // option sets are built the same way.
        flip.imageOrientation = ImageBitmapOptions::FlipY;
        ImageBitmapOptions wide = none;
        wide.resizeWidth = 32;
        wide.hasResizeWidth = true;
        ImageBitmapOptions both = none;
        both.resizeWidth = 8;
        both.hasResizeWidth = true;
        both.resizeHeight = 4;
        both.hasResizeHeight = true;
        // The corners follow from the quadrants. Flipping swaps the rows, so blue and white come
        // to the top. Start 16, 8 with extents -8, -8 covers x 8 to 16 and y 0 to 8, the green
        // quadrant. Start 0, 0 with -10, -10 covers -10 to 0 on both axes: no pixel of the image,
        // yet the output is still 10 x 10.
        const Case cases[] = {
            { "whole", false, 0, 0, 0, 0, none, 16, 16, { kRed, kGreen, kBlue, kWhite } },
            { "flipped", false, 0, 0, 0, 0, flip, 16, 16, { kBlue, kWhite, kRed, kGreen } },
            // The right half; resizeWidth alone keeps the aspect (8 x 16 to
            // 32 x 64).
            { "right half, wider", true, 8, 0, 8, 16, wide, 32, 64,
                { kGreen, kGreen, kWhite, kWhite } },
            // Negative extents reach back from the start.
            { "reaching back", true, 16, 8, -8, -8, none, 8, 8,
                { kGreen, kGreen, kGreen, kGreen } },
            // The part inside the image (the white quadrant) fills the
            // whole output.
            { "partly outside", true, 8, 8, 16, 16, none, 16, 16,
                { kWhite, kWhite, kWhite, kWhite } },
            // Wholly outside: nothing is drawn.
            { "outside", true, 0, 0, -10, -10, none, 10, 10, { 0, 0, 0, 0 } },
            { "both sizes", false, 0, 0, 0, 0, both, 8, 4, { kRed, kGreen, kBlue, kWhite } },
        };
        for (const Case& c : cases) {
            // Without a crop the overload that takes no rectangle is called, and the zeros in the
            // case are unused; passing them as a rectangle would be an extent of 0, which is
            // refused.
            ImageBitmapFactory::Outcome outcome = c.crop
                ? ImageBitmapFactory::createImageBitmap(
                    context(), source, c.sx, c.sy, c.sw, c.sh, c.options)
                : ImageBitmapFactory::createImageBitmap(context(), source, c.options);
            // A failed assertion returns from the lambda, so the bitmap is not dereferenced and
            // the remaining cases don't run.
            ASSERT_NE(outcome.bitmap, nullptr) << c.name << ": " << refusal(outcome);
            ImageBitmap* bitmap = outcome.bitmap;
            EXPECT_EQ(bitmap->width(), c.width) << c.name;
            EXPECT_EQ(bitmap->height(), c.height) << c.name;
            uint32_t right = c.width - 1, bottom = c.height - 1;
            EXPECT_EQ(pixel(bitmap, 0, 0), c.corners[0]) << c.name;
            EXPECT_EQ(pixel(bitmap, right, 0), c.corners[1]) << c.name;
            EXPECT_EQ(pixel(bitmap, 0, bottom), c.corners[2]) << c.name;
            EXPECT_EQ(pixel(bitmap, right, bottom), c.corners[3]) << c.name;
            EXPECT_TRUE(bitmap->originClean()) << c.name;
        }
        // resizeWidth 100 on a 50 x 20 crop gives 100 x 40.
        ImageBitmapOptions hundred;
        hundred.resizeWidth = 100;
        hundred.hasResizeWidth = true;
        // The crop reaches far past the 16 x 16 canvas, so this shows that the height follows the
        // crop's own proportions, not those of the part inside: 20 * 100 / 50 = 40.
        ImageBitmap* scaled
            = ImageBitmapFactory::createImageBitmap(context(), source, 0, 0, 50, 20, hundred)
                  .bitmap;
        ASSERT_NE(scaled, nullptr);
        EXPECT_EQ(scaled->width(), 100u);
        EXPECT_EQ(scaled->height(), 40u);
    });
}

TEST_F(ImageBitmapFactoryTest, ImageDataBlobAndBitmapSources)
{
    onEngineThread([&] {
        ImageBitmapSource canvas = quadrantCanvas();
        // An ImageData's straight colour becomes premultiplied words.
        ImageData* data = ImageData::create(context(), 2, 1);
        // Two pixels of four bytes in the order red, green, blue, alpha: half-transparent red,
        // then opaque blue. The eight bytes fill the 2 x 1 ImageData exactly.
        const uint8_t bytes[] = { 255, 0, 0, 128, 0, 0, 255, 255 };
        std::memcpy(data->pixels(), bytes, sizeof bytes);
        ImageBitmapSource fromData;
        fromData.imageData = data;
        ImageBitmap* bitmap
            = ImageBitmapFactory::createImageBitmap(context(), fromData, ImageBitmapOptions())
                  .bitmap;
        ASSERT_NE(bitmap, nullptr);
        // Red 255 at alpha 128 becomes 255 * 128 / 255 = 128, or 0x80, in both the alpha and the
        // red byte. Opaque blue is unchanged.
        EXPECT_EQ(pixel(bitmap, 0, 0), 0x80800000u);
        EXPECT_EQ(pixel(bitmap, 1, 0), kBlue);

        // A blob with the canvas encoded as PNG decodes to the same pixels.
        std::string png = dataURLBytes(element->toDataURL(), "data:image/png;base64,");
        ImageBitmapSource fromBlob;
        fromBlob.blob = Blob::create(png, String::fromASCII("image/png"));
        ImageBitmap* decoded
            = ImageBitmapFactory::createImageBitmap(context(), fromBlob, ImageBitmapOptions())
                  .bitmap;
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->width(), 16u);
        // Green at the top right and blue at the bottom left would change places if the axes were
        // swapped.
        EXPECT_EQ(pixel(decoded, 15, 0), kGreen);
        EXPECT_EQ(pixel(decoded, 0, 15), kBlue);

        // A bitmap of foreign pixels passes its flag on to one made from it.
        ImageBitmap* first
            = ImageBitmapFactory::createImageBitmap(context(), canvas, ImageBitmapOptions()).bitmap;
        ASSERT_NE(first, nullptr);
        // Set by hand, since a bitmap made from this canvas starts with the flag true, as the crop
        // test checks. A false on the second bitmap can then only come from the first.
        first->setOriginClean(false);
        ImageBitmapSource fromBitmap;
        fromBitmap.drawable = { CanvasImageSource::ImageBitmap, first };
        // The crop straddles the centre of the canvas: output 0, 0 is source 4, 4, in red, and
        // output 7, 7 is source 11, 11, in white.
        ImageBitmap* second = ImageBitmapFactory::createImageBitmap(
            context(), fromBitmap, 4, 4, 8, 8, ImageBitmapOptions())
                                  .bitmap;
        ASSERT_NE(second, nullptr);
        EXPECT_FALSE(second->originClean());
        EXPECT_EQ(pixel(second, 0, 0), kRed);
        EXPECT_EQ(pixel(second, 7, 7), kWhite);
    });
}

TEST_F(ImageBitmapFactoryTest, RefusalsNameTheirError)
{
    onEngineThread([&] {
        ImageBitmapSource canvas = quadrantCanvas();
        ImageBitmapOptions zeroWidth;
        // Only the flag is set; resizeWidth keeps its default. The flag is what marks the width as
        // given.
        zeroWidth.hasResizeWidth = true;
        ImageBitmapOptions huge;
        // At four bytes a pixel this size needs nearly 2^66 bytes, more than a 64-bit count can
        // hold.
        huge.resizeWidth = huge.resizeHeight = 0xFFFFFFFFu;
        huge.hasResizeWidth = huge.hasResizeHeight = true;
        ImageBitmap* closedBitmap
            = ImageBitmapFactory::createImageBitmap(context(), canvas, ImageBitmapOptions()).bitmap;
        ASSERT_NE(closedBitmap, nullptr);
        closedBitmap->close();
        ImageBitmapSource closed;
        closed.drawable = { CanvasImageSource::ImageBitmap, closedBitmap };
        ImageData* data = ImageData::create(context(), 1, 1);
        // Takes the buffer away while the ImageData object itself lives on, giving a source that
        // is present but has no pixels behind it.
        data->data()->buffer()->attachBuffer(nullptr);
        ImageBitmapSource detached;
        detached.imageData = data;
        ImageBitmapSource notAnImage;
        // Starts with a GIF signature but ends after seven bytes, before the header is complete,
        // so neither the type nor the first bytes are enough to make it an image.
        notAnImage.blob = Blob::create(std::string("GIF89a?"), String::fromASCII("image/gif"));

        // One zero extent is enough: the height of 5 is valid. The whole text is compared here,
        // code and message.
        EXPECT_EQ(refusal(ImageBitmapFactory::createImageBitmap(
                      context(), canvas, 0, 0, 0, 5, ImageBitmapOptions())),
            std::to_string(DOMException::ScriptTypeError) + " sw or sh is 0.");
        const std::string invalidState = std::to_string(DOMException::InvalidStateError);
        // Only the code, two digits long, is compared, which leaves the wording of the message
        // free to change.
        EXPECT_EQ(refusal(ImageBitmapFactory::createImageBitmap(context(), canvas, zeroWidth))
                      .substr(0, 2),
            invalidState);
        // An output no ImageData could hold is refused before it is allocated.
        EXPECT_EQ(
            refusal(ImageBitmapFactory::createImageBitmap(context(), canvas, huge)).substr(0, 2),
            invalidState);
        EXPECT_EQ(
            refusal(ImageBitmapFactory::createImageBitmap(context(), closed, ImageBitmapOptions())),
            invalidState + " The image argument is a detached ImageBitmap");
        // No drawable, ImageData or blob is set, so there is nothing to read from; it must give
        // the same code as the two unreadable sources.
        ImageBitmapSource empty;
        for (const ImageBitmapSource* source : { &detached, &notAnImage, &empty })
            EXPECT_EQ(refusal(ImageBitmapFactory::createImageBitmap(
                                  context(), *source, ImageBitmapOptions()))
                          .substr(0, 2),
                invalidState);
    });
}

} // namespace
