// The longhand parsers of sizes and positions, fonts, content, lists and
// counters, grids, text decoration, shadows, paint, flexible boxes and
// timing functions: each property's cases go through the declaration parser
// (the path of the css-tokens tool), and every accepted value must read back
// equal from its own text. Word parsers that no plain longhand reaches are
// tested directly.
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/css/values/FontFaceSrcData.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/css/values/StyleValueParsers.h"
#include "core/style/GridStyleData.h"
#include "core/style/TimingFunction.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace Quendril;
using Pair = CSSStyleValuePair;

namespace {

// Collector setup runs ahead of each test because the helpers below create declarations at once,
// and expectRereads() even forces a collection in the middle of its work.
class StyleLonghandParsersTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// The result of toString() is dereferenced directly, so the pair must be one that can write
// itself; pass stored or successfully parsed pairs.
std::string text(const Pair& pair)
{
    return Pair::toString(pair)->toUTF8String();
}

// Turns the name used in a table into the key under which the declaration stores it, so that a
// case can be written as plain CSS and still be looked up.
Pair::KeyKind keyOf(const std::string& property)
{
    return keyKindFromPropertyName(property.data(), static_cast<uint32_t>(property.size()));
}

// Builds "property: value" as source text and runs the declaration list parser over it. There is
// no success flag: a refused value shows as a declaration that lacks the property, which callers
// test with hasProperty().
CSSStyleDeclaration* declare(const std::string& property, const std::string& value)
{
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    CSSParser parser(nullptr);
    parser.parseDeclarationList(String::fromUTF8(property + ": " + value), declaration);
    return declaration;
}

// The stored pair, or false when the declaration was refused.
bool parse(const std::string& property, const std::string& value, Pair& out)
{
    // On refusal out keeps its earlier contents, so the result has to be checked before the pair
    // is read.
    CSSStyleDeclaration* declaration = declare(property, value);
    Pair::KeyKind key = keyOf(property);
    if (!declaration->hasProperty(key))
        return false;
    out = declaration->getCSSValuePair(key);
    return true;
}

// parse -> text -> parse: the second value equals the first and writes the
// same text.
void expectRereads(const std::string& property, const std::string& value)
{
    CSSStyleDeclaration* first = declare(property, value);
    Pair::KeyKind key = keyOf(property);
    // An ASSERT in a void helper leaves this helper alone; the calling test goes on with its next
    // case.
    ASSERT_TRUE(first->hasProperty(key)) << property << ": " << value;
    std::string written = text(first->getCSSValuePair(key));
    // Collects between writing and reading back, while first is still in use. If part of its value
    // were reachable just through a pointer the collector cannot see, it could be reclaimed here,
    // and the comparison below would have a chance to show it.
    GC_gcollect();
    CSSStyleDeclaration* second = declare(property, written);
    ASSERT_TRUE(second->hasProperty(key)) << property << ": " << value << " wrote " << written;
    // Equality and text are both checked because they can fail separately: equal values could
    // still write differently, and equal text does not prove equal values. For "foo +4" the text
    // is "foo 4", and reading that must give the same counter and write "foo 4" again.
    EXPECT_TRUE(Pair::valueEquals(first->getCSSValuePair(key), second->getCSSValuePair(key)))
        << property << ": " << value << " wrote " << written;
    EXPECT_EQ(text(second->getCSSValuePair(key)), written) << property << ": " << value;
}

struct Case {
    const char* property;
    const char* value;
    // The value's text; null when the declaration is refused.
    const char* text;
};

// Runs each row twice over: first acceptance and text against the table, then the round trip. A
// failed ASSERT ends this call and skips its remaining rows, but the test that called it carries
// on.
void runCases(std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        Pair pair;
        bool accepted = parse(c.property, c.value, pair);
        // Guards the text comparison further down, which must not be reached with a null text.
        ASSERT_EQ(accepted, c.text != nullptr) << c.property << ": " << c.value;
        if (!accepted)
            continue;
        EXPECT_EQ(text(pair), c.text) << c.property << ": " << c.value;
        expectRereads(c.property, c.value);
    }
}

// Reports a wrong kind but still does the cast, since a function returning a reference cannot use
// ASSERT. When this check fails, later failures in the same test may just follow from it.
const CSSStyleValueList& listOf(const Pair& pair)
{
    EXPECT_EQ(pair.valueKind, Pair::kValueList);
    return *reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
}

// Casts without a check, so test valueKind first, as is done for the edge and counter records
// below.
template<typename T>
const T* objectOf(const Pair& pair)
{
    return reinterpret_cast<const T*>(static_cast<uintptr_t>(pair.value));
}

// A word list made in place from literal words.
struct Words {
    // Measures each literal with strlen, so a word ends at its first zero byte.
    explicit Words(std::initializer_list<const char*> items)
    {
        for (const char* item : items)
            list.append(item, std::strlen(item));
    }
    // Lets words({...}) be passed straight to a parser. The reference points into this object, so
    // it is good while the object lives: for a temporary, until the end of the full expression.
    operator const CSSValueTokenList&() const { return list; }
    CSSValueTokenList list;
};

// Returns the owner of the list by value, so callers that need the same words for several calls
// can keep it in a variable, as the quirks-mode check does with hundred.
Words words(std::initializer_list<const char*> items)
{
    return Words(items);
}

} // namespace

