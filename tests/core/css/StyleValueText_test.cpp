// Value text, value equality and heap-pointer registration of declared
// values, the timing-function objects, and the round trip of every keyword
// of every plain longhand through text and back.
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSAngle.h"
#include "core/css/values/CSSHeapPointerList.h"
#include "core/css/values/CSSKeywords.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/css/values/FontFaceSrcData.h"
#include "core/css/values/NamedColors.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/css/values/StyleValueParsers.h"
#include "platform/canvas/Color.h"
#include "core/style/TimingFunction.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace Quendril;
using Pair = CSSStyleValuePair;

namespace {

class StyleValueTextTest : public ::testing::Test {
protected:
    // Runs before each test body; nearly every helper below allocates from the collected heap.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

std::string text(const Pair& pair)
{
    return Pair::toString(pair)->toUTF8String();
}

// Builds a pair without any parser, so a test can also store numbers that no parser would produce,
// such as a keyword outside its list. The caller must choose a kind that fits the value.
Pair make(uint8_t kind, uint64_t value = 0)
{
    Pair pair;
    pair.valueKind = kind;
    pair.value = value;
    return pair;
}

Pair floatPair(uint8_t kind, float number)
{
    Pair pair = make(kind);
    // Stored through the setter because the field is an integer; a plain assignment of 0.5 to
    // value would cut it to 0.
    pair.setFloatValue(number);
    return pair;
}

// Keeps only the address of the object, as an integer. The kind must match the object's real type,
// since readers cast the address back on the strength of the kind alone.
Pair objectPair(uint8_t kind, const void* object)
{
    return make(kind, reinterpret_cast<uintptr_t>(object));
}

Pair stringPair(uint8_t kind, const char* bytes)
{
    // Makes a new String on each call. Two pairs made from the same bytes therefore hold different
    // addresses, which the equality test relies on to tell comparison by text from comparison by
    // address.
    return objectPair(kind, String::fromUTF8(bytes));
}

Pair lengthPair(CSSLength::Unit unit, float number)
{
    // Unit and number travel together in the one payload, so 10px and 10em differ in value even
    // though their kind and number agree.
    return make(Pair::kLength, CSSLength(unit, number).toPayload());
}

Pair numberPair(float number)
{
    return floatPair(Pair::kNumber, number);
}

CSSStyleValueList* listOf(std::initializer_list<Pair> members)
{
    // The comma separator is fixed here. The equality test builds its space-separated list by hand
    // for that reason.
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    for (const Pair& member : members)
        list->append(member);
    return list;
}

ClipRectValue* clipRect(float top, Length::Type topType)
{
    // GC_MALLOC returns cleared memory that the collector scans and reclaims, so the object is
    // built in place and never deleted.
    void* memory = GC_MALLOC(sizeof(ClipRectValue));
    // The edges are given as top, right, bottom, left. The default Length on the right writes
    // auto, so a fixed top of 10 gives "rect(10px, auto, 30px, 5px)".
    return new (memory) ClipRectValue { Length(top, topType), Length(), Length(30, Length::Fixed), Length(5, Length::Fixed) };
}

} // namespace

TEST_F(StyleValueTextTest, PropertyNames)
{
    // Property numbers map to names, with 248 as the last one tried that has a name. The numbers 0
    // and 249 lie outside and must give an empty text.
    struct Case {
        uint32_t key;
        const char* name;
    } cases[] = {
        { 1, "color" }, { 159, "mask-position-Y" }, { 161, "mask-repeat-Y" }, { 158, "mask-position-x" },
        { 195, "line-clamp" }, { 196, "d" }, { 210, "animation-fill-mode" }, { 211, "border" },
        { 248, "mask-repeat" }, { 249, "" }, { 0, "" },
    };
    for (const Case& c : cases) {
        Pair pair;
        // The key is held in a single byte; the table's numbers all stay below 256.
        pair.keyKind = static_cast<uint8_t>(c.key);
        EXPECT_EQ(Pair::keyName(pair)->toUTF8String(), c.name) << c.key;
    }
}

TEST_F(StyleValueTextTest, ValueTexts)
{
    // Functions are joined by a space and the arguments inside one by a comma and a space: two
    // appended functions give "translate(10px) rotate(45deg)", and the six numbers of the next
    // list give "matrix(1, 0, 0, 1, 10, 20)".
    CSSTransformFunctionList* transforms = CSSTransformFunctionList::create();
    transforms->append(CSSTransformFunctionList::Translate, listOf({ lengthPair(CSSLength::Px, 10) }));
    transforms->append(CSSTransformFunctionList::Rotate,
        listOf({ make(Pair::kAngle, CSSAngle(CSSAngle::Deg, 45).toPayload()) }));
    CSSTransformFunctionList* matrix = CSSTransformFunctionList::create();
    matrix->append(CSSTransformFunctionList::Matrix,
        listOf({ numberPair(1), numberPair(0), numberPair(0), numberPair(1), numberPair(10), numberPair(20) }));

    FontFaceSrcData* sources = FontFaceSrcData::create();
    sources->append(FontFaceSrcData::WOFF2, FontFaceSrcData::URL, String::fromASCII("a.woff2"));
    // NoFormat leaves out the format() part, and a Local source writes local() in place of url().
    sources->append(FontFaceSrcData::NoFormat, FontFaceSrcData::Local, String::fromASCII("Arial"));

    Pair time = make(Pair::kTime, 0);
    double seconds = 2;
    // A time keeps its number as the bytes of a double in value2, next to the value field, which
    // is 0 here. Copying the bytes preserves them exactly, and the pair then writes "2s".
    std::memcpy(&time.value2, &seconds, sizeof(seconds));

    // Numbers are written with few digits, so 1000000 becomes "1e+06". A negative integer is
    // stored as its unsigned 32-bit pattern: -7 is 4294967289 in the field and is read back as
    // signed. A property number without a name, 400, gives an empty text.
    struct Case {
        Pair pair;
        const char* text;
    } cases[] = {
        { make(Pair::kInitial), "initial" },
        { make(Pair::kUnset), "unset" },
        { floatPair(Pair::kPercentage, 0.5f), "50%" },
        { floatPair(Pair::kPercentage, 0.125f), "12.5%" },
        { numberPair(1000000), "1e+06" },
        { make(Pair::kInteger, uint32_t(-7)), "-7" },
        { lengthPair(CSSLength::Em, 1.5f), "1.5em" },
        { make(Pair::kPositionKeyword, 0), "" },
        { make(Pair::kPositionKeyword, 5), "center" },
        { make(Pair::kWhiteSpace, 6), "pre-wrap" },
        { make(Pair::kPointerEvents, 2), "visiblePainted" },
        { make(Pair::kUserSelect, 2), "contain" },
        { make(Pair::kFontWeight, 12), "900" },
        { make(Pair::kTextAlign, 5), "-webkit-center" },
        { make(Pair::kTimingFunctionKeyword, 6), "step-end" },
        { make(Pair::kPropertyKind, 41), "width" },
        { make(Pair::kPropertyKind, 400), "" },
        { make(Pair::kTextOverflow, CSSTextOverflowValue::clip), "clip" },
        { make(Pair::kTextOverflow, CSSTextOverflowValue::ellipsis), "ellipsis" },
        { make(Pair::kTextOverflow, CSSTextOverflowValue::fromString(String::fromASCII("..."))), "\"...\"" },
        { objectPair(Pair::kTransformList, transforms), "translate(10px) rotate(45deg)" },
        { objectPair(Pair::kTransformList, matrix), "matrix(1, 0, 0, 1, 10, 20)" },
        { objectPair(Pair::kFontFaceSources, sources), "url(\"a.woff2\") format(\"woff2\"), local(\"Arial\")" },
        { objectPair(Pair::kValuePair,
              CSSValuePairRecord::create(lengthPair(CSSLength::Px, 10), floatPair(Pair::kPercentage, 0.2f))),
            "10px 20%" },
        { objectPair(Pair::kCounter, CSSCounterValue::create(String::fromASCII("c"), nullptr, nullptr)), "counter(c)" },
        { objectPair(Pair::kCounter,
              CSSCounterValue::create(String::fromASCII("c"), String::fromASCII("."), String::fromASCII("upper-roman"))),
            "counters(c, \".\", upper-roman)" },
        { objectPair(Pair::kTimingFunction, knownTimingFunction(5)), "steps(1, start)" },
        { objectPair(Pair::kTimingFunction, knownTimingFunction(2)), "ease-in" },
        { objectPair(Pair::kTimingFunction, CubicBezierTimingFunction::create(0.1, 0.2, 0.3, 1.5)),
            "cubic-bezier(0.1, 0.2, 0.3, 1.5)" },
        { stringPair(Pair::kAttr, "title"), "attr(title)" },
        { time, "2s" },
        { objectPair(Pair::kClipRect, clipRect(10, Length::Fixed)), "rect(10px, auto, 30px, 5px)" },
        { make(Pair::kColor, Color(255, 0, 0).toPayload()), "rgb(255, 0, 0)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.pair), c.text) << int(c.pair.valueKind) << " " << c.pair.value;
}

// Quoted texts are escaped so that the text reads back as the same value.
TEST_F(StyleValueTextTest, QuotedTextsAreEscaped)
{
    // A line break inside quotes is written as a backslash, its hex code and a space. The space
    // ends the escape: "two\nlines" becomes "two\a lines", and without it a following hex digit
    // would be read as part of the code.
    struct Case {
        Pair pair;
        const char* text;
    } cases[] = {
        { stringPair(Pair::kQuotedString, "a\"b"), "\"a\\\"b\"" },
        { stringPair(Pair::kQuotedString, "back\\slash"), "\"back\\\\slash\"" },
        { stringPair(Pair::kQuotedString, "two\nlines\r\f"), "\"two\\a lines\\d \\c \"" },
        { stringPair(Pair::kUrl, "a\"b"), "url(\"a\\\"b\")" },
        { stringPair(Pair::kPath, "M 0 0\nL 1 1"), "path(\"M 0 0\\a L 1 1\")" },
        { objectPair(Pair::kCounter, CSSCounterValue::create(String::fromASCII("c"), String::fromASCII("\""), nullptr)),
            "counters(c, \"\\\"\")" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.pair), c.text);

    // url() reads its escapes back; an address whose only quote is escaped
    // keeps the older reading (the backslash is dropped).
    const char* addresses[] = { "a\"b", "c:\\dir\\x", "line\nbreak", "tab\there", "plain" };
    // Each address is written by toString and read again by updateValueURL, so the writer's
    // escaping and the reader's unescaping are checked against each other and not only against
    // fixed texts.
    for (const char* address : addresses) {
        Pair pair;
        ASSERT_TRUE(updateValueURL(text(stringPair(Pair::kUrl, address)), pair)) << address;
        EXPECT_EQ(reinterpret_cast<String*>(static_cast<uintptr_t>(pair.value))->toUTF8String(), address);
    }
    struct Read {
        const char* word;
        const char* address;
    } reads[] = { { "url(\"\\41 b\")", "Ab" }, { "url('a\\')", "a" }, { "url(\"\\1F600\")", "\xF0\x9F\x98\x80" } };
    // Covers escapes the writer does not produce for these characters. In "\41 b" the hex 41 is A
    // and the one space after it belongs to the escape, so the result is "Ab". The code 1F600 lies
    // beyond 16 bits and becomes four UTF-8 bytes.
    for (const Read& r : reads) {
        Pair pair;
        ASSERT_TRUE(updateValueURL(r.word, pair)) << r.word;
        EXPECT_EQ(reinterpret_cast<String*>(static_cast<uintptr_t>(pair.value))->toUTF8String(), r.address);
    }
}

// A stored keyword number outside its list is logged and written as
// nothing; nothing aborts.
TEST_F(StyleValueTextTest, KeywordOutsideItsListWritesNothing)
{
    // Starts before the first write so that the exact count further down covers all the texts made
    // in this test.
    VexaTest::LogCapture log;
    CSSTransformFunctionList* unknown = CSSTransformFunctionList::create();
    // The number 40 names no transform function. It is skipped along with its arguments and leaves
    // no separator behind, so only "scaleX(2)" remains.
    unknown->append(40, listOf({ numberPair(1) }));
    unknown->append(CSSTransformFunctionList::ScaleX, listOf({ numberPair(2) }));
    EXPECT_EQ(text(objectPair(Pair::kTransformList, unknown)), "scaleX(2)");
    FontFaceSrcData* sources = FontFaceSrcData::create();
    // An unknown format number costs only the format() part; the address is still written.
    sources->append(12, FontFaceSrcData::URL, String::fromASCII("f"));
    EXPECT_EQ(text(objectPair(Pair::kFontFaceSources, sources)), "url(\"f\")");
    EXPECT_EQ(text(make(200)), "");

    // Some keyword lists have gaps or do not start at 0: for white-space both 0 and 3 are outside,
    // though 5 and 6 are used elsewhere in these tests as normal and pre-wrap.
    Pair cases[] = { make(Pair::kVerticalAlign, 8), make(Pair::kWhiteSpace, 0), make(Pair::kWhiteSpace, 3),
        make(Pair::kFontSize, 7), make(Pair::kBackgroundSize, 0), make(Pair::kDisplay, 1000) };
    for (const Pair& pair : cases)
        EXPECT_EQ(text(pair), "") << int(pair.valueKind);
    // One line for each of the six pairs. The count is exact, so the unknown function, format and
    // value kind above must not add lines with this wording.
    EXPECT_EQ(log.linesContaining("is outside the list of value kind").size(), 6u);
    EXPECT_EQ(text(make(Pair::kPositionKeyword, 0)), "");
    // Still six: number 0 of the position keywords is a member of its list whose text happens to
    // be empty, so writing it is not worth a log line.
    EXPECT_EQ(log.linesContaining("is outside the list of value kind").size(), 6u);
}

TEST_F(StyleValueTextTest, HeapPointers)
{
    String* first = String::fromASCII("a.png");
    String* second = String::fromASCII("b.png");
    // Two members pointing to separate strings, so the order of registration can be seen.
    CSSStyleValueList* list = listOf({ objectPair(Pair::kUrl, first), objectPair(Pair::kUrl, second) });
    Pair urls = objectPair(Pair::kValueList, list);

    CSSHeapPointerList pointers;
    // Members are registered before the list that holds them, which gives first, second, list.
    Pair::registerHeapPointers(urls, pointers);
    // Must hold before data is indexed.
    ASSERT_EQ(pointers.count, 3u);
    EXPECT_EQ(pointers.data[0], first);
    EXPECT_EQ(pointers.data[1], second);
    EXPECT_EQ(pointers.data[2], list);

    // A value pair registers its two members, then itself; numbers and
    // text-overflow keywords hold no pointer.
    CSSValuePairRecord* record = CSSValuePairRecord::create(objectPair(Pair::kUrl, first), numberPair(1));
    // Adds first a second time and then the record, taking the count from 3 to 5. The plain number
    // in the record adds nothing.
    Pair::registerHeapPointers(objectPair(Pair::kValuePair, record), pointers);
    Pair::registerHeapPointers(make(Pair::kTextOverflow, CSSTextOverflowValue::ellipsis), pointers);
    // An identifier's value is the address of a string, yet it is not registered. The count of 5
    // below confirms that neither this call nor the one before it added an entry.
    Pair::registerHeapPointers(make(Pair::kIdentifier, reinterpret_cast<uintptr_t>(second)), pointers);
    ASSERT_EQ(pointers.count, 5u);
    EXPECT_EQ(pointers.data[3], first);
    EXPECT_EQ(pointers.data[4], record);

    // first is registered twice: unregistering it once removes both.
    Pair::unregisterHeapPointers(objectPair(Pair::kUrl, first), pointers);
    // Five entries less both copies of first leaves three, and the survivors move down without
    // changing their order.
    ASSERT_EQ(pointers.count, 3u);
    EXPECT_EQ(pointers.data[0], second);
    EXPECT_EQ(pointers.data[1], list);
    EXPECT_EQ(pointers.data[2], record);
    // The capacity shrinks along with the count.
    EXPECT_EQ(pointers.capacity, 4u);

    // Removes second and list. The member first is already gone, and asking to remove it again
    // must do no harm; the same happens with the record in the next call.
    Pair::unregisterHeapPointers(urls, pointers);
    Pair::unregisterHeapPointers(objectPair(Pair::kValuePair, record), pointers);
    EXPECT_EQ(pointers.count, 0u);
    // An emptied list also gives up its storage, so data is null and not merely unused.
    EXPECT_EQ(pointers.data, nullptr);
}

TEST_F(StyleValueTextTest, ValueEquality)
{
    String* name = String::fromASCII("n");
    CSSTransformFunctionList* translate = CSSTransformFunctionList::create();
    // This list and the next have equal contents but are separate objects, so they can only
    // compare equal if the comparison goes into the functions and their arguments.
    translate->append(CSSTransformFunctionList::Translate, listOf({ lengthPair(CSSLength::Px, 10) }));
    CSSTransformFunctionList* sameTranslate = CSSTransformFunctionList::create();
    sameTranslate->append(CSSTransformFunctionList::Translate, listOf({ lengthPair(CSSLength::Px, 10) }));
    CSSTransformFunctionList* translateX = CSSTransformFunctionList::create();
    // The argument is the same as above and only the function differs, which must be enough to
    // make the lists unequal.
    translateX->append(CSSTransformFunctionList::TranslateX, listOf({ lengthPair(CSSLength::Px, 10) }));
    CSSStyleValueList* spaced = CSSStyleValueList::create(CSSStyleValueList::Space);
    spaced->append(numberPair(1));
    Pair importantOne = numberPair(1);
    // The same number as a plain numberPair(1), differing only in the important bit.
    importantOne.important = 1;
    FontFaceSrcData* sourceA = FontFaceSrcData::create();
    sourceA->append(3, 1, String::fromASCII("x"));
    FontFaceSrcData* sourceB = FontFaceSrcData::create();
    sourceB->append(3, 1, String::fromASCII("x"));
    FontFaceSrcData* sourceC = FontFaceSrcData::create();
    // Differs from the two sources above in the first number alone, 7 against 3.
    sourceC->append(7, 1, String::fromASCII("x"));

    // What counts as equal depends on the kind. Zero equals negative zero for numbers and lengths.
    // Strings under kUrl compare by text, while identifiers compare by address, so two separate
    // strings "n" are unequal. A colour's last constructor argument is ignored. A text-overflow
    // keyword never equals a string with the same letters, as the clip row shows.
    struct Case {
        Pair a;
        Pair b;
        bool equal;
    } cases[] = {
        { lengthPair(CSSLength::Px, 10), lengthPair(CSSLength::Px, 10), true },
        { lengthPair(CSSLength::Px, 10), lengthPair(CSSLength::Em, 10), false },
        { lengthPair(CSSLength::Px, 0), lengthPair(CSSLength::Px, -0.0f), true },
        { floatPair(Pair::kPercentage, 0.5f), numberPair(0.5f), false },
        { numberPair(0), numberPair(-0.0f), true },
        { make(Pair::kColor, Color(1, 2, 3, 4, 0).toPayload()), make(Pair::kColor, Color(1, 2, 3, 4, 1).toPayload()), true },
        { make(Pair::kColor, Color(1, 2, 3).toPayload()), make(Pair::kColor, Color(1, 2, 4).toPayload()), false },
        { stringPair(Pair::kUrl, "a"), stringPair(Pair::kUrl, "a"), true },
        { stringPair(Pair::kUrl, "a"), stringPair(Pair::kPath, "a"), false },
        { make(Pair::kIdentifier, reinterpret_cast<uintptr_t>(name)), stringPair(Pair::kIdentifier, "n"), false },
        { make(Pair::kInherit), make(Pair::kInherit), true },
        { make(Pair::kDisplay, 1), make(Pair::kDisplay, 2), false },
        { make(Pair::kFontKerning, 1), make(Pair::kFontKerning, 1), true },
        { make(Pair::kStrokeLineCap, 1), make(Pair::kStrokeLineCap, 2), false },
        // Separators are not compared; members' important bits are.
        { objectPair(Pair::kValueList, listOf({ numberPair(1) })), objectPair(Pair::kValueList, spaced), true },
        { objectPair(Pair::kValueList, listOf({ numberPair(1) })), objectPair(Pair::kValueList, listOf({ importantOne })),
            false },
        { objectPair(Pair::kValuePair, CSSValuePairRecord::create(numberPair(1), numberPair(2))),
            objectPair(Pair::kValuePair, CSSValuePairRecord::create(numberPair(1), numberPair(2))), true },
        { objectPair(Pair::kValuePair, CSSValuePairRecord::create(numberPair(1), numberPair(2))),
            objectPair(Pair::kValuePair, CSSValuePairRecord::create(numberPair(1), importantOne)), false },
        { objectPair(Pair::kTransformList, translate), objectPair(Pair::kTransformList, sameTranslate), true },
        { objectPair(Pair::kTransformList, translate), objectPair(Pair::kTransformList, translateX), false },
        { objectPair(Pair::kTimingFunction, knownTimingFunction(6)), objectPair(Pair::kTimingFunction, knownTimingFunction(6)),
            true },
        { objectPair(Pair::kTimingFunction, knownTimingFunction(5)), objectPair(Pair::kTimingFunction, knownTimingFunction(6)),
            false },
        { objectPair(Pair::kTimingFunction, knownTimingFunction(1)),
            objectPair(Pair::kTimingFunction, CubicBezierTimingFunction::create(0, 0, 1, 1)), true },
        { make(Pair::kTextOverflow, CSSTextOverflowValue::clip), make(Pair::kTextOverflow, CSSTextOverflowValue::clip), true },
        { objectPair(Pair::kClipRect, clipRect(10, Length::Fixed)), objectPair(Pair::kClipRect, clipRect(10, Length::Fixed)),
            true },
        { objectPair(Pair::kClipRect, clipRect(10, Length::Fixed)), objectPair(Pair::kClipRect, clipRect(10, Length::Em)),
            false },
        { make(Pair::kTextOverflow, CSSTextOverflowValue::fromString(String::fromASCII("x"))),
            make(Pair::kTextOverflow, CSSTextOverflowValue::fromString(String::fromASCII("x"))), true },
        { make(Pair::kTextOverflow, CSSTextOverflowValue::clip),
            make(Pair::kTextOverflow, CSSTextOverflowValue::fromString(String::fromASCII("clip"))), false },
        { objectPair(Pair::kFontFaceSources, sourceA), objectPair(Pair::kFontFaceSources, sourceB), true },
        { objectPair(Pair::kFontFaceSources, sourceA), objectPair(Pair::kFontFaceSources, sourceC), false },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(Pair::valueEquals(cases[i].a, cases[i].b), cases[i].equal) << "case " << i;
        // The swapped call checks that the answer does not depend on the order of the operands.
        EXPECT_EQ(Pair::valueEquals(cases[i].b, cases[i].a), cases[i].equal) << "case " << i;
    }
    // equals also compares the pairs' own importance.
    EXPECT_TRUE(Pair::valueEquals(numberPair(1), importantOne));
    // The same two pairs that valueEquals just accepted: the important bit belongs to the pair,
    // not to its value.
    EXPECT_FALSE(Pair::equals(numberPair(1), importantOne));
    EXPECT_TRUE(Pair::equals(importantOne, importantOne));
}

TEST_F(StyleValueTextTest, TimingFunctions)
{
    TimingFunction* stepEnd = knownTimingFunction(6);
    TimingFunction* stepStart = knownTimingFunction(5);
    // With four steps, t = 0.5 has completed two of them. Jumping at the end of a step gives 2/4 =
    // 0.5, and jumping at the start gives 3/4 = 0.75. At t = 1 a start jump would count one step
    // too many, so the result is held at 1, as the stepStart row shows.
    struct Case {
        TimingFunction* function;
        double t;
        double expected;
    } cases[] = {
        { stepEnd, 0.99, 0 }, { stepEnd, 1, 1 }, { stepEnd, 0, 0 }, { stepStart, 0, 1 }, { stepStart, 1, 1 },
        { StepsTimingFunction::create(StepsTimingFunction::End, 4), 0.5, 0.5 },
        { StepsTimingFunction::create(StepsTimingFunction::Start, 4), 0.5, 0.75 },
        { knownTimingFunction(0), 0, 0 }, { knownTimingFunction(0), 1, 1 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.function->evaluate(c.t), c.expected, 1e-9) << c.function->toString()->toUTF8String() << " " << c.t;
    // Curves solve for x to within 0.0001, linear included.
    EXPECT_NEAR(knownTimingFunction(1)->evaluate(0.3), 0.3, 1e-4);
    // ease at one half: the curve (0.25, 0.1, 0.25, 1) gives about 0.8024.
    EXPECT_NEAR(knownTimingFunction(0)->evaluate(0.5), 0.8024, 1e-3);
    // ease-in-out is symmetric.
    EXPECT_NEAR(knownTimingFunction(4)->evaluate(0.25) + knownTimingFunction(4)->evaluate(0.75), 1, 1e-6);

    EXPECT_EQ(stepStart->toString()->toUTF8String(), "steps(1, start)");
    EXPECT_EQ(stepEnd->toString()->toUTF8String(), "steps(1, end)");
    // Each call builds a new object, so the addresses differ although the number is the same.
    // Timing functions must be compared with equals, never by pointer.
    TimingFunction* again = knownTimingFunction(6);
    EXPECT_NE(again, stepEnd);
    EXPECT_TRUE(TimingFunction::equals(again, stepEnd));
    EXPECT_TRUE(stepEnd->isStepKind() && stepEnd->isSteps() && !stepEnd->isCubicBezier());
    EXPECT_TRUE(knownTimingFunction(0)->isCubicBezier());
    // Valid numbers end at 6. Unlike a bad stored keyword, this one aborts; EXPECT_DEATH makes the
    // call in a child process, so the test run itself goes on.
    EXPECT_DEATH(knownTimingFunction(7), "RELEASE_ASSERT_NOT_REACHED");
}

// Bytes from 0x80 are never white space: no character up to U+00FF is bidi
// class white-space neutral, so the byte tests need no Unicode data.
TEST_F(StyleValueTextTest, ByteWhiteSpace)
{
    // Tries every byte value, so the boundaries of the 0x09 to 0x0d range are covered on both
    // sides.
    for (unsigned byte = 0; byte < 256; ++byte) {
        bool expected = byte == ' ' || (byte >= 0x09 && byte <= 0x0d);
        EXPECT_EQ(isCSSValueWhiteSpace(static_cast<unsigned char>(byte)), expected) << byte;
        // Puts the byte on both sides of an x. The count form of the string constructor is needed
        // for byte 0, which would end a C string at once.
        std::string padded = std::string(1, char(byte)) + "x" + std::string(1, char(byte));
        EXPECT_EQ(stripWhitespace(padded), expected ? "x" : padded) << byte;
    }
}

namespace {

// Parses words for the key into a pair kept only in pointer-free memory,
// with its objects registered in pointers; false when refused.
bool parseInto(Pair* slot, CSSHeapPointerList& pointers, Pair::KeyKind key, const std::string& value)
{
    // Uses the tokenizer, not ready-made words, so text written by a value is split again just as
    // the original input was.
    CSSValueTokenList words;
    tokenizeCSSValue(words, value.data(), value.size(), ",", 1, false, false);
    Pair pair;
    // The CSS-wide keywords are tried first. "inherit" is settled there and never reaches the
    // longhand's own parser.
    if (!parseGlobalKeyword(pair, words) && !updateValueForAttributeBasic(pair, nullptr, key, words))
        return false;
    *slot = pair;
    // From here on the pointer list, not the slot, keeps the value's objects alive. Until this
    // call they are reachable only through the local pair on the stack.
    Pair::registerHeapPointers(*slot, pointers);
    return true;
}

// parse -> text -> parse, collecting between the steps; the two values must
// be equal and write the same text.
void expectRoundTrip(Pair::KeyKind key, const std::string& value)
{
    std::string where = std::string(Pair::keyKindName(key)) + ": " + value;
    // The collector does not scan this memory, so addresses stored in the slots keep nothing
    // alive. An object that registerHeapPointers missed may be reclaimed by a collection below and
    // spoil the later checks. The memory also arrives uncleared, so a slot must not be read before
    // parseInto has filled it.
    auto* slots = static_cast<Pair*>(GC_MALLOC_ATOMIC(2 * sizeof(Pair)));
    CSSHeapPointerList pointers;
    // A failed assertion leaves only this function; the calling test goes on with its next value.
    ASSERT_TRUE(parseInto(&slots[0], pointers, key, value)) << where;
    // Forced here, so that writing the text depends on registered objects only.
    GC_gcollect();
    // The text is copied into a std::string, which lives outside the collected heap and outlasts
    // the next collection.
    std::string written = Pair::toString(slots[0])->toUTF8String();
    GC_gcollect();
    // Parses what the first value wrote, not the original input: stroke-width 3 is written as 3px,
    // and it is 3px that gets read here.
    ASSERT_TRUE(parseInto(&slots[1], pointers, key, written)) << where << " wrote " << written;
    GC_gcollect();
    EXPECT_TRUE(Pair::valueEquals(slots[0], slots[1])) << where << " wrote " << written;
    // Writing must settle after one round: the text of the reparsed value has to match the text it
    // came from.
    EXPECT_EQ(Pair::toString(slots[1])->toUTF8String(), written) << where;
    Pair::unregisterHeapPointers(slots[0], pointers);
    Pair::unregisterHeapPointers(slots[1], pointers);
    // Reaching zero shows that unregistering visits the same pointers as registering did, nested
    // ones included.
    EXPECT_EQ(pointers.count, 0u) << where;
}

} // namespace

// Every keyword of the property data file (and every colour name) is tried
// on every plain longhand whose parser has landed; each one a longhand
// accepts must read back equal from its text.
TEST_F(StyleValueTextTest, EveryKeywordOfEveryLonghandRoundTrips)
{
    // A few words to begin with; the loops below add all the keyword tables and the colour names.
    // A word found in several tables is simply tried again.
    std::vector<std::string> words = { "auto", "none", "normal", "currentcolor" };
    for (uint32_t kind = 0; kind < Pair::valueKindCount; ++kind) {
        CSSKeywordTable table = cssKeywordTable(static_cast<Pair::ValueKind>(kind));
        for (size_t i = 0; i < table.count; ++i)
            words.push_back(table.entries[i].name);
    }
    for (uint32_t index = 0; index < CSS_NAMED_COLOR_COUNT; ++index)
        words.push_back(namedColorName(index));

    size_t keywordRowWords = 0;
    // The last longhand is included, hence the <= comparison.
    for (uint32_t number = Pair::firstPlainLonghand; number <= Pair::lastPlainLonghand; ++number) {
        auto key = static_cast<Pair::KeyKind>(number);
        const LonghandParserRow& row = longhandParserRow(key);
        // cursor accepts any value without storing one.
        if (row.rule == LonghandParserRow::Refused || row.rule == LonghandParserRow::Any)
            continue;
        for (const std::string& word : words) {
            CSSValueTokenList tokens;
            // Appended as one finished word, so no splitting takes place in this first trial.
            tokens.append(word.data(), word.size());
            Pair probe;
            // Most pairings of word and property make no sense, so a refusal here is normal and
            // passes without a failure. Only accepted words go on to the round trip.
            if (!updateValueForAttributeBasic(probe, nullptr, key, tokens))
                continue;
            // The probe only answers whether the word is accepted. The round trip parses it again
            // from the text into its own slots.
            expectRoundTrip(key, word);
            // Counts only rows driven by a keyword list. If the loop stopped accepting words, no
            // expectation inside it would fail; the total after the loop catches that.
            if (row.rule == LonghandParserRow::Keyword)
                ++keywordRowWords;
        }
    }
    // Every keyword row took part (the loop did not silently skip them).
    EXPECT_GT(keywordRowWords, 150u);
}

TEST_F(StyleValueTextTest, SampledValuesRoundTrip)
{
    using K = Pair::KeyKind;
    // Adds what a list of keywords cannot supply: signed and fractional numbers, functions, calc()
    // and escaped quotes. The value 1e+06 is in the form the writer itself produces, so it checks
    // that such output can be read.
    struct Case {
        K key;
        const char* value;
    } cases[] = {
        { K::MarginTop, "-1.5px" }, { K::MarginTop, "auto" }, { K::PaddingTop, "12.5%" }, { K::Width, "calc(100% - 10px)" },
        { K::Width, "fit-content" }, { K::MaxWidth, "none" }, { K::Height, "3em" }, { K::Color, "rgb(1, 2, 3)" },
        { K::Color, "rgba(1, 2, 3, 0.5)" }, { K::Color, "hsl(120, 100%, 50%)" }, { K::Color, "red" },
        { K::Color, "currentcolor" }, { K::CaretColor, "auto" }, { K::ZIndex, "-3" }, { K::ZIndex, "auto" },
        { K::Order, "7" }, { K::Opacity, "0.125" }, { K::Opacity, "1e+06" }, { K::VerticalAlign, "-2px" },
        { K::VerticalAlign, "super" }, { K::BorderTopLeftRadius, "10px 20%" }, { K::BorderTopWidth, "thick" },
        { K::OutlineStyle, "groove" }, { K::ColumnGap, "normal" }, { K::LetterSpacing, "normal" },
        { K::LetterSpacing, "0.5em" }, { K::TextIndent, "-5%" }, { K::StrokeWidth, "3" }, { K::UserSelect, "auto" },
        { K::AlignSelf, "auto" }, { K::AlignSelf, "baseline" }, { K::Direction, "rtl" },
        { K::ClipPath, "url(#a)" }, { K::ClipPath, "url(\"a\\\"b\")" }, { K::ClipPath, "url(\"c:\\\\x\")" },
        { K::Color, "inherit" }, { K::Width, "initial" },
    };
    for (const Case& c : cases)
        expectRoundTrip(c.key, c.value);
}

TEST_F(StyleValueTextTest, LonghandDispatch)
{
    using K = Pair::KeyKind;
    // The words go to the dispatcher directly, without tokenizer or declaration, and their case
    // matters: "Block" and "RTL" are refused. "url(#a) x" as one word and as two words are
    // separate rows, since different checks must refuse them. "all: initial" fails here because
    // this path leaves out parseGlobalKeyword.
    struct Case {
        K key;
        std::initializer_list<const char*> words;
        int kind; // -1: refused
        const char* text;
    } cases[] = {
        { K::PaddingBlockStart, { "-1px" }, -1, "" },
        { K::PaddingTop, { "-1px" }, -1, "" },
        { K::MarginTop, { "-1px" }, Pair::kLength, "-1px" },
        { K::Top, { "auto" }, Pair::kAuto, "auto" },
        { K::Order, { "-3" }, Pair::kInteger, "-3" },
        { K::Order, { "-" }, -1, "" },
        { K::Order, { "99999999999" }, Pair::kInteger, "2147483647" },
        { K::ZIndex, { "+5" }, Pair::kInteger, "5" },
        { K::ZIndex, { "5px" }, -1, "" },
        { K::Opacity, { "-0.5" }, Pair::kNumber, "-0.5" },
        { K::FlexGrow, { "-1" }, -1, "" },
        { K::ClipPath, { "url(#a)" }, Pair::kUrl, "url(\"#a\")" },
        { K::ClipPath, { "url( \"#a\" )" }, Pair::kUrl, "url(\"#a\")" },
        { K::ClipPath, { "url(#a) x" }, -1, "" },
        { K::ClipPath, { "url(#a)", "x" }, -1, "" },
        { K::Color, { "currentcolor" }, Pair::kNamedColor, "currentColor" },
        { K::Direction, { "rtl" }, Pair::kDirection, "rtl" },
        { K::Direction, { "ltr" }, Pair::kDirection, "ltr" },
        { K::Direction, { "RTL" }, -1, "" },
        { K::Direction, { "ltr", "rtl" }, -1, "" },
        { K::All, { "initial" }, -1, "" },
        { K::All, { "red" }, -1, "" },
        { K::Display, { "Block" }, -1, "" },
        { K::BackgroundRepeatX, { "no-repeat" }, Pair::kRepeatStyle, "no-repeat" },
        { K::OverflowX, { "scroll" }, Pair::kOverflow, "scroll" },
        { K::FontStyle, { "italic" }, Pair::kFontStyle, "italic" },
        { K::FontWeight, { "700" }, Pair::kFontWeight, "700" },
        { K::PointerEvents, { "visiblepainted" }, Pair::kPointerEvents, "visiblePainted" },
        // Rows that were refused until their parsers landed now accept.
        { K::BackgroundImage, { "none" }, Pair::kValueList, "none" },
        { K::Transform, { "none" }, Pair::kNone, "none" },
        { K::FontSize, { "12px" }, Pair::kLength, "12px" },
    };
    for (const Case& c : cases) {
        CSSValueTokenList words;
        for (const char* word : c.words)
            words.append(word, std::strlen(word));
        Pair pair;
        bool accepted = updateValueForAttributeBasic(pair, nullptr, c.key, words);
        // Only the first word goes into the message, so every row needs at least one.
        std::string where = std::string(Pair::keyKindName(c.key)) + ": " + *c.words.begin();
        // Stops before the kind is compared with -1, the mark for a refused row.
        ASSERT_EQ(accepted, c.kind >= 0) << where;
        if (accepted) {
            EXPECT_EQ(pair.valueKind, c.kind) << where;
            EXPECT_EQ(text(pair), c.text) << where;
        }
    }
    EXPECT_STREQ(longhandParserRow(K::Transform).parserName, "updateValueTransform");
    // A shorthand can be looked up as well, but its row says Refused.
    EXPECT_EQ(longhandParserRow(K::Border).rule, LonghandParserRow::Refused);

    // The CSS-wide keywords: exact bytes only.
    struct Global {
        const char* word;
        int kind;
    } globals[] = { { "inherit", Pair::kInherit }, { "initial", Pair::kInitial }, { "unset", Pair::kUnset },
        { "Inherit", -1 }, { "revert", -1 } };
    for (const Global& g : globals) {
        CSSValueTokenList words;
        words.append(g.word, std::strlen(g.word));
        // Starts from a number, not an empty pair, so the check below can show that a refused word
        // leaves the kind as it was.
        Pair pair = make(Pair::kNumber, 9);
        EXPECT_EQ(parseGlobalKeyword(pair, words), g.kind >= 0) << g.word;
        EXPECT_EQ(pair.valueKind, g.kind >= 0 ? g.kind : Pair::kNumber) << g.word;
    }

    // direction keeps its kind even when the word is refused.
    Pair direction;
    // On a refusal the caller must go by the return value, not by the kind, which has already been
    // set.
    EXPECT_FALSE(updateValueDirection(direction, "up"));
    EXPECT_EQ(direction.valueKind, Pair::kDirection);
}

TEST_F(StyleValueTextTest, SmallReaders)
{
    // A well-formed name is accepted even when it yields no property number: "no-such-property"
    // and "--custom" are stored as 0, and so is "display". Only text that is not a single
    // identifier, such as "a b" or "1px", is refused. The 41 for width is the number that writes
    // "width" in the ValueTexts test.
    struct Transition {
        const char* word;
        int number; // -1: refused
    } transitions[] = { { "width", 41 }, { "display", 0 }, { "no-such-property", 0 }, { "-x", 0 }, { "--custom", 0 },
        { "opacity", 104 }, { "a b", -1 }, { "1px", -1 }, { "-1", -1 }, { "a(b)", -1 }, { "", -1 } };
    for (const Transition& t : transitions) {
        Pair pair;
        bool accepted = updateValueTransitionPropertyName(pair, t.word);
        ASSERT_EQ(accepted, t.number >= 0) << t.word;
        if (accepted) {
            EXPECT_EQ(pair.valueKind, Pair::kPropertyKind);
            EXPECT_EQ(pair.keywordValue(), uint32_t(t.number)) << t.word;
        }
    }

    // Space around the whole text is dropped, but space inside the brackets is kept. Inner
    // brackets are matched, so "local( a (b) c )" ends at the last bracket and not at the first.
    // The name must match in full: "formats" does not pass for "format".
    struct Argument {
        const char* text;
        const char* name;
        const char* argument; // null: refused
    } arguments[] = {
        { "format(woff2)", "format", "woff2" }, { "  local( a (b) c )  ", "local", " a (b) c " },
        { "format(a) x", "format", nullptr }, { "format(a", "format", nullptr }, { "formats(a)", "format", nullptr },
        { "my_fn-2(x)", "my_fn-2", "x" },
    };
    for (const Argument& a : arguments) {
        FunctionArgument result = parseFunctionArgument(a.text, a.name);
        EXPECT_EQ(result.ok, a.argument != nullptr) << a.text;
        // A refused text must leave the argument empty, not half read.
        EXPECT_EQ(result.argument, a.argument ? a.argument : "") << a.text;
    }

    // Option 1 permits negative numbers. "-0" passes without it, since its value is not below
    // zero. Numbers out of range are clamped, so -99999999999 gives INT32_MIN.
    struct Integer {
        const char* text;
        uint32_t options;
        bool ok;
        int32_t value;
    } integers[] = { { "12", 0, true, 12 }, { "+12", 0, true, 12 }, { "-12", 0, false, 0 }, { "-12", 1, true, -12 },
        { "-0", 0, true, 0 }, { "1.5", 1, false, 0 }, { "", 1, false, 0 }, { "-99999999999", 1, true, INT32_MIN } };
    for (const Integer& i : integers) {
        int32_t value = 0;
        EXPECT_EQ(parseInteger(i.text, i.options, value), i.ok) << i.text;
        if (i.ok) {
            EXPECT_EQ(value, i.value) << i.text;
        }
    }
    // Times and angles read back their own text.
    struct Scalar {
        // Time and angle readers share this signature. A bare 0 passes without a flag and gains a
        // unit, 0s or 0deg. With kAllowUnitless a time of 40 becomes 40ms, whereas an angle of 30
        // is written without a unit.
        bool (*reader)(CSSStyleValuePair&, const std::string&, uint32_t);
        const char* word;
        uint32_t options;
        const char* text;
    } scalars[] = { { updateValueTime, "250ms", 0, "250ms" }, { updateValueTime, "0", 0, "0s" },
        { updateValueTime, "40", kAllowUnitless, "40ms" }, { updateValueTime, "-1.5s", kAllowNegative, "-1.5s" },
        { updateValueAngle, "0.25turn", 0, "0.25turn" }, { updateValueAngle, "0", 0, "0deg" },
        { updateValueAngle, "30", kAllowUnitless, "30" } };
    for (const Scalar& s : scalars) {
        Pair first;
        Pair second;
        ASSERT_TRUE(s.reader(first, s.word, s.options)) << s.word;
        ASSERT_EQ(text(first), s.text) << s.word;
        // The same options are passed again because the written text may need them: the angle "30"
        // has no unit and would be refused without kAllowUnitless.
        ASSERT_TRUE(s.reader(second, text(first), s.options)) << s.word;
        EXPECT_TRUE(Pair::valueEquals(first, second)) << s.word;
    }
    Pair refused;
    // The same word passed in the table above; only the missing flag makes the difference.
    EXPECT_FALSE(updateValueTime(refused, "40", 0));

    float number = 0;
    // The 4 is the length of the text, and the 1 after it permits a negative number; the call with
    // 0 below refuses the same text.
    EXPECT_TRUE(parseNumberValue("-2.5", 4, 1, number));
    EXPECT_FLOAT_EQ(number, -2.5f);
    EXPECT_FALSE(parseNumberValue("-2.5", 4, 0, number));
    // All the bytes given must belong to the number, so the trailing x refuses it.
    EXPECT_FALSE(parseNumberValue("2x", 2, 0, number));
}
