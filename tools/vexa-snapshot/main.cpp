// vexa-snapshot: renders a page through the embedding API into a platform
// image and writes it as a PNG. It loads libvexa.so like a host, makes a
// software platform-image container, loads a URL, a file or HTML text (or a
// built-in sample page), waits for the page to load, forces a full
// repaint and writes the pixels un-premultiplied as 8-bit RGBA. With
// --dump-dom it prints the loaded tree instead, with --dump-frames its frame
// tree, with --dump-layout its laid-out boxes and their rectangles. The
// engine's information lines are hidden unless --verbose; warnings and
// errors always show.
//
// Besides the engine's public headers it includes the buffer manager's: a
// platform image is one of the platform's surfaces, and that header belongs
// to the platform (here its stand-in), not to the engine.
#include "delegate/ResourceError.h"
#include "delegate/Settings.h"
#include "delegate/Vexa.h"
#include "delegate/WebContainer.h"
#include "platform/stubs/hostlibs/brix/brix_surface.h"
#include "SamplePage.h"

#include <png.h>

#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using VexaDelegate::Settings;

using VexaDelegate::WebContainer;

namespace {

constexpr const char* kDefaultUserAgent
    = "Mozilla/5.0 (like Gecko/54.0 Firefox/54.0) Quendril/1.3.7";

struct Options {
    unsigned width = 320;
    unsigned height = 240;
    float devicePixelRatio = 1.0f;
    std::string background; // "r, g, b, a"; empty keeps the engine's white
    std::string output = "snapshot.png";
    std::string dataDirectory;
    unsigned timeoutMS = 2000;
    bool dumpDOM = false;
    bool dumpFrames = false;
    bool dumpLayout = false;
    bool heapCensus = false;
    bool verbose = false;
    bool allowFileAccessFromFiles = false;
    bool outputGiven = false;
    bool sizeGiven = false;
    bool haveHTML = false;
    // --animation-times: milliseconds after the start of the page's
    // animation clock, one picture each.
    std::vector<uint64_t> animationTimes;
    std::string html;
    std::string url; // a URL or a file path
};

void printHelp(FILE* out)
{
    fprintf(out,
        "Usage: vexa-snapshot [options] [URL-or-file]\n"
        "Renders a page with the Vexa engine and writes it as a PNG.\n"
        "With neither a URL, a file nor --html, a built-in sample page is rendered (at\n"
        "800x600 unless --size, --width or --height says otherwise).\n"
        "\n"
        "Options:\n"
        "  --size WxH              view size in device pixels (default 320x240)\n"
        "  --width N, --height N   the same, one dimension at a time\n"
        "  --ratio R               device pixel ratio (default 1)\n"
        "  --background \"R, G, B, A\"\n"
        "                          background colour, four numbers 0-255 (default white)\n"
        "  --html TEXT             render this HTML text (may be empty)\n"
        "  --output PATH, -o PATH  the PNG to write (default snapshot.png)\n"
        "  --data-dir PATH         the engine's data directory (default a new temporary one)\n"
        "  --timeout MS            how long to wait for the page to load, and again for\n"
        "                          it to be shown, 1 to 600000 (default 2000); loads still\n"
        "                          running then are stopped and what is shown is written\n"
        "  --dump-dom              print the loaded document tree (\"| <html>\" form) instead\n"
        "                          of writing a PNG (unless --output is given too)\n"
        "  --dump-frames           print the page's frame tree (one line per frame, indented\n"
        "                          by depth) instead of writing a PNG (unless --output is\n"
        "                          given too)\n"
        "  --dump-layout           print the page's boxes after layout, one line per box as\n"
        "                          in --dump-frames, each ending in its border box\n"
        "                          \"x y width height\" in CSS pixels from the viewport\n"
        "                          origin, instead of writing a PNG (unless --output is\n"
        "                          given too)\n"
        "  --heap-census           after painting, print the collected blocks still\n"
        "                          reachable after a full collection, by kind and size\n"
        "  --animation-times T1,T2,...\n"
        "                          fix the animation clock at a start S before the page\n"
        "                          loads and write one PNG at each S + Ti milliseconds,\n"
        "                          named after --output with \"-Ti\" before \".png\"\n"
        "  --allow-file-access-from-files\n"
        "                          let a page opened from a file read other files (by\n"
        "                          XMLHttpRequest and fetch, and the pixels, rules and\n"
        "                          script errors of the files it loads); off by default,\n"
        "                          for a file may come from anyone\n"
        "  --verbose               show the engine's information lines on stderr\n"
        "  --help, -h              show this text\n");
}

// "R, G, B, A": four whole numbers 0-255 separated by commas.
bool validBackground(const std::string& text)
{
    const char* p = text.c_str();
    for (int i = 0; i < 4; ++i) {
        while (*p == ' ')
            ++p;
        if (*p < '0' || *p > '9')
            return false;
        char* end = nullptr;
        errno = 0;
        unsigned long value = strtoul(p, &end, 10);
        if (errno || value > 255)
            return false;
        p = end;
        while (*p == ' ')
            ++p;
        if (i < 3) {
            if (*p != ',')
                return false;
            ++p;
        }
    }
    return !*p;
}

bool parseUnsigned(const char* text, unsigned& out)
{
    char* end = nullptr;
    errno = 0;
    unsigned long value = strtoul(text, &end, 10);
    if (end == text || *end || errno || value == 0 || value > 16384)
        return false;
    out = static_cast<unsigned>(value);
    return true;
}

// Comma-separated whole numbers of milliseconds, 0 to 10^12, at most 1000.
bool parseAnimationTimes(const char* text, std::vector<uint64_t>& out)
{
    out.clear();
    const char* p = text;
    while (true) {
        if (*p < '0' || *p > '9')
            return false;
        char* end = nullptr;
        errno = 0;
        unsigned long long value = strtoull(p, &end, 10);
        if (errno || value > 1000000000000ull || out.size() >= 1000)
            return false;
        out.push_back(value);
        p = end;
        if (!*p)
            return true;
        if (*p != ',')
            return false;
        ++p;
    }
}

// The picture of one animation time: "a.png" and 500 give "a-500.png".
std::string animationFrameName(const std::string& output, uint64_t time)
{
    std::string base = output;
    std::string extension;
    size_t dot = base.rfind('.');
    size_t slash = base.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        extension = base.substr(dot);
        base.resize(dot);
    }
    return base + "-" + std::to_string(time) + (extension.empty() ? ".png" : extension);
}

