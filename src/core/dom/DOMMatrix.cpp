/*
 * Builds 4x4 matrices from text, number sequences, typed arrays and dictionaries, then combines,
 * reads and prints them. Both classes go through the templates at the top, so the checks and error
 * texts are the same whichever class is created. The operations that return a new matrix first
 * copy this one and, except for the flips, run a Self method on the copy, so the arithmetic sits
 * in the Self methods. Those multiply into m_matrix and clear m_is2D when a step may leave the
 * plane. toString picks its form by that flag, so a new operation has to keep it right.
 */
#include "core/dom/DOMMatrix.h"

#include "binding/ScriptBindingInstance.h"
#include "core/css/values/TransformListMatrix.h"
#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "platform/logging/Logging.h"
#include "platform/text/ShortestNumberText.h"
#include "platform/text/String.h"

#include <cmath>
#include <string>

namespace Quendril {

namespace {

    // Pi rounded to single precision and widened back to double. An angle of 180 degrees times
    // this over 180 gives exactly the float value of pi, which rotateSelf then passes on.
    constexpr double kPiAsFloat = 3.1415927410125732;
    constexpr const char* kFailedToConstruct = "Failed to construct DOMMatrix";

    // The exception is thrown as a pointer, so a handler must catch a pointer type. Because this
    // never returns, code after a failed check runs only with good arguments.
    [[noreturn]] void throwTypeErrorFor(ExecutionContext* context, const char* message)
    {
        throw new DOMException(context, DOMException::ScriptTypeErrorAlternate, message);
    }

    // Present together and neither equal nor both NaN.
    bool mismatch(const std::optional<double>& alias, const std::optional<double>& member)
    {
        if (!alias || !member)
            return false;
        // NaN never equals itself, so without this test a dictionary with NaN for both a and m11
        // would be refused. One NaN beside a number still reaches the comparison below and counts
        // as a mismatch.
        if (std::isnan(*alias) && std::isnan(*member))
            return false;
        return !(*alias == *member);
    }

    // A member that is present wins. For m11, an alias of 3 stores 3, and with neither given the
    // identity's 1 is stored, so the member holds a value afterwards in every case.
    void fillFromAlias(
        std::optional<double>& member, const std::optional<double>& alias, double identity)
    {
        if (!member)
            member = alias ? *alias : identity;
    }

    // The matrix a validated dictionary describes, as fromMatrix builds it.
    SkMatrix44 matrixOfInit(const DOMMatrixInit& init)
    {
        // The optionals are read without a test, so validateAndFixup must have run on the
        // dictionary first. The matrix starts as the identity, and the 2D branch leaves ten of its
        // cells that way.
        SkMatrix44 matrix;
        if (*init.is2D) {
            const double values[6]
                = { *init.m11, *init.m12, *init.m21, *init.m22, *init.m41, *init.m42 };
            // Each pair is a row and a column, the reverse of the digits in a member's name: m41
            // is column 4, row 1, so it goes to { 0, 3 }.
            const int cells[6][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, { 0, 3 }, { 1, 3 } };
            for (int i = 0; i < 6; ++i)
                matrix.set(cells[i][0], cells[i][1], values[i]);
            return matrix;
        }
        const double values[16] = { *init.m11, *init.m12, init.m13, init.m14, *init.m21, *init.m22,
            init.m23, init.m24, init.m31, init.m32, init.m33, init.m34, *init.m41, *init.m42,
            init.m43, init.m44 };
        // The list runs column by column. Index 6 is m23, and 6 % 4 = 2 and 6 / 4 = 1 put it in
        // row 2, column 1, counted from zero.
        for (int i = 0; i < 16; ++i)
            matrix.set(i % 4, i / 4, values[i]);
        return matrix;
    }

