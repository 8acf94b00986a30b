// Composite mode: which stacking contexts become layers, the view's switch
// into composite mode, the layers' tiles, and the oracle that a page
// composited from layer tiles shows the same pixels as the page painted
// directly.
#include "BlankPageFixture.h"
#include "support/LogCapture.h"

#include "kestrone/HeapStress.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/layout/FrameBox.h"
#include "core/layout/FrameDocument.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/paint/FilterContext.h"
#include "core/paint/LayerTiles.h"
#include "core/paint/StackingContext.h"
#include "platform/canvas/CanvasSurface.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace Quendril;
using VexaTest::onEngineThread;
using VexaTest::waitUntil;

namespace {

class CompositeModeTest : public VexaTest::BlankPageFixture {
protected:
    // The owners' ids of the view's layers, in order ("html" for the root).
    std::vector<std::string> layerNames()
    {
        std::vector<std::string> names;
        for (StackingContext* layer : view->layers()) {
            Node* node = layer->owner()->node();
            auto* element = node && node->nodeType() == Node::ElementNode ? static_cast<Element*>(node) : nullptr;
            String* id = element ? element->getAttribute("id") : nullptr;
            names.push_back(id && id->length() ? id->toUTF8String() : "html");
        }
        return names;
    }
    // The rows of the layer's tile grid that hold painted tiles; every
    // painted row holds all its columns.
    std::vector<uint32_t> paintedTileRows(StackingContext* layer)
    {
        std::vector<uint32_t> rows;
        LayerTiles* tiles = layer ? layer->tiles() : nullptr;
        if (!tiles)
            return rows;
        for (uint32_t row = 0; row < tiles->rows(); ++row) {
            size_t painted = 0;
            for (uint32_t column = 0; column < tiles->columns(); ++column)
                painted += tiles->surface(row * tiles->columns() + column) != nullptr;
            EXPECT_TRUE(painted == 0 || painted == tiles->columns()) << "row " << row;
            if (painted)
                rows.push_back(row);
        }
        return rows;
    }
};

const char* const kDecorated = "<div id=abs style='position:absolute;left:200px;top:10px;width:50px;height:40px;background:red'></div>"
                               "<div id=block style='margin:20px 0 0 20px;width:60px;height:30px;background:blue;border:3px dashed green'></div>"
                               "<div id=low style='position:relative;z-index:-1;left:30px;width:40px;height:40px;background:lime'></div>"
                               "<div id=high style='position:relative;z-index:2;top:-30px;width:40px;height:40px;background:navy'></div>"
                               "<div id=group style='opacity:0.5;width:70px;height:20px;background:orange'></div>"
                               "<div id=scroller style='overflow:hidden;width:100px;height:50px'>"
                               "<div style='width:300px;height:25px;background:olive'></div>"
                               "<div style='width:300px;height:100px;background:maroon'></div></div>"
                               "<div style='float:right;width:30px;height:30px;background:purple;border-radius:8px'></div>"
                               "<p style='margin:0;color:black'>Some <span style='color:red'>words</span> here</p>";

const char* const kTallWithFixed = "<div style='height:100px;background:red'></div>"
                                   "<div style='height:100px;background:lime'></div>"
                                   "<div id=fixed style='position:fixed;left:100px;top:10px;width:20px;height:20px;background:blue'></div>"
                                   "<p>Text below the fixed box</p>"
                                   "<div style='height:2000px;background:linear-gradient(red,blue)'></div>";

// The tall page with a stacking context that scrolls with the page.
const std::string kTallWithMovingContext = std::string("<div id=moving style='position:relative;z-index:1;left:10px;top:150px;"
                                                       "width:40px;height:40px;background:orange'></div>")
    + kTallWithFixed;

// A blurred box with a layer of its own: the layer's tiles hold the whole
// halo, as far as the blur spreads.
const char* const kBlurredLayer = "<div style='margin:30px;width:60px;height:40px;background:navy;filter:blur(3px);"
                                  "will-change:opacity'></div>";

// A rounded box that clips a composited child, on a page that scrolls.
const char* const kRoundedClip = "<div id=round style='margin:20px;width:100px;height:100px;border-radius:50px;overflow:hidden'>"
                                 "<div id=child style='opacity:0.5;will-change:opacity;width:100px;height:100px;background:blue'></div></div>"
                                 "<div style='height:2000px'></div>";

TEST_F(CompositeModeTest, CompositedPixelsEqualDirectPixels)
{
    struct Case {
        const char* name;
        const char* page;
        std::function<void(Document*)> change;
    };
    const std::vector<Case> cases = {
        { "decorated", kDecorated, nullptr },
        { "tall page with a fixed box", kTallWithFixed, nullptr },
        { "colour change", kDecorated,
            [this](Document* document) {
                byId(document, "block")->setAttribute("style", String::fromASCII("margin:20px 0 0 20px;width:60px;height:30px;background:green"));
            } },
        { "element scrolled", kDecorated, [this](Document* document) { byId(document, "scroller")->setScrollOffsets(30, 20); } },
        { "page scrolled", kTallWithFixed,
            [this](Document* document) {
                static_cast<FrameDocument*>(document->frame())->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(150));
                view->setNeedsFullRepainting();
            } },
        // The view notices the scroll itself: the layers keep their tiles.
        { "a context moved as the page scrolls", kTallWithMovingContext.c_str(),
            [this](Document* document) {
                static_cast<FrameDocument*>(document->frame())->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(60));
                byId(document, "moving")->setAttribute("style", String::fromASCII("position:relative;z-index:1;left:90px;top:130px;"
                                                                                  "width:40px;height:40px;background:orange"));
            } },
        { "a blurred layer", kBlurredLayer, nullptr },
        // The canvas background comes from the root or the body element.
        { "page with a root background scrolled", "<style>html { background: #fc8 }</style><div style='height:2000px'></div>",
            [this](Document* document) {
                static_cast<FrameDocument*>(document->frame())->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(150));
            } },
        { "page with a root gradient scrolled",
            "<style>html { background: linear-gradient(#fc8, #08c) }</style><div style='height:2000px'></div>",
            [this](Document* document) {
                static_cast<FrameDocument*>(document->frame())->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(150));
            } },
        { "page with a body background scrolled",
            "<style>body { background: #8cf }</style><div style='height:2000px;width:50px;background:navy'></div>",
            [this](Document* document) {
                static_cast<FrameDocument*>(document->frame())->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(150));
            } },
        { "page scrolled twice, then a colour change", kTallWithFixed,
            [this](Document* document) {
                auto* frame = static_cast<FrameDocument*>(document->frame());
                frame->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(150));
                renderNow();
                frame->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(90));
                byId(document, "fixed")->setAttribute("style", String::fromASCII("position:fixed;left:100px;top:10px;width:20px;height:20px;background:lime"));
                static_cast<Element*>(document->body()->firstChild())->setAttribute("style", String::fromASCII("height:100px;background:navy"));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> direct, composited;
        bool wasComposited = false, wasDirect = true;
        for (bool force : { false, true }) {
            onEngineThread([&] {
                giveTarget();
                // One moment for both passes: the scroll bars of scrolled
                // pages show at the same opacity.
                view->setAnimationTime(10000);
                view->setCompositeModeSwitch(force ? WebView::CompositeModeSwitch::Always : WebView::CompositeModeSwitch::Never);
                Document* document = showPage(c.page);
                renderNow();
                if (c.change) {
                    c.change(document);
                    renderNow();
                }
                // The reference: a full repaint in direct mode (the change
                // above is painted incrementally in composite mode).
                if (!force) {
                    view->setNeedsFullRepainting();
                    renderNow();
                }
                (force ? wasComposited : wasDirect) = view->compositeMode();
                // Taken here: the view may render again from its own frame
                // pump once this turn of the engine thread ends.
                (force ? composited : direct) = pixels;
                pixels.assign(pixels.size(), kUntouched);
            });
        }
        EXPECT_TRUE(wasComposited);
        EXPECT_FALSE(wasDirect);
        size_t differing = 0;
        for (size_t i = 0; i < direct.size(); ++i)
            differing += direct[i] != composited[i];
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(CompositeModeTest, ARoundedBoxClipsItsCompositedChildToItsCorners)
{
    for (bool force : { false, true }) {
        SCOPED_TRACE(force ? "composite" : "direct");
        std::vector<std::string> layers;
        uint32_t corners[4] = {}, centre = 0;
        static std::vector<uint32_t> directPixels;
        onEngineThread([&] {
            giveTarget();
            view->setCompositeModeSwitch(force ? WebView::CompositeModeSwitch::Always : WebView::CompositeModeSwitch::Never);
            showPage(kRoundedClip);
            renderNow();
            layers = layerNames();
            // 3 px inside each corner of the box at (20, 20).
            const uint32_t at[4][2] = { { 23, 23 }, { 116, 23 }, { 23, 116 }, { 116, 116 } };
            for (int i = 0; i < 4; ++i)
                corners[i] = pixels[at[i][1] * kWidth + at[i][0]];
            centre = pixels[70 * kWidth + 70];
        });
        if (!force) {
            directPixels = pixels;
        } else {
            // Both modes agree but on the curved edge (the compositor's
            // antialiasing is coarser): the box is a circle about (70, 70).
            size_t offEdge = 0;
            for (uint32_t y = 0; y < kHeight; ++y) {
                for (uint32_t x = 0; x < kWidth; ++x) {
                    double distance = std::hypot(x + 0.5 - 70, y + 0.5 - 70);
                    if (std::fabs(distance - 50) < 2)
                        continue;
                    offEdge += pixels[y * kWidth + x] != directPixels[y * kWidth + x];
                }
            }
            EXPECT_EQ(offEdge, 0u);
        }
        if (force) {
            EXPECT_EQ(layers, (std::vector<std::string> { "html", "child" }));
        }
        for (uint32_t corner : corners)
            EXPECT_EQ(corner, 0xFFFFFFFFu);
        // Blue at half opacity over white.
        EXPECT_NEAR(static_cast<int>((centre >> 16) & 255), 127, 1);
        EXPECT_EQ(centre & 255, 255u);
    }
}

