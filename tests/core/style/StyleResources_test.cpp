/*
 * Checks how a computed style obtains the objects its values refer to: a font, the background,
 * list and border images, and the elements made for before and after content. The resource tests
 * build styles by hand and pass the previous style to the loading call, so that reuse shows as an
 * equal pointer. The pseudo-element tests install contentResolver, which alone decides which kind
 * has content, and then restyle one paragraph repeatedly. State carries over from one restyle to
 * the next, so the order of the calls in a test matters.
 */
#include "StyleTestSupport.h"

#include "core/dom/PseudoElement.h"
#include "core/loader/ImageResource.h"
#include "core/style/BackgroundImageResourceClient.h"
#include "core/style/BackgroundLayerList.h"

using namespace StyleTest;

namespace {

class StyleResourcesTest : public StyleFixture {
public:
    // A style of the div whose first background layer shows the address.
    ComputedStyle* backgroundStyle(const char* address)
    {
        ComputedStyle* style = styleWithFontSize(div, 16);
        style->ensureBackgroundData()->setImage(StyleImageValue::createURL(str(address)), 0);
        return style;
    }
};

TEST_F(StyleResourcesTest, AnEqualFontDescriptionTakesTheParentsFont)
{
    auto* families = FontFamilyList::create(nullptr, 0);
    ComputedStyle* parent = styleWithFontSize(body, 16);
    parent->setFontFamily(families);
    // The font is set directly and not loaded, so the pointer that each child is compared with is
    // known in advance.
    parent->setFont(new TestFont);
    struct Case {
        const char* name;
        float size;
        uint32_t weight;
        Length letterSpacing;
        bool shares;
    } cases[] = {
        { "equal", 16, 0, pxLength(0), true },
        { "percent of the parent", 0, 0, pxLength(0), true },
        { "larger", 17, 0, pxLength(0), false },
        { "bold", 16, 1, pxLength(0), false },
        { "spaced", 16, 0, pxLength(1), false },
    };
    for (const Case& c : cases) {
        ComputedStyle* style = ComputedStyle::createInheriting(*parent);
        // A size of 0 in the table selects a percentage and is not a font size. percentLength(1)
        // is the whole parent size, 16px, which is why that row expects the parent's font.
        style->setFontSize(c.size ? pxLength(c.size) : percentLength(1));
        style->setFontWeight(c.weight);
        style->setLetterSpacing(c.letterSpacing);
        style->loadFont(div, false);
        EXPECT_EQ(style->font() == parent->font(), c.shares) << c.name;
        // The size must be fixed in the sharing rows too: taking the parent's font may not skip
        // turning the percentage into pixels.
        EXPECT_TRUE(style->fontSize().isFixed()) << c.name;
    }
}

TEST_F(StyleResourcesTest, WeightClasses)
{
    // The first number is the code a style stores, not a CSS weight: 0, the code of the plain rows
    // above, gives class 4, and 1, the bold row, gives 7.
    const std::pair<uint32_t, uint8_t> cases[] = { { 0, 4 }, { 1, 7 }, { 4, 1 }, { 6, 3 }, { 8, 5 }, { 9, 6 }, { 11, 8 }, { 12, 9 } };
    for (auto [weight, weightClass] : cases)
        EXPECT_EQ(ComputedStyle::fontWeightClass(weight), weightClass) << weight;
}

TEST_F(StyleResourcesTest, AnUnchangedImageAddressIsNotRequestedAgain)
{
    ComputedStyle* first = backgroundStyle("data:image/x-test,one");
    first->loadResources(div, nullptr);
    ImageResource* resource = first->backgroundData()->imageResource(0);
    ASSERT_NE(resource, nullptr);
    // Indexing clients() below needs at least one entry, so an empty list has to end the test
    // here.
    ASSERT_GE(resource->clients().size(), 1u);
    auto* client = static_cast<BackgroundImageResourceClient*>(resource->clients()[0]);
    EXPECT_EQ(client->element(), div);
    EXPECT_FALSE(resource->flags() & 1);

    // A separate style with an equal address: only the previous style passed to loadResources lets
    // it arrive at the same resource.
    ComputedStyle* second = backgroundStyle("data:image/x-test,one");
    second->loadResources(div, first);
    EXPECT_EQ(second->backgroundData()->imageResource(0), resource);

    ComputedStyle* third = backgroundStyle("data:image/x-test,two");
    third->loadResources(div, second);
    EXPECT_NE(third->backgroundData()->imageResource(0), resource);

    // No address, no resource.
    ComputedStyle* none = styleWithFontSize(div, 16);
    none->setListStyleImageURL(String::emptyString);
    none->loadResources(div, nullptr);
    EXPECT_EQ(none->listStyleImage(), nullptr);
    // The counterpart with an address shows that loadResources does handle list images, so the
    // null above is a real result.
    ComputedStyle* marker = styleWithFontSize(div, 16);
    marker->setListStyleImageURL(str("data:image/x-test,marker"));
    marker->loadResources(div, nullptr);
    EXPECT_NE(marker->listStyleImage(), nullptr);
}

TEST_F(StyleResourcesTest, ABorderImageIsReusedOnlyOnceDecoded)
{
    // Each call gives a style with its own border record and the same source, so a differing
    // address cannot explain a second request.
    auto borderStyle = [this] {
        ComputedStyle* style = styleWithFontSize(div, 16);
        BorderData::ensureImage(style->ensureRecord<BorderData>(RareDataKind::Border)->image)->source
            = str("data:image/x-test,frame");
        return style;
    };
    ComputedStyle* first = borderStyle();
    first->loadResources(div, nullptr);
    ImageResource* resource = first->rareRecord<BorderData>(RareDataKind::Border)->image->imageResource;
    ASSERT_NE(resource, nullptr);
    // The precondition of the last check: the first style has a resource but no decoded image, so
    // the equal source alone does not get it reused.
    EXPECT_EQ(BorderData::decodedImage(first->rareRecord<BorderData>(RareDataKind::Border)->image), nullptr);
    ComputedStyle* second = borderStyle();
    second->loadResources(div, first);
    EXPECT_NE(second->rareRecord<BorderData>(RareDataKind::Border)->image->imageResource, resource);
}

// ---- Pseudo elements ------------------------------------------------------------------------------

void contentResolver(Element*, ComputedStyle* style, ComputedStyle*, uint32_t kind, StyleResolveContext*)
{
    // Rules with content for before, none for after.
    if (kind == ComputedStyle::Before)
        style->addContentText(String::fromASCII("*"));
}

class PseudoElementTest : public StyleFixture {
public:
    void SetUp() override
    {
        StyleFixture::SetUp();
        setPseudoElementStyleResolver(contentResolver);
        paragraph = static_cast<Element*>(body->appendChild(element("p")));
    }
    void TearDown() override
    {
        // The resolver is set through a free function and not held by the fixture, so it would
        // outlast this test unless cleared.
        setPseudoElementStyleResolver(nullptr);
        StyleFixture::TearDown();
    }
    ComputedStyle* restyle(bool before, bool after)
    {
        // Read before setComputedStyle replaces it, since computeStyle needs the outgoing style as
        // well as the new one.
        ComputedStyle* old = paragraph->computedStyle();
        ComputedStyle* style = new ComputedStyle;
        style->setFontSize(pxLength(16));
        style->setDisplay(ComputedStyle::Block);
        // These flags only say that rules exist. Whether there is content is up to
        // contentResolver, so after set to true still yields no element.
        style->setHasPseudoStyleRules(ComputedStyle::Before, before);
        style->setHasPseudoStyleRules(ComputedStyle::After, after);
        paragraph->setComputedStyle(style);
        paragraph->computeStyle(old, style, nullptr);
        return style;
    }

