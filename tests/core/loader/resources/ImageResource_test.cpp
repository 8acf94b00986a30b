// Image resources become native images: decoded on the view's image pool
// (pixels adopted) or, for synchronous loads, kept encoded and decoded when
// first drawn; idle mode drops pixels that can be decoded again. Painted
// backgrounds and border images draw them.
#include "support/LoadingTestSupport.h"

#include "core/layout/block/FrameBlockBox.h"
#include "core/loader/ImageResource.h"
#include "core/loader/ResourceLoader.h"
#include "core/page/WebView.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/image/CompressedNativeImageDataImpl.h"

#include <string>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

namespace {

// 16 x 16: the left half red, the right half blue.
const char* const kHalvesPNG = "data:image/png;base64,"
                               "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAHUlEQVR42mP4z8DwHx8mIP2fYdSAUQNGDRguBgAAMbX+"
                               "EBnsOPMAAAAASUVORK5CYII=";
// A 64 x 64 header whose pixel data is cut off.
const char* const kTruncatedPNG = "data:image/png;base64,"
                                  "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAAAmUlEQVR4nO3QMREAIBDAsJeABCTg3xzI";
// A header of 100000 x 100000 pixels.
const char* const kHugePNG = "data:image/png;base64,"
                             "iVBORw0KGgoAAAANSUhEUgABhqAAAYagCAYAAACoUgvIAAAAC0lEQVR4nGNggAEAAAoAAX+AdF4AAAAASUVORK5CYII=";

// Writes how a load ended into a string of the caller, which has to outlive the client. An empty
// string means the load has not ended yet.
class ImageEndRecorder : public ResourceClient {
public:
    explicit ImageEndRecorder(std::string* end)
        : m_end(end)
    {
    }
    void didLoadFinished(Resource*) override { *m_end = "finished"; }
    void didLoadFailed(Resource*) override { *m_end = "failed"; }

private:
    std::string* m_end;
};

// Keeps a page whose resource loader creates the images, and offers helpers to load one and to
// paint it in a box without running any layout.
class ImageResourceTest : public VexaTest::LoadingFixture {
protected:
    void SetUp() override
    {
        LoadingFixture::SetUp();
        onEngineThread([this] {
            page = makeDocument("http://page.test/");
            (*roots)[2] = page;
        });
    }

    // Loads the image (engine thread work, waiting for its end outside).
    ImageResource* load(const char* url, int32_t syncMode, std::string& end, size_t slot = 3)
    {
        ImageResource* resource = nullptr;
        onEngineThread([&] {
            // Each resource goes into a root slot, 3 unless told otherwise, so a second load in
            // one test needs another slot if the first image is still used.
            resource = page->resourceLoader()->createImageResource(new ResourceURL(String::fromUTF8(url)));
            (*roots)[slot] = resource;
            // The client is added before request(), because a synchronous load may end inside that
            // call and its end would go unheard.
            resource->addResourceClient(new ImageEndRecorder(&end));
            auto* data = new RequestData();
            data->url = resource->url();
            data->syncMode = syncMode;
            resource->request(data, syncMode != RequestSyncModeSynchronous);
        });
        // The string is read on the engine thread, so no lock is needed between the poll and the
        // client's callbacks there. It must be empty when passed in: one left over from an earlier
        // load would end the wait at once.
        EXPECT_TRUE(waitUntil([&] {
            bool done = false;
            onEngineThread([&] { done = !end.empty(); });
            return done;
        }));
        return resource;
    }

    static CompressedNativeImageDataImpl* compressed(ImageResource* resource)
    {
        // The cast is unchecked. It suits bitmaps and null, but an image that draws itself, such
        // as an SVG, is another class and must be sorted out first through drawsItself().
        return static_cast<CompressedNativeImageDataImpl*>(resource->nativeImage());
    }

    // A box of the size whose style shows the image as its background.
    static FrameBlockBox* backgroundBox(ImageResource* resource, float width, float height, int32_t sizeKeyword, bool repeat)
    {
        auto* style = new ComputedStyle();
        BackgroundData* background = style->ensureBackgroundData();
        // The style gets both the image's URL and the loaded resource, each for layer 0, since no
        // style resolution runs here to connect them.
        background->setImage(StyleImageValue::createURL(resource->url()->urlString()), 0);
        background->setImageResource(resource, 0);
        // A keyword of 0 leaves the size unset, which the background test uses as its "auto" case.
        if (sizeKeyword)
            background->setSizeKeyword(sizeKeyword, 0);
        if (!repeat) {
            background->setRepeatX(1, 0);
            background->setRepeatY(1, 0);
        }
        auto* box = new FrameBlockBox(nullptr, style);
        // The size is set by hand in place of layout, so the box can be painted right away.
        box->setWidth(LayoutUnit::fromFloat(width));
        box->setHeight(LayoutUnit::fromFloat(height));
        return box;
    }