TEST_F(CompositeModeTest, APageTallerThanTheViewStartsCompositeModeOnce)
{
    VexaTest::LogCapture capture;
    std::vector<std::string> layers;
    bool restarted = false;
    onEngineThread([&] {
        giveTarget();
        Document* document = showPage(kTallWithFixed);
        renderNow();
        // The fixed box met the root's layer: the pass ran a second time
        // and made the fixed box a layer of its own.
        layers = layerNames();
        restarted = view->layerPassRestarted();
        byId(document, "fixed")->setAttribute("style", String::fromASCII("position:fixed;left:120px;top:10px;width:20px;height:20px;background:blue"));
        renderNow();
    });
    EXPECT_EQ(capture.linesContaining("Start composite mode").size(), 1u);
    EXPECT_EQ(capture.linesContaining("End composite mode").size(), 0u);
    EXPECT_EQ(layers, (std::vector<std::string> { "html", "fixed" }));
    EXPECT_TRUE(restarted);
}

TEST_F(CompositeModeTest, APageThatCannotScrollWithOneFixedBoxMakesNoLayers)
{
    VexaTest::LogCapture capture;
    size_t layers = 1;
    bool restarted = true, composite = true;
    onEngineThread([&] {
        giveTarget();
        showPage("<div style='position:fixed;left:10px;top:10px;width:20px;height:20px;background:blue'></div>"
                 "<div style='height:100px;background:lime'></div>");
        renderNow();
        layers = view->layers().size();
        restarted = view->layerPassRestarted();
        composite = view->compositeMode();
    });
    EXPECT_EQ(layers, 0u);
    EXPECT_FALSE(restarted);
    EXPECT_FALSE(composite);
    EXPECT_EQ(capture.linesContaining("Start composite mode").size(), 0u);
}

