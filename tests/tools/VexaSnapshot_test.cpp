// The snapshot host: a separate program linked against libvexa.so, run as a
// user runs it.
#include "SnapshotProcess.h"
#include "platform/canvas/PixelComparison.h"

#include <gtest/gtest.h>

#include <png.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct Image {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::array<unsigned char, 4>> pixels;
};

bool readPNG(const std::string& path, Image& image)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.pixels.resize(static_cast<size_t>(png.width) * png.height);
    return png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr);
}

using VexaTest::linesOf;
using VexaTest::run;
using VexaTest::temporaryPath;

TEST(VexaSnapshot, EmptyHTMLShowsTheBackgroundColourInEveryPixel)
{
    struct Case {
        const char* background;
        const char* ratio;
        std::array<unsigned char, 4> pixel;
    };
    // Half-transparent colours come back un-premultiplied.
    const Case cases[] = {
        { "0, 128, 255, 255", "1", { 0, 128, 255, 255 } },
        { "255, 0, 0, 128", "1", { 255, 0, 0, 128 } },
        { "0, 128, 255, 255", "0.5", { 0, 128, 255, 255 } },
        { "0, 128, 255, 255", "2", { 0, 128, 255, 255 } },
    };
    for (const Case& c : cases) {
        std::string output = temporaryPath("page.png");
        ASSERT_EQ(run("--html '' --timeout 20000 --ratio " + std::string(c.ratio) + " --background '"
                      + c.background + "' --output '" + output + "'"),
            0);
        Image image;
        ASSERT_TRUE(readPNG(output, image)) << output;
        EXPECT_EQ(image.width, 320u);
        EXPECT_EQ(image.height, 240u);
        size_t matching = 0;
        for (const auto& pixel : image.pixels)
            matching += pixel == c.pixel;
        EXPECT_EQ(matching, image.pixels.size()) << c.background << " at ratio " << c.ratio;
    }
}

TEST(VexaSnapshot, RendersTheSamplePageAtTheAskedSize)
{
    std::string output = temporaryPath("sample.png");
    std::string printed;
    ASSERT_EQ(run("--size 64x48 --ratio 2 --timeout 20000 -o '" + output + "'", &printed), 0);
    EXPECT_EQ(printed, output + ": 64x48\n");
    Image image;
    ASSERT_TRUE(readPNG(output, image));
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 48u);
    // The sample's header starts dark at the left.
    EXPECT_LT(image.pixels[0][0], 60);
    EXPECT_EQ(image.pixels[0][3], 255);
}

TEST(VexaSnapshot, TheDefaultSampleIsAnEightHundredBySixHundredPicture)
{
    std::string output = temporaryPath("default-sample.png");
    std::string printed, errors;
    ASSERT_EQ(run("--timeout 20000 -o '" + output + "'", &printed, &errors), 0);
    EXPECT_EQ(printed, output + ": 800x600\n");
    // The page warns about nothing it uses.
    EXPECT_EQ(errors, "");
    Image image;
    ASSERT_TRUE(readPNG(output, image));
    ASSERT_EQ(image.width, 800u);
    ASSERT_EQ(image.height, 600u);
    // The header's gradient starts dark at the left and the canvas's first
    // bar, drawn by the page's script, is blue.
    auto at = [&](unsigned x, unsigned y) { return image.pixels[y * image.width + x]; };
    EXPECT_LT(at(4, 4)[0], 60);
    EXPECT_GT(at(438, 455)[2], at(438, 455)[0]);
    EXPECT_LT(at(438, 455)[1], 200);
}

TEST(VexaSnapshot, HelpListsTheOptionsAndBadArgumentsFail)
{
    std::string help;
    EXPECT_EQ(run("--help", &help), 0);
    for (const char* option : { "--size", "--ratio", "--background", "--output", "--html" })
        EXPECT_NE(help.find(option), std::string::npos) << option;
    for (const char* bad : { "--size 10", "--size 0x5", "--ratio -1", "--bogus", "--output",
             "--html x page.html", "--background 1,2", "--background 300", "--background '1, 2, 3, 256'",
             "--timeout -1", "--timeout 0", "--timeout 99999999" })
        EXPECT_EQ(run(bad), 1) << bad;
}

TEST(VexaSnapshot, ARunStopsAtItsTimeLimitAndSaysWhatTheEngineIsDoing)
{
    // A very large view whose page keeps the engine busy for ten seconds (a
    // fast machine sets up and paints the view alone within the longer
    // limit): the run ends near its limit, not when the engine is done,
    // fails, writes no image, and says the engine is busy and what to raise.
    const std::string busyPage = "'<script>for (var end = Date.now() + 10000; Date.now() < end;);</script>'";
    for (const char* timeout : { "50", "2000" }) {
        std::string output = temporaryPath("late.png");
        std::string errors;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(run("--size 16384x16384 --html " + busyPage + " --timeout " + timeout + " -o '" + output + "'", nullptr,
                      &errors),
            1)
            << timeout;
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_NE(errors.find(std::string(" within ") + timeout + " ms; the engine is still busy"), std::string::npos)
            << errors;
        EXPECT_NE(errors.find("a 16384x16384 view, may need a larger --timeout"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("did not start loading"), std::string::npos) << errors;
        EXPECT_NE(access(output.c_str(), F_OK), 0) << timeout;
        // Far below what the engine needs, with room for a busy machine.
        EXPECT_LT(seconds, 20) << timeout;
    }
}

TEST(VexaSnapshot, ASlowPageEndsTheRunAtItsLimitAndIsNamed)
{
    // 800 KB of formatting elements misnested around blocks: seconds of
    // tree building, far past a one-second limit (which leaves a loaded
    // machine the time to start the load: a page that has not started is
    // shown as it is).
    std::string page = temporaryPath("slow.html");
    {
        std::ofstream file(page);
        for (int i = 0; i < 1000; ++i) {
            for (int j = 0; j < 100; ++j)
                file << "<a><div>";
            file << "</a>";
        }
    }
    std::string output = temporaryPath("slow.png");
    std::string errors;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run("--timeout 1000 -o '" + output + "' '" + page + "'", nullptr, &errors), 1);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    // Which wait passes the limit first depends on the machine's load (the
    // load's report, the showing, or the engine's answer between them);
    // every message names the limit, the state and the page.
    EXPECT_NE(errors.find(" within 1000 ms; the engine is still busy with the page " + page), std::string::npos)
        << errors;
    EXPECT_NE(access(output.c_str(), F_OK), 0);
    EXPECT_LT(seconds, 20);
}

