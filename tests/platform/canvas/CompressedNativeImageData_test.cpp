// Still images that keep their encoded bytes: decoding on demand, dropping
// pixels that can be decoded again, and keeping the smaller of the two.
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/canvas/image/CompressedNativeImageDataImpl.h"
#include "platform/canvas/image/ImageEncoder.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace Quendril;

namespace {

// A PNG of the pixels (BGRA words).
std::vector<uint8_t> pngOf(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    return encodePNG(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, PixelOrderBGRA);
}

TEST(CompressedNativeImageData, DecodesOnDemandAndKeepsTheSmallerForm)
{
    VexaTest::initializeCollectorForTests();
    // A flat 64 x 64 image: its file is far smaller than its pixels.
    std::vector<uint8_t> flat = pngOf(std::vector<uint32_t>(64 * 64, 0xff102030u), 64, 64);
    // Noise: its file is larger than its pixels.
    std::vector<uint32_t> noise(8 * 8);
    uint32_t seed = 7;
    for (uint32_t& pixel : noise) {
        seed = seed * 1103515245u + 12345u;
        pixel = seed | 0xff000000u;
    }
    std::vector<uint8_t> noisy = pngOf(noise, 8, 8);
    ASSERT_GT(noisy.size(), 8u * 8 * 4);

    CompressedNativeImageDataImpl* image = CompressedNativeImageDataImpl::createFromEncodedData(flat, "a.png", 0, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 64u);
    EXPECT_FALSE(image->isDecoded());
    // Clearing an image that was never decoded does not decode it.
    image->clearPixels();
    EXPECT_FALSE(image->isDecoded());
    uint8_t* pixels = image->data();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(pixels)[0], 0xff102030u);
    EXPECT_NE(image->unwrap(), nullptr);
    EXPECT_TRUE(image->hasEncodedData());
    image->dropDecodedData();
    EXPECT_FALSE(image->isDecoded());
    EXPECT_EQ(image->unwrap(), nullptr);
    ASSERT_NE(image->data(), nullptr);
    EXPECT_EQ(image->decodeCount(), 2u);
    EXPECT_NE(std::find(nativeImageDataList().begin(), nativeImageDataList().end(), image), nativeImageDataList().end());

    CompressedNativeImageDataImpl* small = CompressedNativeImageDataImpl::createFromEncodedData(noisy, "b.png", 0, 1);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(small->data(), nullptr);
    // The pixels are the smaller form: the file goes and the pixels stay.
    EXPECT_FALSE(small->hasEncodedData());
    small->dropDecodedData();
    EXPECT_TRUE(small->isDecoded());

    NativeImageData::release(image);
    NativeImageData::release(small);
    EXPECT_EQ(std::find(nativeImageDataList().begin(), nativeImageDataList().end(), image), nativeImageDataList().end());
}

TEST(CompressedNativeImageData, BytesThatDoNotDecodeGiveNoImageOrNoPixels)
{
    VexaTest::initializeCollectorForTests();
    EXPECT_EQ(CompressedNativeImageDataImpl::createFromEncodedData({}, "", 0, 1), nullptr);
    std::vector<uint8_t> junk { 'j', 'u', 'n', 'k', 'j', 'u', 'n', 'k' };
    EXPECT_EQ(CompressedNativeImageDataImpl::createFromEncodedData(junk, "", 0, 1), nullptr);

    // A 1000 x 1000 header whose data is cut off: the size reads, the
    // pixels do not. The image keeps its size but gets no buffer at all.
    std::vector<uint8_t> flat = pngOf(std::vector<uint32_t>(1000 * 1000, 0xff000000u), 1000, 1000);
    flat.resize(60);
    CompressedNativeImageDataImpl* image = CompressedNativeImageDataImpl::createFromEncodedData(flat, "c.png", 0, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 1000u);
    EXPECT_EQ(image->data(), nullptr);
    EXPECT_TRUE(image->decodeFailed());
    EXPECT_EQ(image->unwrap(), nullptr);
    // It is not tried again.
    EXPECT_EQ(image->data(), nullptr);
    EXPECT_EQ(image->decodeCount(), 0u);
    NativeImageData::release(image);
}

} // namespace
