/*
 * Covers media queries from text to change notification. Text is parsed into a
 * ParsedMediaQueryList, which a MediaQueryEvaluator tests against the values of a
 * MediaValuesSource. MediaList edits such a list and reports changes to its client, while
 * MediaQueryListRegistry evaluates again on request and calls the listeners of lists whose answer
 * flipped. The fixture owns one evaluator and one source with settable values, so a test changes
 * the environment simply by writing to source->values. The registry tests also check which lists
 * survive a garbage collection.
 */
#include "core/css/media/MediaList.h"
#include "core/css/media/MediaQuery.h"
#include "core/css/media/MediaQueryEvaluator.h"
#include "core/css/media/MediaQueryList.h"
#include "core/css/parser/CSSParser.h"
#include "platform/memory/ClearStack.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quendril;

namespace {

// Hands out whatever the public field holds at the moment of the call. A test can therefore resize
// the viewport after the evaluator has been built, and the next evaluation sees the new size.
class FixedMediaValues final : public MediaValuesSource {
public:
    MediaValues values;
    MediaValues mediaValues() const override { return values; }
};

class MediaQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The collector has to be ready before the objects below are created.
        VexaTest::initializeCollectorForTests();
        source = new FixedMediaValues();
        source->values.viewportWidth = 800;
        source->values.viewportHeight = 600;
        source->values.screenWidth = 1920;
        source->values.screenHeight = 1080;
        // The case tables rely on these numbers. A depth of 24 gives 8 bits per color component, a
        // pixel ratio of 2 equals 192dpi, and a font size of 16 makes 50em exactly the 800 pixels
        // of the viewport.
        source->values.colorDepth = 24;
        source->values.devicePixelRatio = 2;
        source->values.defaultFontSize = 16;
        evaluator = new MediaQueryEvaluator(String::fromASCII("screen"), source);
    }

    // Parses the text afresh on each call, so a result reflects the current values and no earlier
    // evaluation.
    bool matches(const char* text)
    {
        return evaluator->evalQueryList(ParsedMediaQueryList::parse(nullptr, String::fromUTF8(text)));
    }

    FixedMediaValues* source { nullptr };
    MediaQueryEvaluator* evaluator { nullptr };
};

// Writes the parsed list back as text, which shows what the parser kept, dropped or replaced.
std::string parsedText(const char* text)
{
    return ParsedMediaQueryList::parse(nullptr, String::fromUTF8(text))->toString()->toUTF8String();
}

} // namespace

