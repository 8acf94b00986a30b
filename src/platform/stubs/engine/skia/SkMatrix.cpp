/*
 * Builds, combines and inverts 3x3 and 4x4 transforms and maps points and rectangles through them.
 * The two classes lay out their values differently: the element at row r, column c is m_values[r *
 * 3 + c] in SkMatrix but m_values[c][r] in SkMatrix44. Matrix products end in setConcat, apart
 * from the 3x3 preTranslate, which updates its column directly. Both classes cache the kind of
 * transform in m_typeMask, and code that writes m_values must also mark that mask unknown or set
 * it correctly. getType then works the kind out again on the next question, and mapXY and
 * rectStaysRect base their choices on the answer.
 */
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void SkRect::toQuad(SkPoint quad[4]) const
{
    quad[0] = { fLeft, fTop };
    quad[1] = { fRight, fTop };
    quad[2] = { fRight, fBottom };
    quad[3] = { fLeft, fBottom };
}

// The shared identity is built on the first call and lives until the program ends, so callers may
// keep the reference.
const SkMatrix& SkMatrix::I()
{
    static const SkMatrix identity;
    return identity;
}

SkMatrix SkMatrix::MakeTrans(SkScalar dx, SkScalar dy)
{
    SkMatrix matrix;
    matrix.setTranslate(dx, dy);
    return matrix;
}

SkMatrix SkMatrix::MakeScale(SkScalar sx, SkScalar sy)
{
    SkMatrix matrix;
    matrix.setScale(sx, sy);
    return matrix;
}

SkMatrix SkMatrix::MakeAll(SkScalar scaleX, SkScalar skewX, SkScalar transX, SkScalar skewY, SkScalar scaleY,
    SkScalar transY, SkScalar persp0, SkScalar persp1, SkScalar persp2)
{
    SkMatrix matrix;
    matrix.setAll(scaleX, skewX, transX, skewY, scaleY, transY, persp0, persp1, persp2);
    return matrix;
}

void SkMatrix::setIdentity()
{
    setAll(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

// The arguments come row by row, in the same order as the kM... indices, so the array can be
// copied over m_values as it is.
void SkMatrix::setAll(SkScalar scaleX, SkScalar skewX, SkScalar transX, SkScalar skewY, SkScalar scaleY,
    SkScalar transY, SkScalar persp0, SkScalar persp1, SkScalar persp2)
{
    SkScalar values[9] = { scaleX, skewX, transX, skewY, scaleY, transY, persp0, persp1, persp2 };
    std::memcpy(m_values, values, sizeof(values));
    m_typeMask = kUnknown_Mask;
}

void SkMatrix::setTranslate(SkScalar dx, SkScalar dy)
{
    setAll(1, 0, dx, 0, 1, dy, 0, 0, 1);
}

void SkMatrix::setScale(SkScalar sx, SkScalar sy)
{
    setAll(sx, 0, 0, 0, sy, 0, 0, 0, 1);
}

// The index is not checked: it must be 0 to 8, best given as one of the kM... constants. Each call
// makes the cached kind stale.
void SkMatrix::set(int index, SkScalar value)
{
    m_values[index] = value;
    m_typeMask = kUnknown_Mask;
}

// Although const, this fills in the mutable mask when the unknown bit is set; later calls return
// the stored value until the matrix changes.
SkMatrix::TypeMask SkMatrix::getType() const
{
    if (m_typeMask & kUnknown_Mask) {
        uint8_t mask = 0;
        // A last element other than 1 counts as perspective too, because mapXY must then divide by
        // w. Perspective sets all four bits, so a test for a simpler kind, such as isTranslate,
        // cannot mistake such a matrix for one.
        if (m_values[kMPersp0] != 0 || m_values[kMPersp1] != 0 || m_values[kMPersp2] != 1)
            mask |= kPerspective_Mask | kAffine_Mask | kScale_Mask | kTranslate_Mask;
        if (m_values[kMTransX] != 0 || m_values[kMTransY] != 0)
            mask |= kTranslate_Mask;
        if (m_values[kMScaleX] != 1 || m_values[kMScaleY] != 1)
            mask |= kScale_Mask;
        // The affine bit stands for nonzero skew elements. A quarter turn sets it as well, and
        // since its scale elements are 0 rather than 1, it also sets the scale bit.
        if (m_values[kMSkewX] != 0 || m_values[kMSkewY] != 0)
            mask |= kAffine_Mask;
        m_typeMask = mask;
    }
    return static_cast<TypeMask>(m_typeMask);
}

// A zero scale on either axis gives false, because the rectangle would collapse to a line or a
// point. The comparisons with 0 are exact, so even a tiny leftover in the scale elements of a
// quarter turn makes the answer false.
bool SkMatrix::rectStaysRect() const
{
    TypeMask type = getType();
    if (type & kPerspective_Mask)
        return false;
    if (!(type & kAffine_Mask))
        return m_values[kMScaleX] != 0 && m_values[kMScaleY] != 0;
    // A quarter turn (with scale) swaps the axes but keeps rectangles.
    return m_values[kMScaleX] == 0 && m_values[kMScaleY] == 0 && m_values[kMSkewX] != 0 && m_values[kMSkewY] != 0;
}

void SkMatrix::setConcat(const SkMatrix& a, const SkMatrix& b)
{
    // The product is collected in a local array because preConcat and postConcat pass this matrix
    // as one of the operands; writing into m_values directly would spoil elements that later sums
    // still read.
    SkScalar result[9];
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Summing in double and converting once per element keeps float rounding from building
            // up across the three terms.
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += double(a.m_values[row * 3 + k]) * b.m_values[k * 3 + column];
            result[row * 3 + column] = static_cast<SkScalar>(sum);
        }
    }
    std::memcpy(m_values, result, sizeof(result));
    m_typeMask = kUnknown_Mask;
}

