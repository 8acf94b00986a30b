// SVG lengths, angles and numbers, length lists, the animated wrappers and
// the svg element's viewBox and value factories.
#include "SVGTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGLength.h"
#include "core/svg/SVGLengthList.h"
#include "core/svg/SVGSVGElement.h"
#include "support/LogCapture.h"

#include <cmath>
#include <limits>

using namespace SVGTest;
using DOMTest::thrownBy;
using DOMTest::utf8;

namespace {

// As in the transform tests, each svg() call gives a new element. Tests that look at an attribute
// bind their value with name(); noName() serves the lengths checked through their own state alone.
class SVGValuesTest : public SVGFixture {
public:
    SVGSVGElement* svg() { return static_cast<SVGSVGElement*>(create("svg")); }
    // A name made of just a local part. Tests read the written attribute back with getAttribute()
    // and the same text.
    static QualifiedName name(const char* localName)
    {
        return QualifiedName(nullptr, nullptr, AtomicString::createAtomicString(localName));
    }
    static QualifiedName noName() { return QualifiedName(nullptr, nullptr, String::emptyString); }
};

TEST_F(SVGValuesTest, LengthTexts)
{
    // The capture starts before the first text is parsed, so the count at the end of the test
    // covers the whole table.
    VexaTest::LogCapture log;
    // A plain number keeps the NUMBER type, but a negative one turns into px: "-5" reads back as
    // "-5px". "-0" is not below zero, so it stays a number and only its text shows the sign. Units
    // match in any case. "2em" and "3vw" are stored as px with the number unconverted. White space
    // on either side or before the unit is refused, and so is 1e39, which lies past a float's
    // largest value of about 3.4e38.
    struct Case {
        const char* text;
        // -1 is also what thrownBy() reports when nothing was thrown, so accepted and refused rows
        // go through the same comparison. 12 is the code of SyntaxError.
        int code; // -1: accepted
        uint16_t unitType;
        float number;
        // Null in the refused rows, which leave the loop body before it is read.
        const char* readBack;
    } cases[] = {
        { "5", -1, SVGLength::SVG_LENGTHTYPE_NUMBER, 5, "5" },
        { "0", -1, SVGLength::SVG_LENGTHTYPE_NUMBER, 0, "0" },
        { "-0", -1, SVGLength::SVG_LENGTHTYPE_NUMBER, 0, "-0" },
        { "-5", -1, SVGLength::SVG_LENGTHTYPE_PX, -5, "-5px" },
        { "5PX", -1, SVGLength::SVG_LENGTHTYPE_PX, 5, "5px" },
        { "1e3", -1, SVGLength::SVG_LENGTHTYPE_NUMBER, 1000, "1000" },
        { "50%", -1, SVGLength::SVG_LENGTHTYPE_PERCENTAGE, 50, "50%" },
        { "3cm", -1, SVGLength::SVG_LENGTHTYPE_CM, 3, "3cm" },
        { "2.5pc", -1, SVGLength::SVG_LENGTHTYPE_PC, 2.5f, "2.5pc" },
        { "2em", -1, SVGLength::SVG_LENGTHTYPE_PX, 2, "2px" },
        { "3vw", -1, SVGLength::SVG_LENGTHTYPE_PX, 3, "3px" },
        { "5 px", 12, 0, 0, nullptr },
        { "5px ", 12, 0, 0, nullptr },
        { " 5px", 12, 0, 0, nullptr },
        { "5q", 12, 0, 0, nullptr },
        { "5px%", 12, 0, 0, nullptr },
        { "", 12, 0, 0, nullptr },
        { "1e39", 12, 0, 0, nullptr },
        { "1000000000000000000000000000000000000000", 12, 0, 0, nullptr },
    };
    for (const Case& c : cases) {
        // The length starts as 7mm, which no row of the table produces, so a refused text can be
        // seen to change nothing and an accepted one to replace both unit and number.
        auto* length = new SVGLength(svg(), noName(), SVGLength::SVG_LENGTHTYPE_MM, 7);
        // The second argument chooses what a bad text does: true throws, false drops it silently.
        DOMTest::Thrown thrown = thrownBy([&] { length->setValueAsString(str(c.text), true); });
        EXPECT_EQ(thrown.code, c.code) << c.text;
        if (c.code >= 0) {
            EXPECT_EQ(thrown.message, "SyntaxError");
            // Nothing changed, and the quiet form says nothing.
            EXPECT_EQ(length->unitType(), SVGLength::SVG_LENGTHTYPE_MM) << c.text;
            EXPECT_EQ(length->storedValueInSpecifiedUnits(), 7) << c.text;
            EXPECT_EQ(thrownBy([&] { length->setValueAsString(str(c.text), false); }).code, -1);
            EXPECT_EQ(length->storedValueInSpecifiedUnits(), 7) << c.text;
            continue;
        }
        EXPECT_EQ(length->unitType(), c.unitType) << c.text;
        EXPECT_EQ(length->storedValueInSpecifiedUnits(), c.number) << c.text;
        EXPECT_EQ(utf8(length->valueAsString()), c.readBack) << c.text;
    }
    // One line in all carries this text, although the capture spans every row and both the
    // throwing and the quiet calls.
    EXPECT_EQ(log.linesContaining("Unsupported Unsupported unit type in svg (type: 1)").size(), 1u);
}

TEST_F(SVGValuesTest, LengthValuesAndErrors)
{
    SVGSVGElement* owner = svg();
    auto* length = new SVGLength(owner, noName());
    // A length made without a unit and number reads as empty text, although its type already is
    // NUMBER.
    EXPECT_EQ(utf8(length->valueAsString()), "");
    EXPECT_EQ(length->unitType(), SVGLength::SVG_LENGTHTYPE_NUMBER);
    // The arguments after the name are the unit type and the number: unit 5 is px, so this is 2px
    // and not 5 of something.
    EXPECT_EQ(utf8((new SVGLength(owner, noName(), 5, 2))->valueAsString()), "2px");

    length->newValueSpecifiedUnits(SVGLength::SVG_LENGTHTYPE_IN, 1);
    EXPECT_EQ(length->value(), 96);
    // setValue() takes user units and keeps the length's own unit: 48 / 96 gives 0.5in.
    length->setValue(48);
    EXPECT_EQ(utf8(length->valueAsString()), "0.5in");

    DOMTest::Thrown nonFinite = thrownBy([&] { length->setValueInSpecifiedUnits(std::nanf("")); });
    EXPECT_EQ(nonFinite.code, DOMException::ScriptTypeErrorAlternate);
    EXPECT_EQ(nonFinite.message, "The provided float value is non-finite");
    // The non-finite check comes before the unit check.
    EXPECT_EQ(thrownBy([&] { length->newValueSpecifiedUnits(0, INFINITY); }).code, DOMException::ScriptTypeErrorAlternate);
    // 0 and 11 lie just outside the unit types 1 to 10, so both ends of the range are checked.
    for (uint16_t unit : { 0, 11 }) {
        DOMTest::Thrown thrown = thrownBy([&] { length->newValueSpecifiedUnits(unit, 1); });
        EXPECT_EQ(thrown.code, DOMException::NotSupportedError);
        EXPECT_EQ(thrown.message, "NotSupportedError");
        EXPECT_EQ(thrownBy([&] { length->convertToSpecifiedUnits(unit); }).code, DOMException::NotSupportedError);
    }
    // None of the refused calls above has touched the length.
    EXPECT_EQ(utf8(length->valueAsString()), "0.5in");

    // Converting keeps the size: 96px is 2.54cm.
    length->newValueSpecifiedUnits(SVGLength::SVG_LENGTHTYPE_PX, 96);
    length->convertToSpecifiedUnits(SVGLength::SVG_LENGTHTYPE_CM);
    EXPECT_EQ(length->unitType(), SVGLength::SVG_LENGTHTYPE_CM);
    EXPECT_NEAR(length->storedValueInSpecifiedUnits(), 2.54f, 1e-6);
    EXPECT_EQ(utf8(length->valueAsString()), "2.54cm");
    // The conversion starts from the stored centimetres: 2.54cm is one inch, which is 72pt. The
    // result has been rounded in two conversions, hence the wider tolerance.
    length->convertToSpecifiedUnits(SVGLength::SVG_LENGTHTYPE_PT);
    EXPECT_NEAR(length->storedValueInSpecifiedUnits(), 72, 1e-4);

    // Read-only lengths refuse every change.
    length->setReadOnly();
    // Both arguments are acceptable on a writable length, so only the read-only mark can be the
    // reason for the errors.
    EXPECT_EQ(thrownBy([&] { length->setValueInSpecifiedUnits(1); }).code, DOMException::NoModificationAllowedError);
    EXPECT_EQ(thrownBy([&] { length->setValueAsString(str("1"), true); }).code, DOMException::NoModificationAllowedError);

    // A percentage of an element without a frame reads 0.
    auto* percentage = new SVGLength(owner, noName(), SVGLength::SVG_LENGTHTYPE_PERCENTAGE, 50);
    EXPECT_EQ(percentage->value(), 0);

    // A detached length still reads and stores, telling nobody.
    auto* detached = new SVGLength(owner, name("x"), SVGLength::SVG_LENGTHTYPE_PX, 3);
    detached->detach();
    EXPECT_TRUE(detached->isFreeStanding());
    detached->setValueAsString(str("4mm"), true);
    EXPECT_EQ(utf8(detached->valueAsString()), "4mm");
    EXPECT_EQ(owner->attributeCount(), 0u);
}

// The base length writes the attribute, while the animated length follows it and can't be written.
// The attribute is read again after the refused calls to show that they left it alone.
TEST_F(SVGValuesTest, BoundLengthsWriteTheirAttribute)
{
    SVGSVGElement* owner = svg();
    SVGAnimatedLength* width = owner->width();
    // The wrapper is made once for an element, so a pointer kept by a script goes on showing the
    // current width.
    EXPECT_EQ(owner->width(), width);
    width->baseVal()->setValueAsString(str("10PX"), true);
    // The attribute gets the length's own text, not the string passed in, which is why the unit
    // comes out in lower case.
    EXPECT_EQ(utf8(owner->getAttribute(str("width"))), "10px");
    // The animated value reads the base length and refuses every change.
    SVGLength* animated = width->animVal();
    EXPECT_NE(animated, width->baseVal());
    EXPECT_EQ(animated->unitType(), SVGLength::SVG_LENGTHTYPE_PX);
    EXPECT_EQ(animated->value(), 10);
    EXPECT_EQ(utf8(animated->valueAsString()), "10px");
    // The value and the unit type 1 used in these three calls are valid, so the refusals are due
    // to the length being read-only.
    EXPECT_EQ(thrownBy([&] { animated->setValue(1); }).code, DOMException::NoModificationAllowedError);
    EXPECT_EQ(thrownBy([&] { animated->newValueSpecifiedUnits(1, 1); }).code, DOMException::NoModificationAllowedError);
    EXPECT_EQ(thrownBy([&] { animated->convertToSpecifiedUnits(1); }).code, DOMException::NoModificationAllowedError);
    EXPECT_EQ(utf8(owner->getAttribute(str("width"))), "10px");
    width->baseVal()->newValueSpecifiedUnits(SVGLength::SVG_LENGTHTYPE_PERCENTAGE, 50);
    EXPECT_EQ(utf8(owner->getAttribute(str("width"))), "50%");
    // Free-standing values write nothing.
    SVGLength* made = owner->createSVGLength();
    EXPECT_NE(made, owner->createSVGLength());
    made->setValueInSpecifiedUnits(3);
    owner->createSVGNumber()->setValue(2);
    owner->createSVGAngle()->setValueInSpecifiedUnits(2);
    // The one attribute is the width written above; the length, number and angle made by the
    // factories added none.
    EXPECT_EQ(owner->attributeCount(), 1u);
}

TEST_F(SVGValuesTest, Angles)
{
    auto* angle = svg()->createSVGAngle();
    EXPECT_EQ(angle->unitType(), SVGAngle::SVG_ANGLETYPE_UNSPECIFIED);
    angle->setValueAsString(str("90deg"), true);
    EXPECT_EQ(angle->unitType(), SVGAngle::SVG_ANGLETYPE_DEG);
    EXPECT_EQ(utf8(angle->valueAsString()), "90deg");
    angle->convertToSpecifiedUnits(SVGAngle::SVG_ANGLETYPE_RAD);
    // A quarter turn is pi / 2 radians, compared here as the exact float. The way back to degrees
    // rounds, so the next check allows a tolerance.
    EXPECT_EQ(angle->valueInSpecifiedUnits(), 1.5707964f);
    EXPECT_NEAR(angle->value(), 90, 1e-4);
    angle->setValueAsString(str("100grad"), true);
    EXPECT_EQ(angle->unitType(), SVGAngle::SVG_ANGLETYPE_GRAD);
    // 400grad make a full turn, so 100grad is 90 degrees; value() is in degrees whatever the unit.
    EXPECT_EQ(angle->value(), 90);
    angle->setValueAsString(str("45"), true);
    EXPECT_EQ(angle->unitType(), SVGAngle::SVG_ANGLETYPE_UNSPECIFIED);

    // A turn is a unit that is known but not supported, so the error differs from the SyntaxError
    // of a malformed text, and the 45 stays.
    DOMTest::Thrown turn = thrownBy([&] { angle->setValueAsString(str("1turn"), true); });
    EXPECT_EQ(turn.code, DOMException::NotSupportedError);
    EXPECT_EQ(turn.message, "Not Supported error");
    EXPECT_EQ(angle->valueInSpecifiedUnits(), 45);
    // The quiet form does more here than hold back the error: it stores the 1 and drops the unit,
    // so the angle is now 1 unspecified. For lengths, the quiet form leaves the old value.
    angle->setValueAsString(str("1turn"), false);
    EXPECT_EQ(angle->valueInSpecifiedUnits(), 1);
    EXPECT_EQ(angle->unitType(), SVGAngle::SVG_ANGLETYPE_UNSPECIFIED);
    // Angle units are matched by exact case, unlike those of lengths, where "5PX" is accepted. A
    // unit without a number fails too.
    for (const char* bad : { "90DEG", "1e39", "5 deg", "", "deg" }) {
        DOMTest::Thrown thrown = thrownBy([&] { angle->setValueAsString(str(bad), true); });
        EXPECT_EQ(thrown.code, DOMException::SyntaxError) << bad;
    }
    // The angle types run from 1 to 4, so 5 is the first one past the end.
    EXPECT_EQ(thrownBy([&] { angle->newValueSpecifiedUnits(5, 1); }).code, DOMException::NotSupportedError);
    EXPECT_EQ(thrownBy([&] { angle->setValueInSpecifiedUnits(INFINITY); }).code, DOMException::ScriptTypeErrorAlternate);

    // A bound angle writes its attribute and marks the write.
    SVGElement* marker = create("marker");
    auto* orient = new SVGAngle(marker, name("orient"));
    orient->newValueSpecifiedUnits(SVGAngle::SVG_ANGLETYPE_DEG, 30);
    EXPECT_EQ(utf8(marker->getAttribute(str("orient"))), "30deg");
    EXPECT_TRUE(orient->isReflecting());
}

TEST_F(SVGValuesTest, Numbers)
{
    SVGElement* owner = create("g");
    auto* bound = new SVGNumber(owner, name("opacity"), 1);
    bound->setValue(0.25f);
    EXPECT_EQ(utf8(owner->getAttribute(str("opacity"))), "0.25");
    // Tried while the number is still writable, so that the error can only come from the NaN.
    EXPECT_EQ(thrownBy([&] { bound->setValue(std::nanf("")); }).code, DOMException::ScriptTypeErrorAlternate);
    bound->setReadOnly();
    EXPECT_EQ(thrownBy([&] { bound->setValue(1); }).code, DOMException::NoModificationAllowedError);
    // The value survived both the NaN and the read-only refusal. 0.25 is exact in binary, so it
    // can be compared without a tolerance.
    EXPECT_EQ(bound->value(), 0.25f);
}

TEST_F(SVGValuesTest, LengthLists)
{
    SVGElement* text = create("text");
    // "5q" is no length, yet it takes a place in the list as an unspecified item instead of ending
    // the list or making it fail. The attribute has to be set before the list is made for it to be
    // loaded.
    text->setAttribute(str("x"), str("10 20% 3cm 5q"));
    SVGAnimatedLengthList* animated = SVGAnimatedLengthList::create(text, name("x"));
    SVGLengthList* list = animated->baseVal();
    ASSERT_EQ(list->numberOfItems(), 4u);
    EXPECT_EQ(list->getItem(1)->unitType(), SVGLength::SVG_LENGTHTYPE_PERCENTAGE);
    EXPECT_EQ(list->getItem(2)->unitType(), SVGLength::SVG_LENGTHTYPE_CM);
    EXPECT_FALSE(list->getItem(3)->isSpecified());
    EXPECT_EQ(thrownBy([&] { list->getItem(4); }).code, DOMException::IndexSizeError);
    // itemOrNull() is the lookup that does not throw: the same index past the end gives null.
    EXPECT_EQ(list->itemOrNull(4), nullptr);

    // Writing back joins the texts, an unspecified item giving "".
    list->removeItem(0);
    // Three items are left, the last with empty text, so the joining space before it ends the
    // attribute.
    EXPECT_EQ(utf8(text->getAttribute(str("x"))), "20% 3cm ");
    EXPECT_TRUE(list->isReflecting());

    // Inserting far past the end appends.
    SVGLength* free = svg()->createSVGLength();
    free->newValueSpecifiedUnits(SVGLength::SVG_LENGTHTYPE_PX, 7);
    EXPECT_EQ(list->insertItemBefore(free, 1000), free);
    EXPECT_EQ(list->getItem(3), free);
    // The two spaces in a row enclose the empty text of the unspecified item.
    EXPECT_EQ(utf8(text->getAttribute(str("x"))), "20% 3cm  7px");

    // A bound length is copied; a removed one is stored itself.
    SVGSVGElement* other = svg();
    // The base length of another element's width belongs to that element, so appending it must not
    // take it away: the list stores a copy with the same unit and number.
    SVGLength* bound = other->width()->baseVal();
    bound->newValueSpecifiedUnits(SVGLength::SVG_LENGTHTYPE_MM, 2);
    SVGLength* copy = list->appendItem(bound);
    EXPECT_NE(copy, bound);
    EXPECT_EQ(copy->unitType(), SVGLength::SVG_LENGTHTYPE_MM);
    EXPECT_EQ(copy->storedValueInSpecifiedUnits(), 2);
    SVGLength* removed = list->removeItem(0);
    // Losing its owner is what lets the removed length be stored again as the same object below.
    EXPECT_EQ(removed->owner(), nullptr);
    EXPECT_EQ(list->appendItem(removed), removed);
    // The list has held free since the insertion above, so it counts as bound even for this same
    // list and is copied.
    SVGLength* again = list->appendItem(free);
    EXPECT_NE(again, free);

    // The animated list and its items are read-only.
    SVGLengthList* animatedList = animated->animVal();
    // The base list has six items by now (four loaded, two removed, four added), while the
    // animated one has four, as many as the attribute gave at first.
    EXPECT_EQ(animatedList->numberOfItems(), 4u);
    EXPECT_EQ(thrownBy([&] { animatedList->appendItem(svg()->createSVGLength()); }).code,
        DOMException::NoModificationAllowedError);
    EXPECT_EQ(thrownBy([&] { animatedList->getItem(0)->setValueInSpecifiedUnits(1); }).code,
        DOMException::NoModificationAllowedError);
    // Unlike insertItemBefore(), replaceItem() does not move an index past the end to the end.
    EXPECT_EQ(thrownBy([&] { list->replaceItem(free, 99); }).code, DOMException::IndexSizeError);

    // Clearing empties the attribute.
    list->clear();
    EXPECT_EQ(utf8(text->getAttribute(str("x"))), "");
    // Clearing also gives up the buffer, not just the items.
    EXPECT_EQ(list->capacity(), 0u);
}

// Capacity depends on the number of items alone, so recording it after each append and each
// removal shows every point where the buffer is resized.
TEST_F(SVGValuesTest, LengthListStorageGrowsAndShrinksByPowersOfTwo)
{
    SVGElement* text = create("text");
    auto* list = new SVGLengthList(text, name("y"));
    std::vector<uint64_t> capacities;
    for (int i = 0; i < 9; ++i) {
        list->appendItem(svg()->createSVGLength());
        capacities.push_back(list->capacity());
    }
    // The first item gets room for two. After that the buffer doubles when an item finds it full:
    // at the third, fifth and ninth.
    EXPECT_EQ(capacities, (std::vector<uint64_t> { 2, 2, 4, 4, 8, 8, 8, 8, 16 }));
    // Removal halves the buffer once fewer than half of it are in use.
    capacities.clear();
    while (list->numberOfItems()) {
        list->removeItem(0);
        capacities.push_back(list->capacity());
    }
    // The first removal leaves 8 of 16 in use, exactly half, so nothing shrinks; the next leaves 7
    // and halves it to 8. It stays at 8 down to four items, drops to 4 at three and to 2 at one,
    // and an empty list has no buffer.
    EXPECT_EQ(capacities, (std::vector<uint64_t> { 16, 8, 8, 8, 8, 4, 4, 2, 0 }));
}

TEST_F(SVGValuesTest, Enumerations)
{
    SVGElement* gradient = create("linearGradient");
    auto* spread = new SVGAnimatedEnumeration(gradient, name("spreadMethod"), 1, 1, 3);
    spread->setBaseVal(3);
    // The number is written as the keyword the attribute uses, here "repeat" for 3.
    EXPECT_EQ(utf8(gradient->getAttribute(str("spreadMethod"))), "repeat");
    EXPECT_EQ(spread->animVal(), 3);
    auto* units = new SVGAnimatedEnumeration(gradient, name("gradientUnits"), 2, 2, 2);
    units->setBaseVal(1);
    EXPECT_EQ(utf8(gradient->getAttribute(str("gradientUnits"))), "userSpaceOnUse");
    EXPECT_EQ(units->animVal(), 1);
    // 0 and 3 lie on either side of the two settable values. 3 was fine for spread, which was made
    // with 3 as its last argument, where units has 2.
    for (uint16_t bad : { 0, 3 }) {
        DOMTest::Thrown thrown = thrownBy([&] { units->setBaseVal(bad); });
        EXPECT_EQ(thrown.code, DOMException::ScriptTypeErrorAlternate);
        EXPECT_EQ(thrown.message, "The provided enumeration value is not settable.");
    }
    EXPECT_EQ(units->baseVal(), 1);
    // This is the way in from the attribute: it sets the value directly, and the animated value
    // follows the base here as well.
    units->setValueFromAttribute(2);
    EXPECT_EQ(units->animVal(), 2);
    SVGElement* marker = create("marker");
    auto* orient = new SVGAnimatedEnumeration(marker, name("orient"), 2, 2, 2);
    orient->setBaseVal(2);
    // Value 2 means an angle and has no keyword, so an angle of 0 is written; value 1 has the
    // keyword "auto".
    EXPECT_EQ(utf8(marker->getAttribute(str("orient"))), "0");
    orient->setBaseVal(1);
    EXPECT_EQ(utf8(marker->getAttribute(str("orient"))), "auto");
}

TEST_F(SVGValuesTest, ViewBox)
{
    // Exactly four numbers are needed, separated by a comma, white space or both. The origin may
    // be negative but the sizes may not, and units and numbers too large for a float are refused.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        { "0,0,100,50", true },
        { "0 0 100 50", true },
        { "0, 0, 100, 50", true },
        { " 0\t0\n100 50 ", true },
        { "-10 -10 100 50", true },
        { "0 0 100", false },
        { "0 0 100 50 1", false },
        { "0 0 -100 50", false },
        { "0 0 100 -50", false },
        { "0 0 100px 50", false },
        { "0 0 1e39 50", false },
        { "", false },
    };
    for (const Case& c : cases) {
        SVGSVGElement::ViewBox box;
        EXPECT_EQ(SVGSVGElement::parseViewBox(str(c.text), box), c.valid) << c.text;
        // The box is looked at only after a successful parse; what a refused text leaves in it is
        // not checked.
        if (c.valid) {
            EXPECT_EQ(box.width, 100) << c.text;
        }
    }
    // Four zeros parse, but a box of no size counts as none.
    SVGSVGElement::ViewBox zero;
    EXPECT_TRUE(SVGSVGElement::parseViewBox(str("0 0 0 0"), zero));
    SVGSVGElement* element = svg();
    element->setAttribute(str("viewBox"), str("0 0 0 0"));
    EXPECT_FALSE(element->hasViewBox());
    element->setAttribute(str("viewBox"), str("1 2 3 4"));
    EXPECT_TRUE(element->hasViewBox());
    EXPECT_EQ(element->viewBox().minY, 2);
    EXPECT_EQ(utf8(element->viewBoxText()), "1 2 3 4");
    element->setAttribute(str("viewBox"), str("bad"));
    EXPECT_FALSE(element->hasViewBox());
    // A bad text takes the box away but leaves the numbers of the last good one in place, so
    // hasViewBox() has to be asked before viewBox() is used.
    EXPECT_EQ(element->viewBox().minY, 2);
    element->removeAttribute(str("viewBox"));
    EXPECT_FALSE(element->hasViewBox());
    EXPECT_EQ(element->preserveAspectRatioAlign(), SVGElement::AlignNone);
}

