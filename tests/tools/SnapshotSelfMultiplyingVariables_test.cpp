// Custom properties whose text would multiply without end: one that refers
// to itself twice over, and a chain in which each refers to the one before
// twice. Both pages lay out within the snapshot's own time limit of two
// seconds (a run past it fails with its limit message), the properties that
// use them taking their fallback or their initial value.
#include "SnapshotProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

using namespace VexaTest;

namespace {

// The page's layout dump, from a run with a limit of two seconds.
std::string layoutOf(const std::string& html)
{
    std::string page = temporaryPath("page.html");
    std::ofstream(page) << html;
    std::string layout, errors;
    EXPECT_EQ(run("--dump-layout --size 800x600 --timeout 2000 '" + page + "'", &layout, &errors), 0) << errors;
    EXPECT_EQ(errors.find(" within 2000 ms"), std::string::npos) << errors;
    return layout;
}

// The div's box starts at x (the body's 8 px margin and the div's own).
void expectBoxAt(const std::string& layout, const char* id, int x)
{
    std::regex box("\\n *FrameBlockBox div#" + std::string(id) + " " + std::to_string(x) + " ");
    EXPECT_TRUE(std::regex_search(layout, box)) << id << " at " << x << "\n" << layout;
}

TEST(SnapshotSelfMultiplyingVariables, ACycleIsInvalidAtOnce)
{
    // The 89 bytes of the report, then the same property read with a
    // fallback, and a pair of properties naming each other.
    std::string layout = layoutOf("<style>div{--x: var(--x) var(--x)}</style><div style=\"margin: var(--x)\" id=a>d</div>"
                                  "<div style=\"margin: var(--x, 7px)\" id=b>d</div>"
                                  "<div style=\"--p: var(--q) 1px; --q: var(--p) 2px; margin-left: var(--q, 5px)\" "
                                  "id=c>d</div>");
    expectBoxAt(layout, "a", 8);
    expectBoxAt(layout, "b", 15);
    expectBoxAt(layout, "c", 13);
}

TEST(SnapshotSelfMultiplyingVariables, AChainPastTheBoundIsInvalid)
{
    // --vN holds 2^N copies of --v0: thirty levels are far past the bound,
    // two are four lengths, as margin takes them.
    std::string chain = "--v0: 3px;";
    for (int level = 1; level <= 30; ++level)
        chain += " --v" + std::to_string(level) + ": var(--v" + std::to_string(level - 1) + ") var(--v"
            + std::to_string(level - 1) + ");";
    std::string layout = layoutOf("<style>body{" + chain + "}</style><div style=\"margin: var(--v30)\" id=a>d</div>"
        + "<div style=\"margin: var(--v2)\" id=b>d</div>");
    expectBoxAt(layout, "a", 8);
    expectBoxAt(layout, "b", 11);
}

} // namespace