void SkMatrix::preConcat(const SkMatrix& other)
{
    setConcat(*this, other);
}

void SkMatrix::postConcat(const SkMatrix& other)
{
    setConcat(other, *this);
}

// With a scale of 2 and a translation of 10 in x, preTranslate(5, 0) gives 2 * 5 + 10 = 20, as the
// offset is scaled too; postTranslate(5, 0) would give 15. Updating in place works because each
// row reads only its own elements and writes its last one after the sum is complete.
void SkMatrix::preTranslate(SkScalar dx, SkScalar dy)
{
    // This times a translation: only the last column changes, to this
    // matrix applied to (dx, dy, 1), summed as the full product sums it.
    // Painting translates once per box, so the product is not worth its nine sums.
    for (int row = 0; row < 3; ++row) {
        double sum = 0;
        sum += double(m_values[row * 3]) * dx;
        sum += double(m_values[row * 3 + 1]) * dy;
        sum += double(m_values[row * 3 + 2]);
        m_values[row * 3 + 2] = static_cast<SkScalar>(sum);
    }
    m_typeMask = kUnknown_Mask;
}

void SkMatrix::postTranslate(SkScalar dx, SkScalar dy)
{
    postConcat(MakeTrans(dx, dy));
}

void SkMatrix::preScale(SkScalar sx, SkScalar sy)
{
    preConcat(MakeScale(sx, sy));
}

void SkMatrix::preRotate(SkScalar degrees, SkScalar px, SkScalar py)
{
    double radians = static_cast<double>(degrees) * M_PI / 180;
    // In double, the cosine of 90 degrees is a tiny nonzero number, not 0. The snapping below
    // makes it exactly 0, which rectStaysRect needs to recognise a quarter turn.
    SkScalar sine = static_cast<SkScalar>(std::sin(radians));
    SkScalar cosine = static_cast<SkScalar>(std::cos(radians));
    // Quarter turns come out exact rather than with a 1e-8 residue.
    if (std::fabs(sine) < 1e-7f)
        sine = 0;
    if (std::fabs(cosine) < 1e-7f)
        cosine = 0;
    // Move the pivot to the origin, rotate, move it back.
    SkScalar oneMinusCos = 1 - cosine;
    // The third column keeps the pivot fixed. For 90 degrees about (10, 0) the sine is 1 and the
    // cosine 0, so the translation is (10, -10); the point (10, 0) turns to (0, 10) and is then
    // moved back to (10, 0).
    preConcat(MakeAll(cosine, -sine, sine * py + oneMinusCos * px, sine, cosine, -sine * px + oneMinusCos * py, 0, 0, 1));
}