    std::string numberText(double value)
    {
        // NaN and the infinities get fixed words here, so only finite values reach
        // shortestNumberText.
        if (std::isnan(value))
            return "NaN";
        if (std::isinf(value))
            return value > 0 ? "Infinity" : "-Infinity";
        // The elements are floats: the shortest text that reads back to
        // the float, so that 0.1 shows as 0.1.
        return shortestNumberText(static_cast<float>(value));
    }

    // The identity of the class, then the elements of a sequence.
    template <typename Matrix>
    Matrix* fromSequence(
        ExecutionContext* context, const double* values, size_t count, const char* message)
    {
        // The count is checked before any value is read or a matrix is created, so a caller may
        // pass a buffer that is only partly filled.
        if (count != 6 && count != 16)
            throwTypeErrorFor(context, message);
        auto* matrix = new Matrix(context);
        if (count == 6)
            matrix->setElements2D(values);
        else
            matrix->setElements3D(values);
        return matrix;
    }

    // Widens the elements to double for fromSequence. Copying stops at 16 to stay inside the
    // buffer, but the true count is passed on, so an array of 20 elements is refused rather than
    // cut to 16.
    template <typename Matrix, typename Element>
    Matrix* fromTypedArray(ExecutionContext* context, const Element* elements, size_t count)
    {
        double values[16];
        for (size_t i = 0; i < count && i < 16; ++i)
            values[i] = static_cast<double>(elements[i]);
        return fromSequence<Matrix>(
            context, values, count, "The sequence must contain 6 or 16 elements");
    }

    // A null text is read as zero bytes. The reader's result decides the error: a bad list or a
    // relative length is a SyntaxError, while text that is no list at all is a TypeError.
    template <typename Matrix> Matrix* fromTransformList(ExecutionContext* context, String* text)
    {
        std::string bytes = text ? text->toUTF8String() : std::string();
        SkMatrix44 parsed;
        bool is2D = true;
        switch (readTransformListMatrix(bytes.data(), bytes.size(), parsed, is2D)) {
        case TransformListReading::Invalid:
        case TransformListReading::RelativeLength:
            throw new DOMException(
                context, DOMException::SyntaxError, "Failed to parse a string into an matrix");
        case TransformListReading::NotAList:
            // This call does not return, so the case cannot run on into the next one.
            throwTypeErrorFor(context, kFailedToConstruct);
        case TransformListReading::Matrix:
            break;
        }
        return new Matrix(context, parsed, is2D);
    }

