/*
 * Turns PNG, JPEG, GIF and WebP bytes into rows of blue, green, red, alpha, with PNG and WebP
 * colours multiplied by alpha. decodeImage() picks the decoder from the first bytes; with
 * decodePixels false the same path yields only the size, under the same limits and scaling rules.
 * Everything but GIFs ends in scaleDownIfNeeds(). Animated GIFs are played separately:
 * AnimatedGIFState carries the open file, the read offset and the plays left from one
 * nextFrameOfAnimatedGIF() call to the next, until closeAnimatedGIFDecoder() frees the decoder's
 * memory.
 */
#include "platform/canvas/image/ImageDecoder.h"

#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/logging/Logging.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Quendril {

namespace {

// A side of 1 ... kMaxImageSide and an area of at most kMaxImagePixels.
bool acceptableSize(size_t width, size_t height)
{
    return width && height && width <= kMaxImageSide && height <= kMaxImageSide
        && width * height <= kMaxImagePixels;
}

// Drops whatever a failed decoding left behind.
DecodedImage failed(DecodedImage image)
{
    // The record is a copy but its pixels are the caller's buffer, so only the returned record may
    // be used afterwards.
    free(image.pixels);
    image.pixels = nullptr;
    image.ok = false;
    return image;
}

// A cursor over bytes it does not own, through which libpng and giflib pull the file.
struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t offset;

    // Gives fewer bytes than asked near the end and 0 at it. With 10 bytes, offset 8 and length 5
    // it copies 2 and moves offset to 10. offset must not exceed size, because the difference is
    // unsigned.
    size_t read(uint8_t* out, size_t length)
    {
        size_t count = std::min(length, size - offset);
        if (count)
            memcpy(out, data + offset, count);
        offset += count;
        return count;
    }
};

// PNG -----------------------------------------------------------------------

struct PNGDecoding {
    // Kept in decodePNG()'s frame together with rows, so both outlast a longjmp out of
    // runPNGDecoding().
    ByteReader reader;
    png_bytep* rows;
};

void pngRead(png_structp png, png_bytep out, png_size_t length)
{
    // libpng's read callback has no result to report a short read with, so it is raised as an
    // error.
    auto* decoding = static_cast<PNGDecoding*>(png_get_io_ptr(png));
    if (decoding->reader.read(out, length) != length)
        png_error(png, "read past the end of the data");
}

// Must not return to libpng; the jump lands in runPNGDecoding(), which then answers false.
[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void pngWarning(png_structp, png_const_charp) { }

// Everything that changes after setjmp lives in the caller's records, so
// it is still right after a longjmp.
bool runPNGDecoding(
    png_structp png, png_infop info, PNGDecoding& decoding, DecodedImage& image, bool decodePixels)
{
    // The second return means a libpng call below has failed; decodePNG() then frees the rows and
    // the half-filled pixels.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &decoding, pngRead);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    // Ancillary chunks (profiles, text) are small; this bounds what one
    // header can make the library allocate.
    png_set_chunk_malloc_max(png, 8 << 20);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    if (!acceptableSize(image.width, image.height))
        return false;
    // The settings below bring each colour type to 8-bit blue, green, red, alpha: palettes become
    // RGB, narrow grey widens to a byte, tRNS becomes alpha, images without alpha get 255, and
    // grey is spread over three channels. They have to precede png_read_update_info(), which makes
    // the reported row size reflect them.
    int depth = png_get_bit_depth(png, info);
    int type = png_get_color_type(png, info);
    if (depth == 16)
        png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_PALETTE)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.stride = png_get_rowbytes(png, info);
    // The pixel buffer and the multiplying loop in decodePNG() count on exactly four bytes a
    // pixel.
    if (image.stride != image.width * 4)
        return false;
    if (!decodePixels)
        return true;
    decoding.rows = static_cast<png_bytep*>(malloc(image.height * sizeof(png_bytep)));
    image.pixels = static_cast<uint8_t*>(malloc(image.height * image.stride));
    if (!decoding.rows || !image.pixels)
        return false;
    for (size_t y = 0; y < image.height; ++y)
        decoding.rows[y] = image.pixels + y * image.stride;
    png_read_image(png, decoding.rows);
    png_read_end(png, nullptr);
    return true;
}

