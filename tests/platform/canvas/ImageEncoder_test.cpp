/*
 * Encodes small pixel buffers and decodes the bytes again, PNG through the shared decoder and JPEG
 * through libjpeg. The input is premultiplied, in a byte order named per call. PNG has to give
 * back exact straight RGBA, while decoded JPEG colours are held to loose bounds because the format
 * is lossy. Refused sizes have to give an empty vector.
 */
#include "platform/canvas/image/ImageEncoder.h"

#include "PixelComparison.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

using namespace Quendril;

namespace {

// Decodes a JPEG into RGB bytes.
std::vector<uint8_t> decodeJPEG(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // libjpeg's standard handler exits the process on a fatal error, so pass complete JPEG data
    // here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    // Set between these two calls: reading the header resets the output colour space to its
    // default, and starting the decompression fixes it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    std::vector<uint8_t> pixels(width * height * 3);
    while (info.output_scanline < height) {
        // output_scanline advances with each row read, so the target row is worked out afresh
        // every time.
        JSAMPROW row = pixels.data() + info.output_scanline * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

TEST(ImageEncoderTest, PNGHoldsStraightColour)
{
    // Colour is divided by alpha and rounded to nearest: 64 * 255 / 128 = 127.5 gives 128, and 32
    // * 255 / 128 = 63.75 gives 64.
    struct Case {
        uint8_t pixel[4];
        int order;
        uint8_t decoded[4];
    } cases[] = {
        { { 0, 0, 255, 255 }, PixelOrderBGRA, { 255, 0, 0, 255 } },
        { { 0, 0, 255, 255 }, PixelOrderRGBA, { 0, 0, 255, 255 } },
        { { 0, 0, 0, 0 }, PixelOrderBGRA, { 0, 0, 0, 0 } },
        // Premultiplied half-transparent red comes out as full red.
        { { 0, 0, 128, 128 }, PixelOrderBGRA, { 255, 0, 0, 128 } },
        { { 64, 32, 0, 128 }, PixelOrderRGBA, { 128, 64, 0, 128 } },
        { { 1, 1, 1, 2 }, PixelOrderRGBA, { 128, 128, 128, 2 } },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = encodePNG(c.pixel, 1, 1, c.order);
        VexaTest::RGBAImage image;
        ASSERT_TRUE(VexaTest::decodePNG(file.data(), file.size(), image));
        ASSERT_EQ(image.width, 1u);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(image.pixels[channel], c.decoded[channel])
                << int(c.pixel[0]) << " channel " << channel;
        EXPECT_EQ(encodePNG(c.pixel, 1, 1, c.order), file);
    }
}

TEST(ImageEncoderTest, JPEGOrdersSwapRedAndBlue)
{
    std::vector<uint8_t> pixels;
    // One flat colour keeps compression from blending neighbours, so the first pixel stands for
    // the image.
    for (int i = 0; i < 16 * 16; ++i)
        pixels.insert(pixels.end(), { 250, 10, 10, 255 });
    std::vector<uint8_t> rgba = encodeJPEG(pixels.data(), 16, 16, PixelOrderRGBA);
    std::vector<uint8_t> bgra = encodeJPEG(pixels.data(), 16, 16, PixelOrderBGRA);
    EXPECT_EQ(encodeJPEG(pixels.data(), 16, 16, PixelOrderRGBA), rgba);
    uint32_t width, height;
    std::vector<uint8_t> red = decodeJPEG(rgba, width, height);
    EXPECT_EQ(width, 16u);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[2], 50);
    std::vector<uint8_t> blue = decodeJPEG(bgra, width, height);
    EXPECT_LT(blue[0], 50);
    EXPECT_GT(blue[2], 200);
}

TEST(ImageEncoderTest, JPEGOfTranslucentPixelsIsTheColourOverBlack)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 8 * 8; ++i)
        pixels.insert(pixels.end(), { 128, 0, 0, 128 });
    // Dividing by alpha would give about 255 here; the stored 128 is already the colour over
    // black.
    std::vector<uint8_t> file = encodeJPEG(pixels.data(), 8, 8, PixelOrderRGBA);
    uint32_t width, height;
    std::vector<uint8_t> decoded = decodeJPEG(file, width, height);
    EXPECT_NEAR(decoded[0], 128, 8);
}

TEST(ImageEncoderTest, LibraryErrorsFailTheEncodingInsteadOfEndingTheProcess)
{
    uint8_t pixel[4] = { 1, 2, 3, 4 };
    // Sizes both libraries refuse.
    EXPECT_TRUE(encodeJPEG(pixel, 0, 1, PixelOrderRGBA).empty());
    // The width alone exceeds libjpeg's limit of 65500, and there are no rows either.
    EXPECT_TRUE(encodeJPEG(pixel, 70000, 0, PixelOrderRGBA).empty());
    EXPECT_TRUE(encodePNG(pixel, 0, 1, PixelOrderRGBA).empty());
    // Still usable afterwards.
    EXPECT_FALSE(encodeJPEG(pixel, 1, 1, PixelOrderRGBA).empty());
}

} // namespace