    // The dictionary is taken by value because validation fills in its members. When validation
    // returns, is2D holds a value, which makes both reads of it below valid.
    template <typename Matrix> Matrix* fromInit(ExecutionContext* context, DOMMatrixInit init)
    {
        init.validateAndFixup(context);
        return new Matrix(context, matrixOfInit(init), *init.is2D);
    }

} // namespace

// ---- DOMMatrixInit -------------------------------------------------------------

void DOMMatrixInit::validateAndFixup2D(ExecutionContext* context)
{
    // The pairs are tested in a fixed order, so with several conflicts the first one supplies the
    // message. Filling starts only after all six have passed.
    if (mismatch(a, m11))
        throwTypeErrorFor(context, "init.a and init.m11 do not match");
    if (mismatch(b, m12))
        throwTypeErrorFor(context, "init.b and init.m12 do not match");
    if (mismatch(c, m21))
        throwTypeErrorFor(context, "init.c and init.m21 do not match");
    if (mismatch(d, m22))
        throwTypeErrorFor(context, "init.d and init.m22 do not match");
    if (mismatch(e, m41))
        throwTypeErrorFor(context, "init.e and init.m41 do not match");
    if (mismatch(f, m42))
        throwTypeErrorFor(context, "init.f and init.m42 do not match");
    fillFromAlias(m11, a, 1);
    fillFromAlias(m12, b, 0);
    fillFromAlias(m21, c, 0);
    fillFromAlias(m22, d, 1);
    fillFromAlias(m41, e, 0);
    fillFromAlias(m42, f, 0);
}

void DOMMatrixInit::validateAndFixup(ExecutionContext* context)
{
    validateAndFixup2D(context);
    // NaN in one of these members fails its comparison, so such a dictionary counts as 3D.
    bool flat = m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m34 == 0
        && m43 == 0 && m33 == 1 && m44 == 1;
    if (flat) {
        // Only an absent is2D is filled in. An explicit false stays false even when the 3D members
        // hold the identity's values, and multiplySelf then clears its own flag too.
        if (!is2D)
            is2D = true;
        return;
    }
    if (!is2D)
        is2D = false;
    else if (*is2D)
        throwTypeErrorFor(context, "");
}

// ---- DOMMatrixReadOnly ----------------------------------------------------------

DOMMatrixReadOnly::DOMMatrixReadOnly(ExecutionContext* context)
    : m_context(context)
{
}

DOMMatrixReadOnly::DOMMatrixReadOnly(ExecutionContext* context, const SkMatrix44& matrix, bool is2D)
    : m_context(context)
    , m_matrix(matrix)
    , m_is2D(is2D)
{
}

DOMMatrixReadOnly* DOMMatrixReadOnly::create(ExecutionContext* context, String* transformList)
{
    return fromTransformList<DOMMatrixReadOnly>(context, transformList);
}

DOMMatrixReadOnly* DOMMatrixReadOnly::create(
    ExecutionContext* context, const double* values, size_t count)
{
    return fromSequence<DOMMatrixReadOnly>(context, values, count, kFailedToConstruct);
}

DOMMatrixReadOnly* DOMMatrixReadOnly::fromMatrix(ExecutionContext* context, DOMMatrixInit init)
{
    return fromInit<DOMMatrixReadOnly>(context, std::move(init));
}

DOMMatrixReadOnly* DOMMatrixReadOnly::fromFloat32Array(
    ExecutionContext* context, const float* values, size_t count)
{
    return fromTypedArray<DOMMatrixReadOnly>(context, values, count);
}

DOMMatrixReadOnly* DOMMatrixReadOnly::fromFloat64Array(
    ExecutionContext* context, const double* values, size_t count)
{
    return fromTypedArray<DOMMatrixReadOnly>(context, values, count);
}

ScriptBindingInstance* DOMMatrixReadOnly::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

bool DOMMatrixReadOnly::isIdentity() const
{
    // Compares the stored floats and ignores m_is2D, so a 3D matrix can be an identity. A NaN
    // element makes the result false, while -0 counts as 0.
    const SkMatrix44& identity = SkMatrix44::I();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (!(m_matrix.getFloat(row, column) == identity.getFloat(row, column)))
                return false;
        }
    }
    return true;
}

// The flag is set without looking at the other ten values, so call this on a matrix where they are
// still the identity's, such as the new one in fromSequence.
void DOMMatrixReadOnly::setElements2D(const double values[6])
{
    storeElement(1, 1, values[0]);
    storeElement(1, 2, values[1]);
    storeElement(2, 1, values[2]);
    storeElement(2, 2, values[3]);
    storeElement(4, 1, values[4]);
    storeElement(4, 2, values[5]);
    m_is2D = true;
}

void DOMMatrixReadOnly::setElements3D(const double values[16])
{
    // Index 13 gives column 13 / 4 + 1 = 4 and row 13 % 4 + 1 = 2, which is m42.
    for (int i = 0; i < 16; ++i)
        storeElement(i / 4 + 1, i % 4 + 1, values[i]);
    m_is2D = false;
}

void DOMMatrixReadOnly::throwTypeError(const char* message) const
{
    throwTypeErrorFor(m_context, message);
}

// The result is a DOMMatrix even when this object is read-only, and it takes over the 2D flag and
// the context. Changing the copy leaves this matrix as it was.
DOMMatrix* DOMMatrixReadOnly::mutableCopy() const
{
    return new DOMMatrix(m_context, m_matrix, m_is2D);
}

DOMMatrix* DOMMatrixReadOnly::translate(double tx, double ty, double tz) const
{
    return mutableCopy()->translateSelf(tx, ty, tz);
}