DecodedImage decodePNG(const uint8_t* data, size_t size, bool decodePixels)
{
    DecodedImage image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png)
        return image;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return image;
    }
    PNGDecoding decoding { { data, size, 0 }, nullptr };
    bool ok = runPNGDecoding(png, info, decoding, image, decodePixels);
    free(decoding.rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return failed(image);
    if (image.pixels) {
        size_t count = image.width * image.height;
        for (uint8_t* p = image.pixels; count--; p += 4) {
            // Adding 1 lets a shift stand in for dividing by 255. A colour of 200 stays 200 at
            // alpha 255 (200 * 256 >> 8), becomes 100 at alpha 128 (200 * 129 >> 8) and 0 at alpha
            // 0.
            unsigned alpha = p[3] + 1;
            p[0] = static_cast<uint8_t>((p[0] * alpha) >> 8);
            p[1] = static_cast<uint8_t>((p[1] * alpha) >> 8);
            p[2] = static_cast<uint8_t>((p[2] * alpha) >> 8);
        }
    }
    image.ok = true;
    return image;
}

// JPEG ----------------------------------------------------------------------

struct JPEGErrorManager {
    // Has to stay the first member: the handlers cast libjpeg's pointer to base back to the whole
    // record.
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg requires that this handler does not return, so it logs the message and jumps to the
// setjmp in runJPEGDecoding().
[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JPEGErrorManager*>(info->err);
    int code = manager->base.msg_code;
    const char* text = code >= 0 && code <= manager->base.last_jpeg_message
        ? manager->base.jpeg_message_table[code]
        : "";
    QUENDRIL_LOG_ERROR("Error in jpeglib : %s ", text ? text : "");
    longjmp(manager->jump, 1);
}

// A warning (negative level) is corrupt data: the decoding fails.
void jpegEmitMessage(j_common_ptr info, int level)
{
    if (level < 0)
        longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

// Widens one decoded row in place, from its end backwards, to blue, green,
// red, alpha.
void widenJPEGRow(uint8_t* row, size_t width, J_COLOR_SPACE space, bool invertedCMYK)
{
    // Backwards because input and output share the row: RGB pixel 10 is read from bytes 30 to 32
    // and written to 40 to 43, while pixels 0 to 9 still wait below byte 30. Each branch reads its
    // input into locals before writing, since at pixel 0 the two places coincide.
    for (size_t x = width; x--;) {
        uint8_t* out = row + x * 4;
        if (space == JCS_GRAYSCALE) {
            uint8_t grey = row[x];
            out[0] = out[1] = out[2] = grey;
        } else if (space == JCS_CMYK) {
            const uint8_t* in = row + x * 4;
            // Adobe writes the inks inverted (255 = no ink).
            unsigned c = in[0], m = in[1], y = in[2], k = in[3];
            if (!invertedCMYK) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            // With 255 meaning no ink, each colour is its ink value scaled by the black one: c 200
            // and k 128 give 200 * 128 / 255 = 100.
            uint8_t red = static_cast<uint8_t>(c * k / 255);
            uint8_t green = static_cast<uint8_t>(m * k / 255);
            uint8_t blue = static_cast<uint8_t>(y * k / 255);
            out[0] = blue;
            out[1] = green;
            out[2] = red;
        } else {
            const uint8_t* in = row + x * 3;
            uint8_t red = in[0], green = in[1], blue = in[2];
            out[0] = blue;
            out[1] = green;
            out[2] = red;
        }
        out[3] = 255;
    }
}

// The inputs of one decoding, which do not change after setjmp. A threshold of 0 turns off the
// downscaling by pixel count.
struct JPEGRequest {
    const uint8_t* data;
    size_t size;
    bool decodePixels;
    uint32_t threshold;
};

// Everything that changes after setjmp lives in the caller's records.
bool runJPEGDecoding(jpeg_decompress_struct& info, JPEGErrorManager& errors,
    const JPEGRequest& request, DecodedImage& image, uint8_t*& row)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, request.data, static_cast<unsigned long>(request.size));
    uint32_t threshold = request.threshold;
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (info.image_width > kMaxImageSide || info.image_height > kMaxImageSide)
        return false;
    // Progressive files keep all coefficients; this bounds that memory.
    info.mem->max_memory_to_use = 100 << 20;
    // Lets libjpeg shrink while it decodes, so the full-size pixels are never held. 4000 x 3000 is
    // 12000000 pixels, above 8294400, so the denominator is 4 and the output 1000 x 750. An image
    // of 2073600 pixels or fewer keeps its size even when it reaches the threshold.
    size_t pixelCount = size_t(info.image_width) * info.image_height;
    if (threshold && pixelCount >= threshold) {
        unsigned denominator = pixelCount > 33177600 ? 8
            : pixelCount > 8294400                   ? 4
            : pixelCount > 2073600                   ? 2
                                                     : 0;
        if (denominator) {
            info.scale_num = 1;
            info.scale_denom = denominator;
            info.dct_method = JDCT_IFAST;
            info.do_fancy_upsampling = FALSE;
            info.two_pass_quantize = FALSE;
            QUENDRIL_LOG_INFO("Try to downscale large size image(width: %u, height: %u, scale_num: "
                              "%u, scale_denom: %u)",
                info.image_width, info.image_height, 1u, denominator);
        }
    }
    // CMYK and YCCK files are converted to RGB here; libjpeg gives the inks.
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk                  ? JCS_CMYK
        : info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE
                                                 : JCS_RGB;
    // The output size follows from the scale set above, so it is known, and can be refused, before
    // decompression starts.
    jpeg_calc_output_dimensions(&info);
    if (!acceptableSize(info.output_width, info.output_height))
        return false;
    if (!jpeg_start_decompress(&info))
        return false;
    image.width = info.output_width;
    image.height = info.output_height;
    image.stride = image.width * 4;
    // A size probe still decodes one row, so a file whose first row is corrupt already fails here.
    // Four bytes a pixel are enough for each of the three output colour spaces.
    if (!request.decodePixels) {
        row = static_cast<uint8_t*>(malloc(image.stride));
        if (!row || info.output_scanline >= info.output_height)
            return false;
        JSAMPROW rows[] = { row };
        jpeg_read_scanlines(&info, rows, 1);
        return true;
    }
    image.pixels = static_cast<uint8_t*>(malloc(image.height * image.stride));
    if (!image.pixels)
        return false;
    bool inverted = cmyk && info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        uint8_t* target = image.pixels + info.output_scanline * image.stride;
        JSAMPROW rows[] = { target };
        // libjpeg fills only the front of the row, with 1, 3 or 4 bytes a pixel; widenJPEGRow()
        // then spreads them over the whole stride.
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        widenJPEGRow(target, image.width, info.out_color_space, inverted);
    }
    jpeg_finish_decompress(&info);
    return true;
}

