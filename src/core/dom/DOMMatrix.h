// The 4x4 matrices of the geometry interfaces. The sixteen values live in
// an SkMatrix44 (single precision, column by column: mIJ is column I-1, row
// J-1), beside a flag that says the matrix is known to be 2D and that the
// operations keep by fixed rules: it is set only by the constructors,
// setElements2D/3D and fromMatrix, and otherwise only ever cleared.
//
// Failures are DOMExceptions created for the matrix's context: TypeErrors
// (code 105) for bad arguments, SyntaxError (12) for a string the transform
// grammar refuses. Every check runs before the first store, so a failed
// operation leaves its receiver unchanged.
#pragma once

#include "binding/ScriptWrappable.h"
#include "binding/Serializable.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstddef>
#include <optional>

namespace Quendril {

class DOMMatrix;
class ExecutionContext;
class String;

// What a script dictionary gives a matrix. The first part is the 2D
// dictionary; the 3D members default to the identity's values.
struct DOMMatrixInit {
    std::optional<double> a, b, c, d, e, f;
    std::optional<double> m11, m12, m21, m22, m41, m42;
    std::optional<bool> is2D;
    double m13 { 0 }, m14 { 0 }, m23 { 0 }, m24 { 0 }, m31 { 0 }, m32 { 0 }, m34 { 0 }, m43 { 0 };
    double m33 { 1 }, m44 { 1 };

    // Checks each alias pair (a and m11 ... f and m42: present together,
    // neither equal nor both NaN: TypeError) and fills each absent m-member
    // from its alias, else from the identity.
    void validateAndFixup2D(ExecutionContext*);
    // Also works out is2D from the 3D members: absent is2D becomes whether
    // they hold the identity's values; is2D true over other values is a
    // TypeError with an empty message.
    void validateAndFixup(ExecutionContext*);
};

class DOMMatrixReadOnly : public ScriptWrappable, public Serializable {
public:
    // The identity, 2D.
    explicit DOMMatrixReadOnly(ExecutionContext*);
    DOMMatrixReadOnly(ExecutionContext*, const SkMatrix44&, bool is2D);
    // The script constructor's forms: a transform list text (each function
    // applied in turn, as the transform property does; only absolute
    // lengths), or a sequence of 6 (2D) or 16 (3D, column order) values.
    static DOMMatrixReadOnly* create(ExecutionContext*, String* transformList);
    static DOMMatrixReadOnly* create(ExecutionContext*, const double* values, size_t count);
    static DOMMatrixReadOnly* fromMatrix(ExecutionContext*, DOMMatrixInit);
    // The elements of a typed array: 6 or 16, else TypeError.
    static DOMMatrixReadOnly* fromFloat32Array(
        ExecutionContext*, const float* values, size_t count);
    static DOMMatrixReadOnly* fromFloat64Array(
        ExecutionContext*, const double* values, size_t count);

    QUENDRIL_WRAPPER_OF(DOMMatrixReadOnly)
    ScriptBindingInstance* scriptBindingInstance() override;
    bool isSerializable() const override { return true; }
    Serializable* asSerializable() override { return this; }

    ExecutionContext* executionContext() const { return m_context; }
    const SkMatrix44& matrix() const { return m_matrix; }

    // Element mIJ (I the column, J the row, both 1 to 4).
    double element(int column, int row) const { return m_matrix.get(row - 1, column - 1); }
    double a() const { return element(1, 1); }
    double b() const { return element(1, 2); }
    double c() const { return element(2, 1); }
    double d() const { return element(2, 2); }
    double e() const { return element(4, 1); }
    double f() const { return element(4, 2); }
    double m11() const { return element(1, 1); }
    double m12() const { return element(1, 2); }
    double m13() const { return element(1, 3); }
    double m14() const { return element(1, 4); }
    double m21() const { return element(2, 1); }
    double m22() const { return element(2, 2); }
    double m23() const { return element(2, 3); }
    double m24() const { return element(2, 4); }
    double m31() const { return element(3, 1); }
    double m32() const { return element(3, 2); }
    double m33() const { return element(3, 3); }
    double m34() const { return element(3, 4); }
    double m41() const { return element(4, 1); }
    double m42() const { return element(4, 2); }
    double m43() const { return element(4, 3); }
    double m44() const { return element(4, 4); }
    bool is2D() const { return m_is2D; }
    // All sixteen floats equal the identity's.
    bool isIdentity() const;

    // Each returns a new DOMMatrix: a copy of this one with one operation
    // applied (angles in degrees).
    DOMMatrix* translate(double tx, double ty, double tz) const;
    DOMMatrix* scale(double sx, double sy, double sz, double ox, double oy, double oz) const;
    DOMMatrix* scaleNonUniform(double sx, double sy) const;
    DOMMatrix* scale3d(double scale, double ox, double oy, double oz) const;
    DOMMatrix* rotate(double rotX) const;
    DOMMatrix* rotate(double rotX, double rotY) const;
    DOMMatrix* rotate(double rotX, double rotY, double rotZ) const;
    DOMMatrix* rotateFromVector(double x, double y) const;
    DOMMatrix* rotateAxisAngle(double x, double y, double z, double angle) const;
    DOMMatrix* skewX(double sx) const;
    DOMMatrix* skewY(double sy) const;
    DOMMatrix* multiply(const DOMMatrixInit& other = DOMMatrixInit()) const;
    DOMMatrix* flipX() const;
    DOMMatrix* flipY() const;
    DOMMatrix* inverse() const;
    DOMMatrix* mutableCopy() const;