TEST_F(CompositeModeTest, LaterContextsOverlappingALayerBecomeLayers)
{
    std::vector<std::string> layers;
    onEngineThread([&] {
        giveTarget();
        showPage("<div id=fixed style='position:fixed;left:0;top:0;width:100px;height:40px;background:blue'></div>"
                 "<div id=over style='position:relative;z-index:1;top:-10px;width:50px;height:50px;background:red'></div>"
                 "<div id=apart style='position:relative;z-index:1;left:200px;width:50px;height:50px;background:green'></div>"
                 "<div id=menu style='position:absolute;left:-300px;top:0;width:100px;height:20px;background:red'></div>"
                 "<div style='height:3000px'></div>");
        renderNow();
        layers = layerNames();
    });
    // The overlapping box paints after the fixed layer; the one apart stays
    // in the root's tiles; the menu left of the page is a layer once others
    // exist.
    EXPECT_EQ(layers, (std::vector<std::string> { "html", "fixed", "menu", "over" }));
}

TEST_F(CompositeModeTest, OnlyTilesInTheViewportHoldPixels)
{
    size_t painted = 0, count = 0;
    uint32_t columns = 0, rows = 0;
    onEngineThread([&] {
        giveTarget();
        showPage("<div style='height:20000px;background:teal'></div>");
        renderNow();
        ASSERT_FALSE(view->layers().empty());
        LayerTiles* tiles = view->layers().front()->tiles();
        ASSERT_TRUE(tiles);
        columns = tiles->columns();
        rows = tiles->rows();
        count = tiles->count();
        for (size_t i = 0; i < count; ++i)
            painted += tiles->surface(i) != nullptr;
    });
    // 320 x 20000 CSS pixels in tiles of at most 128: 3 columns, 157 rows;
    // the 240 rows of the view touch two rows of tiles.
    EXPECT_EQ(columns, 3u);
    EXPECT_EQ(rows, 157u);
    EXPECT_EQ(count, size_t(columns) * rows);
    EXPECT_EQ(painted, 3u * 2u);
    EXPECT_EQ(countPixels(0xFF008080u), size_t(kWidth) * kHeight);
}

