// Animated GIFs as image data: frames drawn one at a time into one buffer,
// their durations, the end of the plays, dropping the file once played, and
// the animation clock that every element showing the image shares.
#include "platform/canvas/image/AnimatedGIFNativeImageDataImpl.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

std::vector<uint8_t> fixtureBytes(const std::string& name)
{
    std::ifstream file(std::string(VEXA_CANVAS_IMAGES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The 4 x 4 frame as one letter a pixel: r, g, b, k for black, . for clear.
std::string frameText(AnimatedGIFNativeImageDataImpl* image)
{
    const uint8_t* pixels = image->data();
    if (!pixels)
        return "none";
    std::string text;
    for (size_t p = 0; p < 16; ++p) {
        const uint8_t* pixel = pixels + p * 4;
        text += !pixel[3] ? '.' : pixel[2] ? 'r' : pixel[1] ? 'g' : pixel[0] ? 'b' : 'k';
    }
    return text;
}

// The test GIFs play three frames of 10, 20 and 0 hundredths.
const char* const kFirst = "rrrrrrrrrrrrrrrr";
const char* const kSecond = "rrrrrgrrrrbrrrrr";
const char* const kThird = "...............g";

TEST(AnimatedGIFNativeImageData, FramesDurationsAndTheEndOfThePlays)
{
    VexaTest::initializeCollectorForTests();
    std::vector<uint8_t> once = fixtureBytes("animated-once.gif");
    AnimatedGIFNativeImageDataImpl* image = AnimatedGIFNativeImageDataImpl::create(once, "once.gif", 0, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isAnimatedGIF());
    EXPECT_EQ(image->width(), 4u);
    EXPECT_EQ(image->height(), 4u);
    EXPECT_EQ(image->bufferSize(), 64u);
    EXPECT_EQ(image->data(), nullptr);
    EXPECT_EQ(image->unwrap(), nullptr);
    EXPECT_NE(std::find(nativeImageDataList().begin(), nativeImageDataList().end(), image), nativeImageDataList().end());

    struct Step {
        bool more;
        uint64_t duration;
        const char* frame;
    };
    // A delay below 3 plays at 3; the end of the pass keeps the last frame
    // for one more duration; a GIF without a loop extension plays once.
    const Step steps[] = { { true, 10, kFirst }, { true, 20, kSecond }, { true, 3, kThird }, { true, 3, kThird },
        { false, 3, kThird } };
    for (size_t i = 0; i < sizeof steps / sizeof *steps; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(image->prepareNextFrame(), steps[i].more);
        EXPECT_EQ(image->frameDuration(), steps[i].duration);
        EXPECT_EQ(frameText(image), steps[i].frame);
    }
    // Played out: idle mode drops the file and keeps the last frame.
    EXPECT_TRUE(image->hasEncodedData());
    image->dropDecodedData();
    EXPECT_FALSE(image->hasEncodedData());
    EXPECT_EQ(frameText(image), kThird);

    // An endless animation keeps its file.
    std::vector<uint8_t> forever = fixtureBytes("animated-forever.gif");
    AnimatedGIFNativeImageDataImpl* endless = AnimatedGIFNativeImageDataImpl::create(forever, "forever.gif", 0, 1);
    ASSERT_NE(endless, nullptr);
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(endless->prepareNextFrame());
    endless->dropDecodedData();
    EXPECT_TRUE(endless->hasEncodedData());

    // No GIF, no animation.
    std::vector<uint8_t> none = { 'G', 'I', 'F' };
    EXPECT_EQ(AnimatedGIFNativeImageDataImpl::create(none, "x.gif", 0, 1), nullptr);
    EXPECT_EQ(AnimatedGIFNativeImageDataImpl::create({}, "x.gif", 0, 1), nullptr);

    image->releaseResources();
    EXPECT_EQ(std::find(nativeImageDataList().begin(), nativeImageDataList().end(), image), nativeImageDataList().end());
}

TEST(AnimatedGIFNativeImageData, ElementsSharingTheImageAdvanceItOncePerFrameDuration)
{
    VexaTest::initializeCollectorForTests();
    std::vector<uint8_t> once = fixtureBytes("animated-once.gif");
    AnimatedGIFNativeImageDataImpl* image = AnimatedGIFNativeImageDataImpl::create(once, "once.gif", 0, 1);
    ASSERT_NE(image, nullptr);
    struct Call {
        uint64_t now;
        bool more;
        uint64_t delay;
        const char* frame;
    };
    // Two elements ask at every step: the first one due moves the
    // animation on, the other one only learns how long the frame stays.
    const Call calls[] = {
        { 1000, true, 100, kFirst },
        { 1000, true, 100, kFirst },
        { 1060, true, 40, kFirst },
        { 1100, true, 200, kSecond },
        { 1101, true, 199, kSecond },
        { 1300, true, 30, kThird },
        { 1330, true, 30, kThird },
        { 1340, true, 20, kThird },
        { 1360, false, 0, kThird },
        { 5000, false, 0, kThird },
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.now);
        uint64_t delay = 12345;
        EXPECT_EQ(image->advance(call.now, delay), call.more);
        EXPECT_EQ(delay, call.delay);
        EXPECT_EQ(frameText(image), call.frame);
    }
}

} // namespace