void SkMatrix::preSkew(SkScalar kx, SkScalar ky)
{
    preConcat(MakeAll(1, kx, 0, ky, 1, 0, 0, 0, 1));
}

void SkMatrix::postScale(SkScalar sx, SkScalar sy)
{
    postConcat(MakeScale(sx, sy));
}

// Divides the adjugate by the determinant. A null inverse is allowed and turns the call into a
// plain test for invertibility. The results are complete before setAll runs, so inverse may point
// to this matrix.
bool SkMatrix::invert(SkMatrix* inverse) const
{
    const SkScalar* m = m_values;
    // These cofactors are already transposed, so element i of the array belongs at element i of
    // the inverse. That is why the determinant, expanded along the first row, picks entries 0, 3
    // and 6. For scale (2, 4) and translation (10, 0) the determinant is 8, entry 0 is 4 and entry
    // 2 is -40, giving x / 2 - 5.
    double cofactor[9] = {
        double(m[4]) * m[8] - double(m[5]) * m[7],
        double(m[2]) * m[7] - double(m[1]) * m[8],
        double(m[1]) * m[5] - double(m[2]) * m[4],
        double(m[5]) * m[6] - double(m[3]) * m[8],
        double(m[0]) * m[8] - double(m[2]) * m[6],
        double(m[2]) * m[3] - double(m[0]) * m[5],
        double(m[3]) * m[7] - double(m[4]) * m[6],
        double(m[1]) * m[6] - double(m[0]) * m[7],
        double(m[0]) * m[4] - double(m[1]) * m[3],
    };
    double determinant = m[0] * cofactor[0] + m[1] * cofactor[3] + m[2] * cofactor[6];
    // The finite test also rejects matrices holding NaN or infinity that reach the determinant,
    // which a comparison with 0 alone would let through.
    if (determinant == 0 || !std::isfinite(determinant))
        return false;
    if (inverse) {
        SkScalar values[9];
        for (int i = 0; i < 9; ++i)
            values[i] = static_cast<SkScalar>(cofactor[i] / determinant);
        inverse->setAll(values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7], values[8]);
    }
    return true;
}

SkPoint SkMatrix::mapXY(SkScalar x, SkScalar y) const
{
    const SkScalar* m = m_values;
    double px = double(m[0]) * x + double(m[1]) * y + m[2];
    double py = double(m[3]) * x + double(m[4]) * y + m[5];
    if (getType() & kPerspective_Mask) {
        double w = double(m[6]) * x + double(m[7]) * y + m[8];
        // For w of 0 the point has no finite image; the undivided coordinates are returned instead
        // of dividing by zero.
        if (w != 0) {
            px /= w;
            py /= w;
        }
    }
    return { static_cast<SkScalar>(px), static_cast<SkScalar>(py) };
}

// dst and src may be the same array, as in mapRect, since both coordinates of a point are read
// before its result is stored. A count of zero or less does nothing.
void SkMatrix::mapPoints(SkPoint dst[], const SkPoint src[], int count) const
{
    for (int i = 0; i < count; ++i)
        dst[i] = mapXY(src[i].fX, src[i].fY);
}

// Maps all four corners and takes their extremes, since a rotation or a negative scale can make
// any corner the leftmost or topmost. dst is written whatever the return value; false means that
// the bounds may cover more than the mapped shape. src may be the same object as dst, because it
// is read in full first.
bool SkMatrix::mapRect(SkRect* dst, const SkRect& src) const
{
    SkPoint quad[4];
    src.toQuad(quad);
    mapPoints(quad, quad, 4);
    SkRect bounds { quad[0].fX, quad[0].fY, quad[0].fX, quad[0].fY };
    for (const SkPoint& point : quad) {
        bounds.fLeft = std::min(bounds.fLeft, point.fX);
        bounds.fTop = std::min(bounds.fTop, point.fY);
        bounds.fRight = std::max(bounds.fRight, point.fX);
        bounds.fBottom = std::max(bounds.fBottom, point.fY);
    }
    *dst = bounds;
    return rectStaysRect();
}

