// The hyperlink elements' URL parts and their setters, rel and referrer
// policy, and the image-map areas: shapes, coordinates, their regions and
// the map's hit test.
#include "core/dom/DOMTestSupport.h"

#include "core/dom/DOMTokenList.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/HTMLCollection.h"
#include "core/html/HTMLAnchorElement.h"
#include "core/html/HTMLAreaElement.h"
#include "core/html/HTMLMapElement.h"

#include <string>
#include <vector>

using namespace DOMTest;

namespace {

class HTMLHyperlinkTest : public DOMFixture {
protected:
    HTMLAnchorElement* anchor(const char* href)
    {
        auto* created = static_cast<HTMLAnchorElement*>(element("a"));
        if (href)
            created->setAttribute("href", str(href));
        return created;
    }
    HTMLAreaElement* area(const char* shape, const char* coords)
    {
        auto* created = static_cast<HTMLAreaElement*>(element("area"));
        if (shape)
            created->setAttribute("shape", str(shape));
        if (coords)
            created->setAttribute("coords", str(coords));
        return created;
    }
    // Creates the root on the first call and returns the same one later, so nodes added through
    // separate calls share one tree.
    Element* html()
    {
        if (!document()->documentElement())
            document()->appendChild(element("html"));
        return document()->documentElement();
    }
};

TEST_F(HTMLHyperlinkTest, QueryInTheDocumentEncoding)
{
    // The query takes the document's encoding (a character it cannot write
    // becomes an escaped reference, an ISO-2022-JP byte "#" is escaped);
    // the path and the fragment stay UTF-8, as does a URL of another scheme.
    struct Case {
        const char* charset;
        const char* href;
        const char* resolved;
    };
    // In the first case the Hangul syllable is the bytes B0 A1 in EUC-KR, while é has no EUC-KR
    // form and turns into &#233;, whose &, # and ; are then escaped. In the second the encoded
    // character contains a "#" byte, which would start a fragment if it stayed bare. In the last,
    // the ideographic space is not trimmed and becomes A1 A1.
    static const Case cases[] = {
        { "EUC-KR", "/p\xEA\xB0\x80?\xEA\xB0\x80\xC3\xA9#\xEA\xB0\x80",
          "http://example.com/p%EA%B0%80?%B0%A1%26%23233%3B#%EA%B0%80" },
        { "ISO-2022-JP", "?\xE2\x91\xA2", "http://example.com/?%1B$B-%23%1B(B" },
        { "EUC-KR", "foo:x?\xEA\xB0\x80", "foo:x?%EA%B0%80" },
        { "UTF-8", "?\xEA\xB0\x80", "http://example.com/?%EA%B0%80" },
        // Leading and trailing C0 controls and spaces go, other spaces stay.
        { "EUC-KR", " \t?\xE3\x80\x80\n", "http://example.com/?%A1%A1" },
    };
    for (const Case& test : cases) {
        // The charset is state of the shared document and stays until it is set again, so each
        // case sets its own, UTF-8 included, before making its anchor.
        document()->executionContext()->setCharacterSet(str(test.charset));
        EXPECT_EQ(utf8(anchor(test.href)->href()), test.resolved) << test.charset << " " << test.href;
    }
}

TEST_F(HTMLHyperlinkTest, URLParts)
{
    HTMLAnchorElement* link = anchor(" http://u:p@h:8/p?q#f ");
    // The getters are held as pointers to members of the base class, so one table drives both the
    // full link and the anchor without an href. Note that host includes the port, hostname does
    // not, and origin leaves out the user name and password.
    const struct {
        String* (HTMLHyperlinkElement::*getter)() const;
        const char* name;
        const char* value;
    } cases[] = {
        { &HTMLHyperlinkElement::href, "href", "http://u:p@h:8/p?q#f" },
        { &HTMLHyperlinkElement::protocol, "protocol", "http:" },
        { &HTMLHyperlinkElement::host, "host", "h:8" },
        { &HTMLHyperlinkElement::hostname, "hostname", "h" },
        { &HTMLHyperlinkElement::port, "port", "8" },
        { &HTMLHyperlinkElement::pathname, "pathname", "/p" },
        { &HTMLHyperlinkElement::username, "username", "u" },
        { &HTMLHyperlinkElement::password, "password", "p" },
        { &HTMLHyperlinkElement::search, "search", "?q" },
        { &HTMLHyperlinkElement::hash, "hash", "#f" },
        { &HTMLHyperlinkElement::origin, "origin", "http://h:8" },
    };
    HTMLAnchorElement* none = anchor(nullptr);
    for (const auto& c : cases) {
        EXPECT_EQ(utf8((link->*c.getter)()), c.value) << c.name;
        // Without a URL every part is empty but the protocol, ":".
        EXPECT_EQ(utf8((none->*c.getter)()), std::string(c.name) == "protocol" ? ":" : "") << c.name;
    }
    // Relative to the document's base; a file URL keeps its query and
    // fragment although its host is empty.
    EXPECT_EQ(utf8(anchor("page.html")->href()), "http://example.com/page.html");
    HTMLAnchorElement* file = anchor("file:///tmp/a.html?x#y");
    EXPECT_EQ(utf8(file->search()), "?x");
    EXPECT_EQ(utf8(file->hash()), "#y");
    EXPECT_EQ(utf8(file->pathname()), "/tmp/a.html");
    // An href that makes no URL reads as written; its parts are empty.
    HTMLAnchorElement* bad = anchor("http://a b/");
    EXPECT_EQ(utf8(bad->href()), "http://a b/");
    EXPECT_EQ(utf8(bad->host()), "");
    // A setter has no parsed URL to change here, so the attribute must stay as it was written.
    bad->setHash(str("x"));
    EXPECT_EQ(utf8(bad->getAttribute("href")), "http://a b/");
}

TEST_F(HTMLHyperlinkTest, SettersRewriteTheHref)
{
    HTMLAnchorElement* link = anchor("http://u:p@h:8/p?q#f");
    // The setters take their value without the delimiter: "g" yields #g, "r=1" yields ?r=1 and
    // "https" yields https:. Each call works on the href the previous one left behind, so the
    // order of these lines matters to the expected values.
    link->setHash(str("g"));
    EXPECT_EQ(utf8(link->getAttribute("href")), "http://u:p@h:8/p?q#g");
    link->setSearch(str("r=1"));
    EXPECT_EQ(utf8(link->search()), "?r=1");
    link->setPort(str("9"));
    EXPECT_EQ(utf8(link->host()), "h:9");
    link->setPathname(str("/other"));
    EXPECT_EQ(utf8(link->pathname()), "/other");
    link->setProtocol(str("https"));
    EXPECT_EQ(utf8(link->protocol()), "https:");
    // Without an href nothing is written; the href setter adds one.
    HTMLAnchorElement* none = anchor(nullptr);
    none->setHash(str("x"));
    EXPECT_EQ(none->getAttribute("href"), nullptr);
    none->setHref(str("a"));
    EXPECT_EQ(utf8(none->getAttribute("href")), "a");
}

TEST_F(HTMLHyperlinkTest, RelListAndReferrerPolicy)
{
    HTMLAnchorElement* link = anchor("x");
    link->setAttribute("rel", str("next  nofollow"));
    // Repeated calls must return the same list object, not an equal copy.
    EXPECT_EQ(link->relList(), link->relList());
    // The double space between the two words yields no empty token.
    EXPECT_EQ(link->relList()->length(), 2u);
    link->setReferrerPolicy(str("No-Referrer"));
    EXPECT_EQ(utf8(link->referrerPolicy()), "No-Referrer");
    // An unknown policy does not replace the last known one, and that one reads back in the
    // spelling it was set with.
    link->setReferrerPolicy(str("sometimes"));
    EXPECT_EQ(utf8(link->referrerPolicy()), "No-Referrer");
    link->setTarget(str("_blank"));
    EXPECT_EQ(utf8(link->target()), "_blank");
}

TEST_F(HTMLHyperlinkTest, ShapesAndCoords)
{
    // Names match in any case, and circ and polygon are accepted as other spellings. An empty or
    // unknown name falls back to the rectangle, not to the default shape.
    const struct {
        const char* shape;
        HTMLAreaElement::Shape expected;
    } shapes[] = { { "CIRC", HTMLAreaElement::Circle }, { "polygon", HTMLAreaElement::Polygon },
        { "rect", HTMLAreaElement::Rectangle }, { "", HTMLAreaElement::Rectangle },
        { "default", HTMLAreaElement::Default }, { "star", HTMLAreaElement::Rectangle } };
    for (const auto& c : shapes)
        EXPECT_EQ(area(c.shape, nullptr)->shape(), c.expected) << c.shape;

    // Commas, semicolons and spaces separate numbers, and a run of them counts as one. Text before
    // a number is skipped and text after it dropped: "x5" gives 5 and "2.5px" gives 2.5. A piece
    // without digits still takes its place as 0, so "7, a" gives two numbers, while separators
    // alone give none.
    const struct {
        const char* text;
        std::vector<double> numbers;
    } coords[] = {
        { "1,2;3 4", { 1, 2, 3, 4 } },
        { "x5, y6", { 5, 6 } },
        { "1e1,2.5px", { 10, 2.5 } },
        { "7, a", { 7, 0 } },
        { ",,;", {} },
    };
    for (const auto& c : coords) {
        GCVector<double> numbers = HTMLAreaElement::parseCoords(str(c.text));
        // Has to be an assertion that stops the test, since the loop below indexes both lists by
        // the expected size.
        ASSERT_EQ(numbers.size(), c.numbers.size()) << c.text;
        for (size_t i = 0; i < c.numbers.size(); ++i)
            EXPECT_DOUBLE_EQ(numbers[i], c.numbers[i]) << c.text << " #" << i;
    }
    // An empty coords text keeps the numbers.
    HTMLAreaElement* kept = area("rect", "1,2,3,4");
    kept->setAttribute("coords", String::emptyString);
    EXPECT_EQ(kept->coords().size(), 4u);
}

TEST_F(HTMLHyperlinkTest, RegionsHitTheirPoints)
{
    // The circle at 10,10 with radius 5 holds x = 14, at distance 4, but not x = 16, at distance
    // 6. The triangle holds points with x + y below 20, so 5,5 is in and 15,15 is out. A zero
    // radius, a circle with two numbers or a polygon with two points has no region and hits
    // nothing.
    const struct {
        const char* shape;
        const char* coords;
        float x, y;
        bool hit;
    } cases[] = {
        { "circle", "10,10,5", 10, 10, true },
        { "circle", "10,10,5", 14, 10, true },
        { "circle", "10,10,5", 16, 10, false },
        { "circle", "10,10,0", 10, 10, false },
        { "circle", "10,10", 10, 10, false },
        { "rect", "0,0,20,10", 19, 9, true },
        { "rect", "0,0,20,10", 21, 5, false },
        { "poly", "0,0,20,0,0,20", 5, 5, true },
        { "poly", "0,0,20,0,0,20", 15, 15, false },
        { "poly", "0,0,20,0", 1, 0, false },
        { "default", nullptr, 99, 49, true },
        { "default", nullptr, 101, 10, false },
    };
    for (const auto& c : cases) {
        // Names the failing row. The null check is needed because a std::string cannot be joined
        // with a null pointer.
        SCOPED_TRACE(std::string(c.shape) + " " + (c.coords ? c.coords : "") + " at " + std::to_string(c.x) + ","
            + std::to_string(c.y));
        // The first two arguments are the width and height of the area under test. Only the
        // default shape's rows depend on them: it fills 100 by 50, so 99,49 hits and 101,10
        // misses.
        EXPECT_EQ(area(c.shape, c.coords)->hitTest(100, 50, c.x, c.y), c.hit);
    }
}

TEST_F(HTMLHyperlinkTest, TheMapTestsItsAreasInOrderWithTheDefaultLast)
{
    auto* map = static_cast<HTMLMapElement*>(element("map"));
    HTMLAreaElement* fallback = area("default", nullptr);
    HTMLAreaElement* box = area("rect", "0,0,10,10");
    Element* group = element("div");
    // The default area goes in first and the rectangle is nested in a div. A plain walk in tree
    // order would return the default for every point inside the map, so the check at 5,5 proves
    // that it is held back, and that nested areas are found.
    map->appendChild(fallback);
    map->appendChild(group);
    group->appendChild(box);
    EXPECT_EQ(map->hitTest(100, 100, 5, 5), box);
    EXPECT_EQ(map->hitTest(100, 100, 50, 50), fallback);
    // The collection is one object that stays current: it counts the nested area, and the circle
    // added afterwards raises its length to 3.
    EXPECT_EQ(map->areas(), map->areas());
    EXPECT_EQ(map->areas()->length(), 2u);
    map->appendChild(area("circle", "1,1,1"));
    EXPECT_EQ(map->areas()->length(), 3u);
}

TEST_F(HTMLHyperlinkTest, AnImageUsesTheMapItNames)
{
    auto* map = static_cast<HTMLMapElement*>(element("map"));
    map->setName(str("m"));
    HTMLAreaElement* linked = area("rect", "0,0,10,10");
    linked->setAttribute("href", str("/x"));
    map->appendChild(linked);
    Element* image = element("img");
    html()->appendChild(image);
    html()->appendChild(map);
    // Sharing a document is not enough; without a usemap attribute the image does not use the map.
    EXPECT_EQ(map->usedImage(), nullptr);
    // The area has an href, but that alone does not give it a tab index; its map must also be in
    // use by an image.
    EXPECT_FALSE(linked->hasTabIndex());
    // Dropping the first character of "m" leaves nothing that could match the map's name, whereas
    // "#m" leaves m.
    image->setAttribute("usemap", str("m"));
    // The first character is dropped, whatever it is.
    EXPECT_EQ(map->usedImage(), nullptr);
    image->setAttribute("usemap", str("#m"));
    EXPECT_EQ(map->usedImage(), image);
    // The same link seen from the other side: the document finds the map from the usemap text,
    // with its leading "#" still in place.
    EXPECT_EQ(document()->mapElementForUseMap(str("#m")), map);
    EXPECT_TRUE(linked->hasTabIndex());
}

} // namespace