TEST_F(CompositeModeTest, ARenderingWithNothingToPaintPaintsTilesAheadOfTheScrolling)
{
    // Rows of 128 CSS pixels (3 columns) in a view 240 tall. After each
    // scroll a rendering with nothing else to paint adds the row ahead of
    // the scrolling and gives back the tiles beyond it.
    struct Step {
        int scrollTo;
        std::vector<uint32_t> rowsAfterScroll, rowsAfterIdleRendering;
    };
    const std::vector<Step> steps = {
        { 0, { 0, 1 }, { 0, 1 } },
        { 200, { 1, 2, 3 }, { 1, 2, 3, 4 } },
        { 150, { 1, 2, 3 }, { 0, 1, 2, 3 } },
    };
    auto paintedRows = [this] { return paintedTileRows(view->layers().front()); };
    onEngineThread([&] {
        giveTarget();
        Document* document = showPage("<div style='height:20000px;background:teal'></div>");
        // The page is all teal but for the viewport's 1-pixel thumb.
        view->setScrollbarVisible(false);
        renderNow();
        ASSERT_FALSE(view->layers().empty());
        for (const Step& step : steps) {
            SCOPED_TRACE(step.scrollTo);
            static_cast<FrameDocument*>(document->frame())->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(step.scrollTo));
            view->setNeedsFullRepainting();
            renderNow();
            EXPECT_EQ(paintedRows(), step.rowsAfterScroll);
            renderNow();
            EXPECT_EQ(paintedRows(), step.rowsAfterIdleRendering);
        }
    });
    EXPECT_EQ(countPixels(0xFF008080u), size_t(kWidth) * kHeight);
}