TEST(VexaSnapshot, AnOrdinaryRunWritesNothingToStandardError)
{
    // No warning from the built-in style sheet or anything else.
    for (const char* source : { "", "--html '<!DOCTYPE html><p>x</p><select></select>'" }) {
        std::string errors;
        EXPECT_EQ(run(std::string("--timeout 20000 -o '") + temporaryPath("quiet.png") + "' " + source, nullptr, &errors), 0);
        EXPECT_EQ(errors, "") << source;
    }
}

// Serves one page over HTTP on 127.0.0.1 to every connection until stopped;
// one that stalls answers only /page.html and holds every other request
// open, unanswered, until it is stopped.
class OnePageServer {
public:
    explicit OnePageServer(const std::string& body, bool stalls = false)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_socket, 8);
        socklen_t length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body;
        m_thread = std::thread([this, response, stalls] {
            for (;;) {
                int client = accept(m_socket, nullptr, nullptr);
                if (client < 0)
                    return;
                char buffer[4096];
                std::string request;
                while (request.find("\r\n\r\n") == std::string::npos) {
                    ssize_t count = recv(client, buffer, sizeof buffer, 0);
                    if (count <= 0)
                        break;
                    request.append(buffer, static_cast<size_t>(count));
                }
                bool stop = request.compare(0, 4, "STOP") == 0;
                if (!stop && stalls && request.compare(0, 15, "GET /page.html ") != 0) {
                    m_held.push_back(client);
                    continue;
                }
                if (!stop) {
                    ssize_t sent = send(client, response.data(), response.size(), MSG_NOSIGNAL);
                    (void)sent;
                }
                close(client);
                if (stop)
                    return;
            }
        });
    }
    ~OnePageServer()
    {
        // Wakes the accept loop with a connection that asks it to end.
        int stopper = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        if (!connect(stopper, reinterpret_cast<sockaddr*>(&address), sizeof address)) {
            ssize_t sent = send(stopper, "STOP\r\n\r\n", 8, MSG_NOSIGNAL);
            (void)sent;
        }
        close(stopper);
        m_thread.join();
        for (int held : m_held)
            close(held);
        close(m_socket);
    }
    std::string url(const char* path = "/page.html") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    int m_socket { -1 };
    unsigned short m_port { 0 };
    std::thread m_thread;
    std::vector<int> m_held;
};

