/*
 * Follows a CSS transform from its text to the matrix that maps points. Text is parsed into a
 * declaration, its function list is converted into a data group on a fresh style, and that group
 * is either dumped as text or turned into an SkMatrix for a given box size. Conversion also
 * substitutes custom properties, sets flags for rotation or skew and for 3D functions, and logs
 * what it does not support. The last test covers the cases where a style has no group, or has one
 * that a caller or a frame type switches off.
 */
#include "StyleTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/CustomPropertyMap.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameInline.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/style/StyleTransformGroup.h"
#include "core/style/TransformMatrix.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace StyleTest;

namespace {

// %g drops trailing zeros and keeps six significant digits, so 90.0 prints as "90" and tiny
// rounding errors from angle conversion do not reach the expected strings.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// "translate(10px, 0px) rotate(90, 0px, 0px) | R3": the functions, then
// the flags (R rotate or skew, 3 a 3D function).
std::string dump(const ComputedStyle& style)
{
    const StyleTransformDataGroup* group = style.transformsFor(nullptr);
    // Kept apart from a group without functions, which dumps as " |" plus its flags: translateZ(0)
    // makes such a group, while a list that fails at its first function makes none.
    if (!group)
        return "no group";
    std::string text;
    for (uint64_t i = 0; i < group->functions.size(); ++i) {
        const StyleTransformData& function = group->functions[i];
        if (i)
            text += ' ';
        // The type decides which struct the untyped data pointer refers to, so each cast must
        // match its case label.
        switch (function.type) {
        case TransformMatrixType: {
            auto* m = static_cast<const TransformMatrixData*>(function.data);
            text += "matrix(" + number(m->a) + ", " + number(m->b) + ", " + number(m->c) + ", " + number(m->d) + ", "
                + number(m->e) + ", " + number(m->f) + ")";
            break;
        }
        case TransformTranslateType: {
            auto* t = static_cast<const TransformTranslateData*>(function.data);
            text += "translate(" + lengthText(t->x) + ", " + lengthText(t->y) + ")";
            break;
        }
        case TransformScaleType: {
            auto* s = static_cast<const TransformScaleData*>(function.data);
            text += "scale(" + number(s->x) + ", " + number(s->y) + ")";
            break;
        }
        case TransformRotateType: {
            auto* r = static_cast<const TransformRotateData*>(function.data);
            text += "rotate(" + number(r->angle) + ", " + lengthText(r->originX) + ", " + lengthText(r->originY) + ")";
            break;
        }
        case TransformSkewType: {
            auto* s = static_cast<const TransformSkewData*>(function.data);
            text += "skew(" + number(s->x) + ", " + number(s->y) + ")";
            break;
        }
        }
    }
    // The bar is written even when no flag follows, so an expected string without flags ends in "
    // |".
    text += " |";
    if (group->hasRotateOrSkew)
        text += 'R';
    if (group->has3DFunction)
        text += '3';
    return text;
}

// Runs text through the real parser and converter, using the fixture's div as the declaration's
// element, so the tests cover both steps together.
class TransformGroupTest : public StyleFixture {
protected:
    // The transform declared as text, converted into a fresh style.
    ComputedStyle* convert(const char* value, const CustomPropertyScope& scope = {})
    {
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(div);
        EXPECT_TRUE(declaration->setPropertyInternal(CSSStyleValuePair::KeyKind::Transform, value, std::strlen(value), false))
            << value;
        auto* style = new ComputedStyle;
        // If parsing stored nothing there is no pair to read, and the untouched style dumps as "no
        // group".
        if (!declaration->length())
            return style;
        const CSSStyleValuePair& pair = declaration->pairAt(0);
        // The cast below relies on this kind: the pair's value is a bare pointer, and only the
        // kind says that it leads to a transform function list.
        EXPECT_EQ(pair.valueKind, CSSStyleValuePair::kTransformList) << value;
        toTransformDataGroup(*reinterpret_cast<CSSTransformFunctionList*>(pair.value), scope, *style);
        return style;
    }