TEST_F(CompositeModeTest, AScrollPaintsOnlyTheTilesItBringsIntoSight)
{
    // Rows of 128 CSS pixels, 3 columns; the view shows rows 0 and 1, and
    // after a scroll to 100 rows 0 to 2. A full repaint request paints all
    // nine tiles again; a scroll the view finds itself only the new row.
    for (bool repaintRequest : { true, false }) {
        SCOPED_TRACE(repaintRequest ? "full repaint request" : "scroll alone");
        uint64_t painted = 0;
        onEngineThread([&] {
            giveTarget();
            Document* document = showPage("<div style='height:20000px;background:teal'></div>");
            view->setScrollbarVisible(false);
            renderNow();
            uint64_t before = StackingContext::paintedTileCount();
            static_cast<FrameDocument*>(document->frame())->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(100));
            if (repaintRequest)
                view->setNeedsFullRepainting();
            renderNow();
            painted = StackingContext::paintedTileCount() - before;
        });
        EXPECT_EQ(painted, repaintRequest ? 9u : 3u);
        EXPECT_EQ(countPixels(0xFF008080u), size_t(kWidth) * kHeight);
        pixels.assign(pixels.size(), kUntouched);
    }
}

TEST_F(CompositeModeTest, RasterScaleFollowsTheLargestTransformScale)
{
    std::vector<float> scales;
    onEngineThread([&] {
        giveTarget();
        view->setCompositeModeSwitch(WebView::CompositeModeSwitch::Always);
        showPage("<div id=big style='position:fixed;transform:scale(8);width:10px;height:10px;background:red'>"
                 "<div id=child style='position:fixed;transform:scale(0.5);width:10px;height:10px;background:blue'></div></div>"
                 "<div id=half style='position:fixed;left:100px;transform:scale(0.5);width:10px;height:10px;background:green'></div>");
        renderNow();
        for (StackingContext* layer : view->layers())
            scales.push_back(layer->rasterScale());
    });
    // The root, the scale(8) box, its child (at least its parent's scale),
    // and the scale(0.5) box.
    EXPECT_EQ(scales, (std::vector<float> { 1.0f, 4.0f, 4.0f, 1.0f }));
}

TEST_F(CompositeModeTest, ABlurSpreadsAsFarAboveABoxAsBelowIt)
{
    // A navy box at (30, 30), 60 x 40: blur(3px) runs boxes of 6, 6 and 7
    // pixels, 8 pixels to each side, above the first painted row as well.
    for (bool force : { false, true }) {
        SCOPED_TRACE(force ? "composite" : "direct");
        std::vector<uint32_t> shown;
        onEngineThread([&] {
            giveTarget();
            view->setCompositeModeSwitch(force ? WebView::CompositeModeSwitch::Always : WebView::CompositeModeSwitch::Never);
            showPage("<div style='margin:30px;width:60px;height:40px;background:navy;filter:blur(3px)'></div>");
            renderNow();
            shown = pixels;
        });
        auto blue = [&](uint32_t y) { return int(shown[y * kWidth + 60] & 0xff); };
        for (uint32_t d = 1; d <= 8; ++d)
            EXPECT_NEAR(blue(30 - d), blue(69 + d), 1) << d;
        EXPECT_LT(blue(23), 255);
        EXPECT_EQ(blue(20), 255);
    }
}

TEST_F(CompositeModeTest, AFilterOnAVeryTallElementCostsOnlyWhatShows)
{
    // 100000 pixels tall: an offscreen image of the whole element would
    // take 12 GB at this width. In direct mode (the page cannot scroll, a
    // clipping box holds the element) the image is bounded by the damage,
    // in composite mode by the tile being painted; both grow by the blur's
    // margin (2 x 1.8 x 3 pixels, rounded up, on each side).
    for (bool scrolls : { false, true }) {
        SCOPED_TRACE(scrolls ? "composite" : "direct");
        bool composite = !scrolls;
        uint32_t middle = 0;
        onEngineThread([&] {
            giveTarget();
            showPage(scrolls ? "<div style='height:100000px;filter:blur(3px);background:teal'></div>"
                             : "<div style='height:200px;overflow:hidden'>"
                               "<div style='height:100000px;filter:blur(3px);background:teal'></div></div>");
            renderNow();
            composite = view->compositeMode();
            middle = pixels[(100 * kWidth) + kWidth / 2];
        });
        EXPECT_EQ(composite, scrolls);
        EXPECT_GT(FilterContext::largestImagePixels(), 0u);
        EXPECT_LE(FilterContext::largestImagePixels(), uint64_t(kWidth + 24) * (kHeight + 24));
        // The middle of the element shows its (blurred, uniform) colour.
        EXPECT_EQ(middle >> 24, 0xFFu);
        EXPECT_NEAR(int((middle >> 8) & 0xFF), 0x80, 2);
        EXPECT_NEAR(int(middle & 0xFF), 0x80, 2);
        pixels.assign(pixels.size(), kUntouched);
    }
}

