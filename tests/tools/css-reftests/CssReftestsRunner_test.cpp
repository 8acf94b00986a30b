// The reftest runner as CI runs it, over the hand-made suite beside this
// file: pages that paint nothing but white, so that each row ends the same
// way whatever the engine paints.
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#ifndef CSS_REFTESTS_PATH
#error "CSS_REFTESTS_PATH must name the css-reftests program"
#endif
#ifndef CSS_REFTESTS_SUITE
#error "CSS_REFTESTS_SUITE must name the runner's own test suite"
#endif
#ifndef VEXA_IMAGE_FIXTURES_DIR
#error "VEXA_IMAGE_FIXTURES_DIR must name the folder of the test images"
#endif

namespace {

// Runs the runner with `arguments`; answers its exit status and its
// standard output.
int run(const std::string& arguments, std::string& output)
{
    std::string command = std::string("'") + CSS_REFTESTS_PATH + "' " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    output.clear();
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool exists(const std::string& path)
{
    struct stat info;
    return !stat(path.c_str(), &info);
}

const std::string suite = std::string("--suite '") + CSS_REFTESTS_SUITE + "'";

TEST(CssReftestsRunner, EachRowEndsAsItShould)
{
    std::string output;
    ASSERT_EQ(run(suite + " --verbose --jobs 2", output), 0) << output;
    const char* lines[] = {
        "BLANK pages/blank.html: the test and its references each rendered as one flat colour\n",
        "BLANK pages/blank-fuzzy.html: ",
        "FAIL pages/same.html: renders like its mismatch reference reference/blank-ref.html\n",
        "ERROR pages/missing-reference.html: reference/no-such-ref.html: no such file\n",
        "ERROR pages/bad-fuzzy.html: manifest line 8: unreadable fuzzy tolerance 'lots'\n",
        "ERROR pages/alternatives.html: reference/no-such-ref.html: no such file\n",
        "\npages: 0 of 6 pass (2 blank); 0 vacuous, 1 fail, 3 errors\n",
        "\ncss reftests: 0 of 6 pass (2 blank); 0 vacuous, 1 fail, 3 errors\n",
    };
    for (const char* line : lines)
        EXPECT_NE(output.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << output;

    // Without --verbose only the figures show.
    ASSERT_EQ(run(suite + " --jobs 1", output), 0) << output;
    EXPECT_EQ(output.find("BLANK"), std::string::npos) << output;
    EXPECT_NE(output.find("css reftests: 0 of 6 pass (2 blank);"), std::string::npos) << output;

    // PATH arguments choose tests by the start of their paths.
    ASSERT_EQ(run(suite + " pages/blank", output), 0) << output;
    EXPECT_NE(output.find("css reftests: 0 of 2 pass (2 blank);"), std::string::npos) << output;
}

TEST(CssReftestsRunner, BlankPassesAreNotPassesInTheExpectations)
{
    std::string directory = VexaTest::makeTemporaryFolder("css-reftests-test");
    ASSERT_FALSE(directory.empty());
    std::string expectations = directory + "/expected-passes.txt";
    std::ofstream(expectations) << "# the runner's expected passes\npages/blank.html\npages/missing-reference.html\n";

    std::string output;
    EXPECT_EQ(run(suite + " --expectations '" + expectations + "'", output), 1) << output;
    EXPECT_NE(output.find("REGRESSION pages/blank.html: blank "), std::string::npos) << output;
    EXPECT_NE(output.find("REGRESSION pages/missing-reference.html: error reference/no-such-ref.html"), std::string::npos) << output;
    EXPECT_NE(output.find("2 expected passes failed\n"), std::string::npos) << output;
    EXPECT_NE(output.find("to refresh the expectations: "), std::string::npos) << output;

    // Writing the file keeps its comment lines and the listed tests outside
    // the run's paths, and lists what passes in the run: nothing here.
    std::ofstream(expectations) << "# the runner's expected passes\nother/kept.html\npages/blank.html\n";
    EXPECT_EQ(run(suite + " --expectations '" + expectations + "' --write-expectations '" + expectations + "' pages/",
                  output),
        1) << output;
    std::ifstream written(expectations);
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_EQ(text.str(), "# the runner's expected passes\nother/kept.html\n");
    EXPECT_EQ(run(suite + " --expectations '" + expectations + "'", output), 0) << output;
    VexaTest::removeFolder(directory);
}

TEST(CssReftestsRunner, DiffWritesTheImagesOfFailingRows)
{
    std::string directory = VexaTest::makeTemporaryFolder("css-reftests-test");
    ASSERT_FALSE(directory.empty());
    std::string output;
    ASSERT_EQ(run(suite + " --diff '" + directory + "/diff'", output), 0) << output;
    for (const char* file : { "/diff/pages/same-test.png", "/diff/pages/same-reference.png", "/diff/pages/same-difference.png" })
        EXPECT_TRUE(exists(directory + file)) << file;
    // Blank passes and errors have no images to show.
    EXPECT_FALSE(exists(directory + "/diff/pages/blank-test.png"));
    EXPECT_FALSE(exists(directory + "/diff/pages/missing-reference-test.png"));
    VexaTest::removeFolder(directory);
}

// A page's images are painted once the host no longer sees any loading,
// every time: one PNG (q.png, 20 x 20 in four quadrants) shared by two
// backgrounds, by two <img> and by one of each, each page loaded several
// times into one view, against a reference of plain boxes.
TEST(CssReftestsRunner, SharedImagesPaintInEveryRun)
{
    std::string directory = VexaTest::makeTemporaryFolder("css-reftests-test");
    ASSERT_FALSE(directory.empty());
    for (const char* folder : { "/pages", "/reference", "/support" })
        ASSERT_EQ(mkdir((directory + folder).c_str(), 0755), 0);
    ASSERT_EQ(system(("cp '" VEXA_IMAGE_FIXTURES_DIR "/q.png' '" + directory + "/support/q.png'").c_str()), 0);
    const std::string head = "<!DOCTYPE html><style>div, img { display: block; width: 20px; height: 20px; margin: 4px }"
                             " .q div { float: left; width: 10px; height: 10px; margin: 0 }</style>\n";
    const std::string background = "<div style='background: url(/support/q.png)'></div>\n";
    const std::string image = "<img src='/support/q.png'>\n";
    const std::string quadrants = "<div class=q><div style='background: red'></div><div style='background: lime'></div>"
                                  "<div style='background: blue'></div><div style='background: black'></div></div>\n";
    std::ofstream(directory + "/reference/quadrants.html") << head << quadrants << quadrants;
    const std::pair<const char*, std::string> pages[] = {
        { "backgrounds", background + background },
        { "images", image + image },
        { "both", background + image },
    };
    std::ofstream manifest(directory + "/manifest.tsv");
    const int copies = 6;
    for (const auto& page : pages) {
        for (int copy = 0; copy < copies; ++copy) {
            std::string path = std::string("pages/") + page.first + "-" + std::to_string(copy) + ".html";
            std::ofstream(directory + "/" + path) << head << page.second;
            manifest << path << "\treference/quadrants.html\tmatch\t\n";
        }
    }
    manifest.close();

    const std::string all = std::to_string(copies * 3);
    for (const char* jobs : { "1", "2" }) {
        SCOPED_TRACE(jobs);
        std::string output;
        ASSERT_EQ(run("--suite '" + directory + "' --verbose --jobs " + jobs, output), 0) << output;
        EXPECT_NE(output.find("css reftests: " + all + " of " + all + " pass (0 blank); 0 vacuous, 0 fail, 0 errors\n"), std::string::npos) << output;
    }
    VexaTest::removeFolder(directory);
}

// A view keeps painting a page whose images animate, at any time after the
// host's own paint: the picture is taken between two of its passes, never
// from a pass half done (one that has cleared its damage and not yet drawn
// everything in it). Black animated images (two identical frames,
// looping), against a plain black box.
TEST(CssReftestsRunner, PagesThatKeepPaintingAreReadBetweenPasses)
{
    static const unsigned char blackAnimation[] = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0x80, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b, 0x4e, 0x45, 0x54, 0x53, 0x43, 0x41,
        0x50, 0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00,
        0x02, 0x03, 0x04, 0x00, 0x05, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x2c, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x04, 0x00,
        0x05, 0x00, 0x3b,
    };
    std::string directory = VexaTest::makeTemporaryFolder("css-reftests-test");
    ASSERT_FALSE(directory.empty());
    for (const char* folder : { "/pages", "/reference", "/support" })
        ASSERT_EQ(mkdir((directory + folder).c_str(), 0755), 0);
    std::ofstream(directory + "/support/black.gif", std::ios::binary)
        .write(reinterpret_cast<const char*>(blackAnimation), sizeof(blackAnimation));
    // Thirty images stacked over the whole view make each pass long.
    const std::string head = "<!DOCTYPE html><style>body { margin: 0 } p { position: relative; z-index: 1; margin: 0;"
                             " width: 10px; height: 10px; background: red } .box { display: block; position: absolute;"
                             " top: 0; left: 0; width: 800px; height: 590px }</style>\n<p></p>\n";
    std::ofstream(directory + "/reference/box.html") << head << "<div class=box style='background: black'></div>\n";
    std::string images = head;
    for (int layer = 0; layer < 30; ++layer)
        images += "<img class=box src='/support/black.gif'>\n";
    std::ofstream manifest(directory + "/manifest.tsv");
    const int copies = 12;
    for (int copy = 0; copy < copies; ++copy) {
        std::string path = "pages/images-" + std::to_string(copy) + ".html";
        std::ofstream(directory + "/" + path) << images;
        manifest << path << "\treference/box.html\tmatch\t\n";
    }
    manifest.close();

    std::string output;
    ASSERT_EQ(run("--suite '" + directory + "' --verbose --jobs 2", output), 0) << output;
    const std::string all = std::to_string(copies);
    EXPECT_NE(output.find("css reftests: " + all + " of " + all + " pass (0 blank); 0 vacuous, 0 fail, 0 errors\n"), std::string::npos) << output;
    VexaTest::removeFolder(directory);
}

// A test that draws SVG is rendered once more with its SVG taken away: when
// that rendering is the same, its pass is vacuous, reported apart and never
// an expected pass. An empty <svg> paints nothing whatever the engine
// paints; the background of an <svg> box is painted as any box's is.
TEST(CssReftestsRunner, PassesWithoutTheSVGsPartAreVacuous)
{
    std::string directory = VexaTest::makeTemporaryFolder("css-reftests-test");
    ASSERT_FALSE(directory.empty());
    for (const char* folder : { "/svg", "/reference" })
        ASSERT_EQ(mkdir((directory + folder).c_str(), 0755), 0);
    const std::string head = "<!DOCTYPE html><style>body { margin: 0 } div, svg { display: block; width: 20px;"
                             " height: 20px }</style>\n<div style='background: blue'></div>\n";
    std::ofstream(directory + "/reference/green.html") << head << "<div style='background: green'></div>\n";
    std::ofstream(directory + "/reference/empty.html") << head << "<div></div><div style='background: blue'></div>\n";
    std::ofstream(directory + "/svg/background.html") << head << "<svg style='background: green'></svg>\n";
    std::ofstream(directory + "/svg/empty.html") << head << "<svg></svg><div style='background: blue'></div>\n";
    std::ofstream(directory + "/manifest.tsv") << "svg/background.html\treference/green.html\tmatch\t\n"
                                                  "svg/empty.html\treference/empty.html\tmatch\t\n";
    std::string expectations = directory + "/expected-passes.txt";
    std::ofstream(expectations) << "svg/background.html\nsvg/empty.html\n";

    std::string output;
    EXPECT_EQ(run("--suite '" + directory + "' --verbose --jobs 2 --expectations '" + expectations + "'", output), 1);
    for (const char* line : { "VACUOUS svg/empty.html: the test rendered the same with its SVG taken away\n",
             "\nsvg: 1 of 2 pass (0 blank); 1 vacuous, 0 fail, 0 errors\n",
             "\nREGRESSION svg/empty.html: vacuous the test rendered the same with its SVG taken away\n",
             "\n1 expected passes failed\n" })
        EXPECT_NE(output.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << output;
    VexaTest::removeFolder(directory);
}

TEST(CssReftestsRunner, MissingSuiteIsReportedAsNotFound)
{
    std::string output;
    EXPECT_EQ(run("--suite /nonexistent/css-reftests", output), 0);
    EXPECT_EQ(output, "conformance suite not found: /nonexistent/css-reftests\n");
    EXPECT_EQ(run("--jobs 2", output), 2) << "no suite given";
    EXPECT_EQ(run(suite + " --timeout 0", output), 2) << "a time limit of 0 ms";
}

} // namespace