DecodedImage decodeJPEG(const uint8_t* data, size_t size, bool decodePixels, uint32_t threshold)
{
    DecodedImage image;
    jpeg_decompress_struct info;
    JPEGErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.emit_message = jpegEmitMessage;
    uint8_t* row = nullptr;
    JPEGRequest request { data, size, decodePixels, threshold };
    bool ok = runJPEGDecoding(info, errors, request, image, row);
    free(row);
    jpeg_destroy_decompress(&info);
    if (!ok) {
        // Unlike the other decoders, a failed JPEG reports no size either.
        image.width = image.height = image.stride = 0;
        return failed(image);
    }
    image.ok = true;
    return image;
}

// GIF -----------------------------------------------------------------------

int gifRead(GifFileType* gif, GifByteType* out, int length)
{
    if (length <= 0)
        return 0;
    return static_cast<int>(
        static_cast<ByteReader*>(gif->UserData)->read(out, static_cast<size_t>(length)));
}

void closeGIF(GifFileType* gif)
{
    int error = 0;
    DGifCloseFile(gif, &error);
}

// Pixel indexes are bytes of 0 to 255, so this value matches none of them.
const int kNoTransparentIndex = -1;

// Reads the lines of the image just described (interlaced or not) and
// writes each through the map into the screen-sized target; the part of the
// image outside the screen is dropped. Indexes past the map and the
// transparent index leave the target's pixel alone.
// A screen of no size or past the limits is refused; one past the limits
// says so, since a file can declare any size in four bytes.
bool acceptableGIFScreen(size_t width, size_t height)
{
    if (acceptableSize(width, height))
        return true;
    if (width && height) {
        QUENDRIL_LOG_ERROR("GIF screen of %zux%zu pixels refused: past the decoder's limit of %zu a side and %zu in all",
            width, height, kMaxImageSide, kMaxImagePixels);
    }
    return false;
}