// An iframe (given its size by style) whose srcdoc holds a composited box
// 2000 px tall, larger than the iframe.
std::string iframeWithTallLayer(const char* iframeStyle)
{
    return std::string("<iframe id=f style='display:block;") + iframeStyle
        + "' srcdoc=\"<body style='margin:0'><div id=big style='will-change:transform;width:300px;height:2000px;"
          "background:linear-gradient(teal,navy)'></div></body>\"></iframe>";
}

class IFrameLayersTest : public CompositeModeTest {
protected:
    // Shows the page and waits for its iframe's srcdoc to load (off the
    // engine thread, so that the load can go on).
    Document* showPageWithIFrame(const std::string& markup)
    {
        Document* document = nullptr;
        onEngineThread([&] { document = showPage(markup.c_str()); });
        bool loaded = waitUntil([&] {
            bool done = false;
            onEngineThread([&] {
                Document* child = contentDocument(document);
                done = child && child->readyState() == Document::ReadyStateComplete && byId(child, "big");
            });
            return done;
        });
        EXPECT_TRUE(loaded);
        return document;
    }
    Document* contentDocument(Document* document)
    {
        auto* frame = static_cast<HTMLIFrameElement*>(byId(document, "f"));
        return frame ? frame->contentDocument() : nullptr;
    }
};