// 0: run, 1: error, 2: help printed.
int parseArguments(int argc, char** argv, Options& options)
{
    auto value = [&](int& i) -> const char* {
        if (i + 1 >= argc) {
            fprintf(stderr, "vexa-snapshot: %s needs a value\n", argv[i]);
            return nullptr;
        }
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        const char* text = nullptr;
        if (option == "--help" || option == "-h") {
            printHelp(stdout);
            return 2;
        } else if (option == "--size") {
            if (!(text = value(i)))
                return 1;
            const char* cross = strchr(text, 'x');
            if (!cross || !parseUnsigned(std::string(text, cross).c_str(), options.width)
                || !parseUnsigned(cross + 1, options.height)) {
                fprintf(stderr, "vexa-snapshot: bad size '%s' (want WxH)\n", text);
                return 1;
            }
            options.sizeGiven = true;
        } else if (option == "--width" || option == "--height") {
            if (!(text = value(i)))
                return 1;
            if (!parseUnsigned(text, option == "--width" ? options.width : options.height)) {
                fprintf(stderr, "vexa-snapshot: bad %s '%s'\n", option.c_str() + 2, text);
                return 1;
            }
            options.sizeGiven = true;
        } else if (option == "--ratio") {
            if (!(text = value(i)))
                return 1;
            char* end = nullptr;
            options.devicePixelRatio = strtof(text, &end);
            if (end == text || *end || !(options.devicePixelRatio > 0)) {
                fprintf(stderr, "vexa-snapshot: bad device pixel ratio '%s'\n", text);
                return 1;
            }
        } else if (option == "--background") {
            if (!(text = value(i)))
                return 1;
            options.background = text;
            if (!validBackground(options.background)) {
                fprintf(stderr, "vexa-snapshot: bad background '%s' (want four numbers 0-255: R, G, B, A)\n", text);
                return 1;
            }
        } else if (option == "--html") {
            if (!(text = value(i)))
                return 1;
            options.haveHTML = true;
            options.html = text;
        } else if (option == "--output" || option == "-o") {
            if (!(text = value(i)))
                return 1;
            options.output = text;
            options.outputGiven = true;
        } else if (option == "--data-dir") {
            if (!(text = value(i)))
                return 1;
            options.dataDirectory = text;
        } else if (option == "--timeout") {
            if (!(text = value(i)))
                return 1;
            char* end = nullptr;
            errno = 0;
            long timeout = strtol(text, &end, 10);
            if (end == text || *end || errno || timeout < 1 || timeout > 600000) {
                fprintf(stderr, "vexa-snapshot: bad timeout '%s' (want 1 to 600000 ms)\n", text);
                return 1;
            }
            options.timeoutMS = static_cast<unsigned>(timeout);
        } else if (option == "--animation-times") {
            if (!(text = value(i)))
                return 1;
            if (!parseAnimationTimes(text, options.animationTimes)) {
                fprintf(stderr, "vexa-snapshot: bad animation-times '%s'\n", text);
                return 1;
            }
        } else if (option == "--dump-dom") {
            options.dumpDOM = true;
        } else if (option == "--dump-frames") {
            options.dumpFrames = true;
        } else if (option == "--dump-layout") {
            options.dumpLayout = true;
        } else if (option == "--heap-census") {
            options.heapCensus = true;
        } else if (option == "--verbose") {
            options.verbose = true;
        } else if (option == "--allow-file-access-from-files") {
            options.allowFileAccessFromFiles = true;
        } else if (!option.empty() && option[0] == '-') {
            fprintf(stderr, "vexa-snapshot: unknown option %s (see --help)\n", option.c_str());
            return 1;
        } else if (options.url.empty()) {
            options.url = option;
        } else {
            fprintf(stderr, "vexa-snapshot: more than one page given\n");
            return 1;
        }
    }
    if (options.haveHTML && !options.url.empty()) {
        fprintf(stderr, "vexa-snapshot: give either a URL/file or --html, not both\n");
        return 1;
    }
    if (!options.haveHTML && options.url.empty() && !options.sizeGiven) {
        options.width = VexaSnapshot::kSamplePageWidth;
        options.height = VexaSnapshot::kSamplePageHeight;
    }
    return 0;
}

