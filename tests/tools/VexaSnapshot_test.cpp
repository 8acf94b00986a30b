// The snapshot host: a separate program linked against libvexa.so, run as a
// user runs it.
#include <gtest/gtest.h>

#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#ifndef VEXA_SNAPSHOT_PATH
#error "VEXA_SNAPSHOT_PATH must name the vexa-snapshot program"
#endif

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

// Runs the program; answers its exit status and keeps its standard output.
int run(const std::string& arguments, std::string* output = nullptr)
{
    std::string command = std::string("'") + VEXA_SNAPSHOT_PATH + "' " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        if (output)
            *output += buffer;
    }
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string temporaryPath(const char* name)
{
    char pattern[] = "/tmp/vexa-snapshot-test-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    return std::string(pattern) + "/" + name;
}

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
        ASSERT_EQ(run("--html '' --timeout 50 --ratio " + std::string(c.ratio) + " --background '"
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
    ASSERT_EQ(run("--size 64x48 --ratio 2 --timeout 50 -o '" + output + "'", &printed), 0);
    EXPECT_EQ(printed, output + ": 64x48\n");
    Image image;
    ASSERT_TRUE(readPNG(output, image));
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 48u);
    // Without a background option the engine's white shows.
    EXPECT_EQ(image.pixels[0], (std::array<unsigned char, 4> { 255, 255, 255, 255 }));
}

TEST(VexaSnapshot, HelpListsTheOptionsAndBadArgumentsFail)
{
    std::string help;
    EXPECT_EQ(run("--help", &help), 0);
    for (const char* option : { "--size", "--ratio", "--background", "--output", "--html" })
        EXPECT_NE(help.find(option), std::string::npos) << option;
    for (const char* bad : { "--size 10", "--size 0x5", "--ratio -1", "--bogus", "--output",
             "--html x page.html" })
        EXPECT_EQ(run(bad), 1) << bad;
}

} // namespace
