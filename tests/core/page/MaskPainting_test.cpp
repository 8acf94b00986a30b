// Mask layers: what a stacking context paints shows through the alpha of
// its owner's mask images, the same whether the page is painted directly or
// composited from layer tiles, and the mask image costs only what shows.
#include "BlankPageFixture.h"

#include "core/dom/Document.h"
#include "core/paint/StackingContext.h"

#include <cstdint>
#include <ios>
#include <string>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

class MaskPaintingTest : public VexaTest::BlankPageFixture {
protected:
    // The view's pixels after a full painting of the page, directly or
    // composited.
    std::vector<uint32_t> paintPage(const std::string& page, bool composite)
    {
        std::vector<uint32_t> shown;
        onEngineThread([&] {
            giveTarget();
            view->setCompositeModeSwitch(composite ? WebView::CompositeModeSwitch::Always : WebView::CompositeModeSwitch::Never);
            showPage(page.c_str());
            renderNow();
            view->setNeedsFullRepainting();
            renderNow();
            EXPECT_EQ(view->compositeMode(), composite);
            // Taken inside the turn: the view's frame pump may render again
            // once it ends.
            shown = pixels;
            pixels.assign(pixels.size(), kUntouched);
        });
        return shown;
    }
    static uint32_t at(const std::vector<uint32_t>& shown, uint32_t x, uint32_t y) { return shown[y * kWidth + x]; }
    // Opaque blue, allowing the 0.99 opacity's trace of the white below.
    static bool nearlyBlue(uint32_t pixel)
    {
        return (pixel >> 24) == 0xFF && ((pixel >> 16) & 0xFF) <= 3 && ((pixel >> 8) & 0xFF) <= 3 && (pixel & 0xFF) >= 0xFC;
    }
};

// Opaque blue box (0xFF0000FF) on the white root background.
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

TEST_F(MaskPaintingTest, MaskedContentShowsThroughTheMaskAlphaInBothModes)
{
    struct Case {
        const char* name;
        std::string page;
        // Pixels that must show the box and pixels the mask hides (the
        // white root background shows there).
        std::vector<std::pair<uint32_t, uint32_t>> shown, hidden;
    };
    const std::string box = "position:absolute;left:20px;top:20px;width:100px;height:100px;background:blue;";
    const std::vector<Case> cases = {
        { "gradient mask", "<div style='" + box + "mask-image:linear-gradient(black,black 50%,transparent 50%)'></div>",
            { { 30, 25 }, { 110, 65 } }, { { 30, 75 }, { 110, 115 } } },
        { "small repeated gradient tiles",
            "<div style='" + box + "mask-image:linear-gradient(to right,black 50%,transparent 50%);mask-size:20px 20px'></div>",
            { { 25, 30 }, { 65, 100 } }, { { 35, 30 }, { 75, 100 } } },
        { "one unrepeated tile placed by its position",
            "<div style='" + box + "mask-image:linear-gradient(black,black);mask-size:40px 40px;mask-repeat:no-repeat;"
            "mask-position:50px 10px'></div>",
            { { 75, 35 } }, { { 25, 25 }, { 75, 75 } } },
        { "mask under opacity and over children",
            "<div style='" + box + "opacity:0.99;mask-image:linear-gradient(black,black 50%,transparent 50%)'>"
            "<div style='position:relative;z-index:1;width:100px;height:100px;background:blue'></div></div>",
            { { 30, 25 } }, { { 30, 75 } } },
        { "an image not loaded yet leaves the content unmasked",
            "<div style='" + box + "mask-image:url(missing-mask.png)'></div>", { { 30, 25 }, { 30, 115 } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> direct = paintPage(c.page, false);
        std::vector<uint32_t> composited = paintPage(c.page, true);
        size_t differing = 0;
        for (size_t i = 0; i < direct.size(); ++i)
            differing += direct[i] != composited[i];
        EXPECT_EQ(differing, 0u);
        for (auto [x, y] : c.shown)
            EXPECT_TRUE(nearlyBlue(at(direct, x, y))) << std::hex << at(direct, x, y) << " at " << std::dec << x << "," << y;
        for (auto [x, y] : c.hidden)
            EXPECT_EQ(at(direct, x, y), kWhite) << x << "," << y;
    }
}

TEST_F(MaskPaintingTest, AMaskOnAVeryTallElementCostsOnlyWhatShows)
{
    // 100000 pixels tall: a mask image of the whole element would take
    // 128 MB at this width; it is bounded by the damage (direct mode, a
    // clipping box holds the element) or by the tile being painted, each
    // grown by a pixel.
    for (bool scrolls : { false, true }) {
        SCOPED_TRACE(scrolls ? "composite" : "direct");
        bool composite = !scrolls;
        uint32_t top = 0, bottom = kUntouched, right = kUntouched;
        onEngineThread([&] {
            giveTarget();
            view->setCompositeModeSwitch(WebView::CompositeModeSwitch::Automatic);
            const char* masked = "<div style='height:100000px;background:blue;mask-image:linear-gradient(black,black);"
                                 "mask-size:100px 100px;mask-repeat:no-repeat'></div>";
            std::string page = scrolls ? masked : std::string("<div style='height:200px;overflow:hidden'>") + masked + "</div>";
            showPage(page.c_str());
            renderNow();
            composite = view->compositeMode();
            top = pixels[50 * kWidth + 50];
            bottom = pixels[150 * kWidth + 50];
            right = pixels[50 * kWidth + 150];
            pixels.assign(pixels.size(), kUntouched);
        });
        EXPECT_EQ(composite, scrolls);
        EXPECT_GT(StackingContext::largestMaskImagePixels(), 0u);
        EXPECT_LE(StackingContext::largestMaskImagePixels(), uint64_t(kWidth + 4) * (kHeight + 4));
        EXPECT_EQ(top, kBlue);
        EXPECT_EQ(bottom, kWhite);
        EXPECT_EQ(right, kWhite);
    }
}

} // namespace
