/*
 * Checks still and animated image decoding against fixture files and GIFs built in memory byte by
 * byte. A still goes through decode(), which wraps the result of decodeImage in a Decoded that
 * owns the pixel buffer; the tests then compare sizes, single pixels or whole buffers. An animated
 * GIF goes through an AnimatedGIFState instead: the caller sets its source, calls
 * nextFrameOfAnimatedGIF repeatedly with the same target buffer, and ends with
 * closeAnimatedGIFDecoder. The last tests feed cut, corrupted and oversized input, where a failure
 * is acceptable but a leftover buffer or a size past the limits is not.
 */
#include "platform/canvas/image/ImageDecoder.h"

#include "platform/canvas/image/ImageEncoder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace Quendril;

namespace {

std::vector<uint8_t> fixture(const std::string& name)
{
    std::ifstream file(std::string(VEXA_CANVAS_IMAGES_DIR) + "/" + name, std::ios::binary);
    // A missing file only records a failure here: the test goes on with an empty vector, so later
    // failures may stem from this one.
    EXPECT_TRUE(file.good()) << name;
    return std::vector<uint8_t>(
        std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// MalformedDataFailsOrDecodesWithinTheLimits cuts and corrupts these files at each byte offset, so
// a file of n bytes costs 2n inputs. Add only small files here.
const char* const kFixtures[] = {
    "rgba.png",
    "rgba-interlaced.png",
    "rgba-palette.png",
    "huge-header.png",
    "rgb.jpg",
    "grey.jpg",
    "cmyk.jpg",
    "animated-forever.gif",
    "animated-twice.gif",
    "animated-once.gif",
    "off-screen.gif",
    "palette-overrun.gif",
    "lossless.webp",
    "lossy.webp",
};

// A decoded image that frees its pixels.
struct Decoded {
    explicit Decoded(DecodedImage image)
        : image(image)
    {
    }
    // The buffer is released with free(), so it must come from the malloc family. A failed
    // decoding has null pixels, which free() accepts.
    ~Decoded() { free(image.pixels); }
    // A copy would free the same buffer twice. With copying deleted there is no implicit move
    // either, so decode() has to return the object as a temporary that is built in place.
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;

    // Blue, green, red, alpha of pixel (x, y).
    std::vector<int> pixel(size_t x, size_t y) const
    {
        // Rows are found through the stride, not the width: in a 150 pixel wide image with stride
        // 600, pixel (75, 50) starts at byte 50 * 600 + 75 * 4 = 30300. Coordinates are not
        // checked and the pixels must not be null.
        const uint8_t* p = image.pixels + y * image.stride + x * 4;
        return { p[0], p[1], p[2], p[3] };
    }
    std::vector<uint8_t> bytes() const
    {
        // Copies whole strides, so any row padding would take part in a comparison of two images.
        return std::vector<uint8_t>(image.pixels, image.pixels + image.height * image.stride);
    }

    DecodedImage image;
};

// The default threshold 0 and scale 1 keep the image at its own size; pixels = false asks for the
// size alone.
Decoded decode(
    const std::vector<uint8_t>& data, bool pixels = true, uint32_t threshold = 0, float scale = 1)
{
    return Decoded(decodeImage(data, pixels, threshold, scale));
}

void expectNear(const std::vector<int>& actual, const std::vector<int>& expected, int tolerance,
    const std::string& what)
{
    // ASSERT in a helper returns from the helper only; the calling test carries on. It guards the
    // loop below, which indexes both vectors by the size of the first.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " byte " << i;
}

TEST(ImageDecoderTest, EveryFormatGivesItsSizeAndPixels)
{
    struct Case {
        const char* name;
        size_t width, height;
        bool multiFrame;
    };
    const Case cases[] = {
        { "rgba.png", 4, 4, false },
        { "rgba-interlaced.png", 4, 4, false },
        { "rgba-palette.png", 4, 4, false },
        { "rgb.jpg", 16, 16, false },
        { "grey.jpg", 8, 8, false },
        { "cmyk.jpg", 8, 8, false },
        { "animated-forever.gif", 4, 4, true },
        { "off-screen.gif", 4, 4, false },
        { "palette-overrun.gif", 2, 2, false },
        { "lossless.webp", 4, 4, false },
        { "lossy.webp", 16, 16, false },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = fixture(c.name);
        // The size-only decoding must succeed with the same size as the full one, yet hand back no
        // buffer.
        Decoded size = decode(data, false);
        EXPECT_TRUE(size.image.ok) << c.name;
        EXPECT_EQ(size.image.pixels, nullptr) << c.name;
        EXPECT_EQ(size.image.width, c.width) << c.name;
        EXPECT_EQ(size.image.height, c.height) << c.name;
        Decoded full = decode(data);
        ASSERT_TRUE(full.image.ok) << c.name;
        ASSERT_NE(full.image.pixels, nullptr) << c.name;
        EXPECT_EQ(full.image.width, c.width) << c.name;
        EXPECT_EQ(full.image.height, c.height) << c.name;
        EXPECT_EQ(full.image.stride, c.width * 4) << c.name;
        EXPECT_EQ(full.image.multiFrame, c.multiFrame) << c.name;
        // isAnimatedGIF is given the other formats as well and must answer false for them, in
        // agreement with multiFrame.
        EXPECT_EQ(isAnimatedGIF(data), c.multiFrame) << c.name;
    }
}

TEST(ImageDecoderTest, PixelsArePremultipliedInNativeOrder)
{
    Decoded png = decode(fixture("rgba.png"));
    ASSERT_TRUE(png.image.ok);
    // Half-transparent orange: with alpha 128 the stored red 128 stands for 255 and the stored
    // green 64 for about 128. Unmultiplied output would show those larger values here.
    EXPECT_EQ(png.pixel(0, 0), (std::vector<int> { 0, 64, 128, 128 }));
    EXPECT_EQ(png.pixel(1, 0), (std::vector<int> { 0, 0, 255, 255 }));
    EXPECT_EQ(png.pixel(0, 1), (std::vector<int> { 0, 0, 0, 0 }));
    for (const char* twin : { "rgba-interlaced.png", "rgba-palette.png" }) {
        Decoded other = decode(fixture(twin));
        ASSERT_TRUE(other.image.ok) << twin;
        // The interlaced and the palette file hold the same picture, so the three decoding paths
        // must agree byte for byte.
        EXPECT_EQ(other.bytes(), png.bytes()) << twin;
    }
    // WebP comes premultiplied from the library; its rounding may differ by one.
    Decoded webp = decode(fixture("lossless.webp"));
    ASSERT_TRUE(webp.image.ok);
    // Walks the 4 x 4 image row by row: i = 6 is pixel (2, 1).
    for (size_t i = 0; i < 16; ++i)
        expectNear(webp.pixel(i % 4, i / 4), png.pixel(i % 4, i / 4), 1,
            "webp pixel " + std::to_string(i));

    struct Case {
        const char* name;
        std::vector<int> pixel;
        int tolerance;
    };
    // Expected pixels are blue, green, red, alpha, so { 50, 100, 200 } is a red of 200. The
    // tolerances allow for lossy compression.
    const Case solid[] = {
        { "rgb.jpg", { 50, 100, 200, 255 }, 3 },
        { "grey.jpg", { 120, 120, 120, 255 }, 2 },
        { "cmyk.jpg", { 0, 0, 255, 255 }, 3 },
        { "lossy.webp", { 50, 100, 200, 255 }, 6 },
    };
    for (const Case& c : solid) {
        Decoded image = decode(fixture(c.name));
        ASSERT_TRUE(image.image.ok) << c.name;
        // The far corner is right only if the last row and column were decoded and the stride is
        // right.
        expectNear(image.pixel(image.image.width - 1, image.image.height - 1), c.pixel, c.tolerance,
            c.name);
    }
}

TEST(ImageDecoderTest, GIFPixelsOutsideThePaletteOrScreenAreTransparent)
{
    Decoded overrun = decode(fixture("palette-overrun.gif"));
    ASSERT_TRUE(overrun.image.ok);
    // Opaque black and a clear pixel differ in alpha alone, so the alpha byte tells a palette
    // colour from a pixel outside the palette.
    EXPECT_EQ(overrun.pixel(0, 0), (std::vector<int> { 0, 0, 0, 255 }));
    EXPECT_EQ(overrun.pixel(1, 0), (std::vector<int> { 0, 0, 255, 255 }));
    EXPECT_EQ(overrun.pixel(0, 1), (std::vector<int> { 0, 0, 0, 0 }));
    EXPECT_EQ(overrun.pixel(1, 1), (std::vector<int> { 0, 0, 0, 0 }));

    // The image at (2, 2) is clipped to the screen; the rest stays clear.
    Decoded offScreen = decode(fixture("off-screen.gif"));
    ASSERT_TRUE(offScreen.image.ok);
    for (size_t y = 0; y < 4; ++y) {
        for (size_t x = 0; x < 4; ++x) {
            std::vector<int> expected
                = x >= 2 && y >= 2 ? std::vector<int> { 0, 0, 255, 255 } : std::vector<int>(4, 0);
            EXPECT_EQ(offScreen.pixel(x, y), expected) << x << "," << y;
        }
    }

    // Interlaced lines land on their rows.
    Decoded stripes = decode(fixture("stripes.gif"));
    Decoded interlaced = decode(fixture("stripes-interlaced.gif"));
    ASSERT_TRUE(stripes.image.ok);
    ASSERT_TRUE(interlaced.image.ok);
    // Equal buffers alone would also pass if both files were decoded wrongly in the same way, so
    // two rows are checked by colour below. In GIF interlacing row 6 arrives in the third pass and
    // row 5 in the fourth, so rows left in file order would end up elsewhere.
    EXPECT_EQ(interlaced.bytes(), stripes.bytes());
    EXPECT_EQ(stripes.pixel(1, 5), (std::vector<int> { 0, 0, 255, 255 }));
    EXPECT_EQ(stripes.pixel(1, 6), (std::vector<int> { 0, 255, 0, 255 }));

    // A still decoding shows the first image only.
    Decoded animated = decode(fixture("animated-once.gif"));
    ASSERT_TRUE(animated.image.ok);
    EXPECT_EQ(animated.pixel(1, 1), (std::vector<int> { 0, 0, 255, 255 }));
}

// Plays an animated GIF frame by frame and writes each frame as a string
// of one letter a pixel (r, g, b, k for black, . for clear), with its delay.
std::vector<std::string> play(AnimatedGIFState& state, int calls)
{
    // One 4 x 4 screen of 4-byte pixels serves the whole run, because a frame is drawn over what
    // the previous ones left in it.
    std::vector<uint8_t> target(4 * 4 * 4, 0);
    std::vector<std::string> shown;
    for (int i = 0; i < calls; ++i) {
        DecodedImage frame = nextFrameOfAnimatedGIF(state, target.data());
        if (!frame.ok) {
            // A call without a frame ends a play: "end" when loops remain and the next call starts
            // over, "over" when none do. It still fills a slot, so the index of an entry equals
            // the number of its call.
            shown.push_back(state.loopsLeft ? "end" : "over");
            continue;
        }
        EXPECT_EQ(frame.pixels, target.data());
        std::string text;
        for (size_t p = 0; p < 16; ++p) {
            const uint8_t* pixel = &target[p * 4];
            // Alpha is tested first, then red, green and blue, and the first nonzero channel names
            // the pixel. A mixed colour such as yellow would read as r, so this suits pure colours
            // only.
            text += !pixel[3] ? '.' : pixel[2] ? 'r' : pixel[1] ? 'g' : pixel[0] ? 'b' : 'k';
        }
        shown.push_back(text + "/" + std::to_string(frame.frameDelay));
    }
    return shown;
}

TEST(ImageDecoderTest, AnimatedGIFFramesAndLoops)
{
    // Letters run row by row: in the second frame the g at index 5 is pixel (1, 1) and the b at
    // index 10 is pixel (2, 2). The third frame shows that the screen was cleared before its
    // single pixel was drawn.
    const std::vector<std::string> firstPlay = {
        "rrrrrrrrrrrrrrrr/10",
        "rrrrrgrrrrbrrrrr/20",
        "...............g/0",
        "end",
    };
    struct Case {
        const char* name;
        int plays;
    };
    // Count 0 loops endlessly (plays 0 here); count 2 plays twice; no
    // extension plays once.
    const Case cases[] = { { "animated-forever.gif", 0 }, { "animated-twice.gif", 2 },
        { "animated-once.gif", 1 } };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = fixture(c.name);
        AnimatedGIFState state;
        // The state holds only a pointer to the data, so the vector must outlive the playing and
        // stay unchanged.
        state.source = &data;
        // Five passes of four calls: three frames and the call that reports the end.
        std::vector<std::string> shown = play(state, 4 * 5);
        for (int pass = 0; pass < 5; ++pass) {
            for (size_t i = 0; i < 4; ++i) {
                // With plays = 2, passes 0 and 1 show frames and passes 2 to 4 are "over"
                // throughout. The last call of pass 1 is "over" rather than "end", since no loop
                // is left by then. With plays = 0 neither condition holds, so the pattern repeats.
                bool finished = c.plays && pass >= c.plays;
                std::string expected = finished ? "over" : firstPlay[i];
                if (c.plays && pass == c.plays - 1 && i == 3)
                    expected = "over";
                EXPECT_EQ(shown[pass * 4 + i], expected)
                    << c.name << " pass " << pass << " call " << i;
            }
        }
        // Once the loops are used up nothing can be prepared again; only the endless file still
        // can.
        EXPECT_EQ(prepareAnimatedGIF(state), !c.plays);
        closeAnimatedGIFDecoder(state);
        EXPECT_EQ(state.gif, nullptr);
    }
}

// A red square frame of side x side at (left, top), by default restoring
// the background (disposal 2).
struct SquareFrame {
    uint16_t left, top, side;
    // Being last and defaulted, it can be left out of an initializer: { 0, 60, 4 } gets disposal
    // 2. Disposal 1 leaves the frame's pixels in place.
    uint8_t disposal = 2;
};

// A GIF89a with the given screen, no screen colour map, and red square
// frames, played forever when loop is set.
std::vector<uint8_t> gifWithFrames(uint16_t screenWidth, uint16_t screenHeight, const std::vector<SquareFrame>& frames,
    bool loop = false)
{
    // GIF stores 16-bit numbers low byte first: 64 becomes 40 00 in hex.
    auto word = [](std::vector<uint8_t>& out, uint16_t value) {
        out.push_back(uint8_t(value & 0xFF));
        out.push_back(uint8_t(value >> 8));
    };
    std::vector<uint8_t> gif = { 'G', 'I', 'F', '8', '9', 'a' };
    word(gif, screenWidth);
    word(gif, screenHeight);
    // The zero flags byte declares no screen colour map, so each frame has to bring its own;
    // background index and aspect ratio follow.
    gif.insert(gif.end(), { 0x00, 0x00, 0x00 });
    // The three data bytes are the block id 1 and a 16-bit loop count, where 0 means endless.
    if (loop)
        gif.insert(gif.end(), { 0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0 });
    for (const SquareFrame& frame : frames) {
        // A control block applies to the image that follows it, so it is written before each
        // frame. Disposal sits from bit 2 up: 2 gives 0x08. The delay is 0 and no colour is marked
        // transparent.
        gif.insert(gif.end(), { 0x21, 0xF9, 0x04, uint8_t(frame.disposal << 2), 0x00, 0x00, 0x00, 0x00 });
        gif.push_back(0x2C);
        word(gif, frame.left);
        word(gif, frame.top);
        word(gif, frame.side);
        word(gif, frame.side);
        // A local map of two colours: black and red.
        gif.insert(gif.end(), { 0x80, 0, 0, 0, 0xFF, 0, 0 });
        // Code size 2: a clear code (4) before every pixel code (1) keeps the
        // codes 3 bits wide; then the end code (5). Packed from the low bit.
        std::vector<uint8_t> data;
        uint32_t bits = 0;
        int count = 0;
        // Appends a 3-bit code above the bits still waiting and flushes full bytes. Codes 4, 1, 4
        // add up to 4 + 8 + 256 = 268 in 9 bits: byte 0x0C goes out and one bit, 1, stays for the
        // next code.
        auto code = [&](uint32_t value) {
            bits |= value << count;
            count += 3;
            while (count >= 8) {
                data.push_back(uint8_t(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int i = 0; i < frame.side * frame.side; ++i) {
            code(4);
            code(1);
        }
        code(5);
        // The last byte is padded with zero bits: a 4 x 4 frame takes 16 * 6 + 3 = 99 bits, so 12
        // bytes are flushed above and 3 bits remain for a 13th.
        if (count)
            data.push_back(uint8_t(bits));
        gif.push_back(2);
        // Image data travels in blocks of at most 255 bytes, each after its length: 300 bytes
        // would become 255 and 45. The zero length written after the loop ends the chain.
        for (size_t i = 0; i < data.size(); i += 255) {
            size_t length = std::min<size_t>(255, data.size() - i);
            gif.push_back(uint8_t(length));
            gif.insert(gif.end(), data.begin() + long(i), data.begin() + long(i + length));
        }
        gif.push_back(0x00);
    }
    gif.push_back(0x3B);
    return gif;
}

std::vector<uint8_t> gifWithOneFrame(uint16_t screenWidth, uint16_t screenHeight, uint16_t left, uint16_t top,
    uint16_t frameSide)
{
    return gifWithFrames(screenWidth, screenHeight, { { left, top, frameSide } });
}

TEST(ImageDecoderTest, GIFWorkFollowsTheFramesNotTheDeclaredScreen)
{
    // The still decoding draws the frame on a screen that stays clear.
    std::vector<uint8_t> small = gifWithOneFrame(64, 64, 8, 8, 4);
    Decoded still = decode(small);
    ASSERT_TRUE(still.image.ok);
    EXPECT_EQ(still.pixel(8, 8), (std::vector<int> { 0, 0, 255, 255 }));
    // The frame covers 8 to 11 in both directions, so (12, 12) is the first pixel diagonally
    // outside it.
    EXPECT_EQ(still.pixel(12, 12), (std::vector<int> { 0, 0, 0, 0 }));

    // Playing it writes only the pixels frames cover: a marked screen keeps
    // its marks everywhere else, also when the next play restores the
    // background over the frame.
    std::vector<uint8_t> target(64 * 64 * 4, 0x77);
    AnimatedGIFState state;
    state.source = &small;
    // Two plays are requested so that the second meets the frame left by the first.
    state.loopsLeft = 2;
    for (int call = 0; call < 4; ++call)
        nextFrameOfAnimatedGIF(state, target.data());
    closeAnimatedGIFDecoder(state);
    for (size_t y = 0; y < 64; ++y) {
        for (size_t x = 0; x < 64; ++x) {
            bool frame = x >= 8 && x < 12 && y >= 8 && y < 12;
            const uint8_t* pixel = &target[(y * 64 + x) * 4];
            // Red is enough to tell the cases apart: the frame writes 255, a cleared pixel would
            // hold 0, and the mark is neither.
            ASSERT_EQ(pixel[2], frame ? 255 : 0x77) << x << "," << y;
        }
    }

    // A screen past the limits is refused with a message naming its size.
    VexaTest::LogCapture capture;
    std::vector<uint8_t> huge = gifWithOneFrame(65535, 65535, 0, 0, 4);
    for (bool pixels : { false, true }) {
        Decoded refused = decode(huge, pixels);
        EXPECT_FALSE(refused.image.ok);
    }
    // One message for each of the two decodings, so asking for the size alone is refused as well.
    EXPECT_EQ(capture.linesContaining("GIF screen of 65535x65535 pixels refused: past the decoder's limit").size(), 2u);
}

// Frames far apart restore only their own rectangles, never the space
// between them: two frames that keep what they drew, then one that restores
// the background, leave the marks between them alone through several plays,
// on a small screen and on the large one of the fixture (1 x 1 frames at
// three corners of a 7196 x 7196 screen), where filling that space took
// seconds a play.
TEST(ImageDecoderTest, GIFRestoresOnlyTheFramesOwnRectangles)
{
    // The frames sit in three corners, so one rectangle around them would span the whole screen
    // and wipe the marks. The first two use disposal 1, the third the default 2.
    std::vector<uint8_t> corners = gifWithFrames(64, 64, { { 0, 0, 2, 1 }, { 60, 60, 2, 1 }, { 0, 60, 4 } }, true);
    std::vector<uint8_t> target(64 * 64 * 4, 0x77);
    AnimatedGIFState state;
    state.source = &corners;
    // Twelve calls make three plays of three frames and an end each, so later plays run over the
    // pixels of earlier ones.
    for (int call = 0; call < 12; ++call)
        nextFrameOfAnimatedGIF(state, target.data());
    closeAnimatedGIFDecoder(state);
    for (size_t y = 0; y < 64; ++y) {
        for (size_t x = 0; x < 64; ++x) {
            bool framed = (x < 2 && y < 2) || (x >= 60 && x < 62 && y >= 60 && y < 62) || (x < 4 && y >= 60);
            if (!framed) {
                ASSERT_EQ(target[(y * 64 + x) * 4 + 2], 0x77) << x << "," << y;
            }
        }
    }

    std::vector<uint8_t> large = fixture("scattered-frames.gif");
    Decoded size = decode(large, false);
    ASSERT_TRUE(size.image.ok);
    ASSERT_EQ(size.image.width, 7196u);
    const size_t width = size.image.width;
    // Zeroed pages cost nothing until written.
    auto* screen = static_cast<uint8_t*>(calloc(width * size.image.height, 4));
    ASSERT_NE(screen, nullptr);
    // Positions are x, y. Besides the centre, (7194, 7194) is the diagonal neighbour of the corner
    // pixel (7195, 7195) and catches a restored rectangle that is one pixel too large.
    const size_t marks[][2] = { { 3598, 3598 }, { 1, 7000 }, { 7000, 1 }, { 7194, 7194 } };
    for (const auto& mark : marks)
        screen[(mark[1] * width + mark[0]) * 4] = 0x77;
    AnimatedGIFState playing;
    playing.source = &large;
    int frames = 0;
    // Adds 1 for a call that drew a frame. Sixteen calls are four plays of three frames and one
    // end, hence the 12 expected below.
    for (int call = 0; call < 16; ++call)
        frames += nextFrameOfAnimatedGIF(playing, screen).ok;
    closeAnimatedGIFDecoder(playing);
    EXPECT_EQ(frames, 12);
    for (const auto& mark : marks)
        EXPECT_EQ(screen[(mark[1] * width + mark[0]) * 4], 0x77) << mark[0] << "," << mark[1];
    // The last frame drawn (the lower left corner) shows; the others were
    // restored to the background (black).
    EXPECT_EQ(screen[(7195 * width) * 4 + 2], 255);
    EXPECT_EQ(screen[0 * 4 + 2], 0);
    // The screen began as zeros, so alpha 255 proves this corner was written, and red 0 that its
    // frame is gone.
    EXPECT_EQ(screen[(7195 * width + 7195) * 4 + 3], 255);
    EXPECT_EQ(screen[(7195 * width + 7195) * 4 + 2], 0);
    free(screen);
}

TEST(ImageDecoderTest, LargeImagesAreReduced)
{
    // A 4000 x 3000 JPEG from threshold 1 is decoded at a quarter.
    std::vector<uint8_t> black(4000u * 3000u * 4u, 0);
    std::vector<uint8_t> jpeg = encodeJPEG(black.data(), 4000, 3000, PixelOrderBGRA);
    // Swapping with an empty temporary releases the 48,000,000 bytes before decoding; clear()
    // would keep the capacity.
    std::vector<uint8_t>().swap(black);
    VexaTest::LogCapture capture;
    Decoded reduced = decode(jpeg, true, 1);
    ASSERT_TRUE(reduced.image.ok);
    EXPECT_EQ(reduced.image.width, 1000u);
    EXPECT_EQ(reduced.image.height, 750u);
    EXPECT_EQ(capture
                  .linesContaining(
                      "Try to downscale large size image(width: 4000, height: 3000, scale_num: 1, "
                      "scale_denom: 4)")
                  .size(),
        1u);
    // The JPEG already comes out of its decoder at 1000 x 750, so the separate scaling step must
    // not run on top.
    EXPECT_TRUE(capture.linesContaining("Downscale image(").empty());

    struct Case {
        size_t width, height;
        uint32_t threshold;
        float scale;
        size_t expectedWidth, expectedHeight;
    };
    // 1000 x 750 stays as it is even at threshold 1, so being past the threshold does not by
    // itself shrink an image. 2000 x 2000 is 4,000,000 pixels and stays whole under a threshold of
    // 5,000,000.
    const Case cases[] = {
        { 2000, 2000, 1, 1, 1000, 1000 },
        { 1000, 750, 1, 1, 1000, 750 },
        { 8000, 8000, 1, 1, 1000, 1000 },
        { 4000, 3000, 1, 1, 1000, 750 },
        { 300, 200, 0, 0.5f, 150, 100 },
        { 100, 300, 0, 0.5f, 100, 300 },
        { 300, 200, 0, 1, 300, 200 },
        { 2000, 2000, 5000000, 1, 2000, 2000 },
    };
    for (const Case& c : cases) {
        DecodedImage image;
        image.ok = true;
        image.width = c.width;
        image.height = c.height;
        image.stride = c.width * 4;
        // No buffer is supplied, so only the size arithmetic is tested; the 8000 x 8000 case would
        // otherwise need 256,000,000 bytes.
        DecodedImage scaled = scaleDownIfNeeds(image, false, c.threshold, c.scale);
        EXPECT_EQ(scaled.width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(scaled.height, c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(scaled.stride, c.expectedWidth * 4);
    }

    // Pixels are scaled too: a 300 x 200 opaque PNG at scale 0.5.
    std::vector<uint8_t> white(300u * 200u * 4u, 255);
    Decoded half = decode(encodePNG(white.data(), 300, 200, PixelOrderBGRA), true, 0, 0.5f);
    ASSERT_TRUE(half.image.ok);
    EXPECT_EQ(half.image.width, 150u);
    EXPECT_EQ(half.image.height, 100u);
    // Scaling a uniform colour leaves it unchanged, so the centre pixel can be compared exactly.
    EXPECT_EQ(half.pixel(75, 50), (std::vector<int> { 255, 255, 255, 255 }));
}

TEST(ImageDecoderTest, UnknownAndShortDataFail)
{
    // Mostly signatures that are right but cut short or altered: the RIFF entry stops before the
    // WEBP tag and the PNG one has 5 of its 8 signature bytes. Empty input must fail cleanly too.
    const std::vector<std::vector<uint8_t>> inputs = {
        {},
        { 0xff, 0xd8, 0xff },
        { 'G', 'I', 'F', '8' },
        { 'G', 'I', 'F' },
        { 'G', 'X', 'F', '8', '9', 'a' },
        { 'R', 'I', 'F', 'F', 0, 0, 0, 0 },
        { 0x89, 'P', 'N', 'G', 0 },
        { 'B', 'M', 0, 0, 0, 0 },
    };
    for (const auto& input : inputs) {
        for (bool pixels : { false, true }) {
            Decoded image = decode(input, pixels);
            EXPECT_FALSE(image.image.ok) << input.size();
            EXPECT_EQ(image.image.pixels, nullptr);
        }
    }
}

// Every outcome of broken data is a failure or an image within the limits.
void expectSoundOutcome(const std::vector<uint8_t>& data, const std::string& what)
{
    for (bool pixels : { false, true }) {
        Decoded image = decode(data, pixels);
        if (!image.image.ok) {
            EXPECT_EQ(image.image.pixels, nullptr) << what;
            continue;
        }
        EXPECT_LE(image.image.width, kMaxImageSide) << what;
        EXPECT_LE(image.image.height, kMaxImageSide) << what;
        EXPECT_LE(image.image.width * image.image.height, kMaxImagePixels) << what;
        // A success carries a buffer exactly when pixels were asked for.
        EXPECT_EQ(image.image.pixels != nullptr, pixels) << what;
    }
    if (data.size() >= 3 && data[0] == 'G') {
        AnimatedGIFState state;
        state.source = &data;
        std::vector<uint8_t> target(kMaxImagePixels / 1024 * 4, 0);
        Decoded size = decode(data, false);
        // nextFrameOfAnimatedGIF receives a bare pointer without a length, so a file is played
        // only if its declared screen fits the target.
        if (size.image.ok && size.image.width * size.image.height * 4 <= target.size()) {
            for (int i = 0; i < 8; ++i)
                nextFrameOfAnimatedGIF(state, target.data());
        }
        // Also runs when no frame was played, so closing has to accept a state that never opened a
        // decoder.
        closeAnimatedGIFDecoder(state);
    }
}

TEST(ImageDecoderTest, MalformedDataFailsOrDecodesWithinTheLimits)
{
    VexaTest::LogCapture quiet;
    for (const char* name : kFixtures) {
        std::vector<uint8_t> data = fixture(name);
        // Covers each proper prefix, from no bytes up to one byte short of the file.
        for (size_t length = 0; length < data.size(); ++length)
            expectSoundOutcome(std::vector<uint8_t>(data.begin(), data.begin() + length),
                std::string(name) + " cut at " + std::to_string(length));
        for (size_t i = 0; i < data.size(); ++i) {
            std::vector<uint8_t> flipped = data;
            // Inverts four bits, so the byte always changes: the leading G, 0x47, becomes 0xE2 and
            // the file loses its signature. Other flips may leave a decodable image, which is why
            // either outcome is accepted.
            flipped[i] ^= 0xa5;
            expectSoundOutcome(flipped, std::string(name) + " flipped at " + std::to_string(i));
        }
    }
    // Headers past the limits fail before anything is allocated.
    for (bool pixels : { false, true })
        EXPECT_FALSE(decode(fixture("huge-header.png"), pixels).image.ok);
    std::vector<uint8_t> wideGIF = fixture("off-screen.gif");
    // Bytes 6 to 9 of a GIF are the screen width and height, low byte first, so this declares
    // 65535 x 4096.
    wideGIF[6] = wideGIF[7] = 0xff;
    wideGIF[8] = 0x00;
    wideGIF[9] = 0x10;
    EXPECT_FALSE(decode(wideGIF, false).image.ok);
}

} // namespace
