// A small stand-in for the matrix layer the platform provides on devices:
// the 3x3 matrix (SkMatrix) and the 4x4 matrix (SkMatrix44) with the
// operations painting, layout and style use. Row-major; points are column
// vectors, so preConcat(m) applies m first and postConcat(m) last.
#pragma once

#include <cstdint>

using SkScalar = float;

struct SkPoint {
    SkScalar fX;
    SkScalar fY;

    static SkPoint Make(SkScalar x, SkScalar y) { return { x, y }; }
    bool operator==(const SkPoint& other) const { return fX == other.fX && fY == other.fY; }
};

struct SkRect {
    SkScalar fLeft;
    SkScalar fTop;
    SkScalar fRight;
    SkScalar fBottom;

    static SkRect MakeLTRB(SkScalar l, SkScalar t, SkScalar r, SkScalar b) { return { l, t, r, b }; }
    static SkRect MakeXYWH(SkScalar x, SkScalar y, SkScalar w, SkScalar h) { return { x, y, x + w, y + h }; }
    SkScalar width() const { return fRight - fLeft; }
    SkScalar height() const { return fBottom - fTop; }
    bool isEmpty() const { return !(fLeft < fRight && fTop < fBottom); }
    // The four corners clockwise from the top left.
    void toQuad(SkPoint quad[4]) const;
    bool operator==(const SkRect& other) const
    {
        return fLeft == other.fLeft && fTop == other.fTop && fRight == other.fRight && fBottom == other.fBottom;
    }
};

class SkMatrix {
public:
    enum TypeMask : uint8_t {
        kIdentity_Mask = 0,
        kTranslate_Mask = 0x01,
        kScale_Mask = 0x02,
        kAffine_Mask = 0x04,
        kPerspective_Mask = 0x08,
    };
    enum {
        kMScaleX,
        kMSkewX,
        kMTransX,
        kMSkewY,
        kMScaleY,
        kMTransY,
        kMPersp0,
        kMPersp1,
        kMPersp2,
    };

    SkMatrix() { setIdentity(); }
    static const SkMatrix& I();
    static SkMatrix MakeTrans(SkScalar dx, SkScalar dy);
    static SkMatrix MakeScale(SkScalar sx, SkScalar sy);
    static SkMatrix MakeAll(SkScalar scaleX, SkScalar skewX, SkScalar transX, SkScalar skewY, SkScalar scaleY,
        SkScalar transY, SkScalar persp0, SkScalar persp1, SkScalar persp2);

    void setIdentity();
    void setAll(SkScalar scaleX, SkScalar skewX, SkScalar transX, SkScalar skewY, SkScalar scaleY, SkScalar transY,
        SkScalar persp0, SkScalar persp1, SkScalar persp2);
    void setTranslate(SkScalar dx, SkScalar dy);
    void setScale(SkScalar sx, SkScalar sy);
    void set(int index, SkScalar value);

    SkScalar get(int index) const { return m_values[index]; }
    SkScalar operator[](int index) const { return m_values[index]; }
    SkScalar getScaleX() const { return m_values[kMScaleX]; }
    SkScalar getScaleY() const { return m_values[kMScaleY]; }
    SkScalar getSkewX() const { return m_values[kMSkewX]; }
    SkScalar getSkewY() const { return m_values[kMSkewY]; }
    SkScalar getTranslateX() const { return m_values[kMTransX]; }
    SkScalar getTranslateY() const { return m_values[kMTransY]; }

    // The kinds of transform present; computed on first use and cached.
    TypeMask getType() const;
    bool isIdentity() const { return getType() == kIdentity_Mask; }
    bool isTranslate() const { return !(getType() & ~kTranslate_Mask); }
    bool hasPerspective() const { return getType() & kPerspective_Mask; }
    // Axis-aligned rectangles stay axis-aligned rectangles.
    bool rectStaysRect() const;