TEST_F(IFrameLayersTest, AnIframesCompositedChildPaintsOnlyTilesMeetingTheIframe)
{
    // Tiles of 128 px (3 columns, 16 rows for 300 x 2000). The view is 240
    // tall: rows 0 and 1 meet it, whatever the iframe.
    struct Case {
        const char* name;
        const char* iframeStyle;
        int scroll;
        std::vector<uint32_t> rows;
    };
    const std::vector<Case> cases = {
        { "300 x 150", "border:0;width:300px;height:150px", 0, { 0, 1 } },
        { "100 tall", "border:0;width:300px;height:100px", 0, { 0 } },
        // Rows 1 (-72 to 56) and 2 (56 to 184) meet the iframe; row 3 (184
        // to 312) meets only the view.
        { "scrolled by 200", "border:0;width:300px;height:150px", 200, { 1, 2 } },
        // The iframe's content box starts 20 px down: row 1 ends at 276.
        { "below a border", "border:20px solid blue;width:300px;height:100px", 0, { 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> layers;
        std::vector<uint32_t> rootRows, childRows;
        uint32_t rows = 0, columns = 0;
        onEngineThread([&] {
            giveTarget();
            view->setCompositeModeSwitch(WebView::CompositeModeSwitch::Always);
        });
        Document* document = showPageWithIFrame(iframeWithTallLayer(c.iframeStyle));
        onEngineThread([&] {
            renderNow();
            Document* child = contentDocument(document);
            ASSERT_TRUE(child);
            if (c.scroll) {
                child->browsingContext()->layoutIfNeeded();
                static_cast<FrameDocument*>(child->frame())->setScrollPosition(LayoutUnit(), LayoutUnit::fromInt(c.scroll));
                // Painted through the tiles, not only composited again.
                view->setNeedsFullRepainting();
                renderNow();
            }
            layers = layerNames();
            for (StackingContext* layer : view->layers()) {
                if (layer->isSubDocumentRoot())
                    rootRows = paintedTileRows(layer);
                if (layer->owner()->node() == byId(child, "big")) {
                    childRows = paintedTileRows(layer);
                    rows = layer->tiles() ? layer->tiles()->rows() : 0;
                    columns = layer->tiles() ? layer->tiles()->columns() : 0;
                }
            }
        });
        // The view's root, the iframe document's root (it scrolls) and the
        // composited box.
        EXPECT_EQ(layers, (std::vector<std::string> { "html", "html", "big" }));
        EXPECT_EQ(rows, 16u);
        EXPECT_EQ(columns, 3u);
        EXPECT_EQ(childRows, c.rows);
        EXPECT_EQ(rootRows, c.rows);
    }
}

TEST_F(IFrameLayersTest, AnIframesLayersShowWhatPaintingDirectlyShows)
{
    // A bordered, rounded iframe below text, its document's composited box
    // taller than it, a translucent box after it; not scrolled, and
    // scrolled by script once its bar has faded (the bars of both modes
    // are compared in the scroll bar tests).
    const std::string page = "<p style='margin:0;height:20px'>Text above the frame</p>"
                             "<iframe id=f style='display:block;margin:10px;border:6px solid green;border-radius:14px;"
                             "padding:3px;width:200px;height:120px' srcdoc=\"<body style='margin:0;background:#fed'>"
                             "<p style='margin:0;padding:4px;height:32px'>Inside</p>"
                             "<div id=big style='will-change:transform;margin-left:30px;width:170px;height:920px;"
                             "background:linear-gradient(teal,navy)'></div></body>\"></iframe>"
                             "<div style='opacity:0.5;width:100px;height:30px;background:red'></div>";
    for (int scroll : { 0, 128 }) {
        SCOPED_TRACE(scroll ? "scrolled" : "not scrolled");
        std::vector<uint32_t> direct, composited;
        size_t layers = 0;
        for (bool force : { false, true }) {
            SCOPED_TRACE(force ? "composite" : "direct");
            onEngineThread([&] {
                giveTarget();
                view->setAnimationTime(10000);
                view->setCompositeModeSwitch(force ? WebView::CompositeModeSwitch::Always : WebView::CompositeModeSwitch::Never);
            });
            Document* document = showPageWithIFrame(page);
            onEngineThread([&] {
                renderNow();
                if (scroll) {
                    contentDocument(document)->window()->scrollTo(0, scroll);
                    renderNow();
                    view->setAnimationTime(10600);
                    renderNow();
                }
                if (force)
                    layers = view->layers().size();
                EXPECT_EQ(view->compositeMode(), force);
                (force ? composited : direct) = pixels;
                pixels.assign(pixels.size(), kUntouched);
            });
        }
        // The view's root, the iframe document's root and its box.
        EXPECT_EQ(layers, 3u);
        ASSERT_EQ(direct.size(), composited.size());
        size_t differing = 0, untouched = 0;
        for (size_t i = 0; i < direct.size(); ++i) {
            untouched += composited[i] == kUntouched;
            for (int shift : { 0, 8, 16, 24 }) {
                int a = (direct[i] >> shift) & 255, b = (composited[i] >> shift) & 255;
                if (std::abs(a - b) > 1) {
                    ++differing;
                    break;
                }
            }
        }
        EXPECT_EQ(untouched, 0u);
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(CompositeModeTest, CachedShadowImagesSurviveCollectionsWithinARendering)
{
    // In composite mode one rendering paints a box once per tile and keeps
    // its blurred shadow corners for the next tile; collections in between
    // must not free them.
    std::string page;
    for (int i = 0; i < 12; ++i)
        page += "<div style='margin:20px;width:250px;height:150px;background:#cde;border-radius:12px;"
                "box-shadow:4px 4px 10px rgba(0,0,0,.5)'></div>";
    size_t changes = 0;
    onEngineThread([&] {
        giveTarget();
        Document* document = showPage(page.c_str());
        renderNow();
        Kestrone::HeapStress::setInterval(20);
        for (int i = 0; i < 3; ++i) {
            document->body()->setAttribute("style", String::fromUTF8(i % 2 ? "margin:0" : "margin:0;background:white"));
            view->setNeedsFullRepainting();
            renderNow();
        }
        Kestrone::HeapStress::setInterval(0);
        changes = countPixels(kUntouched);
    });
    EXPECT_EQ(changes, 0u);
}

} // namespace