    Document* page { nullptr };
};

TEST_F(ImageResourceTest, LoadsEndAsTheirBytesDecode)
{
    // A width of 0 marks the rows that must fail and leave no native image; their decodedAtEnd is
    // not looked at.
    struct Case {
        const char* name;
        const char* url;
        int32_t syncMode;
        const char* end;
        size_t width;
        bool decodedAtEnd;
    };
    // The first two rows load the same bytes and differ in the mode alone: the asynchronous load
    // ends with its pixels decoded, the synchronous one without. The truncated file still
    // finishes, with the 64 pixels its header states, whereas the huge header already makes the
    // load fail.
    const Case cases[] = {
        { "pool", kHalvesPNG, RequestSyncModeAsynchronous, "finished", 16, true },
        { "synchronous", kHalvesPNG, RequestSyncModeSynchronous, "finished", 16, false },
        { "truncated", kTruncatedPNG, RequestSyncModeAsynchronous, "finished", 64, false },
        { "huge header", kHugePNG, RequestSyncModeAsynchronous, "failed", 0, false },
        { "not an image", "data:image/png,junk", RequestSyncModeSynchronous, "failed", 0, false },
        // SVG text without an svg element fails; an SVG document is an image
        // that paints itself (the default 300 by 150 here).
        { "svg without root", "data:image/svg+xml,<?xml version='1.0'?><p>no picture</p>", RequestSyncModeAsynchronous,
            "failed", 0, false },
        { "svg document", "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg'/>", RequestSyncModeAsynchronous,
            "finished", 300, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string end;
        ImageResource* resource = load(c.url, c.syncMode, end);
        onEngineThread([&] {
            EXPECT_EQ(end, c.end);
            // Returning leaves just this block on the engine thread; the loop goes on with the
            // next case.
            if (!c.width) {
                EXPECT_EQ(resource->nativeImage(), nullptr);
                return;
            }
            ASSERT_NE(resource->nativeImage(), nullptr);
            // An SVG image is not a compressed bitmap: no downcast for it.
            if (resource->nativeImage()->drawsItself()) {
                EXPECT_EQ(resource->nativeImage()->width(), c.width);
                EXPECT_EQ(resource->nativeImage()->height(), 150u);
                return;
            }
            CompressedNativeImageDataImpl* image = compressed(resource);
            EXPECT_EQ(image->width(), c.width);
            EXPECT_EQ(image->isDecoded(), c.decodedAtEnd);
        });
    }
}

TEST_F(ImageResourceTest, ATruncatedImageDrawsNothing)
{
    std::string end;
    ImageResource* resource = load(kTruncatedPNG, RequestSyncModeAsynchronous, end);
    onEngineThread([&] {
        // The load itself finished, so there is an image with a size. The missing pixel data shows
        // when the pixels are asked for.
        CompressedNativeImageDataImpl* image = compressed(resource);
        ASSERT_NE(image, nullptr);
        // No stand-in buffer of the probed size: nothing to draw.
        EXPECT_EQ(image->data(), nullptr);
        EXPECT_TRUE(image->decodeFailed());
        std::vector<uint32_t> pixels(64 * 64, 0);
        // The canvas draws straight into the vector, which must outlive it. A row is 64 pixels of
        // 4 bytes, hence the 256.
        CanvasCairo* canvas = CanvasCairo::createForBuffer(reinterpret_cast<uint8_t*>(pixels.data()), 64, 64, 256, 1);
        backgroundBox(resource, 64, 64, 0, true)->paintBackgroundAndBorders(*canvas);
        Canvas::destroy(canvas);
        // Row 32, column 32 lies in the middle of the box. It still holds the zero the vector was
        // filled with, so nothing was painted there.
        EXPECT_EQ(pixels[32 * 64 + 32], 0u);
    });
}

TEST_F(ImageResourceTest, IdleModeDropsPixelsThatDecodeAgain)
{
    std::string end;
    ImageResource* resource = load(kHalvesPNG, RequestSyncModeAsynchronous, end);
    onEngineThread([&] {
        CompressedNativeImageDataImpl* image = compressed(resource);
        ASSERT_TRUE(image && image->isDecoded());
        // The encoded bytes are what makes dropping the pixels possible: without them the image
        // could not be decoded again.
        EXPECT_TRUE(image->hasEncodedData());
        view->enterIdleMode();
        EXPECT_FALSE(image->isDecoded());
        // Asking for the data decodes again on demand. The count is then 1, not 2, so the first
        // decoding on the pool is not part of it.
        uint8_t* pixels = image->data();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(image->decodeCount(), 1u);
        // The first and last pixel of the top row show that the new pixels are the right ones:
        // opaque red on the left, opaque blue on the right, with alpha in the highest byte.
        EXPECT_EQ(reinterpret_cast<uint32_t*>(pixels)[0], 0xffff0000u);
        EXPECT_EQ(reinterpret_cast<uint32_t*>(pixels)[15], 0xff0000ffu);
    });
}

TEST_F(ImageResourceTest, BackgroundsDrawTheImageAtTheirSize)
{
    std::string end;
    // Loaded synchronously so that the image starts out undecoded and the drawing below has to
    // trigger the decoding that is counted at the end.
    ImageResource* resource = load(kHalvesPNG, RequestSyncModeSynchronous, end);
    struct Probe {
        int x;
        uint32_t pixel;
    };
    struct Case {
        const char* name;
        int32_t sizeKeyword;
        bool repeat;
        std::vector<Probe> probes;
    };
    const uint32_t red = 0xffff0000u, blue = 0xff0000ffu;
    // A 32 x 16 box: cover draws the image 32 x 32, contain 16 x 16.
    const Case cases[] = {
        { "cover", BackgroundLayer::Cover, false, { { 2, red }, { 14, red }, { 18, blue }, { 30, blue } } },
        { "contain", BackgroundLayer::Contain, false, { { 2, red }, { 10, blue }, { 20, 0 } } },
        { "contain, repeated", BackgroundLayer::Contain, true, { { 2, red }, { 10, blue }, { 20, red }, { 28, blue } } },
        { "auto", 0, true, { { 6, red }, { 9, blue }, { 22, red } } },
    };
    onEngineThread([&] {
        ASSERT_TRUE(compressed(resource));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<uint32_t> pixels(32 * 16, 0);
            // A row is 32 pixels of 4 bytes, so 128 bytes.
            CanvasCairo* canvas = CanvasCairo::createForBuffer(reinterpret_cast<uint8_t*>(pixels.data()), 32, 16, 128, 1);
            backgroundBox(resource, 32, 16, c.sizeKeyword, c.repeat)->paintBackgroundAndBorders(*canvas);
            Canvas::destroy(canvas);
            // The probes are taken in row 8, halfway down the box. The image's colours vary from
            // left to right alone, so one row is enough, even for cover, where the lower half of
            // the image is cut off.
            for (const Probe& probe : c.probes)
                EXPECT_EQ(pixels[8 * 32 + probe.x], probe.pixel) << probe.x;
        }
        // Two boxes and four cases later, the bytes were decoded once.
        EXPECT_EQ(compressed(resource)->decodeCount(), 1u);
    });
}

TEST_F(ImageResourceTest, ABorderImageDrawsItsMiddleOnlyWithFill)
{
    std::string end;
    ImageResource* resource = load(kHalvesPNG, RequestSyncModeSynchronous, end);
    onEngineThread([&] {
        // Style, box and pixels are made anew for each value, so the filled middle of one pass
        // cannot show in another.
        for (bool fill : { false, true }) {
            SCOPED_TRACE(fill);
            auto* style = new ComputedStyle();
            auto* border = style->ensureRecord<BorderData>(RareDataKind::Border);
            for (BorderSide& side : border->sides) {
                side.setStyle(2);
                side.width = Length(4, Length::Fixed);
            }
            BorderImageData* image = BorderData::ensureImage(border->image);
            image->imageResource = resource;
            image->fill = fill;
            // The slices are plain numbers, counted in image pixels: 4 cuts a 4 x 4 corner from
            // each corner of the 16 x 16 image, the same size as the box's border corners.
            for (BorderImageLength& slice : image->slice) {
                slice.isNumber = 1;
                slice.number = 4;
            }
            auto* box = new FrameBlockBox(nullptr, style);
            box->setWidth(LayoutUnit::fromInt(32));
            box->setHeight(LayoutUnit::fromInt(32));
            LayoutUnit four = LayoutUnit::fromInt(4);
            // The border widths are given to the box as well as to the style, because no layout
            // runs to carry them over.
            box->setBorder({ four, four, four, four });
            std::vector<uint32_t> pixels(32 * 32, 0);
            CanvasCairo* canvas = CanvasCairo::createForBuffer(reinterpret_cast<uint8_t*>(pixels.data()), 32, 32, 128, 1);
            box->paintBackgroundAndBorders(*canvas);
            Canvas::destroy(canvas);
            // The corners come from the image's corners; the middle only
            // with fill.
            EXPECT_EQ(pixels[1 * 32 + 1], 0xffff0000u);
            // Column 30 lies in the right border, columns 28 to 31, and so shows the blue right
            // edge of the image.
            EXPECT_EQ(pixels[1 * 32 + 30], 0xff0000ffu);
            // Row 16, column 10 is inside the border, which ends at column 4. The pixel keeps its
            // initial zero unless the image's middle part is drawn; its colour is left open.
            EXPECT_EQ(pixels[16 * 32 + 10] != 0, fill);
        }
    });
}

} // namespace