bool waitFor(const std::function<bool()>& condition, unsigned milliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Posted operations of one thread run in order: once a marker posted after
// them has arrived, they have all run.
bool flushPosted(WebContainer* container, unsigned milliseconds)
{
    // Each flush sets a marker of its own: an earlier flush's marker must
    // not answer for a later one.
    static char markers[64];
    static unsigned next;
    char* marker = &markers[next++ % sizeof(markers)];
    container->SetUserData("vexa-snapshot-flush", marker);
    return waitFor(
        [&] { return container->GetUserData("vexa-snapshot-flush") == marker; }, milliseconds);
}

// Images still loading or decoding on the view's image pool may arrive after
// the page-loaded report (background images hold no load event): waits
// until the page has none left, or until the time is up.
bool waitForImages(WebContainer* container, unsigned milliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Written on the engine thread before the flush's marker arrives.
        static int loading;
        loading = -1;
        container->CallHandler("countLoadingImages", &loading);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !flushPosted(container, static_cast<unsigned>(left)))
            return false;
        if (loading <= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// How long the load waits for an answer once the page-loaded report is late:
// enough for an idle engine to answer, short beside any --timeout.
constexpr unsigned kBusyProbeMS = 250;

// The temporary data directory the run made (empty with --data-dir): the
// run removes it, with the cookie jar and storage the page left there, as
// it ends.
std::string temporaryDataDirectory;

void removeTemporaryDataDirectory()
{
    if (temporaryDataDirectory.empty())
        return;
    nftw(
        temporaryDataDirectory.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); },
        16, FTW_DEPTH | FTW_PHYS);
    temporaryDataDirectory.clear();
}