// Compares values only, not the cached masks, so a matrix with a stale mask can equal one with a
// fresh mask. Matching is exact, without tolerance, and a NaN element makes a matrix unequal even
// to itself.
bool SkMatrix::operator==(const SkMatrix& other) const
{
    for (int i = 0; i < 9; ++i) {
        if (m_values[i] != other.m_values[i])
            return false;
    }
    return true;
}

SkMatrix44::SkMatrix44(const SkMatrix& matrix)
{
    setIdentity();
    // Index 2 of the 3x3 matrix, its translation column and perspective row, goes to index 3 here.
    // Row and column 2 of the 4x4 keep their identity values, so z passes through unchanged. The x
    // translation, at row 0 and column 2, lands in m_values[3][0].
    const int rows[3] = { 0, 1, 3 };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            m_values[rows[column]][rows[row]] = matrix.get(row * 3 + column);
    }
    m_typeMask = kUnknown_Mask;
}

const SkMatrix44& SkMatrix44::I()
{
    static const SkMatrix44 identity;
    return identity;
}

void SkMatrix44::setIdentity()
{
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            m_values[column][row] = row == column ? 1 : 0;
    }
    // The kind is known here, so no recomputation is needed. Callers that go on to change elements
    // must set the unknown bit afterwards, as setTranslate and setScale do.
    m_typeMask = kIdentity_Mask;
}

uint32_t SkMatrix44::getType() const
{
    if (!(m_typeMask & kUnknown_Mask))
        return m_typeMask;
    uint32_t mask = kIdentity_Mask;
    // Unlike the 3x3 version, perspective adds only its own bit. A matrix that differs from the
    // identity just in a last element of 2 reports kPerspective_Mask alone here.
    if (m_values[0][3] != 0 || m_values[1][3] != 0 || m_values[2][3] != 0 || m_values[3][3] != 1)
        mask |= kPerspective_Mask;
    if (m_values[3][0] != 0 || m_values[3][1] != 0 || m_values[3][2] != 0)
        mask |= kTranslate_Mask;
    if (m_values[0][0] != 1 || m_values[1][1] != 1 || m_values[2][2] != 1)
        mask |= kScale_Mask;
    if (m_values[1][0] != 0 || m_values[0][1] != 0 || m_values[0][2] != 0 || m_values[2][0] != 0
        || m_values[1][2] != 0 || m_values[2][1] != 0)
        mask |= kAffine_Mask;
    m_typeMask = mask;
    return mask;
}

void SkMatrix44::setTranslate(double dx, double dy, double dz)
{
    setIdentity();
    m_values[3][0] = static_cast<float>(dx);
    m_values[3][1] = static_cast<float>(dy);
    m_values[3][2] = static_cast<float>(dz);
    m_typeMask = kUnknown_Mask;
}

void SkMatrix44::preTranslate(double dx, double dy, double dz)
{
    SkMatrix44 translation;
    translation.setTranslate(dx, dy, dz);
    preConcat(translation);
}

void SkMatrix44::postTranslate(double dx, double dy, double dz)
{
    SkMatrix44 translation;
    translation.setTranslate(dx, dy, dz);
    postConcat(translation);
}

void SkMatrix44::setScale(double sx, double sy, double sz)
{
    setIdentity();
    m_values[0][0] = static_cast<float>(sx);
    m_values[1][1] = static_cast<float>(sy);
    m_values[2][2] = static_cast<float>(sz);
    m_typeMask = kUnknown_Mask;
}

void SkMatrix44::preScale(double sx, double sy, double sz)
{
    SkMatrix44 scale;
    scale.setScale(sx, sy, sz);
    preConcat(scale);
}