TEST_F(StyleLonghandParsersTest, SizesPositionsAndClip)
{
    // max-width takes none but not auto, while min-height takes auto. One position word leaves the
    // other axis at center, and keywords are written horizontal first. For rect(1.7px, -3px, 0,
    // 4em) the edges come out as 1px, 0px, 0px and 4em: the fraction is cut off, the negative
    // raised to zero, the bare zero given a unit and the em left alone.
    runCases({
        { "max-width", "auto", nullptr },
        { "max-width", "none", "none" },
        { "min-height", "auto", "auto" },
        { "width", "-1px", nullptr },
        { "width", "100", nullptr },
        { "object-position", "left", "left center" },
        { "object-position", "top", "center top" },
        { "object-position", "10px", "10px center" },
        { "object-position", "top left", "left top" },
        { "object-position", "left top", "left top" },
        { "object-position", "left right", nullptr },
        { "object-position", "top bottom", nullptr },
        { "object-position", "10px left", nullptr },
        { "object-position", "center left", "left center" },
        { "object-position", "10% 20%", "10% 20%" },
        { "object-position", "right 10px bottom 20px", "right 10px bottom 20px" },
        { "object-position", "left 10px top", "left 10px top" },
        { "object-position", "center top 10px", "center top 10px" },
        { "object-position", "center center 10px", "center center" },
        { "object-position", "top 10px", "center top" },
        { "object-position", "left 10px 20px", "left 10px" },
        { "object-position", "left 1px top 2px 3px", nullptr },
        { "clip", "auto", "auto" },
        { "clip", "rect(1px, 2px, 3px, 4px)", "rect(1px, 2px, 3px, 4px)" },
        { "clip", "rect(1px 2px 3px 4px)", "rect(1px, 2px, 3px, 4px)" },
        { "clip", "rect(1px,2px,3px)", nullptr },
        { "clip", "rect(1.7px, -3px, 0, 4em)", "rect(1px, 0px, 0px, 4em)" },
        { "clip", "rect(auto, 1px, 1px, 1px)", nullptr },
        { "clip", "rect(1px, 1px, 1px, 1px)x", nullptr },
        // Edges are clamped to what layout holds before becoming whole.
        { "clip", "rect(1e20px, 1px, 1px, 1px)", "rect(33554430px, 1px, 1px, 1px)" },
    });

    // The pair form of an edge with its offset.
    Pair pair;
    // Mixes a keyword without an offset and one with an offset, which are stored in different
    // shapes.
    ASSERT_TRUE(parse("object-position", "center top 10px", pair));
    const CSSStyleValueList& items = listOf(pair);
    ASSERT_EQ(items.size(), 2u);
    // center has no offset and stays a bare keyword, number 5. top and its 10px form one record
    // whose first part is keyword 1 and whose second part is the length, so the list has two items
    // for three words.
    EXPECT_EQ(items.at(0).valueKind, Pair::kPositionKeyword);
    EXPECT_EQ(items.at(0).keywordValue(), 5u);
    // Must hold before the cast below reads the value as a pair record.
    ASSERT_EQ(items.at(1).valueKind, Pair::kValuePair);
    const CSSValuePairRecord* edge = objectOf<CSSValuePairRecord>(items.at(1));
    EXPECT_EQ(edge->first.keywordValue(), 1u);
    EXPECT_EQ(text(edge->second), "10px");

    // A bare number is a width only in a quirks-mode document.
    Words hundred = words({ "100" });
    Pair width;
    // The bare 100 is taken as pixels here, whereas width: 100 is refused in the table above.
    // Limited quirks mode must side with standards mode, so a test for "not standards" would be
    // the wrong condition in the parser.
    EXPECT_TRUE(updateValueSizeFromTokens(width, DocumentCompatibilityMode::Quirks, hundred));
    EXPECT_EQ(text(width), "100px");
    EXPECT_FALSE(updateValueSizeFromTokens(width, DocumentCompatibilityMode::LimitedQuirks, hundred));
    EXPECT_FALSE(updateValueSizeFromTokens(width, DocumentCompatibilityMode::NoQuirks, hundred));
}