    Element* paragraph { nullptr };
};

TEST_F(PseudoElementTest, BeforeWithContentMakesAPseudoElementOutsideTheChildren)
{
    ComputedStyle* style = restyle(true, true);
    PseudoElement* before = paragraph->pseudoElement(ComputedStyle::Before);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(DOMTest::utf8(before->nodeName()), "pseudo:before");
    EXPECT_EQ(before->parentNode(), paragraph);
    EXPECT_EQ(before->host(), paragraph);
    // The pseudo-element names the paragraph as its parent, yet child traversal must not reach it.
    EXPECT_EQ(paragraph->firstChild(), nullptr);
    EXPECT_EQ(before->computedStyle(), style->cachedPseudoStyle(ComputedStyle::Before));
    EXPECT_EQ(paragraph->pseudoElement(ComputedStyle::After), nullptr) << "no content drops it";

    // The same element stays through a restyle that keeps the content and
    // goes with one that drops the rules.
    restyle(true, false);
    EXPECT_EQ(paragraph->pseudoElement(ComputedStyle::Before), before);
    restyle(false, false);
    EXPECT_EQ(paragraph->pseudoElement(ComputedStyle::Before), nullptr);
    restyle(true, false);
    // The paragraph still holds a style with before rules, so it is the null new style alone that
    // drops the pseudo-element.
    paragraph->computeStyle(paragraph->computedStyle(), nullptr, nullptr);
    EXPECT_EQ(paragraph->pseudoElement(ComputedStyle::Before), nullptr);
}

TEST_F(PseudoElementTest, ContentGainedOnALaterRestyleMakesItsPseudoElement)
{
    // Styles without generated content keep no per-element record for
    // pseudo elements; the one made later holds the new element.
    restyle(false, false);
    EXPECT_EQ(paragraph->rareMembers(), nullptr);
    EXPECT_EQ(paragraph->pseudoElement(ComputedStyle::Before), nullptr);
    restyle(false, true);
    EXPECT_EQ(paragraph->rareMembers(), nullptr) << "rules without content";

    ComputedStyle* style = restyle(true, false);
    PseudoElement* before = paragraph->pseudoElement(ComputedStyle::Before);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->computedStyle(), style->cachedPseudoStyle(ComputedStyle::Before));
    EXPECT_EQ(paragraph->pseudoElement(ComputedStyle::After), nullptr);

