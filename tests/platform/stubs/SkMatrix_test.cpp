/*
 * Pins down the arithmetic and type mask of SkMatrix, and scaling, translation, concatenation and
 * inversion in SkMatrix44. Matrices come from factories or from nine values in row order, are
 * changed in place by the pre and post calls, and are then judged by mapped points, mapped
 * rectangles or single entries.
 */
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <gtest/gtest.h>

TEST(SkMatrix, TypeMaskFollowsTheValues)
{
    EXPECT_TRUE(SkMatrix::I().isIdentity());
    SkMatrix matrix = SkMatrix::MakeTrans(5, 0);
    EXPECT_EQ(matrix.getType(), SkMatrix::kTranslate_Mask);
    EXPECT_TRUE(matrix.isTranslate());
    matrix.preScale(2, 3);
    EXPECT_EQ(matrix.getType(), SkMatrix::kTranslate_Mask | SkMatrix::kScale_Mask);
    EXPECT_TRUE(matrix.rectStaysRect());
    matrix.set(SkMatrix::kMSkewX, 1);
    // Skew on top of the scale turns a rectangle into a parallelogram, so rectStaysRect has to
    // change along with the mask.
    EXPECT_TRUE(matrix.getType() & SkMatrix::kAffine_Mask);
    EXPECT_FALSE(matrix.rectStaysRect());
    matrix.set(SkMatrix::kMPersp0, 0.01f);
    EXPECT_TRUE(matrix.hasPerspective());
    // A quarter turn keeps rectangles rectangles.
    EXPECT_TRUE(SkMatrix::MakeAll(0, -1, 0, 1, 0, 0, 0, 0, 1).rectStaysRect());
}

TEST(SkMatrix, ConcatenationOrderAndMapping)
{
    // preTranslate applies the translation before the scale.
    SkMatrix pre = SkMatrix::MakeScale(2, 2);
    pre.preTranslate(10, 0);
    // (1 + 10) * 2 = 22; the post variant below scales first, giving 1 * 2 + 10 = 12.
    EXPECT_EQ(pre.mapXY(1, 1), SkPoint::Make(22, 2));
    SkMatrix post = SkMatrix::MakeScale(2, 2);
    post.postTranslate(10, 0);
    EXPECT_EQ(post.mapXY(1, 1), SkPoint::Make(12, 2));

    SkRect rect = SkRect::MakeXYWH(0, 0, 10, 20);
    SkRect mapped;
    EXPECT_TRUE(post.mapRect(&mapped, rect));
    EXPECT_EQ(mapped, SkRect::MakeLTRB(10, 0, 30, 40));
    SkMatrix rotation = SkMatrix::MakeAll(0, -1, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_TRUE(rotation.mapRect(&mapped, rect));
    // The turn sends (x, y) to (-y, x): the y range 0..20 becomes x from -20 to 0, with the edges
    // back in sorted order.
    EXPECT_EQ(mapped, SkRect::MakeLTRB(-20, 0, 0, 10));

    SkMatrix perspective = SkMatrix::MakeAll(1, 0, 0, 0, 1, 0, 0, 0, 2);
    // The last row makes w equal 2, and mapping divides by it: 4 / 2 and 6 / 2.
    EXPECT_EQ(perspective.mapXY(4, 6), SkPoint::Make(2, 3));
}

TEST(SkMatrix, PreTranslateEqualsTheFullProduct)
{
    const SkMatrix matrices[] = {
        SkMatrix::I(),
        SkMatrix::MakeScale(2, 3),
        SkMatrix::MakeAll(0, -1, 7, 1, 0, -3, 0, 0, 1),
        SkMatrix::MakeAll(0.5f, 0.25f, 1.5f, -0.75f, 2, 0.125f, 0.01f, 0.02f, 1.5f),
    };
    for (const SkMatrix& matrix : matrices) {
        SkMatrix translated = matrix;
        translated.preTranslate(12.5f, -0.3f);
        SkMatrix product = matrix;
        product.preConcat(SkMatrix::MakeTrans(12.5f, -0.3f));
        // The entries are compared exactly, so preTranslate must round just as the full product
        // does, even with perspective.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(translated.get(i), product.get(i)) << "entry " << i;
        EXPECT_EQ(translated.getType(), product.getType());
    }
}

TEST(SkMatrix, Inversion)
{
    SkMatrix matrix = SkMatrix::MakeScale(2, 4);
    matrix.postTranslate(3, 5);
    SkMatrix inverse;
    ASSERT_TRUE(matrix.invert(&inverse));
    SkPoint point = matrix.mapXY(7, -2);
    EXPECT_EQ(inverse.mapXY(point.fX, point.fY), SkPoint::Make(7, -2));
    SkMatrix untouched = SkMatrix::MakeTrans(1, 1);
    // A zero scale has no inverse, and the failed call must leave its output as it was.
    EXPECT_FALSE(SkMatrix::MakeScale(0, 1).invert(&untouched));
    EXPECT_EQ(untouched, SkMatrix::MakeTrans(1, 1));

    SkMatrix44 cube;
    cube.setScale(2, 4, 8);
    cube.postTranslate(1, 2, 3);
    SkMatrix44 cubeInverse;
    ASSERT_TRUE(cube.invert(&cubeInverse));
    SkMatrix44 product;
    product.setConcat(cube, cubeInverse);
    EXPECT_TRUE(product.isIdentity());
    double in[4] = { 1, 1, 1, 1 };
    double out[4];
    cube.mapScalars(in, out);
    // z is 1 * 8 + 3 = 11.
    EXPECT_EQ(out[2], 11);
    SkMatrix44 flat;
    flat.setScale(1, 1, 0);
    EXPECT_FALSE(flat.invert(&cubeInverse));
    EXPECT_EQ(SkMatrix44(matrix).toSkMatrix(), matrix);
}