TEST_F(StyleLonghandParsersTest, FontsAndSpacing)
{
    // Weights are the round hundreds as far as these rows go: 700 passes, 750 and 1000 do not.
    // Negative sizes and line heights are refused, but negative word spacing is allowed. A
    // calculation is written back as it was given, calc(1.5 * 2), and not worked out to 3.
    runCases({
        { "font-size", "larger", "larger" },
        { "font-size", "smaller", "smaller" },
        { "font-size", "xx-large", "xx-large" },
        { "font-size", "120%", "120%" },
        { "font-size", "-1px", nullptr },
        { "font-size", "12", nullptr },
        { "font-style", "oblique", "oblique" },
        { "font-style", "oblique 10deg", nullptr },
        { "font-weight", "bold", "bold" },
        { "font-weight", "700", "700" },
        { "font-weight", "750", nullptr },
        { "font-weight", "1000", nullptr },
        { "line-height", "1.5", "1.5" },
        { "line-height", "150%", "150%" },
        { "line-height", "20px", "20px" },
        { "line-height", "-1", nullptr },
        { "line-height", "-5px", nullptr },
        { "line-height", "normal", "normal" },
        { "line-height", "calc(1.5 * 2)", "calc(1.5 * 2)" },
        { "word-spacing", "-2px", "-2px" },
        { "word-spacing", "5%", nullptr },
    });
    Pair pair;
    ASSERT_TRUE(parse("line-height", "1.5", pair));
    // A line height without a unit must stay a number: in CSS it is inherited as a factor and
    // applied to each element's own font size, unlike a length.
    EXPECT_EQ(pair.valueKind, Pair::kNumber);
    ASSERT_TRUE(parse("font-weight", "700", pair));
    // A numeric weight is stored as a keyword number, not as 700. These checks pin the numbering,
    // so changing the order of the keywords breaks them.
    EXPECT_EQ(pair.keywordValue(), 10u);
    ASSERT_TRUE(parse("font-size", "larger", pair));
    EXPECT_EQ(pair.keywordValue(), 8u);

    // Family items keep their case; quotes of three bytes or more go.
    struct Family {
        // One item is stored as a plain string and several as a list, so readers of a family value
        // must handle both kinds. The two-byte item '' is too short to have its quotes removed and
        // stays as it is.
        std::initializer_list<const char*> items;
        const char* text;
        Pair::ValueKind kind;
    } families[] = {
        { { "Arial", "serif" }, "Arial, serif", Pair::kValueList },
        { { "'Times New Roman'" }, "Times New Roman", Pair::kPlainString },
        { { "''" }, "''", Pair::kPlainString },
        { { "\"Open Sans\"", "x" }, "\"Open Sans\", x", Pair::kValueList },
    };
    for (const Family& f : families) {
        Pair family;
        ASSERT_TRUE(updateValueFontFamily(family, words(f.items))) << f.text;
        EXPECT_EQ(family.valueKind, f.kind) << f.text;
        EXPECT_EQ(text(family), f.text);
    }
}

TEST_F(StyleLonghandParsersTest, FontFaceSources)
{
    // Each source is described as one string, so "3:1:a.woff2" is format 3, a URL, and the text
    // a.woff2. A source without format() gets 1, and one with an unknown name gets 0, which keeps
    // "not stated" apart from "not known".
    struct Source {
        const char* value;
        // format:isUrl:text per source; null when refused.
        std::initializer_list<const char*> sources;
        // Needed beside the list because a refused row has an empty source list, which by itself
        // would look like an accepted value with no sources.
        bool accepted;
    } cases[] = {
        { "url(a.woff2) format(\"woff2\"), local(Foo)", { "3:1:a.woff2", "1:0:Foo" }, true },
        { "url(a.woff2) format(\"woff2\"), url(a.ttf) format(\"truetype\")", { "3:1:a.woff2", "6:1:a.ttf" }, true },
        { "local(Foo), url('b.woff')", { "1:0:Foo", "1:1:b.woff" }, true },
        { "url(a) format(\"embedded-opentype\")", { "4:1:a" }, true },
        { "url(a) format(\"opentype\")", { "5:1:a" }, true },
        { "url(a) format(\"woff\")", { "7:1:a" }, true },
        { "url(a) format(\"x\")", { "0:1:a" }, true },
        { "url(a),", { "1:1:a" }, true },
        { "url(\"\")", { "1:1:\"\"" }, true },
        { "url(a) FORMAT(\"woff\")", {}, false },
        { "url(a), , url(b)", {}, false },
        { "url(a) url(b)", {}, false },
        { "url(a) format(\"woff\") format(\"woff2\")", {}, false },
        { "src(a)", {}, false },
    };
    for (const Source& c : cases) {
        CSSValueTokenList list;
        // Passes the raw text through the real tokenizer with the comma given to it, so these rows
        // cover the split into words as well as the parser. That matters for the rows with
        // trailing and doubled commas.
        tokenizeCSSValue(list, c.value, std::strlen(c.value), ",", 1, true, false);
        Pair pair;
        ASSERT_EQ(updateValueFontFaceSrc(pair, list), c.accepted) << c.value;
        if (!c.accepted)
            continue;
        // The pair was default-constructed, so the key seen here was set by the parser itself.
        EXPECT_EQ(pair.key(), Pair::KeyKind::Src);
        const FontFaceSrcData* data = objectOf<FontFaceSrcData>(pair);
        // Flattens the sources so that one comparison checks their number, order and fields, and a
        // failure prints the whole list.
        std::vector<std::string> got;
        for (uint64_t i = 0; i < data->size(); ++i) {
            const FontFaceSrcData::Source& source = data->at(i);
            got.push_back(std::to_string(source.format) + ":" + std::to_string(source.type) + ":"
                + source.text->toUTF8String());
        }
        EXPECT_EQ(got, std::vector<std::string>(c.sources.begin(), c.sources.end())) << c.value;
    }
}