DOMMatrix* DOMMatrixReadOnly::scale(
    double sx, double sy, double sz, double ox, double oy, double oz) const
{
    return mutableCopy()->scaleSelf(sx, sy, sz, ox, oy, oz);
}

DOMMatrix* DOMMatrixReadOnly::scaleNonUniform(double sx, double sy) const
{
    // A z scale of 1 and an origin of zero keep the 2D flag as it was.
    return mutableCopy()->scaleSelf(sx, sy, 1, 0, 0, 0);
}

DOMMatrix* DOMMatrixReadOnly::scale3d(double scale, double ox, double oy, double oz) const
{
    return mutableCopy()->scale3dSelf(scale, ox, oy, oz);
}

// A single angle turns about the z axis, despite the parameter's name, so a 2D matrix stays 2D.
// With two angles the first one is about x instead.
DOMMatrix* DOMMatrixReadOnly::rotate(double rotX) const
{
    return mutableCopy()->rotateSelf(0, 0, rotX * kPiAsFloat / 180);
}

DOMMatrix* DOMMatrixReadOnly::rotate(double rotX, double rotY) const
{
    return mutableCopy()->rotateSelf(rotX * kPiAsFloat / 180, rotY * kPiAsFloat / 180, 0);
}

DOMMatrix* DOMMatrixReadOnly::rotate(double rotX, double rotY, double rotZ) const
{
    return mutableCopy()->rotateSelf(
        rotX * kPiAsFloat / 180, rotY * kPiAsFloat / 180, rotZ * kPiAsFloat / 180);
}

DOMMatrix* DOMMatrixReadOnly::rotateFromVector(double x, double y) const
{
    return mutableCopy()->rotateFromVectorSelf(x, y);
}

DOMMatrix* DOMMatrixReadOnly::rotateAxisAngle(double x, double y, double z, double angle) const
{
    return mutableCopy()->rotateAxisAngleSelf(x, y, z, angle);
}

DOMMatrix* DOMMatrixReadOnly::skewX(double sx) const { return mutableCopy()->skewXSelf(sx); }

DOMMatrix* DOMMatrixReadOnly::skewY(double sy) const { return mutableCopy()->skewYSelf(sy); }

DOMMatrix* DOMMatrixReadOnly::multiply(const DOMMatrixInit& other) const
{
    return mutableCopy()->multiplySelf(other);
}

// Negates the first column, which equals multiplying by a scale of -1 in x on the right. Negating
// a zero m13 or m14 gives -0, which the setters compare as equal to 0, so a 2D matrix stays 2D.
DOMMatrix* DOMMatrixReadOnly::flipX() const
{
    DOMMatrix* copy = mutableCopy();
    copy->setM11(-m11());
    copy->setM12(-m12());
    copy->setM13(-m13());
    copy->setM14(-m14());
    return copy;
}

DOMMatrix* DOMMatrixReadOnly::flipY() const
{
    DOMMatrix* copy = mutableCopy();
    copy->setM21(-m21());
    copy->setM22(-m22());
    copy->setM23(-m23());
    copy->setM24(-m24());
    return copy;
}

DOMMatrix* DOMMatrixReadOnly::inverse() const { return mutableCopy()->invertSelf(); }

void DOMMatrixReadOnly::toFloat32Values(float out[16]) const
{
    for (int i = 0; i < 16; ++i)
        out[i] = m_matrix.getFloat(i % 4, i / 4);
}

void DOMMatrixReadOnly::toFloat64Values(double out[16]) const
{
    for (int i = 0; i < 16; ++i)
        out[i] = m_matrix.get(i % 4, i / 4);
}

Kestrone::ValueRef* DOMMatrixReadOnly::toFloat32Array() const
{
    ScriptBindingInstance* instance = m_context ? m_context->scriptBindingInstance() : nullptr;
    if (!instance)
        return nullptr;
    float values[16];
    toFloat32Values(values);
    return instance->createFloat32ArrayOf(values, 16);
}

