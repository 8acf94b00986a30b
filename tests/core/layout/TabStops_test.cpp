// Preserved tabs move the pen to the next tab stop, every eight space
// widths from the line's start, passing over a stop nearer than half a
// space; tabs in collapsing white space are spaces like any other.
#include "BoxFontTestSupport.h"
#include "LayoutTestSupport.h"

#include <string>

using namespace LayoutTest;

namespace {

using TabStopsTest = BoxFontLayoutFixture;

TEST_F(TabStopsTest, TabsAdvanceToTheNextStop)
{
    // The box font's glyphs and space are 10 px wide: a stop every 80 px.
    const struct {
        const char* style;
        const char* before;
        double x;
    } cases[] = {
        { "white-space: pre", "", 80 },
        { "white-space: pre", "ab", 80 },
        { "white-space: pre", "abcdefg", 80 },
        // On a stop: the tab goes to the next one.
        { "white-space: pre", "abcdefgh", 160 },
        { "white-space: pre", "ab\t\t", 240 },
        { "white-space: pre", "a \t  ", 160 },
        // 74 px: 6 px to the stop; 76 px: 4 px, less than half a space.
        { "white-space: pre", "abcdefg<b style='font-size: 4px'>x</b>", 80 },
        { "white-space: pre", "abcdefg<b style='font-size: 6px'>x</b>", 160 },
        // A new line starts again from its own start.
        { "white-space: pre", "abcdefghijk\n", 80 },
        { "white-space: pre-wrap", "abc", 80 },
        // Collapsing white space: a tab is one space.
        { "white-space: normal", "ab", 30 },
        { "white-space: pre-line", "ab", 30 },
    };
    for (const auto& c : cases) {
        page(std::string("<div style='") + c.style + "'>" + c.before + "\t<span id=m style=\"display: inline-block\">x</span></div>");
        EXPECT_EQ(box("m").x, c.x) << c.style << " " << c.before;
    }
}

TEST_F(TabStopsTest, ShrinkToFitWidthsCountTabsToTheirStops)
{
    const struct {
        const char* content;
        double width;
    } cases[] = {
        { "ab\tc", 90 },
        { "\t\t", 160 },
        { "abcdefgh\t", 160 },
        { "ab\tc\nabcdefghijk\tx", 170 },
    };
    for (const auto& c : cases) {
        page(std::string("<div id=t style='float: left; white-space: pre'>") + c.content + "</div>");
        EXPECT_EQ(box("t").width, c.width) << c.content;
    }
}

} // namespace