TEST_F(StyleLonghandParsersTest, GeneratedContent)
{
    // counters() needs a separator while counter() does not, and a counter name may not begin with
    // a digit. Blanks round an attribute name are trimmed, but two names are refused. Names keep
    // their case as written, whereas the keyword Open-Quote is refused in that spelling.
    runCases({
        { "content", "\"a\" attr(title) counter(item)", "\"a\" attr(title) counter(item)" },
        { "content", "counters(item, \".\")", "counters(item, \".\")" },
        { "content", "counters(item)", nullptr },
        { "content", "counter(item, upper-roman)", "counter(item, upper-roman)" },
        { "content", "counter(tEsT) counters(iTem, \".\")", "counter(tEsT) counters(iTem, \".\")" },
        { "content", "counter(2x)", nullptr },
        { "content", "attr( title )", "attr(title)" },
        { "content", "attr(ti tle)", nullptr },
        { "content", "open-quote no-close-quote", "open-quote no-close-quote" },
        { "content", "Open-Quote", nullptr },
        // The end of the text closes a string.
        { "content", "\"", "\"\"" },
        { "content", "\"\"", "\"\"" },
        { "content", "none", "none" },
        { "content", "normal", "normal" },
        { "content", "url(a.png)", "url(\"a.png\")" },
    });

    Pair pair;
    // Three different items in one value, so each must get its own kind and keep its place in the
    // list.
    ASSERT_TRUE(parse("content", "\"a\" attr(title) counter(item, upper-roman)", pair));
    const CSSStyleValueList& items = listOf(pair);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items.at(0).valueKind, Pair::kQuotedString);
    EXPECT_EQ(items.at(1).valueKind, Pair::kAttr);
    ASSERT_EQ(items.at(2).valueKind, Pair::kCounter);
    const CSSCounterValue* counter = objectOf<CSSCounterValue>(items.at(2));
    // upper-roman was given, so the style flag is set. The separator is null because this is
    // counter(), and code that reads the record must expect that.
    EXPECT_EQ(counter->hasStyle, 1);
    EXPECT_EQ(counter->separator, nullptr);
    // Names are interned: a second reading gives the same name objects.
    Pair again;
    ASSERT_TRUE(parse("content", "counter(item)", again));
    // Compares the pointers, not the letters. The second counter has no style, which shows that
    // the name object is shared regardless of the rest of the counter.
    EXPECT_EQ(objectOf<CSSCounterValue>(listOf(again).at(0))->name, counter->name);

    // Created before the refused parse so that its output is caught. A refused content value must
    // log exactly one such line.
    VexaTest::LogCapture log;
    EXPECT_FALSE(parse("content", "Open-Quote", pair));
    EXPECT_EQ(log.linesContaining("UNIMPLEMENTED! ").size(), 1u);
}

TEST_F(StyleLonghandParsersTest, ListsCountersAndWillChange)
{
    // A counter without a number gets 0 in counter-reset and 1 in counter-increment, so "foo 2
    // bar" writes "foo 2 bar 0". A number must follow a name, and two in a row are refused. none
    // cannot be mixed with counters, and will-change refuses auto inside a list.
    runCases({
        { "list-style-type", "none", "none" },
        { "list-style-type", "upper-roman", "upper-roman" },
        { "list-style-type", "\"-\"", "\"-\"" },
        { "list-style-type", "5", nullptr },
        { "list-style-position", "inside", "inside" },
        { "list-style-image", "none", "none" },
        { "list-style-image", "url(a.png)", "url(\"a.png\")" },
        { "counter-reset", "foo", "foo 0" },
        { "counter-reset", "foo 2 bar", "foo 2 bar 0" },
        { "counter-reset", "foo -3", "foo -3" },
        { "counter-reset", "foo +4", "foo 4" },
        { "counter-reset", "foo -", "foo 0" },
        { "counter-reset", "foo 1 2", nullptr },
        { "counter-reset", "none", "none" },
        // Counter names keep their case; keywords do not depend on it.
        { "counter-reset", "tEsT 9 test", "tEsT 9 test 0" },
        { "counter-reset", "NONE", "none" },
        { "counter-reset", "Inherit", "inherit" },
        { "counter-reset", "foo none", nullptr },
        { "counter-reset", "1 foo", nullptr },
        // Values beyond 32 bits saturate instead of wrapping.
        { "counter-reset", "c 99999999999", "c 2147483647" },
        { "counter-reset", "c -99999999999", "c -2147483648" },
        { "counter-increment", "foo", "foo 1" },
        { "counter-increment", "foo 0", "foo 0" },
        { "counter-increment", "foo 1.5", nullptr },
        { "will-change", "auto", "auto" },
        { "will-change", "transform, opacity", "transform, opacity" },
        { "will-change", "transform opacity", nullptr },
        { "will-change", "transform, auto", nullptr },
        { "will-change", "transform,", nullptr },
        { "will-change", "contents", "contents" },
    });
    Pair first;
    Pair second;
    // Two separate parses of the same word, to compare what they store.
    ASSERT_TRUE(parse("list-style-type", "decimal", first));
    ASSERT_TRUE(parse("list-style-type", "decimal", second));
    EXPECT_EQ(first.valueKind, Pair::kIdentifier);
    // Compares the raw value fields, not the text, so both parses must have ended up with the same
    // stored name.
    EXPECT_EQ(first.value, second.value);
    ASSERT_TRUE(parse("counter-reset", "foo 2 bar", first));
    const CSSStyleValueList& counters = listOf(first);
    // Counters are stored flat, as name, number, name, number: foo, 2, bar, 0. The list size is
    // therefore twice the number of counters, and the default for bar is a real item, not a gap
    // that the reader has to fill.
    ASSERT_EQ(counters.size(), 4u);
    EXPECT_EQ(counters.at(0).valueKind, Pair::kIdentifier);
    EXPECT_EQ(counters.at(3).valueKind, Pair::kInteger);
    EXPECT_EQ(counters.at(3).intValue(), 0);
}

