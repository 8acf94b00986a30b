// Writes the small encoded images that the image decoder's tests and fuzz
// seeds read (tests/platform/canvas/images), each made with the format's own
// library encoder, plus a few hand-built or patched files for the failure
// cases. Run it again to remake them: image-fixtures <output directory>.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::string outputDirectory;

void save(const char* name, const Bytes& bytes)
{
    std::string path = outputDirectory + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
    fclose(file);
}

// The 4 x 4 straight RGBA picture of the PNG and WebP files: a translucent
// orange first pixel, opaque primaries, a transparent pixel and greys.
const uint8_t kPicture[16][4] = {
    { 255, 128, 0, 128 },
    { 255, 0, 0, 255 },
    { 0, 255, 0, 255 },
    { 0, 0, 255, 255 },
    { 0, 0, 0, 0 },
    { 10, 20, 30, 255 },
    { 200, 200, 200, 64 },
    { 255, 255, 255, 255 },
    { 90, 90, 90, 255 },
    { 255, 128, 0, 128 },
    { 0, 0, 255, 255 },
    { 0, 255, 0, 255 },
    { 255, 0, 0, 255 },
    { 10, 20, 30, 255 },
    { 0, 0, 0, 0 },
    { 1, 2, 3, 200 },
};

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void pngFlush(png_structp) { }