TEST_F(MediaQueryTest, ParsedListsWriteBackTheirQueries)
{
    // A query that cannot be read becomes "not all" in its own place and leaves its neighbours
    // alone, so "screen, (bad), print" keeps three entries. Empty text gives an empty list, but an
    // empty entry beside a comma is a bad query. "all and" is dropped as redundant unless a
    // restrictor needs it. In the escape cases, the space at the end of an expected text closes a
    // hex escape and belongs to the identifier.
    struct Case {
        const char* text;
        const char* parsed;
    } cases[] = {
        { "", "" },
        { "screen", "screen" },
        { "SCREEN", "screen" },
        { "(min-width: 600px)", "(min-width: 600px)" },
        { "only screen and (max-width: 10.5em)", "only screen and (max-width: 10.5em)" },
        { "not print", "not print" },
        { "(aspect-ratio: 16/9)", "(aspect-ratio: 16/9)" },
        { "(aspect-ratio: 16 / 9)", "(aspect-ratio: 16/9)" },
        { "(aspect-ratio: 1.5/1)", "not all" },
        { "(aspect-ratio: 0/1)", "not all" },
        { "(aspect-ratio: 2)", "not all" },
        // Ratio parts beyond 32 bits are refused rather than wrapped.
        { "(aspect-ratio: 4294967296/1)", "not all" },
        { "(color)", "(color)" },
        { "(grid)", "(grid)" },
        { "(hover)", "(hover)" },
        { "(orientation)", "(orientation)" },
        { "(min-color)", "not all" },
        { "(max-width)", "not all" },
        { "(min-color: 8)", "(min-color: 8)" },
        { "(min-color: 8.0)", "not all" },
        { "(min-color: -1)", "not all" },
        { "(grid: 1)", "(grid: 1)" },
        { "(grid: 2)", "not all" },
        // A plain 0 is a length; other plain numbers are not.
        { "(min-width: 0)", "(min-width: 0)" },
        { "(min-width: 10)", "not all" },
        { "(width: 50%)", "not all" },
        { "(width: 10vw)", "not all" },
        { "(min-width: -1px)", "not all" },
        { "(min-resolution: 2dppx)", "(min-resolution: 2dppx)" },
        { "(resolution: 96dpi)", "(resolution: 96dpi)" },
        { "(resolution: 2)", "not all" },
        { "(orientation: LANDSCAPE)", "(orientation: LANDSCAPE)" },
        { "(pointer: fine)", "(pointer: fine)" },
        { "(display-mode: standalone)", "(display-mode: standalone)" },
        { "(orientation: up)", "not all" },
        { "(width: calc(100px))", "not all" },
        { "[x]", "not all" },
        { "(min-width: 10foo)", "not all" },
        { "screen and (foo: 1px)", "not all" },
        { "screen and (min-width: 1px) and (foo: 2px)", "not all" },
        { "screen, (bad), print", "screen, not all, print" },
        { ", print", "not all, print" },
        { "screen,", "screen, not all" },
        { "not (color)", "not all" },
        { "only (color)", "not all" },
        { "not", "not all" },
        { "screen print", "not all" },
        { "all and (color)", "(color)" },
        { "only all and (color)", "only all and (color)" },
        { "(MIN-WIDTH: 1px)", "(min-width: 1px)" },
        // The end of the text closes an open test.
        { "screen and (min-width: 100px", "screen and (min-width: 100px)" },
        // A "}" after a bad query ends the list too.
        { ")x}", "not all" },
        { ")x}, print", "not all" },
        // A media type whose escape is cut by the end of the text reads as an
        // empty name, which is no media type.
        { "x\\", "not all" },
        { "not x\\", "not all" },
        // Media types are written as identifiers that read back the same.
        { "a\\\\b", "a\\\\b" },
        { "\\31 x, -\\32", "\\31 x, -\\32 " },
        { "only a\\.b", "only a\\.b" },
        { "s\\a0", "s\\a0 " },
        { "(min-width: 1000000000000000000000000000000000000000px), print", "not all, print" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsedText(c.text), c.parsed) << c.text;
}

TEST_F(MediaQueryTest, ParsedRecords)
{
    // Two queries cover the parts of a record: a restrictor, a media type, and a feature test with
    // a number and a unit.
    ParsedMediaQueryList* list = ParsedMediaQueryList::parse(nullptr, String::fromASCII("only screen and (max-width: 10.5em), not print"));
    ASSERT_EQ(list->size(), 2u);
    MediaQuery* first = list->at(0);
    EXPECT_EQ(first->restrictor(), MediaQuery::Only);
    ASSERT_EQ(first->expressions().size(), 1u);
    MediaFeatureExpression* expression = first->expressions()[0];
    // Features and units are compared as plain numbers, so renumbering them breaks this test:
    // max-width reads as 12 here and em as 3. The test of recorded results below expects 13 for
    // min-width.
    EXPECT_EQ(expression->feature, 12u);
    EXPECT_TRUE(expression->hasNumber);
    EXPECT_EQ(expression->number, 10.5);
    EXPECT_EQ(expression->unit, 3u);
    EXPECT_TRUE(expression->isViewportDependent());
    EXPECT_EQ(list->at(1)->restrictor(), MediaQuery::Not);
    EXPECT_TRUE(list->at(1)->mediaType()->equals("print"));

    // The replacement for a bad query is an ordinary record, a negated "all" without feature
    // tests. The evaluator needs no special case to make it fail.
    MediaQuery* notAll = ParsedMediaQueryList::parse(nullptr, String::fromASCII("(bad)"))->at(0);
    EXPECT_EQ(notAll->restrictor(), MediaQuery::Not);
    EXPECT_TRUE(notAll->mediaType()->equals("all"));
    EXPECT_TRUE(notAll->expressions().empty());
}

TEST_F(MediaQueryTest, ParsingStopsAtTheEndOfAPrelude)
{
    CSSParser parser(nullptr);
    // The parser works from its current token, so the tokenizer has to be started before the list
    // is parsed.
    CSSTokenRef first(parser.startTokenizer(String::fromASCII("screen { color: red }")));
    ParsedMediaQueryList* list = parser.parseMediaQueryList();
    EXPECT_EQ(list->toString()->toUTF8String(), "screen");
    // The opening brace is left as the current token for whoever reads the block.
    EXPECT_TRUE(parser.currentToken()->isDelimiter('{'));

    CSSTokenRef next(parser.startTokenizer(String::fromASCII("screen; next")));
    list = parser.parseMediaQueryList();
    EXPECT_EQ(list->toString()->toUTF8String(), "screen");
    // A semicolon, unlike a brace, is consumed: the current token is already the white space after
    // it.
    EXPECT_EQ(parser.currentToken()->type(), CSSToken::WhitespaceToken);

    CSSTokenRef empty(parser.startTokenizer(String::fromASCII("; x")));
    // An empty prelude gives a list without queries, which matches, and not a "not all" entry,
    // which would not.
    EXPECT_EQ(parser.parseMediaQueryList()->size(), 0u);
}

TEST_F(MediaQueryTest, Evaluation)
{
    // Relative units are converted first: 51em is 816 pixels and 8.5in is 816 as well, both more
    // than 800. Ratios are compared by cross-multiplying, so 4/3 holds because 800 * 3 equals 600
    // * 4. Resolution allows for rounding, since 75.59dpcm is a little under 192dpi. A "not"
    // negates the whole query, so "not screen and (min-width: 9999px)" is true because the width
    // test fails.
    struct Case {
        const char* text;
        bool matches;
    } cases[] = {
        { "", true },
        { "screen", true },
        { "all", true },
        { "ALL", true },
        { "print", false },
        { "not print", true },
        { "not screen", false },
        { "only screen", true },
        { "screen and (min-width: 800px)", true },
        { "screen and (min-width: 801px)", false },
        { "(max-width: 800px)", true },
        { "(width: 800px)", true },
        { "(width)", true },
        { "(min-width: 0)", true },
        // Integer features compare beyond the 64-bit range.
        { "(max-color: 10000000000000000000000000000)", true },
        { "(min-color: 10000000000000000000000000000)", false },
        { "(min-width: 50em)", true },
        { "(min-width: 51em)", false },
        { "(max-height: 37.5rem)", true },
        { "(min-height: 601px)", false },
        { "(min-width: 8.5in)", false },
        { "(min-device-width: 1920px)", true },
        { "(max-device-height: 1079px)", false },
        { "(orientation: landscape)", true },
        { "(orientation: PORTRAIT)", false },
        { "(orientation)", true },
        { "(aspect-ratio: 4/3)", true },
        { "(min-aspect-ratio: 16/9)", false },
        { "(device-aspect-ratio: 16/9)", true },
        // The products need 64 bits.
        { "(max-aspect-ratio: 2000000000/1)", true },
        { "(min-aspect-ratio: 1/2000000000)", true },
        { "(min-resolution: 2dppx)", true },
        { "(min-resolution: 3dppx)", false },
        { "(resolution: 192dpi)", true },
        { "(resolution: 75.59dpcm)", true },
        { "(resolution)", true },
        { "(color)", true },
        { "(color: 8)", true },
        { "(min-color: 9)", false },
        { "(color-index)", false },
        { "(color-index: 0)", true },
        { "(min-color-index: 1)", false },
        { "(grid)", false },
        { "(grid: 0)", true },
        { "(monochrome)", false },
        { "(monochrome: 0)", true },
        { "(min-monochrome: 1)", false },
        { "(hover)", true },
        { "(any-hover: hover)", true },
        { "(hover: none)", false },
        { "(pointer: FINE)", true },
        { "(pointer: coarse)", false },
        { "(scan)", false },
        { "(scan: progressive)", false },
        { "(update: fast)", true },
        { "(overflow-block: scroll)", true },
        { "(display-mode: browser)", true },
        { "(scripting: none)", true },
        { "(scripting: enabled)", false },
        { "print, (min-width: 100px)", true },
        { "not screen and (min-width: 9999px)", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.text), c.matches) << c.text;

    source->values.viewportWidth = 799;
    EXPECT_FALSE(matches("screen and (min-width: 800px)"));
    // A square viewport counts as portrait.
    source->values.viewportWidth = source->values.viewportHeight = 500;
    EXPECT_TRUE(matches("(orientation: portrait)"));
    source->values.viewportWidth = 1920;
    source->values.viewportHeight = 1080;
    // 1920 * 9 and 1080 * 16 are both 17280, and equality satisfies a min- test.
    EXPECT_TRUE(matches("(min-aspect-ratio: 16/9)"));
    source->values.scripting = true;
    EXPECT_TRUE(matches("(scripting: enabled)"));
    source->values.monochrome = 1;
    source->values.colorDepth = 3;
    EXPECT_TRUE(matches("(monochrome: 1)"));

    MediaQueryEvaluator anyType(String::emptyString, source);
    // The fixture's own evaluator rejects "print", but this one accepts it.
    EXPECT_TRUE(anyType.evalQueryList(ParsedMediaQueryList::parse(nullptr, String::fromASCII("print"))));
    // A null argument counts as no match.
    EXPECT_FALSE(evaluator->eval(nullptr));
}

TEST_F(MediaQueryTest, EvaluationRecordsViewportAndDeviceTests)
{
    MediaQueryResultList viewport;
    MediaQueryResultList device;
    // The two lists sort the tests by what could change their answer: the viewport or the device.
    // The color test depends on neither list's subject and is recorded in neither, which is why
    // each list ends up with two entries.
    ParsedMediaQueryList* list = ParsedMediaQueryList::parse(nullptr,
        String::fromASCII("(min-width: 100px) and (color) and (device-width: 1px) and (min-height: 1px), "
                          "(device-height: 1080px) and (min-width: 1px)"));
    EXPECT_TRUE(evaluator->evalQueryList(list, &viewport, &device));
    // The first query stops at its false device test: min-height is never
    // evaluated. The second records both of its tests.
    ASSERT_EQ(viewport.size(), 2u);
    // Results are recorded in order of evaluation, so the first entry is min-width from the first
    // query and the second is min-width from the second query.
    EXPECT_EQ(viewport[0].expression->feature, 13u);
    EXPECT_TRUE(viewport[1].result);
    ASSERT_EQ(device.size(), 2u);
    // device-width: 1px fails on a 1920 pixel screen and ends the first query. The failing test
    // itself is still recorded, since a change in its answer could change the outcome.
    EXPECT_FALSE(device[0].result);
    EXPECT_TRUE(device[1].result);
}

TEST_F(MediaQueryTest, UnknownFeatureKindsLogAndFail)
{
    // The capture has to exist before the evaluation, or the message would be missed.
    VexaTest::LogCapture log;
    MediaFeatureExpression expression;
    // The feature number is set by hand to one the evaluator does not handle. It must answer false
    // and log the problem once instead of stopping.
    expression.feature = 77;
    EXPECT_FALSE(evaluator->eval(&expression));
    ASSERT_EQ(log.linesContaining("UNIMPLEMENTED! ").size(), 1u);
    EXPECT_NE(log.linesContaining("eval(").size(), 0u);
}

TEST_F(MediaQueryTest, EditingLists)
{
    // Counts notifications, so the total at the end shows which edits were reported.
    struct Client final : MediaListClient {
        int changes { 0 };
        void mediaListChanged() override { ++changes; }
    };
    Client* client = new Client();
    MediaList* media = new MediaList(ParsedMediaQueryList::parse(nullptr, String::fromASCII("screen, print")), client);
    EXPECT_EQ(media->length(), 2u);
    EXPECT_EQ(media->item(1)->toUTF8String(), "print");
    // An index past the end gives empty text, not a null pointer.
    EXPECT_EQ(media->item(2)->toUTF8String(), "");

    // Duplicates are found after parsing, which lowercases the type, so "PRINT" equals the
    // existing "print" and nothing is added.
    media->appendMedium(String::fromASCII("PRINT"));
    EXPECT_EQ(media->mediaText()->toUTF8String(), "screen, print");
    media->appendMedium(String::fromASCII("(color)"));
    EXPECT_EQ(media->mediaText()->toUTF8String(), "screen, print, (color)");
    // Text that holds more than one query is not appended at all, not even in part.
    media->appendMedium(String::fromASCII("tv, handheld"));
    EXPECT_EQ(media->length(), 3u);

    // deleteMedium() returns null when it succeeds and an error message when the single query it
    // was given is not in the list.
    EXPECT_EQ(media->deleteMedium(String::fromASCII("screen")), nullptr);
    EXPECT_EQ(media->mediaText()->toUTF8String(), "print, (color)");
    String* error = media->deleteMedium(String::fromASCII("tv"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->toUTF8String(), "Failed to delete 'tv'.");
    // Two queries at once are ignored without an error, although "print" alone is in the list; the
    // length stays 2.
    EXPECT_EQ(media->deleteMedium(String::fromASCII("print, tv")), nullptr);
    EXPECT_EQ(media->length(), 2u);

    media->setMediaText(String::fromASCII("(min-width: 1px)"));
    EXPECT_EQ(media->mediaText()->toUTF8String(), "(min-width: 1px)");
    // Every append counts as a change, even one that added nothing; so do
    // the successful delete and the new text.
    EXPECT_EQ(client->changes, 5);
}

namespace {

// Notes the list's text and its new answer for each call. One recorder serves several lists, so
// the vector also shows the order in which they were notified.
struct Recorder final : MediaQueryListListener {
    std::vector<std::string> seen;
    void handleChange(MediaQueryList*, String* media, bool matches) override
    {
        seen.push_back(media->toUTF8String() + (matches ? " yes" : " no"));
    }
};

// Kept out of line so that pointers to the lists live in a stack frame that is gone before the
// collection. Inlined, they could remain in the test's own frame, where a conservative collector
// would find them and keep the lists alive.
__attribute__((noinline)) void makeUnheldLists(MediaQueryListRegistry* registry, int count)
{
    for (int i = 0; i < count; ++i)
        registry->matchMedia(String::fromASCII("(min-width: 500px)"))->matches();
}

// Out of line for the same reason: once it returns, the test holds the recorder but has no pointer
// to the list, so the list can survive only through the registry and its listener.
__attribute__((noinline)) void makeListenedList(MediaQueryListRegistry* registry, Recorder* recorder)
{
    registry->matchMedia(String::fromASCII("(min-width: 900px)"))->addListener(recorder);
}

} // namespace

TEST_F(MediaQueryTest, RegistryNotifiesChangedLists)
{
    // The document is just the fixture's own address under another type, so nothing in this test
    // may lead the registry to read through it.
    auto* registry = new MediaQueryListRegistry(reinterpret_cast<Document*>(this), evaluator);
    Recorder* recorder = new Recorder();
    MediaQueryList* wide = registry->matchMedia(String::fromASCII("(min-width: 700px)"));
    MediaQueryList* narrow = registry->matchMedia(String::fromASCII("(max-width: 700px)"));
    EXPECT_TRUE(wide->matches());
    EXPECT_EQ(wide->media()->toUTF8String(), "(min-width: 700px)");
    // Adding the same listener twice registers it once, and a null listener is ignored. The single
    // "no" entry for the wide list further down depends on both.
    wide->addListener(recorder);
    wide->addListener(recorder);
    wide->addListener(static_cast<MediaQueryListListener*>(nullptr));
    // The change handler is a separate way in from addListener(), and it is notified in the same
    // manner.
    narrow->setOnchange(recorder);

    registry->notifyChanges();
    // The answers are still those from when the lists were created, so there is nothing to report.
    EXPECT_TRUE(recorder->seen.empty());
    source->values.viewportWidth = 600;
    registry->notifyChanges();
    // At 600 pixels both answers flip, and the lists are notified in the order they were created.
    EXPECT_EQ(recorder->seen, (std::vector<std::string> { "(min-width: 700px) no", "(max-width: 700px) yes" }));
    // The new answers were stored by the previous round, so a second round at the same size stays
    // silent.
    registry->notifyChanges();
    EXPECT_EQ(recorder->seen.size(), 2u);

    // One removal is enough although the listener was added twice. Back at 800 pixels both lists
    // flip again, but only the narrow one still reports, which brings the total to three.
    wide->removeListener(recorder);
    source->values.viewportWidth = 800;
    registry->notifyChanges();
    EXPECT_EQ(recorder->seen.back(), "(max-width: 700px) no");
    EXPECT_EQ(recorder->seen.size(), 3u);

    registry->detachDocument();
    // After the document is detached the registry creates no more lists and returns null.
    EXPECT_EQ(registry->matchMedia(String::fromASCII("screen")), nullptr);
}

TEST_F(MediaQueryTest, RegistryDoesNotKeepUnlistenedLists)
{
    auto* registry = new MediaQueryListRegistry(reinterpret_cast<Document*>(this), evaluator);
    Recorder* recorder = new Recorder();
    makeListenedList(registry, recorder);
    makeUnheldLists(registry, 300);
    // Overwrites the stack area the helpers used, because pointers left there could still be taken
    // for live references.
    clearStack();
    // Objects with finalizers may outlast the cycle that finds them unreachable, so a single
    // collection might not be enough.
    GC_gcollect();
    GC_gcollect();
    // Stale words on the stack may pin a few lists; the rest are gone.
    EXPECT_LT(registry->liveListCount(), 20u);
    // The list with a listener has to be among the survivors, since its listener still expects to
    // be called.
    EXPECT_GE(registry->liveListCount(), 1u);

    source->values.viewportWidth = 1000;
    registry->notifyChanges();
    // The surviving list was created at 800 pixels, where (min-width: 900px) is false, so the step
    // to 1000 flips it once. The 500 pixel lists have no listener and add nothing.
    EXPECT_EQ(recorder->seen, (std::vector<std::string> { "(min-width: 900px) yes" }));
}