// Track lists, line placements and gaps share one table because they go through the same declare,
// write and reread path; the last column shows the defaults that the parser fills in.
TEST_F(StyleLonghandParsersTest, GridTracksLinesAndGaps)
{
    // repeat(2.9, 10px) drops the fraction and writes 2, while a negative count and a nested
    // repeat() are refused. With auto-fill the count comes from dividing the space by the track
    // size, so 1fr and auto are refused there. Missing placement parts are filled in: grid-area: 1
    // / 2 writes "1 / 2 / auto / auto".
    runCases({
        { "grid-template-columns", "none", "none" },
        { "grid-template-columns", "100px 1fr auto", "100px 1fr auto" },
        { "grid-template-columns", "-10px 50%", "-10px 50%" },
        { "grid-template-columns", "1frx", nullptr },
        { "grid-template-columns", "1fr)", "1fr" },
        { "grid-template-columns", "min-content max-content", "min-content max-content" },
        { "grid-template-columns", "minmax(100px, 1fr)", "minmax(100px, 1fr)" },
        { "grid-template-columns", "minmax(0, 1fr)", "minmax(0px, 1fr)" },
        { "grid-template-columns", "minmax(0%, 1fr)", "minmax(0px, 1fr)" },
        { "grid-template-columns", "minmax(10%, 1fr)", nullptr },
        { "grid-template-columns", "minmax(1fr, 100px)", nullptr },
        // Content keywords size a minmax() end; a flexible minimum and
        // other words are refused.
        { "grid-template-columns", "minmax(auto, 1fr)", "minmax(auto, 1fr)" },
        { "grid-template-columns", "minmax(105px, 1fr) minmax(0, max-content)", "minmax(105px, 1fr) minmax(0px, max-content)" },
        { "grid-template-columns", "minmax(min-content, auto)", "minmax(min-content, auto)" },
        { "grid-template-columns", "minmax(fit-content, 1fr)", nullptr },
        { "grid-template-columns", "minmax(max-contents, 1fr)", nullptr },
        { "grid-template-columns", "minmax( 10px, 1fr)", nullptr },
        { "grid-template-rows", "repeat(3, 10px 1fr)", "repeat(3, 10px 1fr)" },
        { "grid-template-rows", "repeat(2.9, 10px)", "repeat(2, 10px)" },
        { "grid-template-rows", "repeat(-1, 10px)", nullptr },
        { "grid-template-rows", "repeat(auto-fill, 100px)", "repeat(auto-fill, 100px)" },
        { "grid-template-rows", "repeat(auto-fit, minmax(100px, 1fr))", "repeat(auto-fit, minmax(100px, 1fr))" },
        { "grid-template-rows", "repeat(auto-fill, 1fr)", nullptr },
        { "grid-template-rows", "repeat(auto-fill, auto)", nullptr },
        { "grid-template-rows", "repeat(auto-fill 100px)", nullptr },
        { "grid-template-rows", "repeat(2, repeat(2, 1px))", nullptr },
        // Counts are clamped before conversion and capped for layout.
        { "grid-template-rows", "repeat(1e20, 1px)", "repeat(10000, 1px)" },
        { "grid-template-rows", "repeat(2147483647, 1px)", "repeat(10000, 1px)" },
        { "grid-row-start", "auto", "auto" },
        { "grid-row-start", "2", "2" },
        { "grid-row-start", "-1", "-1" },
        { "grid-row-start", "span 2", "span 2" },
        { "grid-row-start", "span foo", "span foo" },
        { "grid-row-start", "2 foo", "2 foo" },
        { "grid-row-start", "-foo", "-foo" },
        { "grid-row-start", "2.5", nullptr },
        { "grid-row-start", "span 1.5", nullptr },
        { "grid-row-start", ".5", nullptr },
        { "grid-row-start", "_foo", nullptr },
        { "grid-row", "1 / 3", "1 / 3" },
        { "grid-row", "1/3", "1 / 3" },
        { "grid-row", "foo", "foo / auto" },
        { "grid-row", "1 / 2 / 3", nullptr },
        { "grid-column", "foo", "foo / foo" },
        { "grid-column", "1 / 2 / 3", nullptr },
        { "grid-area", "foo", "foo / foo / foo / foo" },
        { "grid-area", "2", "2 / auto / auto / auto" },
        { "grid-area", "-1", "-1 / -1 / -1 / -1" },
        { "grid-area", "1 / 2", "1 / 2 / auto / auto" },
        { "grid-area", "1 / 2 / 3 / 4 / 5", nullptr },
        // Each part is checked word by word, like grid-row-start.
        { "grid-area", "2 foo / 3", "2 foo / 3 / auto / auto" },
        { "grid-area", "1 'a b' / 2", nullptr },
        { "grid-row", "1 (x) / 2", nullptr },
        { "grid-column", "2 'x'", nullptr },
        { "grid-gap", "10px 20px", "10px 20px" },
        { "grid-gap", "10px 20px 30px", nullptr },
        { "grid-gap", "10%", "10px" },
        { "grid-gap", "1em", "1em" },
        { "grid-gap", "normal", nullptr },
    });
}

