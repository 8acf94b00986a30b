/*
 * Compresses tightly packed rows of 4-byte premultiplied pixels into a PNG or JPEG byte vector,
 * one row at a time. The PNG path turns each row into straight RGBA in a scratch buffer before
 * libpng sees it, while the JPEG path hands the caller's rows to libjpeg as they are. Both
 * libraries deliver their output through callbacks that append to the result vector. Errors the
 * libraries raise come back by longjmp to the setjmp in the encoding function, which frees its
 * state and returns an empty vector.
 */
#include "platform/canvas/image/ImageEncoder.h"

#include "platform/logging/Assertions.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>

namespace Quendril {

namespace {

    // One row of premultiplied pixels in the given order as straight RGBA.
    void unpremultiplyRow(const uint8_t* source, uint8_t* destination, uint32_t width, int order)
    {
        // Red and blue swap between bytes 0 and 2, so one index gives the other; green and alpha
        // stay at 1 and 3.
        int redIndex = order == PixelOrderRGBA ? 0 : 2;
        int blueIndex = 2 - redIndex;
        for (uint32_t x = 0; x < width; ++x, source += 4, destination += 4) {
            uint32_t alpha = source[3];
            uint8_t red = source[redIndex];
            uint8_t green = source[1];
            uint8_t blue = source[blueIndex];
            if (alpha != 255) {
                auto straight = [alpha](uint8_t channel) -> uint8_t {
                    // A fully transparent pixel has no colour to recover, and this also keeps the
                    // division from dividing by zero.
                    if (!alpha)
                        return 0;
                    // Adding half of alpha rounds to nearest: channel 64 at alpha 128 gives (16320
                    // + 64) / 128 = 128. A channel above its alpha is not valid premultiplied data
                    // and can pass 255, as 200 at alpha 100 gives 510, hence the clamp.
                    uint32_t value = (channel * 255u + alpha / 2) / alpha;
                    return value > 255 ? 255 : static_cast<uint8_t>(value);
                };
                red = straight(red);
                green = straight(green);
                blue = straight(blue);
            }
            destination[0] = red;
            destination[1] = green;
            destination[2] = blue;
            destination[3] = static_cast<uint8_t>(alpha);
        }
    }

    void appendPNGData(png_structp png, png_bytep data, png_size_t length)
    {
        auto* output = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
        output->insert(output->end(), data, data + length);
    }

    struct JPEGEncoderErrorManager {
        // Must stay the first member: leaveJPEGEncoding casts libjpeg's pointer to it back to the
        // whole struct.
        jpeg_error_mgr base;
        jmp_buf jump;
    };

    // libjpeg's own error exit ends the process: leave the encoding instead.
    [[noreturn]] void leaveJPEGEncoding(j_common_ptr info)
    {
        longjmp(reinterpret_cast<JPEGEncoderErrorManager*>(info->err)->jump, 1);
    }

    void silenceJPEGMessage(j_common_ptr) { }

    // Collects the compressed bytes in a vector, a block at a time.
    struct JPEGVectorDestination {
        // Must stay first, because of() casts info->dest back to this struct.
        jpeg_destination_mgr base;
        std::vector<uint8_t>* output;
        JOCTET block[16384];

        static JPEGVectorDestination* of(j_compress_ptr info)
        {
            return reinterpret_cast<JPEGVectorDestination*>(info->dest);
        }
        static void start(j_compress_ptr info)
        {
            JPEGVectorDestination* destination = of(info);
            destination->base.next_output_byte = destination->block;
            destination->base.free_in_buffer = sizeof(destination->block);
        }
        static void append(j_compress_ptr info, size_t length)
        {
            JPEGVectorDestination* destination = of(info);
            try {
                destination->output->insert(
                    destination->output->end(), destination->block, destination->block + length);
            } catch (...) {
                // No exception may cross libjpeg: fail the encoding instead.
                info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
            }
        }
        static boolean drain(j_compress_ptr info)
        {
            // Called when the block is full, so the whole block is appended and the free count is
            // not consulted; start() then makes it empty again.
            append(info, sizeof(of(info)->block));
            start(info);
            return TRUE;
        }
        static void finish(j_compress_ptr info)
        {
            JPEGVectorDestination* destination = of(info);
            // Only the used part of the last block is appended: with 16000 of 16384 bytes free,
            // 384 are.
            append(info, sizeof(destination->block) - destination->base.free_in_buffer);
        }
    };

} // namespace

std::vector<uint8_t> encodePNG(const uint8_t* pixels, uint32_t width, uint32_t height, int order)
{
    if (order != PixelOrderRGBA && order != PixelOrderBGRA)
        RELEASE_ASSERT_NOT_REACHED();
    std::vector<uint8_t> output;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return output;
    png_infop info = png_create_info_struct(png);
    // Straight colour of one row at a time: malloc'd so that a longjmp out
    // of libpng leaves nothing to unwind.
    uint8_t* row = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * 4 + 1));
    // The setjmp runs only once info and row exist, and a later libpng error lands here again with
    // a nonzero result. Clearing the output keeps a partly written PNG from being returned.
    if (!info || !row || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        free(row);
        output.clear();
        return output;
    }
    png_set_write_fn(png, &output, appendPNGData, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    size_t rowBytes = static_cast<size_t>(width) * 4;
    for (uint32_t y = 0; y < height; ++y) {
        unpremultiplyRow(pixels + y * rowBytes, row, width, order);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    free(row);
    return output;
}

std::vector<uint8_t> encodeJPEG(const uint8_t* pixels, uint32_t width, uint32_t height, int order)
{
    // A quality of -1 lies outside 0 to 100, so libjpeg's default stays in force.
    return encodeJPEG(pixels, width, height, order, -1);
}

std::vector<uint8_t> encodeJPEG(const uint8_t* pixels, uint32_t width, uint32_t height, int order, int quality)
{
    std::vector<uint8_t> output;
    jpeg_compress_struct info;
    JPEGEncoderErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = leaveJPEGEncoding;
    errors.base.output_message = silenceJPEGMessage;
    JPEGVectorDestination destination;
    destination.output = &output;
    destination.base.init_destination = JPEGVectorDestination::start;
    destination.base.empty_output_buffer = JPEGVectorDestination::drain;
    destination.base.term_destination = JPEGVectorDestination::finish;
    jpeg_create_compress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        output.clear();
        return output;
    }
    // Set after jpeg_create_compress, which zeroes the struct apart from its error manager.
    info.dest = &destination.base;
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    // JPEG has no alpha: the fourth byte is skipped and the premultiplied colours are stored, so
    // transparent areas come out as if over black.
    info.in_color_space = order == PixelOrderRGBA ? JCS_EXT_RGBA : JCS_EXT_BGRA;
    // Needs in_color_space already set, and must precede jpeg_set_quality, whose tables it would
    // otherwise overwrite.
    jpeg_set_defaults(&info);
    if (quality >= 0 && quality <= 100)
        jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    size_t rowBytes = static_cast<size_t>(width) * 4;
    while (info.next_scanline < info.image_height) {
        // libjpeg takes non-const rows but only reads them. Each write advances next_scanline,
        // which both picks the row and ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return output;
}

} // namespace Quendril