TEST_F(SVGValuesTest, ViewBoxGivesWidthAndHeight)
{
    // Each call builds a new element and an empty declaration, so the text holds just the pairs
    // these attributes produce.
    auto pairs = [&](std::initializer_list<std::pair<const char*, const char*>> attributes) {
        SVGSVGElement* element = svg();
        for (const auto& attribute : attributes)
            element->setAttribute(str(attribute.first), str(attribute.second));
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(element);
        element->collectPresentationAttributeStyle(*declaration, CustomPropertyScope());
        return pairsText(*declaration);
    };
    // The larger side gets 100% and the other its share of it: 100 / 200 is 50%.
    EXPECT_EQ(pairs({ { "viewBox", "0 0 200 100" } }), "width: 100%; height: 50%");
    EXPECT_EQ(pairs({ { "viewBox", "0 0 100 200" } }), "width: 50%; height: 100%");
    EXPECT_EQ(pairs({ { "viewBox", "0 0 30 30" } }), "width: 100%; height: 100%");
    // One side of zero still makes a usable box with a 0% side; only when both are zero, as
    // further down, is nothing given.
    EXPECT_EQ(pairs({ { "viewBox", "0 0 100 0" } }), "width: 100%; height: 0%");
    EXPECT_EQ(pairs({ { "viewBox", "0 0 100" } }), "");
    EXPECT_EQ(pairs({ { "viewBox", "0 0 0 0" } }), "");
    // A width attribute turns off both derived sizes: no height is added from the viewBox either.
    EXPECT_EQ(pairs({ { "viewBox", "0 0 200 100" }, { "width", "10" } }), "width: 10px");
}

TEST_F(SVGValuesTest, LongInputsParseWhole)
{
    // A megabyte of viewBox numbers, and a list of 100,000 lengths.
    std::string numbers;
    // Each number takes two bytes, so the text holds 524288 of them. That is far more than four,
    // so the viewBox is refused.
    while (numbers.size() < (1u << 20))
        numbers += "1 ";
    SVGSVGElement* element = svg();
    element->setAttribute(str("viewBox"), str(numbers.c_str()));
    EXPECT_FALSE(element->hasViewBox());
    std::string lengths;
    for (int i = 0; i < 100000; ++i)
        lengths += "1px ";
    SVGElement* text = create("text");
    text->setAttribute(str("x"), str(lengths.c_str()));
    SVGAnimatedLengthList* list = SVGAnimatedLengthList::create(text, name("x"));
    // The text ends in a space, and the exact count shows that no empty item is made after it.
    EXPECT_EQ(list->baseVal()->numberOfItems(), 100000u);
    EXPECT_EQ(list->animVal()->numberOfItems(), 100000u);
}

} // namespace