TEST_F(StyleLonghandParsersTest, GridTemplateAreas)
{
    // A name must fill its bounding box. In "a a" over "b a" the box of a has 4 cells but just 3
    // hold a, so the value is refused; in "a b a" it is 2 of 3, and in the last row 8 of 9, with
    // the b in the middle. Rows of equal length with solid blocks pass.
    runCases({
        { "grid-template-areas", "none", "none" },
        { "grid-template-areas", "\"a a\" \"b c\"", "\"a a\" \"b c\"" },
        { "grid-template-areas", "\"a a\" \"a a\"", "\"a a\" \"a a\"" },
        { "grid-template-areas", "\"a a\" \"b a\"", nullptr },
        { "grid-template-areas", "\"a b a\"", nullptr },
        { "grid-template-areas", "a", nullptr },
        { "grid-template-areas", "\"\"", nullptr },
        // A row of no cells: blanks only, or a "(" that holds the rest.
        { "grid-template-areas", "\"   \" \"a\"", nullptr },
        { "grid-template-areas", "\"a( b\" \"c d\"", nullptr },
        { "grid-template-areas", "\". .\" \". a\"", nullptr },
        { "grid-template-areas", "\"a b\" \"a b\" \"c c\"", "\"a b\" \"a b\" \"c c\"" },
        // A hole in the middle of a name's box.
        { "grid-template-areas", "\"a a a\" \"a b a\" \"a a a\"", nullptr },
    });
    struct Area {
        const char* name;
        GridAreaRect rect;
    };
    Pair pair;
    ASSERT_TRUE(parse("grid-template-areas", "\"a a\" \"b c\"", pair));
    ASSERT_TRUE(parse("grid-template-areas", "\"a a\" \"a a\"", pair));
    const GridTemplateAreas* areas = objectOf<GridTemplateAreas>(pair);
    // The name a appears in four cells but gives one map entry with one rectangle; checked first
    // because begin() and rects[0] are read next.
    ASSERT_EQ(areas->areaMap().size(), 1u);
    const auto& rects = areas->areaMap().begin()->second;
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (GridAreaRect { 1, 3, 1, 3 }));

    // A checkerboard of two names: neither is a rectangle.
    std::string board;
    // Builds 40 quoted rows of 40 cells. Each name gets 800 of the 1600 cells, while its bounding
    // box is the whole grid, so the check must fail for both. The large board also exercises the
    // check on names with many scattered cells.
    for (int row = 0; row < 40; ++row) {
        board += '"';
        for (int column = 0; column < 40; ++column)
            board += (row + column) % 2 ? "b " : "a ";
        // Closes the row's string and adds a blank, which keeps it apart from the opening quote of
        // the next row.
        board += "\" ";
    }
    EXPECT_FALSE(parse("grid-template-areas", board, pair));
}

TEST_F(StyleLonghandParsersTest, TextDecorationShadowsAndPaint)
{
    // A shadow needs at least two lengths; text-shadow takes up to three and has no inset, while
    // box-shadow takes up to four. The lengths must stand together, so "1px red 2px" is refused.
    // The colour keeps its place in the text, before or after the lengths, and a bare 0 is written
    // as 0px.
    runCases({
        { "text-decoration-line", "underline line-through", "underline line-through" },
        { "text-decoration-line", "none underline", "none underline" },
        { "text-decoration-line", "underline underline", nullptr },
        { "text-decoration-line", "overline", nullptr },
        { "text-decoration-color", "currentcolor", "currentColor" },
        { "text-decoration-color", "transparent", "rgba(0, 0, 0, 0)" },
        { "text-decoration-color", "red", "red" },
        { "text-overflow", "clip", "clip" },
        { "text-overflow", "ellipsis", "ellipsis" },
        { "text-overflow", "'x y'", "\"x y\"" },
        { "text-overflow", "fade", nullptr },
        { "text-overflow", "clip ellipsis", nullptr },
        { "text-overflow", "\"", "\"\"" },
        { "text-shadow", "1px 1px", "1px 1px" },
        { "text-shadow", "1px 1px 2px red", "1px 1px 2px red" },
        { "text-shadow", "red 1px 1px", "red 1px 1px" },
        { "text-shadow", "1px 1px 1px 1px", nullptr },
        { "text-shadow", "1px 1px inset", nullptr },
        { "box-shadow", "inset 0 0 5px blue", "inset 0px 0px 5px blue" },
        { "box-shadow", "1px 1px 2px 3px red", "1px 1px 2px 3px red" },
        { "box-shadow", "1px", nullptr },
        { "box-shadow", "1px 1px red blue", nullptr },
        { "box-shadow", "inset inset 1px 1px", nullptr },
        { "box-shadow", "1px red 2px", nullptr },
        { "box-shadow", "1px 1px red, 2px 2px blue", "1px 1px red, 2px 2px blue" },
        { "box-shadow", "1px 1px red,", nullptr },
        { "box-shadow", "1px 1px, , 2px 2px", "1px 1px, 2px 2px" },
        { "box-shadow", "1px 1px 1px 1px red inset 2px 2px", "1px 1px 1px 1px red inset, 2px 2px" },
        { "box-shadow", "10% 10%", nullptr },
        { "box-shadow", "calc(1px) 1px", nullptr },
        { "box-shadow", "none", "none" },
        { "box-shadow", "none 1px", nullptr },
        { "fill", "none", "none" },
        { "fill", "url(#grad)", "url(\"#grad\")" },
        { "fill", "red", "red" },
        { "fill", "url(#g) red", "url(\"#g\")" },
        { "fill", "none red", nullptr },
        { "stroke", "currentcolor", "currentColor" },
    });
    Pair pair;
    ASSERT_TRUE(parse("box-shadow", "1px 1px 1px 1px red inset 2px 2px", pair));
    // The words carry no comma, yet two shadows are stored: the second begins with the lengths
    // that follow the finished first one.
    EXPECT_EQ(listOf(pair).size(), 2u);

    // Called directly with a word list. One keyword is accepted; the same keyword twice is
    // refused.
    EXPECT_TRUE(updateValueTextDecorationStyleFromTokens(pair, nullptr, words({ "solid" })));
    EXPECT_EQ(text(pair), "solid");
    EXPECT_FALSE(updateValueTextDecorationStyleFromTokens(pair, nullptr, words({ "solid", "solid" })));
}

