// SVGTransform and SVGTransformList: the setters and their matrices, the
// live matrix, errors, loading from the attribute and writing it back.
#include "SVGTestSupport.h"

#include "core/dom/DOMMatrix.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGSVGElement.h"
#include "core/svg/SVGShapeElements.h"
#include "core/svg/SVGTransform.h"
#include "core/svg/SVGTransformList.h"

#include <cmath>

using namespace SVGTest;
using DOMTest::thrownBy;
using DOMTest::utf8;

namespace {

// Every call of svg(), transform() or lists() makes a new element, so values from two calls share
// no attribute. The casts are unchecked and hold only because the tag name given to create()
// matches the class.
class SVGTransformsTest : public SVGFixture {
public:
    SVGSVGElement* svg() { return static_cast<SVGSVGElement*>(create("svg")); }
    SVGTransform* transform() { return svg()->createSVGTransform(); }
    // A circle whose transform attribute is text, and its lists.
    SVGAnimatedTransformList* lists(const char* text, SVGElement*& circle)
    {
        // circle is an out-parameter: it is overwritten here, so a caller may pass an
        // uninitialised pointer and then read the attribute back through it.
        circle = create("circle");
        // The text goes in before the lists are asked for, so a test's first look at baseVal()
        // already has something to load.
        circle->setAttribute(str("transform"), str(text));
        return static_cast<SVGCircleElement*>(circle)->transform();
    }
    static std::string attribute(SVGElement* element) { return utf8(element->getAttribute(str("transform"))); }
};

// The single transform t passes through all the setters, so each check also shows that a setter
// replaces the type and numbers left by the one before.
TEST_F(SVGTransformsTest, SettersMatricesAndTexts)
{
    SVGTransform* created = transform();
    EXPECT_EQ(created->type(), SVGTransform::Matrix);
    EXPECT_TRUE(created->matrix()->isIdentity());
    // A transform nobody has set is of type Matrix and has the identity matrix, but its text holds
    // no numbers.
    EXPECT_EQ(utf8(created->toString()), "matrix()");

    SVGTransform* t = transform();
    t->setScale(2, 3);
    EXPECT_EQ(t->type(), SVGTransform::Scale);
    EXPECT_EQ(t->angle(), 0);
    EXPECT_EQ(t->matrix()->a(), 2);
    EXPECT_EQ(t->matrix()->d(), 3);
    EXPECT_EQ(utf8(t->toString()), "scale(2 3)");

    t->setRotate(90, 10, 10);
    EXPECT_EQ(t->type(), SVGTransform::Rotate);
    EXPECT_EQ(t->angle(), 90);
    // A turn of 90 degrees about (10, 10) has a = 0, b = 1, c = -1, d = 0, e = 20 and f = 0, so x
    // becomes 0 - 10 + 20 = 10 and y becomes 10 + 0 + 0 = 10.
    DOMMatrix* m = t->matrix();
    // (10, 10) stays where it is.
    EXPECT_NEAR(m->a() * 10 + m->c() * 10 + m->e(), 10, 1e-4);
    EXPECT_NEAR(m->b() * 10 + m->d() * 10 + m->f(), 10, 1e-4);
    EXPECT_EQ(utf8(t->toString()), "rotate(90 10 10)");

    t->setTranslate(10, 20);
    EXPECT_EQ(utf8(t->toString()), "translate(10 20)");
    t->setSkewX(45);
    // For a skew along x, c is the tangent of the angle, and tan 45 is 1 up to rounding.
    EXPECT_NEAR(t->matrix()->c(), 1, 1e-6);

    DOMTest::Thrown nonFinite = thrownBy([&] { t->setSkewX(INFINITY); });
    EXPECT_EQ(nonFinite.code, DOMException::ScriptTypeErrorAlternate);
    EXPECT_EQ(nonFinite.message, "The provided float value is non-finite");
    // The refused call left both the type and the 45 of the earlier setSkewX() alone.
    EXPECT_EQ(t->type(), SVGTransform::SkewX);
    EXPECT_EQ(t->angle(), 45);

    // A script's change to the live matrix makes a matrix function.
    t->setTranslate(1, 2);
    t->matrix()->setE(7);
    EXPECT_EQ(t->type(), SVGTransform::Matrix);
    // Only e was changed: f keeps the 2 of the translate, and 1 0 0 1 is its untouched linear
    // part.
    EXPECT_EQ(utf8(t->toString()), "matrix(1 0 0 1 7 2)");
}

TEST_F(SVGTransformsTest, ListsLoadFromTheAttribute)
{
    struct Case {
        const char* text;
        const char* loaded;
    };
    // The loaded text is normalised: commas and px go. An unknown function ends the loading but
    // keeps what came before it, so "scale(2) bogus(1) rotate(5)" gives one item and the rotate is
    // lost.
    const Case cases[] = {
        { "translate(10, 20) rotate(45)", "translate(10 20) rotate(45)" },
        { "none", "" },
        { "", "" },
        { "scale(2) bogus(1) rotate(5)", "scale(2)" },
        // Functions written without white space between them.
        { "translate(10)scale(2)", "translate(10) scale(2)" },
        { "translate3d(1px, 2px, 3px)", "translate3d(1 2 3)" },
    };
    for (const Case& c : cases) {
        SVGElement* circle;
        SVGTransformList* list = lists(c.text, circle)->baseVal();
        EXPECT_EQ(utf8(list->toString()), c.loaded) << c.text;
    }
    SVGElement* circle;
    SVGTransformList* list = lists("translate3d(1px, 2px, 3px)", circle)->baseVal();
    // translate3d has no type constant of its own, so the item reports Unknown although its text
    // is kept.
    EXPECT_EQ(list->getItem(0)->type(), SVGTransform::Unknown);
    // translate with one argument moves along x only.
    list = lists("translate(10)", circle)->baseVal();
    EXPECT_EQ(list->getItem(0)->matrix()->f(), 0);
}

// The steps build on each other: each one starts from the list and attribute the previous one
// left.
TEST_F(SVGTransformsTest, ListChangesWriteTheAttribute)
{
    SVGElement* circle;
    SVGAnimatedTransformList* animated = lists("scale(2)", circle);
    SVGTransformList* list = animated->baseVal();

    // The loaded item writes its attribute when a setter changes it.
    list->getItem(0)->setScale(3, 3);
    EXPECT_EQ(attribute(circle), "scale(3 3)");

    SVGTransform* removed = list->removeItem(0);
    EXPECT_TRUE(removed->isDetached());
    EXPECT_EQ(list->numberOfItems(), 0u);
    EXPECT_EQ(attribute(circle), "");

    // A detached item is stored itself; one of another list is copied.
    EXPECT_EQ(list->appendItem(removed), removed);
    SVGElement* other;
    SVGTransformList* otherList = lists("rotate(5)", other)->baseVal();
    SVGTransform* copy = list->appendItem(otherList->getItem(0));
    // The other list keeps its own item; the copy is what joins this list.
    EXPECT_NE(copy, otherList->getItem(0));
    EXPECT_EQ(otherList->numberOfItems(), 1u);
    EXPECT_EQ(attribute(circle), "scale(3 3) rotate(5)");
    // The list holds two items, so index 100 is taken as the end and the new item lands at index
    // 2.
    SVGTransform* inserted = list->insertItemBefore(transform(), 100);
    EXPECT_EQ(list->getItem(2), inserted);

    list->clear();
    SVGTransform* scale = transform();
    scale->setScale(2, 2);
    list->appendItem(scale);
    EXPECT_EQ(attribute(circle), "scale(2 2)");

    // The animated side follows the attribute and refuses changes.
    SVGTransformList* read = animated->animVal();
    EXPECT_EQ(utf8(read->toString()), "scale(2 2)");
    // The item is a fresh one that a writable list would take, so the refusal comes from the list.
    EXPECT_EQ(thrownBy([&] { read->appendItem(transform()); }).code, DOMException::NoModificationAllowedError);
    EXPECT_EQ(thrownBy([&] { read->getItem(0)->setScale(1, 1); }).code, DOMException::NoModificationAllowedError);
    // Changing the live matrix of a read-only item does not throw by itself; the error comes out
    // at the next read of the item, here type().
    read->getItem(0)->matrix()->setA(5);
    EXPECT_EQ(thrownBy([&] { read->getItem(0)->type(); }).code, DOMException::NoModificationAllowedError);
    // The list holds one item. getItem() and replaceItem() throw for an index past the end, where
    // insertItemBefore() appends.
    EXPECT_EQ(thrownBy([&] { list->getItem(5); }).code, DOMException::IndexSizeError);
    EXPECT_EQ(thrownBy([&] { list->replaceItem(transform(), 5); }).code, DOMException::IndexSizeError);
}

} // namespace
