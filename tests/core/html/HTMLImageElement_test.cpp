// The img element's size reflection: the attributes as written, else the
// natural size scaled by the other attribute, divided last.
#include "core/dom/DOMTestSupport.h"

#include "core/html/HTMLCanvasElement.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/HTMLImageElement.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

namespace {

using namespace DOMTest;

class HTMLImageElementTest : public DOMFixture { };

// Each case creates a fresh img, sets its attributes, delivers an image of the given natural size
// and then reads both sizes back. A missing size is natural size times the given attribute over
// the other natural size, so 300x200 with height 100 gives 300 * 100 / 200 = 150.
TEST_F(HTMLImageElementTest, WidthAndHeightScaleTheNaturalSize)
{
    // A null width or height means that the attribute is not set at all, which differs from a set
    // value that does not parse.
    struct Case {
        unsigned naturalWidth, naturalHeight;
        const char* width;
        const char* height;
        int32_t expectedWidth, expectedHeight;
    };
    // The remainder is dropped: width 50 gives 200 * 50 / 300 = 33. "abc" reads as 0 and scales
    // the height to 0. A 0x0 image has no natural height to divide by, so the width stays 0. 65535
    // * 65535 / 1 = 4294836225 does not fit int32_t and is held at 2147483647.
    const Case cases[] = {
        { 300, 200, nullptr, nullptr, 300, 200 },
        // Dividing first would give 100 and 0.
        { 300, 200, nullptr, "100", 150, 100 },
        { 100, 300, nullptr, "150", 50, 150 },
        { 300, 200, "50", nullptr, 50, 33 },
        { 300, 200, "abc", nullptr, 0, 0 },
        { 0, 0, nullptr, "10", 0, 10 },
        { 65535, 1, nullptr, "65535", 2147483647, 65535 },
    };
    for (const Case& c : cases) {
        auto* image = static_cast<HTMLImageElement*>(createHTMLElement(document(), "img"));
        if (c.width)
            image->setAttribute("width", str(c.width));
        if (c.height)
            image->setAttribute("height", str(c.height));
        image->imageLoaded(BufferedNativeImageDataImpl::create(c.naturalWidth, c.naturalHeight));
        EXPECT_EQ(image->width(), c.expectedWidth) << c.naturalWidth << "x" << c.naturalHeight;
        EXPECT_EQ(image->height(), c.expectedHeight) << c.naturalWidth << "x" << c.naturalHeight;
    }
    auto* empty = static_cast<HTMLImageElement*>(createHTMLElement(document(), "img"));
    EXPECT_EQ(empty->width(), 0) << "no image, no attribute";
    empty->setWidth(20);
    EXPECT_EQ(utf8(empty->getAttribute("width")), "20");
}

TEST_F(HTMLImageElementTest, CrossOriginIsStoredAsOneOfTwoWords)
{
    struct Case {
        const char* first;
        const char* second;
        const char* stored;
    };
    // A value matching either keyword without regard to case is stored as written. Anything else,
    // the empty string included, is stored as "anonymous". A second write replaces the first under
    // the same rule.
    const Case cases[] = {
        { "", nullptr, "anonymous" },
        { "x", nullptr, "anonymous" },
        { "USE-Credentials", nullptr, "USE-Credentials" },
        { "use-credentials", "bogus", "anonymous" },
        { "anonymous", "ANONYMOUS", "ANONYMOUS" },
    };
    for (const Case& c : cases) {
        auto* image = createHTMLElement(document(), "img");
        image->setAttribute("crossorigin", str(c.first));
        if (c.second)
            image->setAttribute("crossorigin", str(c.second));
        EXPECT_EQ(utf8(image->getAttribute("crossorigin")), c.stored) << c.first;
    }
}

TEST_F(HTMLImageElementTest, ACanvasReadsItsSizeAttributes)
{
    struct Case {
        const char* text;
        uint32_t expected;
    };
    // Leading spaces, a plus sign and trailing text are tolerated, so "  +7x" gives 7. Text
    // without a number and negative numbers fall back to 300, while "0" is a real 0. Too large a
    // number stops at the uint32_t maximum.
    const Case cases[] = {
        { nullptr, 300 }, { "", 300 }, { "40", 40 }, { "  +7x", 7 }, { "abc", 300 }, { "-1", 300 }, { "0", 0 },
        { "99999999999", 4294967295u },
    };
    for (const Case& c : cases) {
        auto* canvas = static_cast<HTMLCanvasElement*>(createHTMLElement(document(), "canvas"));
        if (c.text)
            canvas->setAttribute("width", str(c.text));
        EXPECT_EQ(canvas->width(), c.expected) << (c.text ? c.text : "(absent)");
        // The height attribute is never set here, so its default must hold whatever the width
        // says.
        EXPECT_EQ(canvas->height(), 150u);
    }
}

} // namespace