// The matrix is reset before the axis is checked, so an unusable axis still discards the earlier
// values. Writing the test as !(length > 0) catches a NaN length as well as 0.
void SkMatrix44::setRotateAbout(double x, double y, double z, double radians)
{
    double length = std::sqrt(x * x + y * y + z * z);
    setIdentity();
    if (!(length > 0) || !std::isfinite(length))
        return;
    x /= length;
    y /= length;
    z /= length;
    double c = std::cos(radians);
    double s = std::sin(radians);
    double t = 1 - c;
    // Rows of the rotation (Rodrigues' formula), stored by column.
    const double rows[3][3] = {
        { t * x * x + c, t * x * y - s * z, t * x * z + s * y },
        { t * x * y + s * z, t * y * y + c, t * y * z - s * x },
        { t * x * z - s * y, t * y * z + s * x, t * z * z + c },
    };
    // For a turn of 90 degrees about z, row 1, column 0 of the table is 1 and is stored in
    // m_values[0][1], which sends the x axis to the y axis.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            m_values[column][row] = static_cast<float>(rows[row][column]);
    }
    m_typeMask = kUnknown_Mask;
}

void SkMatrix44::setConcat(const SkMatrix44& a, const SkMatrix44& b)
{
    // As in the 3x3 product, the separate result lets a or b be this matrix.
    float result[4][4];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.m_values[k][row]) * b.m_values[column][k];
            result[column][row] = static_cast<float>(sum);
        }
    }
    std::memcpy(m_values, result, sizeof(result));
    m_typeMask = kUnknown_Mask;
}

void SkMatrix44::preConcat(const SkMatrix44& other)
{
    setConcat(*this, other);
}

void SkMatrix44::postConcat(const SkMatrix44& other)
{
    setConcat(other, *this);
}

// The left half of each row starts as this matrix and the right half as the identity; the row
// steps that turn the left half into the identity leave the inverse on the right. All work happens
// on this copy, so inverse may be this matrix, or null to test only.
bool SkMatrix44::invert(SkMatrix44* inverse) const
{
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            a[row][column] = m_values[column][row];
            a[row][column + 4] = row == column ? 1 : 0;
        }
    }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column]))
                pivot = row;
        }
        // The pivot is the largest remaining value in its column, so 0 means that no row can
        // supply one and the matrix is singular.
        if (a[pivot][column] == 0 || !std::isfinite(a[pivot][column]))
            return false;
        if (pivot != column) {
            for (int k = 0; k < 8; ++k)
                std::swap(a[pivot][k], a[column][k]);
        }
        // The pivot and, below, the factor are saved before their loops, because both loops
        // overwrite the very element they were read from.
        double scale = a[column][column];
        for (int k = 0; k < 8; ++k)
            a[column][k] /= scale;
        for (int row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            double factor = a[row][column];
            for (int k = 0; k < 8; ++k)
                a[row][k] -= factor * a[column][k];
        }
    }
    if (inverse) {
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column)
                inverse->m_values[column][row] = static_cast<float>(a[row][column + 4]);
        }
        inverse->m_typeMask = kUnknown_Mask;
    }
    return true;
}

// No division by w takes place; a caller that wants a point under perspective divides by dst[3]
// itself. The local result allows src and dst to be the same array.
void SkMatrix44::mapScalars(const double src[4], double dst[4]) const
{
    double result[4];
    for (int row = 0; row < 4; ++row) {
        result[row] = 0;
        for (int k = 0; k < 4; ++k)
            result[row] += m_values[k][row] * src[k];
    }
    std::memcpy(dst, result, sizeof(result));
}

// Drops the z row and column, the reverse of the constructor from SkMatrix: converting a 3x3
// matrix to 4x4 and back returns the same values, while any z part of a 4x4 matrix is lost.
SkMatrix SkMatrix44::toSkMatrix() const
{
    const int rows[3] = { 0, 1, 3 };
    SkMatrix matrix;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            matrix.set(row * 3 + column, m_values[rows[column]][rows[row]]);
    }
    return matrix;
}

bool SkMatrix44::operator==(const SkMatrix44& other) const
{
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            if (m_values[column][row] != other.m_values[column][row])
                return false;
}
}
return true;
}