Kestrone::ValueRef* DOMMatrixReadOnly::toFloat64Array() const
{
    ScriptBindingInstance* instance = m_context ? m_context->scriptBindingInstance() : nullptr;
    if (!instance)
        return nullptr;
    double values[16];
    toFloat64Values(values);
    return instance->createFloat64ArrayOf(values, 16);
}

String* DOMMatrixReadOnly::toString() const
{
    std::string text;
    // The opening text must be in place before the first call, since its "(" is what tells the
    // first value to go without a comma.
    auto append = [&](double value) {
        if (text.back() != '(')
            text += ", ";
        text += numberText(value);
    };
    if (m_is2D) {
        text = "matrix(";
        for (double value : { a(), b(), c(), d(), e(), f() })
            append(value);
    } else {
        text = "matrix3d(";
        double values[16];
        toFloat64Values(values);
        for (double value : values)
            append(value);
    }
    text += ")";
    return String::fromASCII(text);
}

SerializedPlatformObjectData* DOMMatrixReadOnly::serialize(SerializingMap&)
{
    QUENDRIL_LOG_WARN(
        "Unsupported %s property: serialize", isDOMMatrix() ? "DOMMatrix" : "DOMMatrixReadOnly");
    return nullptr;
}

void DOMMatrixReadOnly::deserialize(SerializedPlatformObjectData*, DeserializingMap&) const
{
    QUENDRIL_LOG_WARN(
        "Unsupported %s property: deserialize", isDOMMatrix() ? "DOMMatrix" : "DOMMatrixReadOnly");
}

// ---- DOMMatrix ----------------------------------------------------------------

DOMMatrix::DOMMatrix(ExecutionContext* context)
    : DOMMatrixReadOnly(context)
{
}

DOMMatrix::DOMMatrix(ExecutionContext* context, const SkMatrix44& matrix, bool is2D)
    : DOMMatrixReadOnly(context, matrix, is2D)
{
}

DOMMatrix* DOMMatrix::create(ExecutionContext* context, String* transformList)
{
    return fromTransformList<DOMMatrix>(context, transformList);
}

DOMMatrix* DOMMatrix::create(ExecutionContext* context, const double* values, size_t count)
{
    return fromSequence<DOMMatrix>(context, values, count, kFailedToConstruct);
}

DOMMatrix* DOMMatrix::fromMatrix(ExecutionContext* context, DOMMatrixInit init)
{
    return fromInit<DOMMatrix>(context, std::move(init));
}

DOMMatrix* DOMMatrix::fromFloat32Array(ExecutionContext* context, const float* values, size_t count)
{
    return fromTypedArray<DOMMatrix>(context, values, count);
}

DOMMatrix* DOMMatrix::fromFloat64Array(
    ExecutionContext* context, const double* values, size_t count)
{
    return fromTypedArray<DOMMatrix>(context, values, count);
}

// Multiplies on the right, so the other matrix acts on a point before this one does. Validation
// comes first because it may throw, and nothing here has changed by then.
DOMMatrix* DOMMatrix::multiplySelf(DOMMatrixInit other)
{
    other.validateAndFixup(m_context);
    if (!*other.is2D)
        m_is2D = false;
    m_matrix.preConcat(matrixOfInit(other));
    return this;
}

DOMMatrix* DOMMatrix::preMultiplySelf(DOMMatrixInit other)
{
    other.validateAndFixup(m_context);
    if (!*other.is2D)
        m_is2D = false;
    // Multiplies on the left, so the other matrix acts on a point after this one.
    m_matrix.postConcat(matrixOfInit(other));
    return this;
}

DOMMatrix* DOMMatrix::translateSelf(double tx, double ty, double tz)
{
    if (tz != 0)
        m_is2D = false;
    m_matrix.preTranslate(tx, ty, tz);
    return this;
}

