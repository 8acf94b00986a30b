/*
 * Builds small images in memory and checks the verdicts judgeCase gives on them, so no engine is
 * needed. A Pages map plays the renderer: its source() answers each path judgeCase asks for with
 * an image or an error, while reference() supplies references with their tolerances. The table
 * tests give each row a fresh Pages and compare the outcome, and where it matters the detail text.
 * A pass can be lowered to blank, when both pages are one flat colour, or to vacuous, when the
 * test looks the same without its SVG. differenceImage is checked apart from the verdicts.
 */
#include "ReftestManifest.h"
#include "ReftestVerdict.h"

#include <gtest/gtest.h>

#include <map>

using namespace CssReftests;

namespace {

// Pixels are 0xAARRGGBB, so both colours are fully opaque and green has 0x80 in its green channel
// alone.
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kGreen = 0xff008000u;

// A 4x3 white image with a green pixel at 0,0 (a page that painted
// something), and variants of it.
ReftestImage drawn()
{
    ReftestImage image;
    image.width = 4;
    image.height = 3;
    image.pixels.assign(12, kWhite);
    image.pixels[0] = kGreen;
    return image;
}

// Keeps the 4x3 size of drawn(), so that comparing the two turns on pixels and not on size. One
// colour throughout is what makes a page count as blank.
ReftestImage flat(uint32_t colour)
{
    ReftestImage image = drawn();
    image.pixels.assign(12, colour);
    return image;
}

// Takes the image by value, so the caller's copy stays as it was.
ReftestImage withPixel(ReftestImage image, size_t index, uint32_t colour)
{
    image.pixels[index] = colour;
    return image;
}

struct Pages {
    std::map<std::string, ReftestImage> images;
    std::vector<std::string> rendered;

    PageSource source()
    {
        // The closure holds a pointer to this Pages, so the Pages must outlive the source made
        // from it. A path that is not in the map still gets a page, one carrying an error and no
        // image, which is how the tests produce a missing file.
        return [this](const std::string& path) {
            rendered.push_back(path);
            auto page = std::make_shared<RenderedPage>();
            auto found = images.find(path);
            if (found == images.end())
                page->error = "no such file";
            else {
                page->rendered = true;
                page->image = found->second;
            }
            return std::shared_ptr<const RenderedPage>(page);
        };
    }
};

ReftestReference reference(const std::string& path, const std::string& fuzzy = std::string())
{
    ReftestReference result;
    result.path = path;
    // Empty text skips the parser, which refuses it, and leaves the default tolerance. The check
    // is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    if (!fuzzy.empty()) {
        EXPECT_TRUE(parseFuzzyTolerance(fuzzy, result.tolerance)) << fuzzy;
    }
    return result;
}

// Gives outcomes as words so that a failed comparison prints something readable. With no default
// label, a compiler can warn when a new Outcome is not handled here.
const char* name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Pass:
        return "pass";
    case Outcome::BlankPass:
        return "blank";
    case Outcome::VacuousPass:
        return "vacuous";
    case Outcome::Fail:
        return "fail";
    case Outcome::Error:
        break;
    }
    return "error";
}