// A page, or a style sheet, script or image of it, that a server never
// answers: the run ends within its limit plus two seconds (beyond what a run
// without a stall costs) and writes what is shown (the red square before the
// stalled element). Without a limit of its own the program would wait for a
// transfer that never ends, so each run is killed after half a minute.
TEST(VexaSnapshot, AStalledLoadEndsAtTheLimitAndWritesWhatIsShown)
{
    const std::string square = "<div style='width:40px;height:40px;background:red'></div>";
    struct Case {
        const char* what;
        std::string page;
        const char* path;
        bool showsSquare;
    } cases[] = {
        { "page", square, "/never.html", false },
        { "style sheet", square + "<link rel=stylesheet href=/never.css>", "/page.html", true },
        { "script", square + "<script src=/never.js></script><p>after</p>", "/page.html", true },
        { "image", square + "<img src=/never.png>", "/page.html", true },
        { "background image", square + "<div style='width:9px;height:9px;background:url(/never.png)'></div>", "/page.html",
            true },
    };
    const int timeoutMS = 3000;
    // What a run costs when nothing stalls (start-up, a small page, shutdown)
    // on this machine at this moment: the limit is checked beyond it, so that
    // a loaded machine's slow start does not count against the stop.
    long long baselineMS;
    {
        OnePageServer server(square);
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(run("--timeout 20000 -o '" + temporaryPath("quick.png") + "' '" + server.url() + "'", nullptr, nullptr, 30), 0);
        baselineMS = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
    for (const Case& c : cases) {
        OnePageServer server(c.page, true);
        std::string output = temporaryPath("stalled.png");
        std::string errors;
        auto start = std::chrono::steady_clock::now();
        int status = run("--timeout " + std::to_string(timeoutMS) + " -o '" + output + "' '" + server.url(c.path) + "'",
            nullptr, &errors, 30);
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(status, 0) << c.what << ": " << errors;
        EXPECT_LT(elapsed, timeoutMS + 2000 + baselineMS) << c.what << " (a run without a stall took " << baselineMS << " ms)";
        Image image;
        ASSERT_TRUE(readPNG(output, image)) << c.what << ": " << errors;
        std::array<unsigned char, 4> red = { 255, 0, 0, 255 };
        EXPECT_EQ(image.pixels[20 * image.width + 20] == red, c.showsSquare) << c.what;
    }
}

TEST(VexaSnapshot, DumpDomPrintsTheLoadedTreeQuietly)
{
    const std::string page = "<!DOCTYPE html><html><head><title>T</title></head><body><p id=x>Hi <b>there</b></body></html>";
    const std::string expected = "| <!DOCTYPE html>\n| <html>\n|   <head>\n|     <title>\n|       \"T\"\n|   <body>\n"
                                 "|     <p>\n|       id=\"x\"\n|       \"Hi \"\n|       <b>\n|         \"there\"\n";
    std::string file = temporaryPath("page.html");
    std::ofstream(file) << page;
    OnePageServer server(page);
    for (const std::string& source : { "'" + file + "'", server.url() }) {
        std::string printed, errors;
        EXPECT_EQ(run("--dump-dom --timeout 20000 " + source, &printed, &errors), 0) << source;
        EXPECT_EQ(printed, expected) << source << errors;
        // The page loaded (no time-out line) and no information line shows.
        EXPECT_EQ(errors.find("no page-loaded report"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("I/"), std::string::npos) << errors;
    }
    std::string errors;
    run("--verbose --dump-dom --timeout 20000 '" + file + "'", nullptr, &errors);
    EXPECT_NE(errors.find("I/"), std::string::npos);
}

// A page opened from a file reads no other file, unless the run allows it.
TEST(VexaSnapshot, AFilePageReadsOtherFilesOnlyWithTheFlag)
{
    std::string page = temporaryPath("untrusted.html");
    std::string folder = page.substr(0, page.rfind('/'));
    std::ofstream(folder + "/secret.txt") << "local secret";
    std::ofstream(page) << "<p id=out>waiting</p><script>fetch('file://" + folder
            + "/secret.txt').then(r => r.text(), () => 'refused').then(t => out.textContent = t);</script>";
    const struct {
        const char* flag;
        const char* shown;
    } cases[] = { { "", "\"refused\"" }, { "--allow-file-access-from-files ", "\"local secret\"" } };
    for (const auto& c : cases) {
        std::string printed;
        EXPECT_EQ(run(std::string("--dump-dom --timeout 20000 ") + c.flag + "'" + page + "'", &printed), 0) << c.flag;
        EXPECT_NE(printed.find(c.shown), std::string::npos) << c.flag << printed;
    }
    std::string help;
    run("--help", &help);
    EXPECT_NE(help.find("--allow-file-access-from-files"), std::string::npos);
}

TEST(VexaSnapshot, DumpLayoutEndsEveryFrameLineInItsBorderBox)
{
    // Blocks only: the layout form has the frame tree's lines, each box's
    // followed by four lengths.
    std::string file = temporaryPath("page.html");
    std::ofstream(file) << "<!DOCTYPE html><div id=main style='height: 40px'><p id=a></p></div>";
    std::string frames, layout, errors;
    ASSERT_EQ(run("--dump-frames --size 800x600 --timeout 20000 '" + file + "'", &frames), 0);
    ASSERT_EQ(run("--dump-layout --size 800x600 --timeout 20000 '" + file + "'", &layout, &errors), 0)
        << errors;
    std::vector<std::string> frameLines = linesOf(frames);
    std::vector<std::string> layoutLines = linesOf(layout);
    ASSERT_EQ(frameLines.size(), layoutLines.size()) << layout;
    ASSERT_GE(frameLines.size(), 4u) << frames;
    for (size_t i = 0; i < frameLines.size(); ++i) {
        const std::string& line = layoutLines[i];
        ASSERT_EQ(line.compare(0, frameLines[i].size() + 1, frameLines[i] + " "), 0) << line;
        std::string lengths = line.substr(frameLines[i].size() + 1);
        double x, y, width, height;
        char rest;
        EXPECT_EQ(sscanf(lengths.c_str(), "%lf %lf %lf %lf%c", &x, &y, &width, &height, &rest), 4)
            << line;
        EXPECT_EQ(lengths.find_first_of("eE+"), std::string::npos) << line;
    }
    EXPECT_EQ(errors.find("vexa-snapshot:"), std::string::npos) << errors;
}

TEST(VexaSnapshot, PagesPaintTheirBlockBoxes)
{
    struct Probe {
        unsigned x, y;
        std::array<unsigned char, 4> pixel;
    };
    struct Case {
        std::string body;
        std::vector<Probe> probes;
    };
    const std::array<unsigned char, 4> white { 255, 255, 255, 255 };
    const Case cases[] = {
        // The three-dimensional styles shade black: the top of an inset
        // border dark, its bottom light.
        { "<div style=\"width:80px;height:80px;border:10px inset black\"></div>",
            { { 50, 5, { 171, 171, 171, 255 } }, { 50, 95, { 238, 238, 238, 255 } } } },
        { "<div style=\"width:100px;height:40px;border-top:10px groove red\"></div>",
            { { 50, 2, { 170, 0, 0, 255 } }, { 50, 7, { 255, 0, 0, 255 } }, { 50, 30, white },
                // The sides without a style paint nothing.
                { 50, 51, white }, { 101, 20, white } } },
        { "<div style=\"height:50px;background:blue\"><div style=\"width:20px;height:20px;background:lime\"></div></div>",
            { { 10, 10, { 0, 255, 0, 255 } }, { 30, 10, { 0, 0, 255, 255 } }, { 30, 60, white } } },
        // A form control with appearance none keeps its CSS box.
        { "<input style=\"display:block;width:40px;height:20px;border:0;background:blue\">"
          "<input style=\"display:block;width:40px;height:20px;border:0;background:blue;appearance:none\">",
            { { 20, 10, { 0, 0, 255, 255 } }, { 20, 30, { 0, 0, 255, 255 } }, { 60, 30, white } } },
        // A relatively positioned inline element paints its content in its
        // own stacking context, moved by its offset.
        { "<span style=\"position:relative;left:50px\"><span style=\"padding:0 10px;background:lime\">&nbsp;</span></span>",
            { { 60, 10, { 0, 255, 0, 255 } }, { 10, 10, white } } },
        // An inline block inside it moves with it once.
        { "<span style=\"position:relative;left:50px\"><span style=\"display:inline-block;width:20px;height:20px;background:lime\"></span></span>",
            { { 60, 10, { 0, 255, 0, 255 } }, { 110, 10, white } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string output = temporaryPath("blocks.png");
        ASSERT_EQ(run("--timeout 20000 --html '<body style=\"margin:0\">" + c.body + "</body>' -o '" + output + "'"), 0);
        Image image;
        ASSERT_TRUE(readPNG(output, image)) << output;
        for (const Probe& probe : c.probes)
            EXPECT_EQ(image.pixels[probe.y * image.width + probe.x], probe.pixel) << probe.x << "," << probe.y;
    }
}

TEST(VexaSnapshot, ABodyBackgroundCoversTheWholeView)
{
    // Without an html background the body's is the root background: it
    // fills the view beyond the body's box, which paints none of its own.
    std::string output = temporaryPath("body.png");
    ASSERT_EQ(run("--timeout 20000 --html '<body style=\"margin:20px;height:50px;background:rgb(0,128,0)\"></body>' -o '"
                  + output + "'"),
        0);
    Image image;
    ASSERT_TRUE(readPNG(output, image)) << output;
    for (size_t at : { size_t(0), image.pixels.size() / 2, image.pixels.size() - 1 })
        EXPECT_EQ(image.pixels[at], (std::array<unsigned char, 4> { 0, 128, 0, 255 })) << at;
}

TEST(VexaSnapshot, TheBodysMarginAttributesPlaceItsContent)
{
    // leftmargin and topmargin give both sides of their axis.
    std::string output = temporaryPath("margins.png");
    ASSERT_EQ(run("--timeout 20000 --html '<body leftmargin=20 topmargin=5><div style=\"height:10px;background:blue\">"
                  "</div></body>' -o '" + output + "'"),
        0);
    Image image;
    ASSERT_TRUE(readPNG(output, image)) << output;
    const std::array<unsigned char, 4> white { 255, 255, 255, 255 };
    const std::array<unsigned char, 4> blue { 0, 0, 255, 255 };
    auto at = [&](unsigned x, unsigned y) { return image.pixels[y * image.width + x]; };
    EXPECT_EQ(at(19, 10), white);
    EXPECT_EQ(at(20, 5), blue);
    EXPECT_EQ(at(20, 4), white);
    EXPECT_EQ(at(image.width - 21, 14), blue);
    EXPECT_EQ(at(image.width - 20, 14), white);
    EXPECT_EQ(at(20, 15), white);
}

// Writes a page beside nothing else and answers its path; its images are
// named by absolute file URLs of the fixture folder.
std::string writePage(const std::string& body)
{
    std::string path = temporaryPath("page.html");
    std::ofstream(path) << "<!DOCTYPE html><body style='margin:0'>" << body << "</body>";
    return path;
}

std::string fixture(const char* name) { return std::string("file://") + VEXA_IMAGE_FIXTURES_DIR + "/" + name; }

// The animated fixture with its first frame held for 655 s instead of 0.1 s,
// written beside the page: a snapshot shows the first frame however long the
// run takes from the first paint to the one it writes (an instrumented build
// takes longer than 0.1 s).
std::string heldFirstFrameGIF()
{
    std::ifstream in(std::string(VEXA_IMAGE_FIXTURES_DIR) + "/animated-once.gif", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first graphic control extension: 21 F9 04, flags, delay (16 bits, little-endian).
    size_t control = bytes.find("\x21\xF9\x04");
    EXPECT_NE(control, std::string::npos);
    if (control != std::string::npos && control + 5 < bytes.size())
        bytes[control + 4] = bytes[control + 5] = '\xFF';
    std::string path = temporaryPath("held.gif");
    std::ofstream(path, std::ios::binary) << bytes;
    return "file://" + path;
}

TEST(VexaSnapshot, PagesPaintTheirImages)
{
    struct Probe {
        unsigned x, y;
        std::array<unsigned char, 4> pixel;
    };
    struct Case {
        std::string body;
        const char* ratio;
        std::vector<Probe> probes;
    };
    const std::array<unsigned char, 4> white { 255, 255, 255, 255 }, red { 255, 0, 0, 255 }, green { 0, 255, 0, 255 },
        blue { 0, 0, 255, 255 }, black { 0, 0, 0, 255 };
    const Case cases[] = {
        // q.png is 20x20 in four quadrants: red, green over blue, black.
        { "<img src='" + fixture("q.png") + "' style='display:block;margin:40px 0 0 30px'>", "1",
            { { 35, 45, red }, { 45, 45, green }, { 35, 55, blue }, { 45, 55, black }, { 29, 45, white },
                { 50, 45, white } } },
        // Twice as wide, at device ratio 2: device pixels (60, 80) to
        // (139, 159).
        { "<img width=40 src='" + fixture("q.png") + "' style='display:block;margin:40px 0 0 30px'>", "2",
            { { 60, 80, red }, { 139, 80, green }, { 60, 159, blue }, { 139, 159, black }, { 59, 80, white },
                { 140, 80, white }, { 60, 79, white }, { 60, 160, white } } },
        // a.png (200x100, blue) contained in 100x100: rows 25 to 74 only.
        { "<img src='" + fixture("a.png") + "' style='display:block;width:100px;height:100px;object-fit:contain'>", "1",
            { { 50, 24, white }, { 50, 25, blue }, { 50, 74, blue }, { 50, 75, white }, { 0, 50, blue },
                { 99, 50, blue } } },
        // On a line, after other inline content.
        { "<span style='display:inline-block;width:10px'></span><img src='" + fixture("q.png") + "'>", "1",
            { { 15, 5, red }, { 25, 15, black }, { 5, 5, white } } },
        // Relatively positioned, so painted by its own stacking context.
        { "<img src='" + fixture("q.png") + "' style='position:relative;left:30px;top:40px'>", "1",
            { { 35, 45, red }, { 45, 55, black }, { 5, 5, white } } },
        // An animated GIF shows its first frame (all red) at once.
        { "<img src='" + heldFirstFrameGIF() + "' style='display:block;width:40px;height:40px'>", "1",
            { { 20, 20, red }, { 0, 0, red }, { 39, 39, red }, { 40, 20, white } } },
        // An inline frame paints its document inside its border, clipped
        // to the content box.
        { "<iframe style='display:block;border:5px solid blue;width:100px;height:50px' srcdoc=\"<body style='margin:0'>"
          "<div style='width:500px;height:500px;background:lime'></div>\"></iframe>",
            "1",
            { { 2, 2, blue }, { 5, 5, green }, { 104, 54, green }, { 107, 30, blue }, { 111, 30, white },
                { 50, 61, white } } },
        // The frame's marginwidth and marginheight are the child body's
        // margins; values that do not read leave the body's own 8 px.
        { "<iframe marginwidth=10 marginheight=20 style='display:block;border:0;width:100px;height:60px' "
          "srcdoc=\"<div style='height:10px;background:lime'></div>\"></iframe>",
            "1",
            { { 9, 25, white }, { 10, 20, green }, { 89, 29, green }, { 90, 25, white }, { 50, 19, white },
                { 50, 30, white } } },
        { "<iframe marginwidth=-3 marginheight=50% style='display:block;border:0;width:100px;height:60px' "
          "srcdoc=\"<div style='height:10px;background:lime'></div>\"></iframe>",
            "1", { { 7, 8, white }, { 8, 8, green }, { 91, 17, green }, { 8, 18, white } } },
        // A content box 300.98 px wide gives the child a 300 px viewport.
        { "<iframe style='display:block;border:0;width:300.98px;height:20px' srcdoc=\"<body style='margin:0'>"
          "<div style='width:100vw;height:10px;background:lime'></div>\"></iframe>",
            "1", { { 0, 5, green }, { 299, 5, green }, { 300, 5, white }, { 150, 15, white } } },
        // At 0.6 px down and 10.8 px tall: whole rows 1 to 10, like a box
        // of that size, with no blended edge row.
        { "<div style='height:0.6px'></div><img src='" + fixture("a.png")
                + "' style='display:block;width:100px;height:10.8px'>",
            "1", { { 50, 0, white }, { 50, 1, blue }, { 50, 10, blue }, { 50, 11, white } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string output = temporaryPath("images.png");
        ASSERT_EQ(run("--timeout 20000 --ratio " + std::string(c.ratio) + " -o '" + output + "' '" + writePage(c.body) + "'"), 0);
        Image image;
        ASSERT_TRUE(readPNG(output, image)) << output;
        for (const Probe& probe : c.probes)
            EXPECT_EQ(image.pixels[probe.y * image.width + probe.x], probe.pixel) << probe.x << "," << probe.y;
    }
}

TEST(VexaSnapshot, DumpLayoutPlacesImages)
{
    // Text in the box test font: every letter 10 px wide and 10 px tall,
    // with a 2 px descent below the baseline images sit on.
    const char* savedFontConfig = getenv("FONTCONFIG_FILE");
    std::string saved = savedFontConfig ? savedFontConfig : "";
    setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1);
    struct Case {
        std::string body;
        std::vector<const char*> lines;
    };
    const std::string a = fixture("a.png"), missing = fixture("missing.png");
    const Case cases[] = {
        { "<img src='" + a + "'>", { "LineBox 0 0 300 102\n", "img 0 0 200 100\n" } },
        { "<img width=100 src='" + a + "'>", { "img 0 0 100 50\n" } },
        { "<img height=50 src='" + a + "'>", { "img 0 0 100 50\n" } },
        { "<img style='width:50px' src='" + a + "'>", { "img 0 0 50 25\n" } },
        { "<img style='max-width:50%' src='" + a + "'>", { "img 0 0 150 75\n" } },
        { "<img width=100 height=100 src='" + a + "'>", { "img 0 0 100 100\n" } },
        // CSS sets one side, the attribute the other.
        { "<img height=24 style='width:100%' src='" + a + "'>", { "img 0 0 300 24\n" } },
        { "<img width=30 style='height:50px' src='" + a + "'>", { "img 0 0 30 50\n" } },
        { "<div style='float:left'><img width=30 style='height:50px' src='" + a + "'></div>", { "img 0 0 30 50\n" } },
        // 300 by 200 at 150 wide: exactly 100 tall.
        { "<img width=150 src='" + fixture("b.png") + "'>", { "img 0 0 150 100\n" } },
        { "x<img src='" + a + "'>", { "LineBox 0 0 300 102\n", "img 10 0 200 100\n" } },
        { "<img style='display:block;margin:0 auto' src='" + a + "'>", { "img 50 0 200 100\n" } },
        { "<img style='float:right' src='" + a + "'>x", { "LineBox 0 0 100 10\n", "img establishesBlockFormattingContext 100 0 200 100\n" } },
        { "<div style='position:relative;width:300px;height:300px'>"
          "<img style='position:absolute;right:10px;bottom:0' src='" + a + "'></div>",
            { "img establishesBlockFormattingContext establishesStackingContext 90 200 200 100\n" } },
        // A failed image shows the 20 x 20 placeholder; its alt text adds
        // no box.
        { "<img src='" + missing + "'>", { "img 0 0 20 20\n" } },
        { "<img alt='some words' src='" + missing + "'>", { "img 0 0 20 20\n" } },
        { "<img width=100 height=50 src='" + missing + "'>", { "img 0 0 100 50\n" } },
        // A PNG declaring 60000 x 60000 is refused before its pixels exist.
        { "<img src='" + fixture("huge-header.png") + "'>", { "img 0 0 20 20\n" } },
        { "<img>", { "img 0 8 0 0\n" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string output;
        ASSERT_EQ(run("--timeout 20000 --size 300x600 --dump-layout '"
                      + writePage("<style>body{font:10px \"Vexa Box\"}</style>" + c.body) + "'",
                      &output),
            0);
        for (const char* line : c.lines)
            EXPECT_NE(output.find(line), std::string::npos) << line << output;
    }
    if (savedFontConfig)
        setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    else
        unsetenv("FONTCONFIG_FILE");
}

TEST(VexaSnapshot, BoxFontTextPaintsItsSquaresInItsLaidOutBoxes)
{
    // Each letter of the box font is a 10 px square filling its cell: every
    // text box the layout dump reports holds exactly its letters' squares
    // in its span's colour, and spaces and the margin between stay blank.
    const char* savedFontConfig = getenv("FONTCONFIG_FILE");
    std::string saved = savedFontConfig ? savedFontConfig : "";
    setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1);
    std::string page = temporaryPath("spans.html");
    std::ofstream(page) << "<!DOCTYPE html><body style=\"margin:3px;font:10px 'Vexa Box'\">ab <span style=\"color:red\">cd"
                           "</span> <span style=\"color:blue;margin-left:7px\">ef</span></body>";
    std::string layout, output = temporaryPath("spans.png");
    ASSERT_EQ(run("--timeout 20000 --size 200x50 --dump-layout '" + page + "'", &layout), 0);
    ASSERT_EQ(run("--timeout 20000 --size 200x50 -o '" + output + "' '" + page + "'"), 0);
    if (savedFontConfig)
        setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    else
        unsetenv("FONTCONFIG_FILE");
    Image image;
    ASSERT_TRUE(readPNG(output, image)) << output;
    const std::array<unsigned char, 4> white { 255, 255, 255, 255 };
    // The text boxes in dump order, each with its colour.
    const std::array<unsigned char, 4> colours[] = { { 0, 0, 0, 255 }, { 255, 0, 0, 255 }, white, { 0, 0, 255, 255 } };
    std::vector<bool> covered(image.width, false);
    size_t boxes = 0;
    for (const std::string& line : linesOf(layout)) {
        size_t open = line.find("InlineTextBox #text \"");
        if (open == std::string::npos)
            continue;
        size_t textStart = open + 21, textEnd = line.find('"', textStart);
        std::string text = line.substr(textStart, textEnd - textStart);
        double x, y, width, height;
        ASSERT_EQ(sscanf(line.c_str() + textEnd + 1, "%lf %lf %lf %lf", &x, &y, &width, &height), 4) << line;
        ASSERT_LT(boxes, std::size(colours)) << layout;
        ASSERT_EQ(width, 10.0 * text.size()) << line;
        ASSERT_EQ(height, 10.0) << line;
        for (size_t letter = 0; letter < text.size(); ++letter) {
            const auto& expected = text[letter] == ' ' ? white : colours[boxes];
            for (unsigned py = unsigned(y); py < unsigned(y + height); ++py) {
                for (unsigned px = unsigned(x) + 10 * letter; px < unsigned(x) + 10 * (letter + 1); ++px) {
                    covered[px] = true;
                    ASSERT_EQ(image.pixels[py * image.width + px], expected) << line << " at " << px << "," << py;
                }
            }
        }
        ++boxes;
    }
    EXPECT_EQ(boxes, std::size(colours)) << layout;
    // Outside the text boxes nothing paints: the body's margin, the span's
    // margin and the rest of the line.
    for (unsigned px = 0; px < 120; ++px) {
        if (!covered[px]) {
            for (unsigned py = 0; py < 16; ++py)
                ASSERT_EQ(image.pixels[py * image.width + px], white) << px << "," << py;
        }
    }
    for (unsigned px = 0; px < 120; ++px)
        ASSERT_EQ(image.pixels[13 * image.width + px], white) << "below the line at " << px;
}

TEST(VexaSnapshot, APageThatCannotBeOpenedFails)
{
    std::string missing = temporaryPath("missing.html");
    std::string errors;
    EXPECT_EQ(run("--timeout 20000 -o /dev/null '" + missing + "'", nullptr, &errors), 1);
    EXPECT_NE(errors.find("Cannot open page file://" + missing), std::string::npos) << errors;
}

// The console lines of a run's standard error ("console.log: TEXT"), in
// order.
std::string consoleTexts(const std::string& errors)
{
    std::string texts;
    for (size_t at = 0; (at = errors.find("console.log: ", at)) != std::string::npos;) {
        at += 13;
        size_t end = errors.find('\n', at);
        texts += (texts.empty() ? "" : ",") + errors.substr(at, end - at);
    }
    return texts;
}

TEST(VexaSnapshot, PageScriptErrorsAreLoggedAndTheTreeIsStillDumped)
{
    std::string printed, errors;
    EXPECT_EQ(run("--verbose --dump-dom --timeout 20000 --html \"<p id=a>x</p><script>throw new Error('boom')</script>"
                  "<script>1 +</script><script>console.log('after')</script>\"",
                  &printed, &errors),
        0);
    EXPECT_NE(errors.find("Uncaught Error: boom"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Script parse error: "), std::string::npos) << errors;
    EXPECT_EQ(consoleTexts(errors), "after");
    EXPECT_NE(printed.find("|     <p>\n|       id=\"a\"\n|       \"x\"\n"), std::string::npos) << printed;
}

TEST(VexaSnapshot, ExternalAndInlineScriptsRunInPageOrder)
{
    struct Case {
        const char* page;
        const char* expected;
    };
    const Case cases[] = {
        { "<p id=a></p><script src=s.js></script><script>console.log('2')</script>", "1,2" },
        { "<p id=a></p><script defer src=s.js></script><script>console.log('2')</script>", "2,1" },
    };
    for (const Case& c : cases) {
        std::string page = temporaryPath("page.html");
        std::string folder = page.substr(0, page.rfind('/'));
        std::ofstream(page) << c.page;
        std::ofstream(folder + "/s.js") << "console.log('1')";
        std::string printed, errors;
        EXPECT_EQ(run("--verbose --dump-dom --timeout 20000 '" + page + "'", &printed, &errors), 0) << c.page;
        EXPECT_EQ(consoleTexts(errors), c.expected) << c.page;
    }
}

TEST(VexaSnapshot, PageTimersRunInOrderBesideJobs)
{
    // The loop is kept busy until every timer is due, so all of them run
    // before the page is dumped.
    std::string printed, errors;
    EXPECT_EQ(run("--verbose --dump-dom --timeout 20000 --html \"<script>"
                  "setTimeout((a, b) => console.log(a, b), 0, 1, 2); setTimeout(() => console.log('late'), 20);"
                  "setTimeout(() => console.log('neg'), -1); Promise.resolve().then(() => console.log('job'));"
                  "console.log('sync'); var t = Date.now(); while (Date.now() - t < 40);</script>\"",
                  &printed, &errors),
        0);
    EXPECT_EQ(consoleTexts(errors), "sync,job,1 2,neg,late") << errors;
}

// Page scripts change the dumped tree through document.getElementById and
// textContent, in page order (deferred scripts after the parse).
TEST(VexaSnapshot, PageScriptsChangeTheDumpedTree)
{
    std::string printed, errors;
    EXPECT_EQ(run("--dump-dom --timeout 20000 --html \"<script>throw new Error('boom')</script><script>1 +</script>"
                  "<p id=a>x</p><script>document.getElementById('a').textContent='y'</script>\"",
                  &printed, &errors),
        0);
    EXPECT_NE(printed.find("\"y\""), std::string::npos) << printed << errors;

    struct Case {
        const char* page;
        const char* text;
    };
    const Case cases[] = {
        { "<p id=a></p><script src=s.js></script><script>a.textContent += '2'</script>", "\"12\"" },
        { "<p id=a></p><script defer src=s.js></script><script>a.textContent += '2'</script>", "\"21\"" },
    };
    for (const Case& c : cases) {
        std::string page = temporaryPath("page.html");
        std::string folder = page.substr(0, page.rfind('/'));
        std::ofstream(page) << c.page;
        std::ofstream(folder + "/s.js") << "a.textContent += '1'";
        printed.clear();
        EXPECT_EQ(run("--dump-dom --timeout 20000 '" + page + "'", &printed), 0);
        EXPECT_NE(printed.find(c.text), std::string::npos) << c.page << printed;
    }
}

// The document's traversal, range, parser and writing members shape the
// dumped tree while the page loads.
TEST(VexaSnapshot, DocumentMembersShapeTheDumpedTree)
{
    struct Case {
        const char* page;
        const char* text;
    };
    const Case cases[] = {
        { "<p id=o></p><div id=d><b>x</b> y <i>z</i></div><script>"
          "const w = document.createTreeWalker(d, NodeFilter.SHOW_TEXT); let s = '';"
          " while (w.nextNode()) s += w.currentNode.data.trim();"
          " const r = document.createRange(); r.selectNodeContents(d);"
          " const doc = new DOMParser().parseFromString('<p>a</p><p>b</p>', 'text/html');"
          " const t = document.createTextNode('q'); t.appendData('r');"
          " o.textContent = [s, r.cloneContents().childNodes.length, doc.querySelectorAll('p').length, t.data,"
          " document.readyState, document.compatMode, document.getElementsByTagName('i')[0].textContent,"
          " document.body.children.length].join()</script>",
            "|     <p>\n|       id=\"o\"\n|       \"xyz,3,2,qr,loading,BackCompat,z,3\"\n" },
        { "<p>a</p><script>document.write('<i id=w>w</i>')</script>",
            "|     <script>\n|       \"document.write('<i id=w>w</i>')\"\n|     <i>\n|       id=\"w\"\n" },
    };
    for (const Case& c : cases) {
        std::string page = temporaryPath("page.html");
        std::ofstream(page) << c.page;
        std::string printed, errors;
        EXPECT_EQ(run("--dump-dom --timeout 20000 '" + page + "'", &printed, &errors), 0);
        EXPECT_NE(printed.find(c.text), std::string::npos) << c.page << "\n" << printed << errors;
    }
}

// Element geometry, matrices, constructed UI events, a mutation observer
// and plain event records shape the dumped tree.
TEST(VexaSnapshot, GeometryEventsAndObserversShapeTheDumpedTree)
{
    std::string page = temporaryPath("page.html");
    std::ofstream(page) << "<p id=o></p><div id=d style='position:absolute;left:10px;top:20px;width:30px;height:40px'>"
                           "</div><script>const r = d.getBoundingClientRect(); const m = new DOMMatrix().translate(5, 6);"
                           " const seen = []; d.addEventListener('click', e => seen.push(e.clientX, e instanceof UIEvent));"
                           " d.dispatchEvent(new MouseEvent('click', {clientX: 7, bubbles: true}));"
                           " new MutationObserver(l => { o.dataset.m = l.length }).observe(d, {attributes: true});"
                           " d.title = 'x'; o.textContent = [r.x, r.y, r.width, r.height, m.e, m.f, seen.join('+'),"
                           " new KeyboardEvent('keydown', {key: 'a'}).key, new ErrorEvent('error', {message: 'm'}).message]"
                           ".join()</script>";
    std::string printed, errors;
    EXPECT_EQ(run("--dump-dom --timeout 20000 '" + page + "'", &printed, &errors), 0);
    EXPECT_NE(printed.find("|     <p>\n|       data-m=\"1\"\n|       id=\"o\"\n|       \"10,20,30,40,5,6,7+true,a,m\"\n"),
        std::string::npos)
        << printed << errors;
}

// URLs, search parameters, the encoders, matchMedia, the clock and Base64
// shape the dumped tree.
TEST(VexaSnapshot, URLsEncodingAndWindowMembersShapeTheDumpedTree)
{
    std::string page = temporaryPath("page.html");
    std::ofstream(page) << "<meta charset=utf-8><p id=o></p><script>const u = new URL('b/c?x=1#h', 'http://e.test/a/');"
                           " const p = new URLSearchParams('a=1&b=2&a=3'); p.append('c', '4');"
                           " o.textContent = [u.href, u.searchParams.get('x'), p.getAll('a').join('+'),"
                           " [...p.keys()].join(''), new TextDecoder().decode(new TextEncoder().encode('\u00e9')),"
                           " matchMedia('(min-width: 1px)').matches, typeof performance.now(), btoa('\u00e9'),"
                           " atob('6Q==') === '\u00e9'].join()</script>";
    std::string printed, errors;
    EXPECT_EQ(run("--dump-dom --timeout 20000 '" + page + "'", &printed, &errors), 0);
    EXPECT_NE(printed.find("|       \"http://e.test/a/b/c?x=1#h,1,1+3,abac,\xC3\xA9,true,number,6Q==,true\"\n"),
        std::string::npos)
        << printed << errors;
}

// Style sheets, their rules, CSS.supports and the canvas 2D context shape
// the dumped tree.
TEST(VexaSnapshot, StyleSheetsAndTheCanvasContextShapeTheDumpedTree)
{
    std::string page = temporaryPath("page.html");
    std::ofstream(page) << "<style>p { color: red } @media screen { b { color: blue } }</style><p id=o></p>"
                           "<canvas id=c width=4 height=4></canvas><script>const s = document.styleSheets[0];"
                           " s.insertRule('i { color: green }', 0); const x = c.getContext('2d');"
                           " x.fillStyle = '#ff0000'; x.fillRect(0, 0, 2, 2); const d = x.getImageData(0, 0, 4, 4).data;"
                           " const p = new Path2D('M0 0 L4 0 L4 4 Z'); o.textContent = [s.cssRules.length,"
                           " s.cssRules[0].selectorText, s.cssRules[2].media.mediaText, s.cssRules[1].style.color,"
                           " CSS.supports('display', 'grid'), d[0], d[3], d[12], x.isPointInPath(p, 3, 1),"
                           " x.measureText('abc').width > 0, x.fillStyle].join()</script>";
    std::string printed, errors;
    EXPECT_EQ(run("--dump-dom --timeout 20000 '" + page + "'", &printed, &errors), 0);
    EXPECT_NE(printed.find("\"3,i,screen,red,true,255,255,0,true,true,#ff0000\"\n"), std::string::npos)
        << printed << errors;
}

// A script's fillRect paints the canvas: black where it drew, the page's
// white elsewhere.
TEST(VexaSnapshot, CanvasFillRectPaintsThePage)
{
    std::string output = temporaryPath("canvas.png");
    std::string errors;
    ASSERT_EQ(run("--timeout 20000 --html \"<canvas id=c width=20 height=20></canvas><script>"
                  "c.getContext('2d').fillRect(0, 0, 10, 10)</script>\" -o '" + output + "'",
                  nullptr, &errors),
        0)
        << errors;
    Image image;
    ASSERT_TRUE(readPNG(output, image)) << errors;
    auto pixel = [&](unsigned x, unsigned y) { return image.pixels[y * image.width + x]; };
    std::array<unsigned char, 4> black = { 0, 0, 0, 255 }, white = { 255, 255, 255, 255 };
    for (unsigned y = 0; y < 40; ++y) {
        for (unsigned x = 0; x < 40; ++x) {
            bool inside = x >= 8 && x < 18 && y >= 8 && y < 18;
            EXPECT_EQ(pixel(x, y), inside ? black : white) << x << "," << y;
        }
    }
}

// Small pages of blocks, floats, positioned boxes, borders, images, text,
// an opacity layer and SVG content, at ratio 1 and 2, against reviewed images.
TEST(VexaSnapshot, SmallPagesMatchTheirReviewedImages)
{
    setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1);
    for (const char* page : { "blocks", "positioned", "borders", "border-images", "text", "svg", "svg-content" }) {
        for (const char* ratio : { "1", "2" }) {
            std::string name = std::string(page) + "-ratio" + ratio;
            SCOPED_TRACE(name);
            std::string output = temporaryPath("reviewed.png");
            std::string source = std::string(VEXA_SNAPSHOT_PAGES_DIR) + "/" + page + ".html";
            ASSERT_EQ(run("--timeout 20000 --size 800x600 --ratio " + std::string(ratio) + " -o '" + output + "' '" + source + "'"), 0);
            VexaTest::RGBAImage image;
            ASSERT_TRUE(VexaTest::readPNGFile(output, image)) << output;
            EXPECT_TRUE(VexaTest::matchesExpectedImage(name, image, 2));
        }
    }
}

} // namespace

TEST(VexaSnapshot, AnimationTimesWriteOnePictureEach)
{
    // A static page: the same picture at every time.
    std::string output = temporaryPath("a.png");
    std::string printed;
    ASSERT_EQ(run("--html '<div style=\"width:40px;height:40px;background:navy\"></div>' --timeout 20000"
                  " --animation-times 0,500 -o '" + output + "'",
                  &printed),
        0);
    std::string base = output.substr(0, output.size() - 4);
    EXPECT_EQ(printed, base + "-0.png: 320x240\n" + base + "-500.png: 320x240\n");
    Image first, second;
    ASSERT_TRUE(readPNG(base + "-0.png", first));
    ASSERT_TRUE(readPNG(base + "-500.png", second));
    EXPECT_EQ(first.pixels, second.pixels);

    std::string errors;
    EXPECT_EQ(run("--animation-times x", nullptr, &errors), 1);
    EXPECT_NE(errors.find("vexa-snapshot: bad animation-times 'x'"), std::string::npos) << errors;
    for (const char* bad : { "--animation-times ''", "--animation-times 1,", "--animation-times -5",
             "--animation-times 1,,2" })
        EXPECT_EQ(run(bad), 1) << bad;
}