DOMMatrix* DOMMatrix::scaleSelf(double sx, double sy, double sz, double ox, double oy, double oz)
{
    // The flag is settled before the early return, so scales of 1 with a z origin of 5 leave the
    // values alone but still clear it.
    if (sz != 1 || oz != 0)
        m_is2D = false;
    if (sx == 1 && sy == 1 && sz == 1)
        return this;
    // Moving to the origin, scaling and moving back keeps the origin fixed. With sx 2 and ox 10 on
    // an identity, m41 becomes 10 - 2 * 10 = -10, and the point x = 10 maps to 20 - 10 = 10.
    bool hasOrigin = ox != 0 || oy != 0 || oz != 0;
    if (hasOrigin)
        m_matrix.preTranslate(ox, oy, oz);
    m_matrix.preScale(sx, sy, sz);
    if (hasOrigin)
        m_matrix.preTranslate(-ox, -oy, -oz);
    return this;
}

DOMMatrix* DOMMatrix::scale3dSelf(double scale, double ox, double oy, double oz)
{
    return scaleSelf(scale, scale, scale, ox, oy, oz);
}

// Collects the turns in the order z, y, x by right multiplication, so a point is turned about x
// first and about z last. Zero angles are skipped. A turn about x or y clears the flag whatever
// its size, even a full circle.
DOMMatrix* DOMMatrix::rotateSelf(double rotX, double rotY, double rotZ)
{
    SkMatrix44 rotation;
    auto turn = [&](double x, double y, double z, double radians) {
        SkMatrix44 step;
        step.setRotateAbout(x, y, z, static_cast<float>(radians));
        rotation.preConcat(step);
    };
    if (rotZ != 0)
        turn(0, 0, 1, rotZ);
    if (rotY != 0) {
        turn(0, 1, 0, rotY);
        m_is2D = false;
    }
    if (rotX != 0) {
        turn(1, 0, 0, rotX);
        m_is2D = false;
    }
    m_matrix.preConcat(rotation);
    return this;
}

DOMMatrix* DOMMatrix::rotateFromVectorSelf(double x, double y)
{
    // The vector (1, 1) gives a quarter of pi, and (0, 0) gives 0, which rotateSelf skips.
    return rotateSelf(0, 0, std::atan2(y, x));
}

DOMMatrix* DOMMatrix::rotateAxisAngleSelf(double x, double y, double z, double angle)
{
    // The conversion is done in single precision, unlike in rotate, so the two may differ in the
    // last digits for the same angle.
    float radians = static_cast<float>(angle) * 3.1415927f / 180;
    SkMatrix44 rotation;
    rotation.setRotateAbout(x, y, z, radians);
    // The axis alone decides here: one with an x or y part clears the flag even when the angle is
    // 0.
    if (x != 0 || y != 0)
        m_is2D = false;
    m_matrix.preConcat(rotation);
    return this;
}

// The x angle goes to m21 and the y angle to m12, so 45 degrees in x adds about one y to each x.
// Both cells belong to the 2D part, so the flag needs no change.
void DOMMatrix::skewSelf(double degreesX, double degreesY)
{
    SkMatrix44 skew;
    skew.set(0, 1, std::tan(degreesX * kPiAsFloat / 180));
    skew.set(1, 0, std::tan(degreesY * kPiAsFloat / 180));
    m_matrix.preConcat(skew);
}

DOMMatrix* DOMMatrix::skewXSelf(double sx)
{
    skewSelf(sx, 0);
    return this;
}

DOMMatrix* DOMMatrix::skewYSelf(double sy)
{
    skewSelf(0, sy);
    return this;
}

DOMMatrix* DOMMatrix::invertSelf()
{
    // The inverse goes into a separate matrix, so m_matrix is replaced only when the inversion
    // succeeds. The flag is then kept, as the inverse of a 2D matrix is 2D as well.
    SkMatrix44 inverse;
    if (m_matrix.invert(&inverse))
        m_matrix = inverse;
    else
        m_is2D = false;
    return this;
}

} // namespace Quendril
