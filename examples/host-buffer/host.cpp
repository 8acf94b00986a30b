// A small host of the Vexa web engine: loads a page, waits for its load
// report, renders it into a memory buffer, writes the buffer as a PNG, then
// evaluates a script in the page and prints the result.
//
//   host-buffer PAGE OUT.png [SCRIPT]     (PAGE: a URL or a file path)
#include <vexa/Vexa.h>
#include <vexa/WebContainer.h>

#include <ftw.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using VexaDelegate::WebContainer;

namespace {

// The engine calls its handlers on its own thread; the host's thread waits.
std::mutex lock;
std::condition_variable changed;
int loads = 0, renderings = 0;

void bump(int& counter)
{
    std::lock_guard<std::mutex> guard(lock);
    ++counter;
    changed.notify_all();
}

bool waitUntil(const std::function<bool()>& condition)
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(30), condition);
}

void putBig32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void writeChunk(FILE* file, const char* type, const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> chunk;
    putBig32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    uint32_t crc = 0xffffffffu;
    for (size_t i = 4; i < chunk.size(); ++i) {
        crc ^= chunk[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    putBig32(chunk, ~crc);
    fwrite(chunk.data(), 1, chunk.size(), file);
}

// Writes the buffer (32-bit pixels 0xAARRGGBB, premultiplied) as an RGBA
// PNG with stored (uncompressed) deflate blocks: no image library needed.
bool writePNG(const char* path, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    std::vector<unsigned char> raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0); // no row filter
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t pixel = pixels[y * width + x];
            uint32_t alpha = pixel >> 24;
            for (int shift : { 16, 8, 0 }) {
                uint32_t channel = (pixel >> shift) & 0xff;
                raw.push_back(static_cast<unsigned char>(alpha ? (channel * 255 + alpha / 2) / alpha : 0));
            }
            raw.push_back(static_cast<unsigned char>(alpha));
        }
    }
    std::vector<unsigned char> zlib { 0x78, 0x01 };
    for (size_t at = 0; at < raw.size(); at += 65535) {
        size_t size = std::min<size_t>(raw.size() - at, 65535);
        zlib.push_back(at + size == raw.size()); // the last block
        for (size_t value : { size, size ^ 0xffff }) // the length and its complement
            zlib.insert(zlib.end(), { static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8) });
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + size);
    }
    uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(zlib, (b << 16) | a);
    std::vector<unsigned char> header;
    putBig32(header, width);
    putBig32(header, height);
    header.insert(header.end(), { 8, 6, 0, 0, 0 }); // 8-bit RGBA
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    fwrite("\x89PNG\r\n\x1a\n", 1, 8, file);
    writeChunk(file, "IHDR", header);
    writeChunk(file, "IDAT", zlib);
    writeChunk(file, "IEND", {});
    return fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s PAGE OUT.png [SCRIPT]\n", argv[0]);
        return 2;
    }
    std::string page = argv[1];
    char* absolute = page.find(':') == std::string::npos ? realpath(argv[1], nullptr) : nullptr;
    if (absolute)
        page = std::string("file://") + absolute; // a file path
    free(absolute);
    const uint32_t width = 320, height = 240;
    std::vector<uint32_t> pixels(width * height);
    // The engine keeps its cookie jar and web storage in the data directory.
    char dataDirectory[] = "/tmp/host-buffer-XXXXXX";
    if (!mkdtemp(dataDirectory))
        return perror("mkdtemp"), 1;
    VexaDelegate::Vexa::Initialize(dataDirectory);
    WebContainer* container = WebContainer::CreateWithBuffer(pixels.data(), width, height,
        width * 4, 1.0f, "DejaVu Sans", "en-US", "UTC");
    container->RegisterOnPageLoadedHandler([](WebContainer*, const std::string&) { bump(loads); });
    container->RegisterOnRenderedHandler(
        [](WebContainer*, const WebContainer::RenderResult&) { bump(renderings); });
    container->LoadURL(page);
    int before = 0;
    bool ok = waitUntil([&] { return loads && (before = renderings, true); });
    if (ok) // renders the whole view once more, now that the page is complete
        container->SetNeedsFullRepainting();
    ok = ok && waitUntil([&] { return renderings > before; });
    if (!ok)
        fprintf(stderr, "%s: the page did not load and render in time\n", argv[0]);
    else if (!(ok = writePNG(argv[2], pixels, width, height)))
        perror(argv[2]);
    if (ok && argc > 3)
        printf("%s\n", container->EvaluateJavaScript(argv[3]).c_str());
    container->Destroy();
    VexaDelegate::Vexa::Finalize();
    // The data directory was this run's alone: it goes with what the page
    // left in it.
    nftw(
        dataDirectory, [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
    return ok ? 0 : 1;
}
