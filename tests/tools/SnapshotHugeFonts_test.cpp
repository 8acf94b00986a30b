// Font sizes far past any screen: the used size is clamped, so the page
// lays out and paints as it does at the largest size, well within the
// snapshot's own time limit (a run past it fails with its limit message).
#include "SnapshotProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

using namespace VexaTest;

namespace {

TEST(SnapshotHugeFonts, HugeFontSizesLayOutAsTheLargestSize)
{
    auto render = [](const std::string& size, std::string& layout) {
        std::string page = temporaryPath("huge.html");
        std::ofstream(page) << "<!DOCTYPE html><p id=t style='font-size: " << size << "'>Hello</p>"
                            << "<div id=e style='font-size: " << size << "; width: 0.001em; height: 1px'></div>";
        std::string output = page.substr(0, page.rfind('/')) + "/huge.png";
        std::string errors;
        int status = run("--dump-layout --size 800x600 --timeout 20000 -o '" + output + "' '" + page + "'", &layout, &errors);
        EXPECT_EQ(errors.find(" within 20000 ms"), std::string::npos) << size << ": " << errors;
        std::ifstream png(output);
        EXPECT_TRUE(png.good()) << size;
        // The line naming the written picture is not part of the layout.
        layout = std::regex_replace(layout, std::regex("[^\\n]*huge\\.png: 800x600\\n"), "");
        return status;
    };
    std::string expected;
    ASSERT_EQ(render("10000px", expected), 0);
    // 0.001em of the largest size: 10 px.
    EXPECT_TRUE(std::regex_search(expected, std::regex("\\n *FrameBlockBox div#e 8 [0-9.]+ 10 1\\n"))) << expected;
    for (const char* size : { "1e9px", "3.4e38px", "calc(1e30px * 1e30)", "1e7em" }) {
        std::string layout;
        EXPECT_EQ(render(size, layout), 0) << size;
        EXPECT_EQ(layout, expected) << size;
    }
}

} // namespace