TEST_F(StyleLonghandParsersTest, FlexibleBoxesAndSpacing)
{
    // A bare 0 counts as a length and is written 0px, but a bare 5 is refused. Negative sizes are
    // refused for both flex-basis and border-spacing, and percentages pass for flex-basis alone.
    runCases({
        { "flex-direction", "column-reverse", "column-reverse" },
        { "flex-direction", "rows", nullptr },
        { "align-items", "baseline", "baseline" },
        { "align-items", "normal", nullptr },
        { "align-self", "auto", "auto" },
        { "flex-basis", "auto", "auto" },
        { "flex-basis", "content", "content" },
        { "flex-basis", "50%", "50%" },
        { "flex-basis", "0", "0px" },
        { "flex-basis", "-10px", nullptr },
        { "flex-basis", "calc(10px + 5%)", "calc(10px + 5%)" },
        { "border-spacing", "2px", "2px" },
        { "border-spacing", "2px 4px", "2px 4px" },
        { "border-spacing", "0", "0px" },
        { "border-spacing", "10%", nullptr },
        { "border-spacing", "-1px", nullptr },
        { "border-spacing", "1px 1px 1px", nullptr },
        { "border-spacing", "5", nullptr },
    });
    Pair pair;
    ASSERT_TRUE(parse("flex-basis", "auto", pair));
    // The keyword auto has a kind specific to this property, while a calculation uses the general
    // calc kind, so code that reads a basis has to handle both.
    EXPECT_EQ(pair.valueKind, Pair::kFlexBasis);
    ASSERT_TRUE(parse("flex-basis", "calc(10px + 5%)", pair));
    EXPECT_EQ(pair.valueKind, Pair::kCalc);

    struct Factor {
        const char* text;
        // A negative number can mark a refused row because negative factors are themselves
        // refused, so no accepted row could need one.
        float number; // negative: refused
    } factors[] = { { "2", 2 }, { "0.5", 0.5f }, { "-1", -1 }, { "1x", -1 } };
    // Both parsers must agree on each text. They write to the same pair, so the number checked at
    // the end is the one left by the shrink parser.
    for (const Factor& f : factors) {
        Pair factor;
        EXPECT_EQ(updateValueFlexGrow(factor, f.text), f.number >= 0) << f.text;
        EXPECT_EQ(updateValueFlexShrink(factor, f.text), f.number >= 0) << f.text;
        if (f.number >= 0) {
            // Exact comparison is fine here, since 2 and 0.5 are both held exactly in a float.
            EXPECT_EQ(factor.floatValue(), f.number);
        }
    }
    // gap takes one word in this entry point; the second call shows that a pair of gaps is
    // refused, unlike grid-gap in the grid table.
    EXPECT_TRUE(updateValueGapFromTokens(pair, nullptr, words({ "10px" })));
    EXPECT_FALSE(updateValueGapFromTokens(pair, nullptr, words({ "10px", "20px" })));
    EXPECT_TRUE(updateValueBorderCollapseFromTokens(pair, nullptr, words({ "collapse" })));
    EXPECT_EQ(pair.valueKind, Pair::kBorderCollapse);
}