Bytes writePNG(bool interlaced, bool palette)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    std::vector<png_byte> indexes(16);
    if (palette) {
        for (int i = 0; i < 16; ++i) {
            size_t found = colours.size();
            for (size_t j = 0; j < colours.size(); ++j) {
                if (colours[j].red == kPicture[i][0] && colours[j].green == kPicture[i][1]
                    && colours[j].blue == kPicture[i][2] && alphas[j] == kPicture[i][3])
                    found = j;
            }
            if (found == colours.size()) {
                colours.push_back({ kPicture[i][0], kPicture[i][1], kPicture[i][2] });
                alphas.push_back(kPicture[i][3]);
            }
            indexes[i] = static_cast<png_byte>(found);
        }
    }
    png_set_IHDR(png, info, 4, 4, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA,
        interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    png_write_info(png, info);
    Bytes pixels(16 * 4);
    memcpy(pixels.data(), kPicture, pixels.size());
    png_bytep rows[4];
    for (int y = 0; y < 4; ++y)
        rows[y] = palette ? &indexes[y * 4] : &pixels[y * 16];
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGBA PNG of width x height whose pixel colour comes from
// colourAt(x, y).
template <typename ColourAt> Bytes writeSizedPNG(unsigned width, unsigned height, ColourAt colourAt)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    Bytes row(width * 4);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            std::array<uint8_t, 4> colour = colourAt(x, y);
            memcpy(&row[x * 4], colour.data(), 4);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

uint32_t crc32(const uint8_t* data, size_t length)
{
    uint32_t crc = 0xffffffff;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void appendChunk(Bytes& out, const char* type, const Bytes& payload)
{
    uint32_t length = static_cast<uint32_t>(payload.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(length >> shift));
    Bytes body(type, type + 4);
    body.insert(body.end(), payload.begin(), payload.end());
    out.insert(out.end(), body.begin(), body.end());
    uint32_t crc = crc32(body.data(), body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(crc >> shift));
}

// A header that claims 100000 x 100000 RGBA pixels, with one tiny stored
// deflate block as its only data.
Bytes writeHugeHeaderPNG()
{
    Bytes out = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    Bytes header = { 0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0, 8, 6, 0, 0, 0 };
    appendChunk(out, "IHDR", header);
    Bytes data = { 0x78, 0x01, 0x01, 0x10, 0x00, 0xef, 0xff };
    data.insert(data.end(), 16, 0);
    data.insert(data.end(), { 0x00, 0x10, 0x00, 0x01 });
    appendChunk(out, "IDAT", data);
    appendChunk(out, "IEND", {});
    return out;
}

Bytes writeJPEG(int width, int height, J_COLOR_SPACE space, const uint8_t* sample)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    int components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    Bytes row(width * components);
    for (int x = 0; x < width; ++x)
        memcpy(&row[x * components], sample, components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

int gifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

struct GIFFrame {
    int left, top, width, height;
    int delay, disposal, transparent;
    std::vector<uint8_t> indexes;
    bool interlaced = false;
};

// A 4-colour (black, red, green, blue) GIF of the given screen and frames;
// loopCount below 0 writes no NETSCAPE2.0 extension.
Bytes writeGIF(
    int width, int height, int loopCount, const std::vector<GIFFrame>& frames, bool controls)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &error);
    const GifColorType colours[] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    if (loopCount >= 0) {
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        uint8_t loop[]
            = { 1, static_cast<uint8_t>(loopCount), static_cast<uint8_t>(loopCount >> 8) };
        EGifPutExtensionBlock(gif, 3, loop);
        EGifPutExtensionTrailer(gif);
    }
    for (const GIFFrame& frame : frames) {
        if (controls) {
            uint8_t control[]
                = { static_cast<uint8_t>(frame.disposal << 2 | (frame.transparent >= 0 ? 1 : 0)),
                      static_cast<uint8_t>(frame.delay), static_cast<uint8_t>(frame.delay >> 8),
                      static_cast<uint8_t>(frame.transparent >= 0 ? frame.transparent : 0) };
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        EGifPutImageDesc(
            gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr);
        std::vector<uint8_t> indexes = frame.indexes;
        // Interlaced lines go in four passes: rows 0, 8, ...; 4, 12, ...;
        // 2, 6, ...; 1, 3, ...
        const int starts[] = { 0, 4, 2, 1 };
        const int steps[] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < (frame.interlaced ? 4 : 1); ++pass) {
            int start = frame.interlaced ? starts[pass] : 0;
            int step = frame.interlaced ? steps[pass] : 1;
            for (int y = start; y < frame.height; y += step)
                EGifPutLine(gif, &indexes[y * frame.width], frame.width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: image-fixtures <output directory>\n");
        return 2;
    }
    outputDirectory = argv[1];

    save("rgba.png", writePNG(false, false));
    save("rgba-interlaced.png", writePNG(true, false));
    save("rgba-palette.png", writePNG(false, true));
    save("huge-header.png", writeHugeHeaderPNG());
    // The page images of the replaced-frame tests: two plain sizes, a 20 x
    // 20 square of four opaque quadrants (red, green / blue, black).
    save("a.png", writeSizedPNG(200, 100, [](unsigned, unsigned) { return std::array<uint8_t, 4> { 0, 0, 255, 255 }; }));
    save("b.png", writeSizedPNG(300, 200, [](unsigned, unsigned) { return std::array<uint8_t, 4> { 0, 128, 0, 255 }; }));
    save("q.png", writeSizedPNG(20, 20, [](unsigned x, unsigned y) {
        if (y < 10)
            return x < 10 ? std::array<uint8_t, 4> { 255, 0, 0, 255 } : std::array<uint8_t, 4> { 0, 255, 0, 255 };
        return x < 10 ? std::array<uint8_t, 4> { 0, 0, 255, 255 } : std::array<uint8_t, 4> { 0, 0, 0, 255 };
    }));

    const uint8_t rgb[] = { 200, 100, 50 };
    save("rgb.jpg", writeJPEG(16, 16, JCS_RGB, rgb));
    const uint8_t grey[] = { 120 };
    save("grey.jpg", writeJPEG(8, 8, JCS_GRAYSCALE, grey));
    // Pure red in Adobe's inverted inks (255 = no ink).
    const uint8_t inks[] = { 255, 0, 0, 255 };
    save("cmyk.jpg", writeJPEG(8, 8, JCS_CMYK, inks));

    // Three frames: all red; a green and a blue dot over it (index 0 clear);
    // a cleared screen (disposal 2) with one green dot.
    std::vector<GIFFrame> frames = {
        { 0, 0, 4, 4, 10, 1, -1, std::vector<uint8_t>(16, 1) },
        { 1, 1, 2, 2, 20, 1, 0, { 2, 0, 0, 3 } },
        { 3, 3, 1, 1, 0, 2, 0, { 2 } },
    };
    save("animated-forever.gif", writeGIF(4, 4, 0, frames, true));
    save("animated-twice.gif", writeGIF(4, 4, 2, frames, true));
    save("animated-once.gif", writeGIF(4, 4, -1, frames, true));

    // Three 1 x 1 red frames at three corners of a 7196 x 7196 screen,
    // played forever: two keep what they drew, the third restores the
    // background, which must touch the frames' own pixels, not the screen
    // between them.
    std::vector<GIFFrame> corners = {
        { 0, 0, 1, 1, 0, 1, -1, { 1 } },
        { 7195, 7195, 1, 1, 0, 1, -1, { 1 } },
        { 0, 7195, 1, 1, 0, 2, -1, { 1 } },
    };
    save("scattered-frames.gif", writeGIF(7196, 7196, 0, corners, true));

    // Nine rows of stripes, plain and interlaced.
    std::vector<uint8_t> stripes;
    for (int y = 0; y < 9; ++y)
        stripes.insert(stripes.end(), 3, static_cast<uint8_t>(y % 4));
    GIFFrame striped { 0, 0, 3, 9, 0, 0, -1, stripes };
    save("stripes.gif", writeGIF(3, 9, -1, { striped }, false));
    striped.interlaced = true;
    save("stripes-interlaced.gif", writeGIF(3, 9, -1, { striped }, false));

    // One red 4 x 4 image moved to (2, 2) of a 4 x 4 screen: half of it lies
    // off the screen. The descriptor's position is patched in afterwards.
    Bytes offScreen
        = writeGIF(4, 4, -1, { { 0, 0, 4, 4, 0, 0, -1, std::vector<uint8_t>(16, 1) } }, false);
    offScreen[26] = 2;
    offScreen[28] = 2;
    save("off-screen.gif", offScreen);

    // A 2 x 2 image of indexes 0 to 3 whose screen map is cut to two colours:
    // indexes 2 and 3 point past the palette.
    Bytes overrun = writeGIF(2, 2, -1, { { 0, 0, 2, 2, 0, 0, -1, { 0, 1, 2, 3 } } }, false);
    overrun[10] = static_cast<uint8_t>((overrun[10] & ~7) | 0);
    overrun.erase(overrun.begin() + 13 + 6, overrun.begin() + 13 + 12);
    save("palette-overrun.gif", overrun);

    uint8_t bgra[16 * 4];
    for (int i = 0; i < 16; ++i) {
        bgra[i * 4] = kPicture[i][2];
        bgra[i * 4 + 1] = kPicture[i][1];
        bgra[i * 4 + 2] = kPicture[i][0];
        bgra[i * 4 + 3] = kPicture[i][3];
    }
    uint8_t* encoded = nullptr;
    size_t size = WebPEncodeLosslessBGRA(bgra, 4, 4, 16, &encoded);
    save("lossless.webp", Bytes(encoded, encoded + size));
    WebPFree(encoded);
    std::vector<uint8_t> solid(16 * 16 * 4);
    for (size_t i = 0; i < solid.size(); i += 4) {
        solid[i] = 50;
        solid[i + 1] = 100;
        solid[i + 2] = 200;
        solid[i + 3] = 255;
    }
    size = WebPEncodeBGRA(solid.data(), 16, 16, 64, 90, &encoded);
    save("lossy.webp", Bytes(encoded, encoded + size));
    WebPFree(encoded);
    return 0;
}