    CustomPropertyMap* mapOf(const char* name, const char* value)
    {
        CustomPropertyMap* map = CustomPropertyMap::create();
        // The name must be interned in the current atomic string table, while the value stays raw
        // text that is parsed when a reference is substituted.
        map->set(AtomicString(createAtomicStringFromUTF8(AtomicStringTable::current(), name, std::strlen(name))),
            String::fromUTF8(value));
        return map;
    }
};

TEST_F(TransformGroupTest, ConvertsEachFunctionAndSetsTheFlags)
{
    struct Case {
        const char* value;
        const char* group;
        int logLines;
    };
    // Angles are stored in degrees: 0.25turn is 0.25 * 360 = 90 and 200grad is 200 * 0.9 = 180. A
    // missing second argument is 0 for translate and skew but repeats the first for scale. R is
    // also set for a matrix with unequal scales, such as 1 and 2, though nothing turns. A 3D
    // function sets its flag even when it adds no function to the group, and translateZ logs only
    // for a nonzero distance.
    const Case cases[] = {
        { "translate(10px)", "translate(10px, 0px) |", 0 },
        { "translate(10%, 2em)", "translate(10%, 2em) |", 0 },
        { "translateX(3px) translateY(4px)", "translate(3px, 0px) translate(0px, 4px) |", 0 },
        { "rotate(90deg)", "rotate(90, 0px, 0px) |R", 0 },
        { "rotate(0.25turn)", "rotate(90, 0px, 0px) |R", 0 },
        { "rotate(200grad)", "rotate(180, 0px, 0px) |R", 0 },
        { "rotate(calc(45deg + 45deg))", "rotate(90, 0px, 0px) |R", 0 },
        { "matrix(1, 0, 0, 2, 0, 0)", "matrix(1, 0, 0, 2, 0, 0) |R", 0 },
        { "matrix(2, 0, 0, 2, 5, 5)", "matrix(2, 0, 0, 2, 5, 5) |", 0 },
        { "matrix(1, 0.5, 0, 1, 0, 0)", "matrix(1, 0.5, 0, 1, 0, 0) |R", 0 },
        { "scale(2)", "scale(2, 2) |", 0 },
        { "scale(2, 3)", "scale(2, 3) |", 0 },
        { "scaleX(2) scaleY(3)", "scale(2, 1) scale(1, 3) |", 0 },
        { "skew(10deg)", "skew(10, 0) |R", 0 },
        { "skew(10deg, 20deg)", "skew(10, 20) |R", 0 },
        { "skewX(5deg) skewY(6deg)", "skew(5, 0) skew(0, 6) |R", 0 },
        { "translateZ(0)", " |3", 0 },
        { "translateZ(0px)", " |3", 0 },
        { "translateZ(2px)", " |3", 1 },
        { "translate3d(1px, 2px, 3px)", "translate(1px, 2px) |3", 1 },
        { "perspective(100)", " |R3", 1 },
        { "scale3d(1, 2, 3) translate(1px)", "translate(1px, 0px) |R3", 1 },
    };
    for (const Case& test : cases) {
        // A fresh capture per case keeps one case's log lines out of the next one's count; it must
        // exist before convert runs.
        VexaTest::LogCapture log;
        EXPECT_EQ(dump(*convert(test.value)), test.group) << test.value;
        EXPECT_EQ(static_cast<int>(log.linesContaining("Unsupported").size()), test.logLines) << test.value;
    }
}

TEST_F(TransformGroupTest, UnsupportedFunctionsLogTheirKind)
{
    VexaTest::LogCapture log;
    convert("perspective(100)");
    convert("translate3d(1px, 2px, 3px)");
    std::vector<VexaTest::LogLine> lines = log.linesContaining("Unsupported");
    // Stops the test here if a line is missing, since the checks below index both entries.
    ASSERT_EQ(lines.size(), 2u);
    // This message identifies the function by its numeric kind and the next one by its name, so a
    // change to the kind numbering would break this check.
    EXPECT_THAT(lines[0].message, ::testing::EndsWith(": Unsupported Unsupported transform function: [18]"));
    EXPECT_EQ(lines[0].priority, 5);
    EXPECT_THAT(lines[1].message, ::testing::EndsWith(": Unsupported css function: translate3d"));
}

TEST_F(TransformGroupTest, VariableArgumentsAreSubstitutedAndReparsed)
{
    CustomPropertyMap* map = mapOf("--x", "5px");
    CustomPropertyScope scope { map, nullptr, 0 };
    EXPECT_EQ(dump(*convert("translate(var(--x))", scope)), "translate(5px, 0px) |");
    EXPECT_EQ(dump(*convert("translate(1px, var(--x))", scope)), "translate(1px, 5px) |");

    CustomPropertyMap* pairMap = mapOf("--both", "1px, 2px");
    CustomPropertyScope pairScope { pairMap, nullptr, 0 };
    // One reference supplies both arguments: the substituted text "1px, 2px" is parsed again as an
    // argument list, so its comma separates x from y.
    EXPECT_EQ(dump(*convert("translate(var(--both))", pairScope)), "translate(1px, 2px) |");

    CustomPropertyMap* angleMap = mapOf("--a", "45deg");
    CustomPropertyScope angleScope { angleMap, nullptr, 0 };
    EXPECT_EQ(dump(*convert("scale(2) rotate(var(--a))", angleScope)), "scale(2, 2) rotate(45, 0px, 0px) |R");

    // A reference that gives nothing ends the list at that function; the
    // functions before it stay.
    EXPECT_EQ(dump(*convert("scale(2) translate(var(--missing)) rotate(10deg)", scope)), "scale(2, 2) |");
    CustomPropertyMap* emptyMap = mapOf("--e", " ");
    CustomPropertyScope emptyScope { emptyMap, nullptr, 0 };
    // The blank value fails in the very first function; nothing came before it, so no group is
    // made and scale(2) is not reached.
    EXPECT_EQ(dump(*convert("translate(var(--e)) scale(2)", emptyScope)), "no group");
}

// The width and height give the box that percentages refer to; the point (x, y) must land on
// (mappedX, mappedY).
struct MatrixCase {
    const char* transform;
    float width;
    float height;
    float x;
    float y;
    float mappedX;
    float mappedY;
};

TEST_F(TransformGroupTest, GroupsBecomeMatricesAppliedFromTheLastFunction)
{
    // The last function acts on the point first. For "translate(10px) scale(2)", (1, 1) becomes
    // (2, 2) and then (12, 2); with the order swapped it becomes (11, 1) and then (22, 2).
    // Percentages take the box: 50% of 200 is 100. The six-number matrix gives x = 1 + 3 + 5 = 9
    // and y = 2 + 4 + 6 = 12. Rotating (20, 0) by 90 degrees about (10, 0) turns the offset (10,
    // 0) into (0, 10), which lands on (10, 10).
    const MatrixCase cases[] = {
        { "translate(50%, 10px)", 200, 100, 0, 0, 100, 10 },
        { "translate(10px) scale(2)", 0, 0, 1, 1, 12, 2 },
        { "scale(2) translate(10px)", 0, 0, 1, 1, 22, 2 },
        { "translate(10px, 0) matrix(1, 0, 0, 1, 5, 0)", 0, 0, 0, 0, 15, 0 },
        { "matrix(1, 2, 3, 4, 5, 6)", 0, 0, 1, 1, 9, 12 },
        { "rotate(90deg)", 0, 0, 1, 0, 0, 1 },
        { "rotate(90deg, 10px, 0)", 0, 0, 20, 0, 10, 10 },
        { "rotate(90deg, calc(5px + 5px), 0)", 0, 0, 20, 0, 10, 10 },
        { "skewX(45deg)", 0, 0, 0, 2, 2, 2 },
        { "skewY(45deg)", 0, 0, 3, 0, 3, 3 },
    };
    for (const MatrixCase& test : cases) {
        ComputedStyle* style = convert(test.transform);
        // The final argument must be true, as false gives the identity matrix whatever the style
        // holds.
        SkMatrix matrix = style->transformMatrix(LayoutUnit::fromFloat(test.width), LayoutUnit::fromFloat(test.height), nullptr, true);
        SkPoint mapped = matrix.mapXY(test.x, test.y);
        // The tolerance absorbs float rounding in the sines and tangents.
        EXPECT_NEAR(mapped.fX, test.mappedX, 1e-4) << test.transform;
        EXPECT_NEAR(mapped.fY, test.mappedY, 1e-4) << test.transform;
    }
    // With a single argument only x is skewed: its factor is tan(45deg) = 1, and the y factor has
    // to be exactly 0.
    SkMatrix skew = convert("skew(45deg)")->transformMatrix(LayoutUnit(), LayoutUnit(), nullptr, true);
    EXPECT_NEAR(skew.getSkewX(), 1, 1e-6);
    EXPECT_EQ(skew.getSkewY(), 0);
}

TEST_F(TransformGroupTest, QueriesWithoutAGroupOrWithTransformsOff)
{
    ComputedStyle plain;
    EXPECT_TRUE(plain.transformMatrix(LayoutUnit::fromInt(10), LayoutUnit::fromInt(10), nullptr, true).isIdentity());
    EXPECT_FALSE(plain.hasTransforms(nullptr));
    EXPECT_FALSE(plain.transformHas3DFunction(nullptr));

    ComputedStyle* moved = convert("translate(5px)");
    EXPECT_TRUE(moved->hasTransforms(nullptr));
    // Turning transforms off affects just the matrix asked for here; the group stays on the style,
    // which still reports that it has transforms.
    EXPECT_TRUE(moved->transformMatrix(LayoutUnit::fromInt(10), LayoutUnit::fromInt(10), nullptr, false).isIdentity());
    EXPECT_TRUE(convert("translate3d(1px, 1px, 1px)")->transformHas3DFunction(nullptr));

    // Inline boxes are not transformable; blocks are.
    ComputedStyle* spun = convert("rotate(3deg) translate3d(1px, 1px, 1px)");
    // Both frames use the same style, so any difference in the answers comes from the frame type
    // alone. The null frame passed in the checks above skips that test and asks about the style by
    // itself.
    FrameInline inlineFrame(nullptr, spun);
    FrameBlockBox block(nullptr, spun);
    EXPECT_FALSE(spun->hasTransforms(&inlineFrame));
    EXPECT_FALSE(spun->transformHas3DFunction(&inlineFrame));
    EXPECT_TRUE(spun->hasTransforms(&block));
    EXPECT_TRUE(spun->transformHas3DFunction(&block));
}

} // namespace