TEST(ReftestVerdict, ComparesWithinTheTolerance)
{
    // The reference differs from the test by 2 in one channel of one pixel.
    ReftestImage nearly = withPixel(drawn(), 5, 0xfffdffffu);
    // detail is a piece of text to look for in the result; an empty one is found in any string and
    // so checks nothing.
    struct Case {
        const char* what;
        ReftestImage test;
        ReftestImage reference;
        const char* fuzzy;
        bool mismatch;
        Outcome outcome;
        const char* detail;
    };
    // The nearly image has red 0xfd against 0xff, a difference of 2 in 1 pixel. So 0-2;0-1 accepts
    // it, 0-1;0-1 is too strict, and 2-5 pixels or a least difference of 3 asks for more than
    // there is. Identical images pass even below the lower bounds. For a mismatch the tolerance
    // works the other way: a difference inside it counts as the same and fails. Blankness needs
    // both pages flat and is considered only for a pass, so two white pages under a mismatch fail.
    const Case cases[] = {
        { "identical", drawn(), drawn(), "", false, Outcome::Pass, "" },
        { "identical, fuzzy with a lower bound", drawn(), drawn(), "1-2;1-1", false, Outcome::Pass, "" },
        { "one pixel off, exact", drawn(), nearly, "", false, Outcome::Fail, "1 pixels differ, by up to 2" },
        { "one pixel off inside the tolerance", drawn(), nearly, "0-2;0-1", false, Outcome::Pass, "" },
        { "one pixel off, difference too large", drawn(), nearly, "0-1;0-1", false, Outcome::Fail, "by up to 2" },
        { "one pixel off, fewer pixels than the least", drawn(), nearly, "0-2;2-5", false, Outcome::Fail, "1 pixels" },
        { "one pixel off, smaller than the least difference", drawn(), nearly, "3-9;0-5", false, Outcome::Fail, "" },
        { "sizes differ", drawn(), ReftestImage(), "0-255;0-1000", false, Outcome::Fail, "differ in size" },
        { "mismatch that differs", drawn(), flat(kWhite), "", true, Outcome::Pass, "" },
        { "mismatch one pixel off", drawn(), nearly, "", true, Outcome::Pass, "" },
        { "mismatch inside the tolerance", drawn(), nearly, "0-2;0-1", true, Outcome::Fail, "renders like its mismatch reference" },
        { "mismatch that is the same", drawn(), drawn(), "", true, Outcome::Fail, "renders like" },
        // Pages that painted nothing prove nothing.
        { "both white", flat(kWhite), flat(kWhite), "", false, Outcome::BlankPass, "flat" },
        { "both one green", flat(kGreen), flat(kGreen), "", false, Outcome::BlankPass, "" },
        { "flat pages inside the tolerance", flat(kWhite), flat(0xfffeffffu), "0-1;0-12", false, Outcome::BlankPass, "" },
        { "mismatch of two flat colours", flat(kWhite), flat(kGreen), "", true, Outcome::BlankPass, "" },
        { "flat test, drawn mismatch reference", flat(kWhite), drawn(), "", true, Outcome::Pass, "" },
        { "mismatch of two white pages", flat(kWhite), flat(kWhite), "", true, Outcome::Fail, "renders like" },
    };
    for (const Case& c : cases) {
        Pages pages;
        pages.images["t.html"] = c.test;
        pages.images["r.html"] = c.reference;
        ReftestCase reftest;
        reftest.test = "t.html";
        (c.mismatch ? reftest.mismatches : reftest.matches).push_back(reference("r.html", c.fuzzy));
        CaseResult result = judgeCase(reftest, pages.source());
        EXPECT_STREQ(name(result.outcome), name(c.outcome)) << c.what << ": " << result.detail;
        EXPECT_NE(result.detail.find(c.detail), std::string::npos) << c.what << ": " << result.detail;
        // A failure must hand back both pages, as a picture of the difference is made from them.
        // The ASSERT comes first because the next check dereferences the reference page.
        if (result.outcome == Outcome::Fail) {
            ASSERT_TRUE(result.testPage && result.referencePage) << c.what;
            EXPECT_EQ(result.referencePage->image.pixels, c.reference.pixels) << c.what;
        }
    }
}

// The match references are alternatives, of which one is enough, but the page must differ from all
// its mismatch references.
TEST(ReftestVerdict, OneMatchAlternativeAndEveryMismatch)
{
    Pages pages;
    pages.images = { { "t.html", drawn() }, { "same.html", drawn() }, { "other.html", flat(kWhite) },
        { "other2.html", withPixel(drawn(), 3, kGreen) } };
    ReftestCase reftest;
    reftest.test = "t.html";
    reftest.matches = { reference("other.html"), reference("same.html") };
    EXPECT_EQ(judgeCase(reftest, pages.source()).outcome, Outcome::Pass);

    // With no alternative left, the detail gives the reason for each, joined by "; ". Against
    // white, the green pixel is 255 off in red and blue, hence "by up to 255".
    reftest.matches = { reference("other.html"), reference("other2.html") };
    CaseResult result = judgeCase(reftest, pages.source());
    EXPECT_EQ(result.outcome, Outcome::Fail);
    EXPECT_NE(result.detail.find("differs from other.html: 1 pixels differ, by up to 255"), std::string::npos) << result.detail;
    EXPECT_NE(result.detail.find("; differs from other2.html: 1 pixels differ"), std::string::npos) << result.detail;

    // Matching passes only when every mismatch reference differs too.
    reftest.matches = { reference("same.html") };
    // same.html satisfies the match, and other.html differs as it should, yet the second mismatch
    // alone fails the case.
    reftest.mismatches = { reference("other.html"), reference("same.html") };
    result = judgeCase(reftest, pages.source());
    EXPECT_EQ(result.outcome, Outcome::Fail);
    EXPECT_NE(result.detail.find("mismatch reference same.html"), std::string::npos) << result.detail;
}

TEST(ReftestVerdict, PagesThatCannotRenderMakeAnError)
{
    Pages pages;
    pages.images = { { "t.html", drawn() }, { "r.html", drawn() } };
    struct Case {
        const char* what;
        std::string test;
        std::vector<ReftestReference> matches;
        std::vector<ReftestReference> mismatches;
        std::string manifestError;
        const char* detail;
    };
    // An error outranks a match: gone.html makes the case an error although r.html, the next
    // alternative, would match. The last row does the same for a bad manifest line, whose pages
    // all render and agree.
    const Case cases[] = {
        { "missing reference", "t.html", { reference("gone.html") }, {}, "", "gone.html: no such file" },
        { "missing alternative before one that matches", "t.html", { reference("gone.html"), reference("r.html") }, {}, "", "gone.html" },
        { "missing mismatch reference", "t.html", { reference("r.html") }, { reference("gone.html") }, "", "gone.html: no such file" },
        { "missing test", "none.html", { reference("r.html") }, {}, "", "none.html: no such file" },
        { "no reference", "t.html", {}, {}, "", "no reference" },
        { "manifest line", "t.html", { reference("r.html") }, {}, "manifest line 3: unknown relation", "manifest line 3" },
    };
    for (const Case& c : cases) {
        ReftestCase reftest;
        reftest.test = c.test;
        reftest.matches = c.matches;
        reftest.mismatches = c.mismatches;
        reftest.manifestError = c.manifestError;
        CaseResult result = judgeCase(reftest, pages.source());
        EXPECT_EQ(result.outcome, Outcome::Error) << c.what;
        EXPECT_NE(result.detail.find(c.detail), std::string::npos) << c.what << ": " << result.detail;
    }
}