    restyle(false, false);
    EXPECT_EQ(paragraph->pseudoElement(ComputedStyle::Before), nullptr);
    // A pass that dropped the pseudo-element must leave nothing behind that keeps a later pass
    // from making one.
    restyle(true, true);
    EXPECT_NE(paragraph->pseudoElement(ComputedStyle::Before), nullptr) << "made again";
}

TEST_F(PseudoElementTest, NamesAndFirstLetterLengths)
{
    // Kinds 1 and 6 have no suffix of their own here and get the bare name.
    const std::pair<uint32_t, const char*> names[] = { { 1, "pseudo" }, { 2, "pseudo:first-letter" },
        { 3, "pseudo:before" }, { 4, "pseudo:after" }, { 6, "pseudo" } };
    for (auto [kind, name] : names)
        EXPECT_EQ(DOMTest::utf8(PseudoElement::pseudoName(document(), kind).localName()), name);

    // Lengths count from the start of the text, with leading space and punctuation included: two
    // spaces, a quote and W give 4. Punctuation right after the letter counts too, so "A!!" gives
    // 3, while text without a letter gives 0.
    const std::pair<const char*, size_t> texts[] = {
        { "  \"Word", 4 },
        { "...", 0 },
        { " \xC2\xA0 ", 0 },
        { "A!! word", 3 },
        { "", 0 },
        { "(x) y", 3 },
    };
    for (auto [content, expected] : texts)
        EXPECT_EQ(firstLetterLength(String::fromUTF8(content)), expected) << content;
}

} // namespace