    // m11, m12, m13, m14, m21 ... m44.
    void toFloat32Values(float out[16]) const;
    void toFloat64Values(double out[16]) const;
    // The same as typed arrays of the context's script binding (null
    // without one).
    Kestrone::ValueRef* toFloat32Array() const;
    Kestrone::ValueRef* toFloat64Array() const;
    // "matrix(a, b, c, d, e, f)" when 2D, else "matrix3d(" and the sixteen
    // values in column order; each value as the shortest number text that
    // reads back to it.
    String* toString() const;

    // Not supported: each logs a warning; serialize gives null, so a
    // structured clone carries no matrix.
    SerializedPlatformObjectData* serialize(SerializingMap&) override;
    void deserialize(SerializedPlatformObjectData*, DeserializingMap&) const override;

    // Stores the six 2D values (m11, m12, m21, m22, m41, m42) and sets the
    // 2D flag; the other values stay.
    void setElements2D(const double values[6]);
    // Stores the sixteen values in column order and clears the 2D flag.
    void setElements3D(const double values[16]);

protected:
    // Stores one element as a float; the matrix kind goes stale.
    void storeElement(int column, int row, double value)
    {
        m_matrix.set(row - 1, column - 1, value);
    }
    [[noreturn]] void throwTypeError(const char* message) const;

    ExecutionContext* m_context;
    SkMatrix44 m_matrix;
    bool m_is2D { true };
};

class DOMMatrix final : public DOMMatrixReadOnly {
public:
    explicit DOMMatrix(ExecutionContext*);
    DOMMatrix(ExecutionContext*, const SkMatrix44&, bool is2D);
    static DOMMatrix* create(ExecutionContext*, String* transformList);
    static DOMMatrix* create(ExecutionContext*, const double* values, size_t count);
    static DOMMatrix* fromMatrix(ExecutionContext*, DOMMatrixInit);
    static DOMMatrix* fromFloat32Array(ExecutionContext*, const float* values, size_t count);
    static DOMMatrix* fromFloat64Array(ExecutionContext*, const double* values, size_t count);

    QUENDRIL_WRAPPER_OF(DOMMatrix)

    // The setters store the value; the 3D members clear the 2D flag when
    // the value is not the identity's (0, or 1 for m33 and m44).
    void setA(double value) { storeElement(1, 1, value); }
    void setB(double value) { storeElement(1, 2, value); }
    void setC(double value) { storeElement(2, 1, value); }
    void setD(double value) { storeElement(2, 2, value); }
    void setE(double value) { storeElement(4, 1, value); }
    void setF(double value) { storeElement(4, 2, value); }
    void setM11(double value) { storeElement(1, 1, value); }
    void setM12(double value) { storeElement(1, 2, value); }
    void setM13(double value) { setElement3D(1, 3, value, 0); }
    void setM14(double value) { setElement3D(1, 4, value, 0); }
    void setM21(double value) { storeElement(2, 1, value); }
    void setM22(double value) { storeElement(2, 2, value); }
    void setM23(double value) { setElement3D(2, 3, value, 0); }
    void setM24(double value) { setElement3D(2, 4, value, 0); }
    void setM31(double value) { setElement3D(3, 1, value, 0); }
    void setM32(double value) { setElement3D(3, 2, value, 0); }
    void setM33(double value) { setElement3D(3, 3, value, 1); }
    void setM34(double value) { setElement3D(3, 4, value, 0); }
    void setM41(double value) { storeElement(4, 1, value); }
    void setM42(double value) { storeElement(4, 2, value); }
    void setM43(double value) { setElement3D(4, 3, value, 0); }
    void setM44(double value) { setElement3D(4, 4, value, 1); }

    // Each changes this matrix and returns it.
    DOMMatrix* multiplySelf(DOMMatrixInit other = DOMMatrixInit());
    DOMMatrix* preMultiplySelf(DOMMatrixInit other = DOMMatrixInit());
    DOMMatrix* translateSelf(double tx, double ty, double tz);
    DOMMatrix* scaleSelf(double sx, double sy, double sz, double ox, double oy, double oz);
    DOMMatrix* scale3dSelf(double scale, double ox, double oy, double oz);
    // Angles in radians (SVG passes radians).
    DOMMatrix* rotateSelf(double rotX, double rotY, double rotZ);
    DOMMatrix* rotateFromVectorSelf(double x, double y);
    // The angle in degrees.
    DOMMatrix* rotateAxisAngleSelf(double x, double y, double z, double angle);
    DOMMatrix* skewXSelf(double sx);
    DOMMatrix* skewYSelf(double sy);
    // A matrix that cannot be inverted keeps its values and stops being
    // 2D.
    DOMMatrix* invertSelf();

private:
    void setElement3D(int column, int row, double value, double identityValue)
    {
        storeElement(column, row, value);
        if (!(value == identityValue))
            m_is2D = false;
    }
    void skewSelf(double degreesX, double degreesY);
};

} // namespace Quendril