// A pass of a test that draws SVG is vacuous when the test renders the same
// without its SVG; a rendering without it that differs is made once more.
TEST(ReftestVerdict, PassesThatTheSVGHasNoPartInAreVacuous)
{
    ReftestImage other = withPixel(drawn(), 5, kGreen);
    struct Case {
        const char* what;
        ReftestImage test;
        ReftestImage reference;
        std::vector<ReftestImage> withoutSVG; // renderings in turn; none: no SVG
        bool cannotRender;
        Outcome outcome;
        size_t renderings;
    };
    // The first rendering without the SVG that equals the test settles the case as vacuous. One
    // that differs, like other, leads to a second, and only two differing ones keep the pass.
    // Blank passes and failures ask for none, so their count is 0.
    const Case cases[] = {
        { "no SVG", drawn(), drawn(), {}, false, Outcome::Pass, 1 },
        { "the same without the SVG", drawn(), drawn(), { drawn() }, false, Outcome::VacuousPass, 1 },
        { "different without the SVG", drawn(), drawn(), { other, other }, false, Outcome::Pass, 2 },
        { "the same at the second rendering", drawn(), drawn(), { other, drawn() }, false, Outcome::VacuousPass, 2 },
        { "blank stays blank", flat(kWhite), flat(kWhite), { flat(kWhite) }, false, Outcome::BlankPass, 0 },
        { "a failure is not asked", drawn(), other, { drawn() }, false, Outcome::Fail, 0 },
        { "cannot render without the SVG", drawn(), drawn(), { drawn() }, true, Outcome::Error, 1 },
    };
    for (const Case& c : cases) {
        Pages pages;
        pages.images = { { "t.html", c.test }, { "r.html", c.reference } };
        ReftestCase reftest;
        reftest.test = "t.html";
        reftest.matches = { reference("r.html") };
        size_t asked = 0;
        // Plays the second renderer that judgeCase is given. A null page says that the test draws
        // no SVG, and that answer is not counted in asked.
        auto withoutSVG = [&](const std::string& path) -> std::shared_ptr<const RenderedPage> {
            EXPECT_EQ(path, "t.html") << c.what;
            if (c.withoutSVG.empty())
                return nullptr;
            auto page = std::make_shared<RenderedPage>();
            page->rendered = !c.cannotRender;
            page->error = c.cannotRender ? "timed out" : "";
            // Repeats the last image if judgeCase asks more often than the row lists, so that an
            // extra request shows as a wrong count and not as a read past the end. The list is not
            // empty here, so size() - 1 cannot wrap.
            page->image = c.withoutSVG[std::min(asked, c.withoutSVG.size() - 1)];
            ++asked;
            return page;
        };
        CaseResult result = judgeCase(reftest, pages.source(), withoutSVG);
        EXPECT_STREQ(name(result.outcome), name(c.outcome)) << c.what << ": " << result.detail;
        // The row without SVG returns null before counting, so 0 is expected there whatever its
        // renderings field says.
        EXPECT_EQ(asked, c.withoutSVG.empty() ? 0 : c.renderings) << c.what;
        if (c.outcome == Outcome::Error) {
            EXPECT_EQ(result.detail, "t.html without its SVG: timed out");
        }
    }
}

TEST(ReftestImage, DifferenceImageMarksDifferingPixelsRed)
{
    ReftestImage test = drawn();
    ReftestImage reference = withPixel(drawn(), 7, kGreen);
    ReftestImage difference = differenceImage(test, reference);
    // Checked with ASSERT because the lines below index into the pixels.
    ASSERT_EQ(difference.pixels.size(), 12u);
    EXPECT_EQ(difference.pixels[7], 0xffff0000u);
    EXPECT_EQ(difference.pixels[1], 0xffffffffu); // white stays white
    // An equal pixel keeps a quarter of its colour and takes three quarters of white: red is (0 +
    // 3 * 255) / 4 = 191 (0xbf), green is (128 + 3 * 255) / 4 = 223 (0xdf).
    EXPECT_EQ(difference.pixels[0], 0xffbfdfbfu); // green fades towards white
    // A transparent pixel shows as if over white.
    EXPECT_EQ(differenceImage(flat(0), flat(0)).pixels[0], 0xffffffffu);
    // An empty image shares no pixel with the 4x3 test, so all 12 are marked as differing.
    ReftestImage other;
    EXPECT_EQ(differenceImage(test, other).pixels, std::vector<uint32_t>(12, 0xffff0000u));
}

} // namespace