    void preTranslate(SkScalar dx, SkScalar dy);
    void postTranslate(SkScalar dx, SkScalar dy);
    void preScale(SkScalar sx, SkScalar sy);
    void postScale(SkScalar sx, SkScalar sy);
    // A rotation by degrees (clockwise on a y-down surface) about the
    // point (px, py), applied before this matrix.
    void preRotate(SkScalar degrees, SkScalar px, SkScalar py);
    void preRotate(SkScalar degrees) { preRotate(degrees, 0, 0); }
    // A skew with the factors kx (x grows by kx * y) and ky (y grows by
    // ky * x), applied before this matrix.
    void preSkew(SkScalar kx, SkScalar ky);
    void preConcat(const SkMatrix& other);
    void postConcat(const SkMatrix& other);
    void setConcat(const SkMatrix& a, const SkMatrix& b);

    // False (and inverse untouched) when the matrix cannot be inverted.
    bool invert(SkMatrix* inverse) const;

    SkPoint mapXY(SkScalar x, SkScalar y) const;
    void mapPoints(SkPoint dst[], const SkPoint src[], int count) const;
    // The bounds of the mapped rectangle; true when it stays a rectangle.
    bool mapRect(SkRect* dst, const SkRect& src) const;
    bool mapRect(SkRect* rect) const { return mapRect(rect, *rect); }

    bool operator==(const SkMatrix& other) const;
    bool operator!=(const SkMatrix& other) const { return !(*this == other); }

private:
    static constexpr uint8_t kUnknown_Mask = 0x80;

    SkScalar m_values[9];
    mutable uint8_t m_typeMask { kUnknown_Mask };
};

// A 4x4 matrix for 3D transforms: sixteen single-precision values stored
// column by column, followed by the kind of transform (a type mask computed
// on demand). Products are formed in double precision and stored as floats.
// Points are column vectors: setConcat(a, b) is a x b, which applies b first.
class SkMatrix44 {
public:
    enum TypeMask : uint32_t {
        kIdentity_Mask = 0,
        kTranslate_Mask = 0x01,
        kScale_Mask = 0x02,
        kAffine_Mask = 0x04,
        kPerspective_Mask = 0x08,
        // The values were stored directly: the kind is computed again on
        // its next use.
        kUnknown_Mask = 0x80,
    };

    SkMatrix44() { setIdentity(); }
    explicit SkMatrix44(const SkMatrix&);
    static const SkMatrix44& I();

    void setIdentity();
    bool isIdentity() const { return getType() == kIdentity_Mask; }
    // The kind of transform; computed and cached when stale.
    uint32_t getType() const;
    // Marks the cached kind stale (after values were stored directly).
    void dirtyTypeMask() { m_typeMask = kUnknown_Mask; }
    uint32_t storedTypeMask() const { return m_typeMask; }

    double get(int row, int column) const { return m_values[column][row]; }
    // Stores the value as a float and marks the kind stale.
    void set(int row, int column, double value)
    {
        m_values[column][row] = static_cast<float>(value);
        m_typeMask = kUnknown_Mask;
    }
    float getFloat(int row, int column) const { return m_values[column][row]; }

    void setTranslate(double dx, double dy, double dz);
    // M = M x T.
    void preTranslate(double dx, double dy, double dz);
    // M = T x M.
    void postTranslate(double dx, double dy, double dz);
    void setScale(double sx, double sy, double sz);
    // M = M x S.
    void preScale(double sx, double sy, double sz);
    // A rotation by radians about the axis (x, y, z), which is normalised
    // first; an axis of length 0 (or not finite) gives the identity.
    void setRotateAbout(double x, double y, double z, double radians);
    void preConcat(const SkMatrix44& other);
    void postConcat(const SkMatrix44& other);
    void setConcat(const SkMatrix44& a, const SkMatrix44& b);
    // False (and inverse untouched) when the matrix cannot be inverted.
    bool invert(SkMatrix44* inverse) const;
    // (x, y, z, w) in, mapped vector out.
    void mapScalars(const double src[4], double dst[4]) const;
    // The 2D part: rows and columns x, y and w.
    SkMatrix toSkMatrix() const;

    bool operator==(const SkMatrix44& other) const;

private:
    float m_values[4][4];
    mutable uint32_t m_typeMask { kIdentity_Mask };
};
