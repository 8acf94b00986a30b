// The geometry value objects: points, rectangles, quads and rectangle lists,
// and the 4x4 matrices with their constructors, operations and text.
#include "core/dom/DOMTestSupport.h"

#include "core/dom/DOMMatrix.h"
#include "core/dom/DOMPoint.h"
#include "core/dom/DOMQuad.h"
#include "core/dom/DOMRect.h"
#include "core/dom/DOMRectList.h"
#include "core/dom/ExecutionContext.h"
#include "support/LogCapture.h"

#include <cmath>
#include <limits>
#include <string>

using namespace DOMTest;

namespace {

// The fixture hands the tests a context from the document of DOMFixture, since the geometry
// constructors and factories take one as their first argument. Its two helpers turn results into
// strings, so that a failing comparison prints the whole outcome at once.
class GeometryValuesTest : public DOMFixture {
protected:
    ExecutionContext* context() { return document()->executionContext(); }

    // "<code> <message>" of what the call throws; "none" when it throws
    // nothing.
    template <typename Call> std::string thrown(Call call)
    {
        // A negative code stands for a call that threw nothing. Otherwise code and message are
        // joined by one space, so an error with an empty message reads as "105 " with the space at
        // its end.
        Thrown result = thrownBy(call);
        return result.code < 0 ? "none" : std::to_string(result.code) + " " + result.message;
    }
    std::string text(const DOMMatrixReadOnly* matrix) { return matrix->toString()->toUTF8String(); }
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(GeometryValuesTest, RectanglesDeriveTheirEdgesFromSignedSizes)
{
    // The width is negative, so the edges swap: x is 5 and x + width is -5, which makes left the
    // smaller value -5 and right 5. The height is positive and keeps the plain order, from 10 to
    // 10 + 20 = 30.
    DOMRect rect(context(), 5, 10, -10, 20);
    EXPECT_EQ(rect.left(), -5);
    EXPECT_EQ(rect.right(), 5);
    EXPECT_EQ(rect.top(), 10);
    EXPECT_EQ(rect.bottom(), 30);
    // A NaN size leaves the position as every edge.
    DOMRect nan(context(), 3, 4, kNaN, kNaN);
    EXPECT_EQ(nan.left(), 3);
    EXPECT_EQ(nan.right(), 3);
    EXPECT_EQ(nan.top(), 4);
    EXPECT_EQ(nan.bottom(), 4);

    // A member of the init counts through its has flag, not through its value. Here y is marked
    // present and width is not, so 7 is taken and 99 is ignored.
    DOMRectInit init;
    init.y = 7;
    init.hasY = true;
    init.width = 99; // not present: counts as 0
    DOMRectReadOnly fromInit(context(), init);
    EXPECT_EQ(fromInit.y(), 7);
    EXPECT_EQ(fromInit.width(), 0);
}

TEST_F(GeometryValuesTest, UniteSkipsEmptyRectanglesButNotItsOwnOrigin)
{
    // In the first row the target is empty but its origin still counts, so the union runs from 0
    // to 15 instead of becoming the other rectangle. A zero width or a negative height in the
    // other rectangle leaves the target unchanged. In the last row y runs from 10 to max(20, 35) =
    // 35, hence the height 25.
    const struct {
        double into[4];
        double other[4];
        double expected[4];
    } cases[] = {
        { { 0, 0, 0, 0 }, { 10, 10, 5, 5 }, { 0, 0, 15, 15 } },
        { { 1, 2, 3, 4 }, { 50, 50, 0, 10 }, { 1, 2, 3, 4 } },
        { { 1, 2, 3, 4 }, { 50, 50, 10, -1 }, { 1, 2, 3, 4 } },
        { { 10, 10, 10, 10 }, { 0, 15, 5, 20 }, { 0, 10, 20, 25 } },
    };
    for (const auto& entry : cases) {
        // unite changes the rectangle in place, so each row starts with a new one.
        DOMRect rect(context(), entry.into[0], entry.into[1], entry.into[2], entry.into[3]);
        rect.unite(DOMRectReadOnly(
            context(), entry.other[0], entry.other[1], entry.other[2], entry.other[3]));
        EXPECT_EQ(rect.x(), entry.expected[0]);
        EXPECT_EQ(rect.y(), entry.expected[1]);
        EXPECT_EQ(rect.width(), entry.expected[2]);
        EXPECT_EQ(rect.height(), entry.expected[3]);
    }
}

TEST_F(GeometryValuesTest, QuadBoundsAreComputedOnceAndClampInfinities)
{
    // With the two zero points the x values are 10, 0, -5 and 0, giving x = -5 and width 10 - (-5)
    // = 15. The y values 20, 0, 40 and 0 give y = 0 and height 40.
    DOMPointInit p1 { 10, 20, 0, 1 }, p3 { -5, 40, 0, 1 }, zero;
    auto* quad = new DOMQuad(context(), p1, zero, p3, zero);
    DOMRect* bounds = quad->getBounds();
    EXPECT_EQ(bounds->x(), -5);
    EXPECT_EQ(bounds->y(), 0);
    EXPECT_EQ(bounds->width(), 15);
    EXPECT_EQ(bounds->height(), 40);
    // Later moves of the points do not reach the bounds.
    quad->p1()->setX(100);
    // The comparison is between pointers: the second call returns the same rectangle. Computed
    // again with p1 at x = 100, the width would be 105 instead of 15.
    EXPECT_EQ(quad->getBounds(), bounds);
    EXPECT_EQ(bounds->width(), 15);

    // Infinite coordinates are brought to the limits of a signed 32-bit integer. The other three
    // points lie at 0, so the left edge stays 0 while the right edge and the top reach the limits.
    DOMPointInit far { kInfinity, -kInfinity, 0, 1 };
    DOMRect* clamped = (new DOMQuad(context(), zero, far, zero, zero))->getBounds();
    EXPECT_EQ(clamped->x(), 0);
    EXPECT_EQ(clamped->right(), 2147483647.0);
    EXPECT_EQ(clamped->y(), -2147483648.0);

    // Four corners of a box: getBounds is that box.
    DOMPointInit a { 1, 2, 0, 1 }, b { 31, 2, 0, 1 }, c { 31, 42, 0, 1 }, d { 1, 42, 0, 1 };
    DOMRect* box = (new DOMQuad(context(), a, b, c, d))->getBounds();
    EXPECT_EQ(box->x(), 1);
    EXPECT_EQ(box->y(), 2);
    EXPECT_EQ(box->width(), 30);
    EXPECT_EQ(box->height(), 40);
}

TEST_F(GeometryValuesTest, RectListsHoldTheBoundsOfTheirQuads)
{
    GCVector<DOMQuad*> quads;
    DOMPointInit zero, corner { 4, 6, 0, 1 };
    // The first quad spans 0,0 to 4,6. The second has its four points on the same corner, so its
    // bounds are at 4,6 with no size; the list keeps it as an item all the same.
    quads.append(new DOMQuad(context(), zero, corner, corner, zero));
    quads.append(new DOMQuad(context(), corner, corner, corner, corner));
    auto* list = new DOMRectList(context(), quads);
    ASSERT_EQ(list->length(), 2u);
    // The list holds the very rectangle that getBounds returns, not an equal copy, which works
    // because a quad keeps its bounds once computed.
    EXPECT_EQ(list->item(0), quads[0]->getBounds());
    EXPECT_EQ(list->item(0)->width(), 4);
    EXPECT_EQ(list->item(1)->x(), 4);
    // An index equal to the length gives null and does not throw.
    EXPECT_EQ(list->item(2), nullptr);
    EXPECT_EQ((new DOMRectList(context()))->length(), 0u);

    // The union of the quads: an empty quad still pulls towards its
    // corner only when it comes first.
    DOMRect* united = boundingRectOfQuads(context(), quads);
    EXPECT_EQ(united->x(), 0);
    EXPECT_EQ(united->width(), 4);
    // Without quads the result is still a rectangle, with zeros, so the caller need not check for
    // null.
    DOMRect* none = boundingRectOfQuads(context(), GCVector<DOMQuad*>());
    EXPECT_EQ(none->width(), 0);
    EXPECT_EQ(none->x(), 0);
}

TEST_F(GeometryValuesTest, MatricesAreBuiltFromSequencesTextsAndDictionaries)
{
    auto* identity = new DOMMatrix(context());
    EXPECT_TRUE(identity->is2D());
    EXPECT_TRUE(identity->isIdentity());
    EXPECT_EQ(text(identity), "matrix(1, 0, 0, 1, 0, 0)");

    const double six[] = { 1, 2, 3, 4, 5, 6 };
    // Six values fill a to f in order, so the third is c and the sixth is f. The cells outside the
    // 2D part keep their identity values, as m33 = 1 shows.
    DOMMatrix* fromSix = DOMMatrix::create(context(), six, 6);
    EXPECT_EQ(fromSix->c(), 3);
    EXPECT_EQ(fromSix->f(), 6);
    EXPECT_EQ(fromSix->m33(), 1);
    EXPECT_TRUE(fromSix->is2D());
    const double sixteen[] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    // The number of elements decides the flag, not their values: these sixteen describe the
    // identity, yet the matrix counts as 3D.
    EXPECT_FALSE(DOMMatrix::create(context(), sixteen, 16)->is2D());
    // The count is passed apart from the array, which ends at 16 elements. For 17 the call
    // therefore has to refuse the count before it reads any element.
    for (size_t count : { 0u, 5u, 17u })
        EXPECT_EQ(thrown([&] { DOMMatrix::create(context(), sixteen, count); }),
            "105 Failed to construct DOMMatrix")
            << count;
    // The typed-array factory reports the same code as create but has its own message.
    EXPECT_EQ(thrown([&] { DOMMatrix::fromFloat64Array(context(), sixteen, 7); }),
        "105 The sequence must contain 6 or 16 elements");

    // Texts go through the transform grammar; the functions compose.
    DOMMatrix* rotated = DOMMatrix::create(context(), str("rotate(90deg)"));
    // A rotation by 90 degrees has b = sin 90 = 1 and c = -sin 90 = -1. The tolerance allows for
    // rounding in the angle conversion and in single precision storage.
    EXPECT_NEAR(rotated->b(), 1, 1e-6);
    EXPECT_NEAR(rotated->c(), -1, 1e-6);
    EXPECT_TRUE(rotated->is2D());
    DOMMatrix* listed
        = DOMMatrix::create(context(), str("translate(10px) matrix(1, 0, 0, 1, 5, 6)"));
    // The translation by 10 is applied outside the matrix, so its 10 adds to the 5 in e, while f
    // keeps its 6.
    EXPECT_EQ(listed->e(), 15);
    EXPECT_EQ(listed->f(), 6);
    EXPECT_FALSE(DOMMatrix::create(context(), str("translateZ(3px)"))->is2D());
    // The word "none" is refused with another code than text that cannot be parsed: 105 here, 12
    // for the unclosed function below.
    EXPECT_EQ(thrown([&] { DOMMatrix::create(context(), str("none")); }),
        "105 Failed to construct DOMMatrix");
    EXPECT_EQ(thrown([&] { DOMMatrix::create(context(), str("nonsense(")); }),
        "12 Failed to parse a string into an matrix");

    // The names a and m11 stand for one cell. When both are given they must agree, otherwise the
    // dictionary is refused.
    DOMMatrixInit mismatch;
    mismatch.a = 1;
    mismatch.m11 = 2;
    EXPECT_EQ(thrown([&] { DOMMatrix::fromMatrix(context(), mismatch); }),
        "105 init.a and init.m11 do not match");
    // NaN is not equal to itself under ==, so a plain comparison of the two names would report a
    // mismatch. Two NaN values have to count as agreeing.
    DOMMatrixInit nans;
    nans.a = kNaN;
    nans.m11 = kNaN;
    EXPECT_EQ(thrown([&] { DOMMatrix::fromMatrix(context(), nans); }), "none");
    // One name is enough: the value given as m11 is read back through a. With no cell outside the
    // 2D part given, the matrix is taken as 2D.
    DOMMatrixInit only;
    only.m11 = 2;
    DOMMatrix* fromOnly = DOMMatrix::fromMatrix(context(), only);
    EXPECT_EQ(fromOnly->a(), 2);
    EXPECT_TRUE(fromOnly->is2D());
    // An explicit is2D contradicts an m33 other than 1 and is refused. The message is empty, which
    // explains the space at the end of the expected text.
    DOMMatrixInit flat;
    flat.is2D = true;
    flat.m33 = 2;
    EXPECT_EQ(thrown([&] { DOMMatrix::fromMatrix(context(), flat); }), "105 ");
    // Without an explicit is2D the flag follows the cells, and a nonzero m43 is a move along z.
    DOMMatrixInit deep;
    deep.m43 = 1;
    EXPECT_FALSE(DOMMatrix::fromMatrix(context(), deep)->is2D());
}

TEST_F(GeometryValuesTest, MatrixOperationsAndTheTwoDimensionalFlag)
{
    // translate(5, 6) then scale(2).
    DOMMatrix* matrix
        = (new DOMMatrix(context()))->translateSelf(5, 6, 0)->scaleSelf(2, 2, 1, 0, 0, 0);
    // Each operation is multiplied on the right, so the later scale acts inside the translation
    // and leaves e and f alone. In the other order they would be 10 and 12.
    EXPECT_EQ(matrix->e(), 5);
    EXPECT_EQ(matrix->f(), 6);
    EXPECT_EQ(matrix->a(), 2);
    EXPECT_TRUE(matrix->is2D());
    EXPECT_FALSE((new DOMMatrix(context()))->translateSelf(1, 2, 3)->is2D());

    // Scaling about (10, 10) keeps that point in place: 2 * 10 + e = 10 gives e = -10, and the
    // same holds for f.
    DOMMatrix* about = (new DOMMatrix(context()))->scaleSelf(2, 2, 1, 10, 10, 0);
    EXPECT_EQ(about->a(), 2);
    EXPECT_EQ(about->d(), 2);
    EXPECT_EQ(about->e(), -10);
    EXPECT_EQ(about->f(), -10);

    auto* identity = new DOMMatrix(context());
    DOMMatrix* turned = identity->rotate(90);
    EXPECT_NEAR(turned->b(), 1, 1e-6);
    EXPECT_NEAR(turned->c(), -1, 1e-6);
    EXPECT_TRUE(turned->is2D());
    // The second angle turns about another axis than z, so the result leaves the plane even though
    // the first angle is 0.
    EXPECT_FALSE(identity->rotate(0, 90)->is2D());
    EXPECT_TRUE(identity->isIdentity()); // the non-mutating forms copy
    EXPECT_NEAR(identity->skewX(45)->c(), 1, 1e-6);
    EXPECT_EQ(identity->flipX()->a(), -1);

    // Single precision storage.
    auto* stored = new DOMMatrix(context());
    stored->setM11(0.1);
    // The double 0.1 is rounded to a float when stored, so the expected value must take the same
    // path; a comparison with 0.1 itself would fail.
    EXPECT_EQ(stored->m11(), static_cast<double>(0.1f));
    // The 3D setters clear the flag for good.
    stored->setM13(-0.0);
    // Negative zero compares equal to zero and leaves the flag alone. A nonzero value clears it,
    // and writing 0 afterwards does not bring it back.
    EXPECT_TRUE(stored->is2D());
    stored->setM13(1);
    stored->setM13(0);
    EXPECT_FALSE(stored->is2D());

    // A missing argument counts as a 2D operand, so the flag survives. The 3D operand below clears
    // it on the product.
    EXPECT_TRUE((new DOMMatrix(context()))->multiplySelf()->is2D());
    DOMMatrixInit deep;
    deep.m34 = 2;
    EXPECT_FALSE((new DOMMatrix(context()))->multiplySelf(deep)->is2D());

    const double zeros[16] = {};
    // Six zeros give the determinant 0 * 0 - 0 * 0 = 0, so there is no inverse. The call still
    // returns normally, and the outcome shows in the cleared 2D flag while a reads 0.
    DOMMatrix* singular = DOMMatrix::create(context(), zeros, 6);
    singular->invertSelf();
    EXPECT_EQ(singular->a(), 0);
    EXPECT_FALSE(singular->is2D());
    // The inverse undoes scale and offset: a = 1/2, d = 1/4, e = -6/2 = -3 and f = -8/4 = -2.
    // These are exact in binary, so no tolerance is needed.
    const double scaled[6] = { 2, 0, 0, 4, 6, 8 };
    DOMMatrix* inverse = DOMMatrix::create(context(), scaled, 6)->inverse();
    EXPECT_EQ(inverse->a(), 0.5);
    EXPECT_EQ(inverse->d(), 0.25);
    EXPECT_EQ(inverse->e(), -3);
    EXPECT_EQ(inverse->f(), -2);

    // The caller provides room for 16 floats; the 2D identity is written out in full as well.
    float values[16];
    (new DOMMatrix(context()))->toFloat32Values(values);
    const float expected[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(values[i], expected[i]) << i;
}

TEST_F(GeometryValuesTest, MatrixTextKeepsFractionsThatReadBack)
{
    // Values pass through single precision, where -2.7 and 0.1 are not exact, yet the text shows
    // the short decimal and not the digits of the rounded value. Large values are written out
    // without an exponent.
    const struct {
        double values[6];
        const char* expected;
    } cases[] = {
        { { 0.5, 0, 0, 0.5, 0, 0 }, "matrix(0.5, 0, 0, 0.5, 0, 0)" },
        { { 0.5, 0, 0, 1, -2.7, 3e9 }, "matrix(0.5, 0, 0, 1, -2.7, 3000000000)" },
        { { 0.1, 1, 0, 1, 0, 0 }, "matrix(0.1, 1, 0, 1, 0, 0)" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(text(DOMMatrix::create(context(), entry.values, 6)), entry.expected);
    // Sixteen values make the matrix 3D, so the text switches to matrix3d and lists each cell.
    const double deep[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.25, 1 };
    EXPECT_EQ(text(DOMMatrix::create(context(), deep, 16)),
        "matrix3d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.25, 1)");
}

TEST_F(GeometryValuesTest, MatricesDoNotCopyThemselvesIntoStructuredClones)
{
    // The capture has to exist before the call whose log line it counts.
    VexaTest::LogCapture log;
    auto* matrix = new DOMMatrix(context());
    SerializingMap map;
    // A null record tells the caller that the matrix has nothing to clone; the refusal is logged,
    // not thrown.
    EXPECT_EQ(matrix->serialize(map), nullptr);
    EXPECT_EQ(log.linesContaining("Unsupported DOMMatrix property: serialize").size(), 1u);
}

} // namespace