// Answers false only when a line cannot be read; an image without size or wholly off the screen
// counts as drawn. line must hold desc.Width bytes: the callers give 65536, more than a 16-bit GIF
// width can need. Rows of target are screenWidth * 4 bytes apart.
bool drawGIFImage(GifFileType* gif, uint8_t* line, uint8_t* target, size_t screenWidth,
    size_t screenHeight, const ColorMapObject* map, int transparent)
{
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0)
        return true;
    // Interlaced rows arrive in four passes. For a height of 10 these are rows 0 and 8, then 4,
    // then 2 and 6, then 1, 3, 5, 7 and 9.
    static const int starts[] = { 0, 4, 2, 1 };
    static const int steps[] = { 8, 8, 4, 2 };
    int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        int start = desc.Interlace ? starts[pass] : 0;
        int step = desc.Interlace ? steps[pass] : 1;
        for (int y = start; y < desc.Height; y += step) {
            // A line is read even when it will not be drawn, because the compressed pixels can
            // only be consumed in order.
            if (DGifGetLine(gif, line, desc.Width) == GIF_ERROR)
                return false;
            long screenY = long(desc.Top) + y;
            if (!map || screenY < 0 || size_t(screenY) >= screenHeight)
                continue;
            uint8_t* row = target + size_t(screenY) * screenWidth * 4;
            for (int x = 0; x < desc.Width; ++x) {
                long screenX = long(desc.Left) + x;
                if (screenX < 0 || size_t(screenX) >= screenWidth)
                    continue;
                int index = line[x];
                if (index == transparent || index >= map->ColorCount)
                    continue;
                const GifColorType& colour = map->Colors[index];
                uint8_t* pixel = row + size_t(screenX) * 4;
                pixel[0] = colour.Blue;
                pixel[1] = colour.Green;
                pixel[2] = colour.Red;
                pixel[3] = 255;
            }
        }
    }
    return true;
}

// Draws the first image and reads on just far enough to learn whether a second one follows. Once
// the first is drawn, a read error merely ends that search and the picture counts as good.
bool runGIFDecoding(GifFileType* gif, DecodedImage& image, uint8_t* line)
{
    int transparent = kNoTransparentIndex;
    int images = 0;
    GifRecordType type;
    while (DGifGetRecordType(gif, &type) != GIF_ERROR && type != TERMINATE_RECORD_TYPE) {
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                break;
            if (++images > 1) {
                image.multiFrame = true;
                break;
            }
            // The first image takes its own map, else the screen's.
            const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
            if (!map)
                return false;
            if (!drawGIFImage(gif, line, image.pixels, image.width, image.height, map, transparent))
                return false;
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                break;
            // giflib's blocks begin with their length. In a control block, block[1] holds flags,
            // block[2] and block[3] the delay, and block[4] the transparent index, which counts
            // only if bit 0 of the flags is set.
            while (block) {
                // Only the control block before the first image concerns it.
                if (code == GRAPHICS_EXT_FUNC_CODE && !images && block[0] >= 4)
                    transparent = (block[1] & 1) ? block[4] : kNoTransparentIndex;
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    block = nullptr;
            }
        }
    }
    return images > 0;
}

DecodedImage decodeGIF(const uint8_t* data, size_t size, bool decodePixels)
{
    DecodedImage image;
    ByteReader reader { data, size, 0 };
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, gifRead, &error);
    if (!gif)
        return image;
    image.width = size_t(std::max(gif->SWidth, 0));
    image.height = size_t(std::max(gif->SHeight, 0));
    image.stride = image.width * 4;
    if (!acceptableGIFScreen(image.width, image.height)) {
        closeGIF(gif);
        return image;
    }
    // DGifOpen() has already read the screen size, so a probe stops here, without looking for
    // further images.
    if (!decodePixels) {
        closeGIF(gif);
        image.ok = true;
        return image;
    }
    // Pixels no image covers stay transparent.
    image.pixels = static_cast<uint8_t*>(calloc(image.height, image.stride));
    uint8_t* line = static_cast<uint8_t*>(malloc(65536));
    bool ok = image.pixels && line && runGIFDecoding(gif, image, line);
    free(line);
    closeGIF(gif);
    if (!ok)
        return failed(image);
    image.ok = true;
    return image;
}