TEST_F(StyleLonghandParsersTest, TimingFunctionsAndAnimationItems)
{
    // The two x values of a cubic-bezier must lie from 0 to 1, while the y values may go beyond:
    // (0, -2, 1, 3) passes and a first value of 1.1 or -0.1 does not. steps() needs a positive
    // whole count, and a missing position is written out, so steps(4) becomes steps(4, end).
    struct Timing {
        const char* word;
        const char* text; // null: refused
    } timings[] = {
        { "ease-in", "ease-in" },
        { "ease-in-out", "ease-in-out" },
        { "step-end", "step-end" },
        { "cubic-bezier(0.25, 0.1, 0.25, 1)", "cubic-bezier(0.25, 0.1, 0.25, 1)" },
        { "cubic-bezier(0, -2, 1, 3)", "cubic-bezier(0, -2, 1, 3)" },
        { "cubic-bezier(1.1, 0, 0, 1)", nullptr },
        { "cubic-bezier(-0.1, 0, 0, 1)", nullptr },
        { "cubic-bezier(0, 0, 1)", nullptr },
        { "steps(4)", "steps(4, end)" },
        { "steps(4, start)", "steps(4, start)" },
        { "steps(0)", nullptr },
        { "steps(-1)", nullptr },
        { "steps(-0)", nullptr },
        { "steps(2.5)", nullptr },
        { "steps(4, middle)", nullptr },
        { "steps(4,)", nullptr },
        { "steps(4, end, start)", nullptr },
        // A count beyond 32 bits saturates instead of wrapping.
        { "steps(99999999999)", "steps(2147483647, end)" },
    };
    for (const Timing& t : timings) {
        // Runs both entry points over the same rows so that they cannot drift apart. The braced
        // list needs both functions to have the same type.
        for (auto parser : { updateValueTimingFunction, updateValueAnimationTimingFunction }) {
            Pair pair;
            ASSERT_EQ(parser(pair, t.word), t.text != nullptr) << t.word;
            if (!t.text)
                continue;
            std::string written = text(pair);
            EXPECT_EQ(written, t.text);
            Pair again;
            // Uses the same parser for the second reading as for the first, on the text it wrote
            // itself.
            ASSERT_TRUE(parser(again, written)) << written;
            EXPECT_TRUE(Pair::valueEquals(pair, again)) << written;
        }
    }
    Pair pair;
    ASSERT_TRUE(updateValueTimingFunction(pair, "ease-in"));
    EXPECT_EQ(pair.valueKind, Pair::kTimingFunctionKeyword);
    // Pins the number of ease-in, as code reading this kind sees a number and not the word.
    EXPECT_EQ(pair.keywordValue(), 2u);

    // Items of the animation longhands, each read back from its text.
    using Parser = bool (*)(Pair&, const CSSValueTokenList&);
    // Delays may be negative, which in CSS starts the animation or transition part of the way
    // through, but durations may not. An animation name is written in quotes, so the parser must
    // accept both Slide and "Slide" as the same name.
    struct Item {
        Parser parser;
        const char* word;
        const char* text; // null: refused
    } items[] = {
        { updateValueAnimationNameFromTokens, "Slide", "\"Slide\"" },
        { updateValueAnimationNameFromTokens, "1abc", nullptr },
        { updateValueAnimationIterationCountFromTokens, "2.5", "2.5" },
        { updateValueAnimationIterationCountFromTokens, "-1", nullptr },
        { updateValueAnimationIterationCountFromTokens, "2x", nullptr },
        { updateValueAnimationDirectionFromTokens, "alternate-reverse", "alternate-reverse" },
        { updateValueAnimationFillModeFromTokens, "both", "both" },
        { updateValueAnimationPlayStateFromTokens, "paused", "paused" },
        { updateValueTransitionDelayFromTokens, "-1s", "-1s" },
        { updateValueTransitionDurationFromTokens, "-1s", nullptr },
        { updateValueAnimationDurationFromTokens, "-1s", nullptr },
        { updateValueAnimationDelayFromTokens, "-1s", "-1s" },
        { updateValueTransitionDelayFromTokens, "250ms", "250ms" },
        { updateValueSingleTimingFunction, "steps(2, start)", "steps(2, start)" },
        { updateValueTransitionTimingFunctionFromTokens, "linear", "linear" },
        { updateValueTransitionPropertyFromTokens, "opacity", "opacity" },
    };
    for (const Item& item : items) {
        Pair value;
        // Wraps the single word in a list, because these parsers take the whole token list and
        // decide for themselves how many words they allow.
        ASSERT_EQ(item.parser(value, words({ item.word })), item.text != nullptr) << item.word;
        if (!item.text)
            continue;
        EXPECT_EQ(text(value), item.text);
        Pair again;
        // The string from text(value) is a temporary. It lives until the whole expression has been
        // evaluated, so the pointer from c_str() is good for the parser call; do not move it into
        // a variable of its own.
        ASSERT_TRUE(item.parser(again, words({ text(value).c_str() }))) << item.word;
        EXPECT_TRUE(Pair::valueEquals(value, again)) << item.word;
        // Each parser handles one item and must refuse two words. It comes last because value is
        // the output argument here and may be changed, after the comparison with again is done.
        EXPECT_FALSE(item.parser(value, words({ item.word, item.word }))) << item.word;
    }
    Pair infinite;
    ASSERT_TRUE(updateValueAnimationIterationCount(infinite, "infinite"));
    // infinite is stored as a floating-point infinity, not as a keyword, so code that counts
    // iterations must be ready for a number without end.
    EXPECT_TRUE(std::isinf(infinite.floatValue()));
}

// A value that leaves no words (a lone "(" opens a block that holds nothing)
// is refused by every property, or stored as a value that writes some text:
// a stored value written as "" would read back as no value at all.
TEST_F(StyleLonghandParsersTest, AValueOfNoWordsIsNeverStoredAsEmptyText)
{
    // Walks the key numbers themselves instead of a list of names, so a property added within this
    // range is covered without a change here. Shorthands are included, as the bound is the last of
    // them.
    for (uint32_t number = 1; number <= Pair::lastShorthand; ++number) {
        String* name = Pair::keyKindToString(static_cast<Pair::KeyKind>(number));
        // Numbers without a name cannot be written as a declaration and are passed over.
        if (!name || !name->length())
            continue;
        for (const char* value : { "(", "()" }) {
            CSSStyleDeclaration* declaration = declare(name->toUTF8String(), value);
            // Looks at each stored pair and not just at the key that was declared, since a
            // shorthand may store several longhands. A refused value leaves a length of 0, so the
            // loop does nothing and the case passes.
            for (uint32_t i = 0; i < declaration->length(); ++i)
                EXPECT_NE(text(declaration->pairAt(i)), "") << name->toUTF8String() << ": " << value;
        }
    }
}