// Ends the run at once with a message, without waiting for the engine: it
// is still at work and would finish (or shut down) only when done.
[[noreturn]] void abandonRun(const std::string& message)
{
    fflush(stdout);
    removeTemporaryDataDirectory();
    std::string line = "vexa-snapshot: " + message + "\n";
    ssize_t ignored = write(2, line.data(), line.size());
    (void)ignored;
    _exit(1);
}

// Ends the run when a call into the engine, or a wait, passes its limit: the
// engine's calls may block while it is busy, so the limit is kept from
// another thread.
class Watchdog {
public:
    Watchdog()
        : m_thread([this] { watch(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void arm(std::chrono::steady_clock::time_point deadline, const std::string& message)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_deadline = deadline;
        m_message = message;
        m_armed = true;
        m_changed.notify_all();
    }
    void disarm()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_armed = false;
        m_changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        while (!m_quit) {
            if (!m_armed) {
                m_changed.wait(guard);
                continue;
            }
            if (m_changed.wait_until(guard, m_deadline) == std::cv_status::timeout && m_armed && !m_quit
                && std::chrono::steady_clock::now() >= m_deadline)
                abandonRun(m_message);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_message;
    bool m_armed { false };
    bool m_quit { false };
    std::thread m_thread;
};

// Surface words are premultiplied ARGB; PNG wants straight RGBA bytes.
bool writePNG(const std::string& path, brix_surface_h surface)
{
    brix_surface_info info;
    if (brix_surface_map(surface, BRIX_OPTION_READ, &info)) {
        fprintf(stderr, "vexa-snapshot: cannot map the image\n");
        return false;
    }
    std::vector<unsigned char> rows(static_cast<size_t>(info.width) * info.height * 4);
    for (uint32_t y = 0; y < info.height; ++y) {
        const unsigned char* row = info.planes[0].ptr + static_cast<size_t>(y) * info.planes[0].stride;
        for (uint32_t x = 0; x < info.width; ++x) {
            uint32_t word;
            memcpy(&word, row + x * 4, 4);
            unsigned alpha = word >> 24;
            unsigned char* out = &rows[(static_cast<size_t>(y) * info.width + x) * 4];
            if (alpha == 255) {
                // Opaque: the division below would give each channel back.
                out[0] = static_cast<unsigned char>(word >> 16);
                out[1] = static_cast<unsigned char>(word >> 8);
                out[2] = static_cast<unsigned char>(word);
                out[3] = 255;
                continue;
            }
            auto straight = [alpha](unsigned channel) -> unsigned char {
                if (!alpha)
                    return 0;
                unsigned value = (channel * 255 + alpha / 2) / alpha;
                return static_cast<unsigned char>(value > 255 ? 255 : value);
            };
            out[0] = straight((word >> 16) & 0xff);
            out[1] = straight((word >> 8) & 0xff);
            out[2] = straight(word & 0xff);
            out[3] = static_cast<unsigned char>(alpha);
        }
    }
    brix_surface_unmap(surface);

    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        fprintf(stderr, "vexa-snapshot: cannot write %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pngInfo = png ? png_create_info_struct(png) : nullptr;
    if (!png || !pngInfo || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pngInfo);
        fclose(file);
        fprintf(stderr, "vexa-snapshot: PNG encoding failed\n");
        return false;
    }
    png_init_io(png, file);
    // A snapshot is written once and read by tools: a light deflate level
    // and one filter for every row (the difference from the row above, which
    // turns a page's flat areas and repeated rows into zeros) instead of
    // trying all five per row. Choosing filters and deflating harder took
    // more time than painting an 800x600 page (273 against 74 M
    // instructions on a long text page), for files a tenth smaller; level 1
    // and the left difference cost as much and made files up to 1.7 times
    // larger on pages with gradients.
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, pngInfo, info.width, info.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, pngInfo);
    for (uint32_t y = 0; y < info.height; ++y)
        png_write_row(png, &rows[static_cast<size_t>(y) * info.width * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &pngInfo);
    return fclose(file) == 0;
}

} // namespace

int run(Options&);

int main(int argc, char** argv)
{
    Options options;
    int parsed = parseArguments(argc, argv, options);
    if (parsed)
        return parsed == 2 ? 0 : 1;

    // The engine's log shows warnings and errors unless the caller asks for
    // more, through --verbose or the variable itself.
    if (options.verbose)
        setenv("VEXA_LOG_PRIORITY", "verbose", 1);
    return run(options);
}

int run(Options& options)
{
    if (options.dataDirectory.empty()) {
        char pattern[] = "/tmp/vexa-snapshot-XXXXXX";
        if (!mkdtemp(pattern)) {
            perror("vexa-snapshot: mkdtemp");
            return 1;
        }
        options.dataDirectory = pattern;
        temporaryDataDirectory = pattern;
    }

    brix_surface_h image = brix_surface_create(
        static_cast<int>(options.width), static_cast<int>(options.height), BRIX_FORMAT_ARGB8888);
    if (!image) {
        fprintf(stderr, "vexa-snapshot: cannot make a %ux%u image\n", options.width,
            options.height);
        return 1;
    }

    // The page's load and its showing each get --timeout; a run that passes
    // a limit ends there with a message that says what the engine was doing,
    // without waiting for the engine (whose calls may block while it works).
    using Clock = std::chrono::steady_clock;
    const unsigned limit = options.timeoutMS;
    char viewText[64];
    snprintf(viewText, sizeof viewText, "a %ux%u view", options.width, options.height);
    const std::string hint = std::string(" (a large page, or ") + viewText + ", may need a larger --timeout)";
    Watchdog watchdog;
    auto loadDeadline = Clock::now() + std::chrono::milliseconds(limit);
    // The main thread's own waits end first and say more; the watchdog
    // catches a call that does not return.
    auto slack = std::chrono::milliseconds(kBusyProbeMS + 250);
    const std::string page = options.url.empty() ? std::string() : " " + options.url;
    watchdog.arm(loadDeadline + slack,
        "no page-loaded report within " + std::to_string(limit) + " ms; the engine is still busy with the page" + page + hint);

    VexaDelegate::Vexa::Initialize(options.dataDirectory.c_str());
    std::atomic<int> painted { 0 };
    WebContainer::WebContainerArguments arguments { options.width, options.height,
        options.devicePixelRatio, "DejaVu Sans", "en-US", "UTC" };
    WebContainer* container = WebContainer::CreateWithPlatformImage(
        arguments, [image] { return WebContainer::ExternalImageInfo { image }; },
        [&painted](WebContainer*, bool didPaint) {
            if (didPaint)
                ++painted;
        });

    if (!options.background.empty() || options.allowFileAccessFromFiles) {
        Settings* settings = Settings::Create(kDefaultUserAgent, "");
        if (!options.background.empty())
            settings->SetValue("backgroundColor", options.background);
        if (options.allowFileAccessFromFiles)
            settings->SetValue("allowFileAccessFromFiles", "True");
        container->SetSettings(settings);
    }
    std::atomic<bool> started { false }, loaded { false };
    std::mutex errorLock;
    std::vector<std::string> failedURLs;
    container->RegisterOnReceivedErrorHandler([&](WebContainer*, VexaDelegate::ResourceError* error) {
        std::lock_guard<std::mutex> guard(errorLock);
        failedURLs.push_back(error->GetUrl());
    });
    container->RegisterOnPageStartedHandler(
        [&started](WebContainer*, const std::string&) { started = true; });
    container->RegisterOnPageLoadedHandler(
        [&loaded](WebContainer*, const std::string&) { loaded = true; });

    // A fixed clock: the page's transitions and animations start at
    // kAnimationStart and move only when the pictures below ask.
    constexpr uint64_t kAnimationStart = 1000;
    if (!options.animationTimes.empty()) {
        uint64_t start = kAnimationStart;
        container->CallHandler("setAnimationTime", &start);
    }
    if (options.haveHTML)
        container->LoadData(options.html);
    else if (!options.url.empty())
        container->LoadURL(options.url);
    else
        container->LoadData(VexaSnapshot::kSamplePage);

    auto untilDeadline = [](Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<unsigned>(left) : 0u;
    };
    int status = 0;
    if (!waitFor([&] { return loaded.load(); }, untilDeadline(loadDeadline))) {
        if (!flushPosted(container, kBusyProbeMS)) {
            abandonRun("no page-loaded report within " + std::to_string(limit) + " ms; the engine is still busy with the page"
                + page + hint);
        }
        fprintf(stderr, "vexa-snapshot: %s within %u ms; writing what is shown\n",
            started ? "no page-loaded report" : "the page did not start loading", limit);
        // What is still loading (a server that never answers) is stopped:
        // the page is shown as it is, and the engine shuts down promptly.
        container->StopLoading();
    }
    auto showDeadline = Clock::now() + std::chrono::milliseconds(limit);
    const std::string late = " within " + std::to_string(limit) + " ms; the engine is still busy with the page" + page + hint;
    watchdog.arm(showDeadline + slack, "the page was not shown" + late);
    if (!flushPosted(container, untilDeadline(showDeadline)))
        abandonRun("the engine did not answer" + late);
    // Images that never arrive leave a part of the showing's time (a
    // quarter, at most a second) for painting what is there.
    auto imagesDeadline = showDeadline - std::chrono::milliseconds(std::min(limit / 4, 1000u));
    if (!waitForImages(container, untilDeadline(imagesDeadline))) {
        fprintf(stderr, "vexa-snapshot: images were still loading after %u ms; writing what is shown\n", limit);
        container->StopLoading();
    }
    {
        // The page's own load failed: the engine shows its "Cannot open
        // page" document, and the snapshot fails.
        std::string pageURL = container->GetURL();
        std::lock_guard<std::mutex> guard(errorLock);
        for (const std::string& url : failedURLs) {
            if (url == pageURL) {
                fprintf(stderr, "vexa-snapshot: Cannot open page %s\n", url.c_str());
                status = 1;
                break;
            }
        }
    }
    if (options.dumpDOM) {
        container->CallHandler("writeDocumentTree", stdout);
        if (!flushPosted(container, untilDeadline(showDeadline)))
            abandonRun("the document tree was not written" + late);
        fflush(stdout);
    }
    if (options.dumpFrames) {
        container->CallHandler("writeFrameTree", stdout);
        if (!flushPosted(container, untilDeadline(showDeadline)))
            abandonRun("the frame tree was not written" + late);
        fflush(stdout);
    }
    if (options.dumpLayout) {
        container->CallHandler("writeLayoutTree", stdout);
        if (!flushPosted(container, untilDeadline(showDeadline)))
            abandonRun("the layout tree was not written" + late);
        fflush(stdout);
    }
    bool writeImage
        = (!options.dumpDOM && !options.dumpFrames && !options.dumpLayout) || options.outputGiven;
    if (writeImage && !status && !options.animationTimes.empty()) {
        for (uint64_t time : options.animationTimes) {
            uint64_t at = kAnimationStart + time;
            container->CallHandler("setAnimationTime", &at);
            int before = painted;
            container->SetNeedsFullRepainting();
            if (!waitFor([&] { return painted > before; }, untilDeadline(showDeadline)))
                abandonRun("the page was not painted" + late);
            // The clock stands still: later renderings paint the same.
            if (!flushPosted(container, untilDeadline(showDeadline)))
                abandonRun("the engine did not answer" + late);
            std::string name = animationFrameName(options.output, time);
            if (writePNG(name, image)) {
                printf("%s: %ux%u\n", name.c_str(), options.width, options.height);
            } else {
                status = 1;
                break;
            }
        }
        writeImage = false;
    } else if (writeImage && !status) {
        int before = painted;
        container->SetNeedsFullRepainting();
        if (!waitFor([&] { return painted > before; }, untilDeadline(showDeadline)))
            abandonRun("the page was not painted" + late);
    }
    if (options.heapCensus) {
        container->CallHandler("writeHeapCensus", stdout);
        if (!flushPosted(container, untilDeadline(showDeadline)))
            abandonRun("the heap census was not written" + late);
        fflush(stdout);
    }
    // The engine has answered and painted: it shuts down promptly.
    watchdog.disarm();
    container->Destroy();
    VexaDelegate::Vexa::Finalize();
    removeTemporaryDataDirectory();

    if (!status && writeImage) {
        if (writePNG(options.output, image))
            printf("%s: %ux%u\n", options.output.c_str(), options.width, options.height);
        else
            status = 1;
    }
    brix_surface_destroy(image);
    return status;
}