// WebP ----------------------------------------------------------------------

DecodedImage decodeWebP(const uint8_t* data, size_t size, bool decodePixels)
{
    DecodedImage image;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)
        || WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK)
        return image;
    image.width = size_t(std::max(config.input.width, 0));
    image.height = size_t(std::max(config.input.height, 0));
    image.stride = image.width * 4;
    if (!acceptableSize(image.width, image.height))
        return image;
    if (!decodePixels) {
        image.ok = true;
        return image;
    }
    image.pixels = static_cast<uint8_t*>(malloc(image.height * image.stride));
    if (!image.pixels)
        return image;
    // Premultiplied blue, green, red, alpha, straight into our buffer.
    config.output.colorspace = MODE_bgrA;
    // libwebp writes into image.pixels without owning it, so WebPFreeDecBuffer() leaves the buffer
    // alone and it can be handed out.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.pixels;
    config.output.u.RGBA.stride = static_cast<int>(image.stride);
    config.output.u.RGBA.size = image.height * image.stride;
    VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK || size_t(config.output.width) != image.width
        || size_t(config.output.height) != image.height)
        return failed(image);
    image.ok = true;
    return image;
}

} // namespace

bool isJPEGData(const uint8_t* data, size_t size)
{
    if (size < 4)
        return false;
    if (data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return true;
    // Accepts data with another beginning when "Exif" stands at offset 6; the size test keeps the
    // comparison inside the data.
    return size > 10 && !memcmp(data + 6, "Exif", 4);
}

// An image that reaches a non-zero threshold goes by its pixel count: above 33177600 each side is
// cut to an eighth, above 8294400 to a quarter, above 2073600 to a half, else it stays and scale
// is ignored. So 3000 x 2000 becomes 1500 x 1000. Otherwise scale applies when both sides exceed
// 128: 300 x 200 at 0.5 gives 150 x 100. A JPEG that libjpeg has shrunk is judged by its reduced
// size.
DecodedImage scaleDownIfNeeds(
    DecodedImage image, bool decodePixels, uint32_t threshold, float scale)
{
    size_t pixelCount = image.width * image.height;
    double factor;
    if (threshold && pixelCount >= threshold) {
        if (pixelCount >= 33177601)
            factor = 1.0 / 8;
        else if (pixelCount > 8294400)
            factor = 1.0 / 4;
        else if (pixelCount >= 2073601)
            factor = 1.0 / 2;
        else
            return image;
    } else if (image.width > 128 && image.height > 128 && scale < 1 && scale > 0) {
        factor = scale;
    } else {
        return image;
    }
    // Fractions are cut off, so a side of 3 at an eighth comes to 0; such an image keeps its size.
    size_t width = static_cast<size_t>(image.width * factor);
    size_t height = static_cast<size_t>(image.height * factor);
    if (!width || !height)
        return image;
    // A probe has no pixels to scale and only gets the new numbers. If the smaller buffer cannot
    // be allocated, the image comes back at full size.
    if (decodePixels && image.pixels) {
        auto* pixels = static_cast<uint8_t*>(malloc(width * height * 4));
        if (!pixels)
            return image;
        CanvasCairo::scaleImageBuffer(image.pixels, static_cast<int32_t>(image.width),
            static_cast<int32_t>(image.height), static_cast<int32_t>(image.stride), pixels,
            static_cast<int32_t>(width), static_cast<int32_t>(height),
            static_cast<int32_t>(width * 4));
        free(image.pixels);
        image.pixels = pixels;
    }
    QUENDRIL_LOG_INFO(
        "Downscale image(%zu,%zu -> %zu,%zu)", image.width, image.height, width, height);
    image.width = width;
    image.height = height;
    image.stride = width * 4;
    return image;
}

// Data of an unrecognised format is returned undecoded. GIFs return without scaling, so their size
// is always the stated screen, which the animated image's frame buffer is allocated for.
DecodedImage decodeImage(
    const std::vector<uint8_t>& bytes, bool decodePixels, uint32_t threshold, float scale)
{
    const uint8_t* data = bytes.data();
    size_t size = bytes.size();
    DecodedImage image;
    // The four-byte signatures are compared only from 5 bytes on, so those comparisons cannot read
    // past the end.
    if (size < 5) {
        if (isJPEGData(data, size))
            image = decodeJPEG(data, size, decodePixels, threshold);
        else if (size == 4 && !memcmp(data, "GIF", 3))
            return decodeGIF(data, size, decodePixels);
        else
            return image;
    } else if (!memcmp(data, "\x89PNG", 4)) {
        image = decodePNG(data, size, decodePixels);
    } else if (isJPEGData(data, size)) {
        image = decodeJPEG(data, size, decodePixels, threshold);
    } else if (data[0] == 'G') {
        if (memcmp(data, "GIF", 3))
            return image;
        return decodeGIF(data, size, decodePixels);
    } else if (!memcmp(data, "RIFF", 4)) {
        image = decodeWebP(data, size, decodePixels);
    } else {
        return image;
    }
    if (!image.ok)
        return image;
    return scaleDownIfNeeds(image, decodePixels, threshold, scale);
}

DecodedImage decodeImageSize(const DecodeRequest& request)
{
    return decodeImage(request.data, false, request.downscaleThreshold, request.scale);
}

DecodedImage decodeImagePixels(const DecodeRequest& request)
{
    return decodeImage(request.data, true, request.downscaleThreshold, request.scale);
}

bool isAnimatedGIF(const std::vector<uint8_t>& data)
{
    if (data.size() < 4 || memcmp(data.data(), "GIF", 3))
        return false;
    // The pixels are decoded only to be thrown away: the size-only path does not look for a second
    // image.
    DecodedImage image = decodeGIF(data.data(), data.size(), true);
    free(image.pixels);
    return image.multiFrame;
}

// Animated GIF --------------------------------------------------------------

namespace {

// The position lives in the state, and a reader is made for each call from the source vector. That
// vector must therefore stay alive and unchanged while the file is open.
int animatedGIFRead(GifFileType* gif, GifByteType* out, int length)
{
    auto* state = static_cast<AnimatedGIFState*>(gif->UserData);
    if (length <= 0 || !state->source)
        return 0;
    ByteReader reader { state->source->data(), state->source->size(), state->readOffset };
    size_t count = reader.read(out, static_cast<size_t>(length));
    state->readOffset = reader.offset;
    return static_cast<int>(count);
}

bool openAnimatedGIF(AnimatedGIFState& state)
{
    // DGifOpen() reads the header at once, so the offset is reset before it. This is also what
    // starts a further play from the beginning.
    state.readOffset = 0;
    int error = 0;
    state.gif = state.source ? DGifOpen(&state, animatedGIFRead, &error) : nullptr;
    if (!state.gif)
        return false;
    if (!acceptableGIFScreen(
            size_t(std::max(state.gif->SWidth, 0)), size_t(std::max(state.gif->SHeight, 0)))) {
        closeGIF(state.gif);
        state.gif = nullptr;
        return false;
    }
    return true;
}

// Restores the background over the rectangles frames have drawn since the
// last restore. Pixels no frame has covered keep what they hold (the
// caller's zeroed target: transparent), so the work follows the frames'
// pixels, never the declared screen.
void restoreCanvas(AnimatedGIFState& state, uint8_t* target, size_t width, size_t height, const uint8_t fill[4])
{
    for (const AnimatedGIFState::Rectangle& drawn : state.drawnSinceRestore) {
        size_t right = std::min(drawn.right, width);
        size_t bottom = std::min(drawn.bottom, height);
        for (size_t y = drawn.top; y < bottom; ++y) {
            uint8_t* pixel = target + (y * width + drawn.left) * 4;
            for (size_t x = drawn.left; x < right; ++x, pixel += 4)
                memcpy(pixel, fill, 4);
        }
    }
    state.drawnSinceRestore.clear();
}

// Past this many rectangles between two restores (a file that never
// restores, played in a loop), they become the one rectangle around them:
// the list stays small, and such a restore comes at most once per this many
// frames drawn.
constexpr size_t kMaxDrawnRectangles = 256;

// Records the part of the frame on the screen as drawn.
void addDrawnRectangle(AnimatedGIFState& state, const GifImageDesc& desc, size_t width, size_t height)
{
    // Clips the frame to the screen: Left 90 and width 20 on a screen 100 wide give 90 up to, but
    // not including, 100. A frame wholly outside records nothing.
    long left = std::max(0L, long(desc.Left));
    long top = std::max(0L, long(desc.Top));
    long right = std::min(long(width), long(desc.Left) + std::max(desc.Width, 0));
    long bottom = std::min(long(height), long(desc.Top) + std::max(desc.Height, 0));
    if (right <= left || bottom <= top)
        return;
    AnimatedGIFState::Rectangle added { size_t(left), size_t(top), size_t(right), size_t(bottom) };
    auto contains = [](const AnimatedGIFState::Rectangle& outer, const AnimatedGIFState::Rectangle& inner) {
        return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right
            && outer.bottom >= inner.bottom;
    };
    std::vector<AnimatedGIFState::Rectangle>& drawn = state.drawnSinceRestore;
    // No rectangle in the list lies inside another: a frame already covered adds nothing, and a
    // larger one replaces those it covers. An animation that keeps redrawing one area thus holds a
    // single entry.
    for (const AnimatedGIFState::Rectangle& rectangle : drawn) {
        if (contains(rectangle, added))
            return;
    }
    drawn.erase(std::remove_if(drawn.begin(), drawn.end(),
                    [&](const AnimatedGIFState::Rectangle& rectangle) { return contains(added, rectangle); }),
        drawn.end());
    if (drawn.size() < kMaxDrawnRectangles) {
        drawn.push_back(added);
        return;
    }
    // The list is full, so the new rectangle grows until it encloses all the others and then takes
    // their place.
    for (const AnimatedGIFState::Rectangle& rectangle : drawn) {
        added.left = std::min(added.left, rectangle.left);
        added.top = std::min(added.top, rectangle.top);
        added.right = std::max(added.right, rectangle.right);
        added.bottom = std::max(added.bottom, rectangle.bottom);
    }
    drawn.assign(1, added);
}

// A broken file ends the animation: nothing more is read from it.
DecodedImage endAnimation(AnimatedGIFState& state, DecodedImage frame)
{
    // The frame keeps its width and height, which are all that
    // AnimatedGIFNativeImageDataImpl::prepareNextFrame() tests, so this call still passes for a
    // frame. The next one finds no plays left and ends the animation.
    closeAnimatedGIFDecoder(state);
    state.loopsLeft = 0;
    frame.ok = false;
    return frame;
}

} // namespace

// Makes sure the file is open while plays remain. loopsLeft counts the plays still to finish, the
// current one included; a negative value means endless.
bool prepareAnimatedGIF(AnimatedGIFState& state)
{
    if (!state.loopsLeft)
        return false;
    if (state.gif)
        return true;
    if (!openAnimatedGIF(state)) {
        QUENDRIL_LOG_ERROR("Could not open GIF file");
        return false;
    }
    // Closing the decoder frees the line as well, so each play allocates it again.
    if (!state.line)
        state.line = static_cast<uint8_t*>(malloc(65536));
    if (!state.line) {
        closeAnimatedGIFDecoder(state);
        return false;
    }
    return true;
}

// Reads records until one image has been drawn over what target holds, and leaves the file open at
// that place for the next call. target must therefore be the same screen-sized buffer each time.
// The end of a play is an answer of its own, with ok false and no new pixels. Without a target or
// plays left it returns before filling in the size, which the caller takes as the end.
DecodedImage nextFrameOfAnimatedGIF(AnimatedGIFState& state, uint8_t* target)
{
    DecodedImage frame;
    if (!target || !prepareAnimatedGIF(state))
        return frame;
    GifFileType* gif = state.gif;
    frame.pixels = target;
    frame.width = size_t(gif->SWidth);
    frame.height = size_t(gif->SHeight);
    frame.stride = frame.width * 4;
    // Control data holds for one image, so each call starts from these defaults; an image without
    // a control block gets the background restored first.
    bool restoreBackground = true;
    int transparent = kNoTransparentIndex;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return endAnimation(state, frame);
        if (type == TERMINATE_RECORD_TYPE) {
            // Closing first makes prepareAnimatedGIF() open the file anew. A negative loopsLeft is
            // not counted down, so the animation goes on without end. drawnSinceRestore is kept,
            // so that the next play can clear what this one left.
            closeAnimatedGIFDecoder(state);
            if (state.loopsLeft > 0)
                --state.loopsLeft;
            if (state.loopsLeft)
                prepareAnimatedGIF(state);
            frame.ok = false;
            frame.frameDelay = 0;
            return frame;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return endAnimation(state, frame);
            // Decided before the loop because the name stands only in the first block. The length
            // is checked before 11 bytes are compared.
            bool netscape = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11
                && !memcmp(block + 1, "NETSCAPE2.0", 11);
            bool first = true;
            while (block) {
                if (code == GRAPHICS_EXT_FUNC_CODE) {
                    if (block[0] != 4)
                        return endAnimation(state, frame);
                    // Low byte first: 44 and 1 make 44 + 256 = 300 hundredths, or 3 seconds.
                    frame.frameDelay = size_t(block[2]) | size_t(block[3]) << 8;
                    // Flags of 9 give (9 >> 2) & 7 = 2 and have bit 0 set, so the background is
                    // restored before this image and block[4] is its transparent index. With a
                    // disposal other than 2 or 3 the image is drawn over the earlier ones.
                    int disposal = (block[1] >> 2) & 7;
                    restoreBackground = disposal == 2 || disposal == 3;
                    transparent = (block[1] & 1) ? block[4] : kNoTransparentIndex;
                } else if (netscape && !first && !state.loopSeen && block[0] >= 3
                    && (block[0] == 3 || block[1] == 1)) {
                    // Taken once, since the block is met again in each play and would reset the
                    // count. A count of 3 sets loopsLeft to 3, and the ends of the plays bring it
                    // to 2, 1 and 0. A count of 0 means endless and becomes -1.
                    state.loopSeen = true;
                    int count = block[2] | block[3] << 8;
                    state.loopsLeft = count ? count : -1;
                }
                first = false;
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return endAnimation(state, frame);
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) {
            QUENDRIL_LOG_WARN("Unhandled record type!");
            continue;
        }
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return endAnimation(state, frame);
        const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
        if (!map)
            return endAnimation(state, frame);
        if (restoreBackground) {
            int background = gif->SBackGroundColor;
            // The background is an index into the screen's map, not the image's own. Without that
            // map, outside it, or when it equals this image's transparent index, the area becomes
            // transparent.
            const ColorMapObject* screenMap = gif->SColorMap;
            bool clear
                = background == transparent || !screenMap || background >= screenMap->ColorCount;
            uint8_t fill[4] = { 0, 0, 0, 0 };
            if (!clear) {
                const GifColorType& colour = screenMap->Colors[background];
                fill[0] = colour.Blue;
                fill[1] = colour.Green;
                fill[2] = colour.Red;
                fill[3] = 255;
            }
            restoreCanvas(state, target, frame.width, frame.height, fill);
        }
        if (!drawGIFImage(gif, state.line, target, frame.width, frame.height, map, transparent))
            return endAnimation(state, frame);
        // Has to follow the restore, which empties the list and would otherwise forget this
        // frame's area.
        addDrawnRectangle(state, gif->Image, frame.width, frame.height);
        frame.ok = true;
        return frame;
    }
}

// Does nothing on a state already closed. The source, the plays left and the drawn rectangles are
// not touched, as a further play needs them.
void closeAnimatedGIFDecoder(AnimatedGIFState& state)
{
    if (state.gif)
        closeGIF(state.gif);
    state.gif = nullptr;
    free(state.line);
    state.line = nullptr;
}

// Rounds up, so no part of a pixel is lost: 101 x 51 at 1.5 gives 152 x 77. A failing allocation
// is fatal, as create() is used.
BufferedNativeImageDataImpl* createScaledBufferedNativeImageData(
    size_t width, size_t height, float scale)
{
    return BufferedNativeImageDataImpl::create(static_cast<size_t>(std::ceil(width * scale)),
        static_cast<size_t>(std::ceil(height * scale)));
}

} // namespace Quendril
