/*
 * Holds one function of an SVG transform attribute as a kind and an argument list, and mirrors it
 * in a DOMMatrix that scripts may change in place. The setters check their input, build new
 * arguments and pass them to replaceFunction, which refreshes the matrix and has the owner write
 * its attribute. As the matrix does not report changes, the getters first compare it with a
 * snapshot and take over any difference. Drawing does not use the DOMMatrix: toSkMatrix works from
 * the arguments, with the owner at hand to resolve relative lengths.
 */
#include "core/svg/SVGTransform.h"

#include "core/css/values/CSSAngle.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/dom/DOMException.h"
#include "core/dom/DOMMatrix.h"
#include "core/style/Length.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGException.h"
#include "platform/logging/Assertions.h"
#include "platform/stubs/engine/skia/SkMatrix.h"
#include "platform/text/String.h"

#include <cmath>
#include <string>

namespace Quendril {

namespace {

// Indexed by the kind number, so the order must follow the kinds of CSSTransformFunctionList.
const char* const functionNames[] = { "", "matrix", "matrix3d", "translate", "translate3d", "translateX",
    "translateY", "translateZ", "scale", "scale3d", "scaleX", "scaleY", "scaleZ", "rotate", "rotate3D", "skew",
    "skewX", "skewY", "perspective" };

// Four entries to a column: indexes 12 and 13 hold the x and y translation.
constexpr double kIdentity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

// The number an argument stands for: a length's number after absolute
// units became pixels (and, with an element to measure by, font- and
// viewport-relative units too), an angle in degrees, a number as it is.
float argumentNumber(const CSSStyleValueList* arguments, uint64_t index, float fallback, const Element* lengths = nullptr)
{
    // A missing argument takes the caller's fallback, which is how the optional arguments of the
    // functions get their defaults.
    if (!arguments || index >= arguments->size())
        return fallback;
    const CSSStyleValuePair& pair = arguments->at(index);
    switch (pair.valueKind) {
    case CSSStyleValuePair::kLength: {
        Length length = CSSLength::fromPayload(pair.value).toLength();
        if (!lengths)
            return length.value();
        // Percentages within the length are measured against zero, and a result that is not finite
        // gives way to the fallback.
        float pixels = length.toPixelValueForNode(LayoutUnit(), lengths);
        return std::isfinite(pixels) ? pixels : fallback;
    }
    case CSSStyleValuePair::kAngle:
        return CSSAngle::fromPayload(pair.value).toDegreeValue();
    case CSSStyleValuePair::kNumber:
        return pair.floatValue();
    case CSSStyleValuePair::kPercentage:
        // A transform attribute has no reference box: a percentage moves
        // nothing.
        return 0;
    default:
        return fallback;
    }
}

CSSStyleValueList* newArguments() { return CSSStyleValueList::create(CSSStyleValueList::CommaSpace); }

void appendLength(CSSStyleValueList* list, float pixels)
{
    list->appendValue(CSSStyleValuePair::kLength, CSSLength(CSSLength::Px, pixels).toPayload(), 0);
}

void appendAngle(CSSStyleValueList* list, float degrees)
{
    list->appendValue(CSSStyleValuePair::kAngle, CSSAngle(CSSAngle::Deg, degrees).toPayload(), 0);
}

// The six values (a, b, c, d, e, f) of the 2D kinds; false for the others.
bool matrixValues(uint32_t kind, const CSSStyleValueList* arguments, double out[6], const Element* lengths = nullptr)
{
    using K = CSSTransformFunctionList;
    // The output starts as the identity, even for kinds that end in false. The cases below set
    // only what differs, and drawingMatrixValues relies on that too.
    for (int i = 0; i < 6; ++i)
        out[i] = (i == 0 || i == 3) ? 1 : 0;
    switch (kind) {
    case K::Matrix:
        if (!arguments)
            return true;
        for (uint64_t i = 0; i < 6; ++i)
            out[i] = argumentNumber(arguments, i, out[i], lengths);
        return true;
    case K::Translate:
        // translate(tx) moves along x only, as in SVG.
        out[4] = argumentNumber(arguments, 0, 0, lengths);
        out[5] = argumentNumber(arguments, 1, 0, lengths);
        return true;
    case K::Scale:
        out[0] = argumentNumber(arguments, 0, 1, lengths);
        // A missing second factor repeats the first: scale(2) gives a = 2 and d = 2.
        out[3] = argumentNumber(arguments, 1, static_cast<float>(out[0]), lengths);
        return true;
    case K::Rotate: {
        // A centre missing its y turns about y 0.
        double radians = argumentNumber(arguments, 0, 0, lengths) * 3.14159265358979323846 / 180;
        double cx = argumentNumber(arguments, 1, 0, lengths), cy = argumentNumber(arguments, 2, 0, lengths);
        double cosine = std::cos(radians), sine = std::sin(radians);
        out[0] = cosine;
        out[1] = sine;
        out[2] = -sine;
        out[3] = cosine;
        // The translation keeps the centre in place. For rotate(90 10 0) the cosine is 0 and the
        // sine 1, so e = 10 and f = -10; the point (10, 0) then maps to x = 0 + 10 = 10 and y = 10
        // - 10 = 0, which is itself.
        out[4] = cx - cosine * cx + sine * cy;
        out[5] = cy - sine * cx - cosine * cy;
        return true;
    }
    case K::SkewX:
        // skewX(45) gives c = 1, so a point moves along x by as much as its y.
        out[2] = std::tan(argumentNumber(arguments, 0, 0, lengths) * 3.14159265358979323846 / 180);
        return true;
    case K::SkewY:
        out[1] = std::tan(argumentNumber(arguments, 0, 0, lengths) * 3.14159265358979323846 / 180);
        return true;
    default:
        return false;
    }
}

// matrixValues, and the 2D part of the CSS kinds a transform attribute also
// takes (translateX, scale3d, skew, ...); false for those without one.
bool drawingMatrixValues(uint32_t kind, const CSSStyleValueList* arguments, double out[6], const Element* lengths)
{
    using K = CSSTransformFunctionList;
    if (matrixValues(kind, arguments, out, lengths))
        return true;
    constexpr double radiansPerDegree = 3.14159265358979323846 / 180;
    switch (kind) {
    case K::Matrix3d: {
        if (!arguments)
            return true;
        // The places of a, b, c, d, e and f among the sixteen column-ordered entries. setMatrix
        // uses the same six in the other direction.
        const uint64_t indices[6] = { 0, 1, 4, 5, 12, 13 };
        for (int i = 0; i < 6; ++i)
            out[i] = argumentNumber(arguments, indices[i], out[i], lengths);
        return true;
    }
    case K::Translate3d:
        out[4] = argumentNumber(arguments, 0, 0, lengths);
        out[5] = argumentNumber(arguments, 1, 0, lengths);
        return true;
    case K::TranslateX:
        out[4] = argumentNumber(arguments, 0, 0, lengths);
        return true;
    case K::TranslateY:
        out[5] = argumentNumber(arguments, 0, 0, lengths);
        return true;
    case K::Scale3d:
        out[0] = argumentNumber(arguments, 0, 1, lengths);
        // Unlike scale, a missing y factor here is 1 and does not repeat x.
        out[3] = argumentNumber(arguments, 1, 1, lengths);
        return true;
    case K::ScaleX:
        out[0] = argumentNumber(arguments, 0, 1, lengths);
        return true;
    case K::ScaleY:
        out[3] = argumentNumber(arguments, 0, 1, lengths);
        return true;
    case K::Skew:
        out[2] = std::tan(argumentNumber(arguments, 0, 0, lengths) * radiansPerDegree);
        out[1] = std::tan(argumentNumber(arguments, 1, 0, lengths) * radiansPerDegree);
        return true;
    // These kinds act on depth alone, so their 2D part is the identity already in out.
    case K::TranslateZ:
    case K::ScaleZ:
    case K::Perspective:
        return true;
    default:
        return false;
    }
}

} // namespace

SVGTransform::SVGTransform(
    SVGElement* owner, const QualifiedName& attributeName, uint32_t kind, CSSStyleValueList* arguments, bool readOnly)
    : m_owner(owner)
    , m_attributeName(attributeName)
    , m_kind(kind)
    , m_arguments(arguments)
    , m_matrix(new DOMMatrix(owner ? owner->executionContext() : nullptr))
    , m_readOnly(readOnly)
{
    // The snapshot needs a value here, because updateMatrix leaves it alone for kinds without a
    // matrix of their own, such as translateX.
    for (int i = 0; i < 16; ++i)
        m_snapshot[i] = kIdentity[i];
    updateMatrix();
}

ScriptBindingInstance* SVGTransform::scriptBindingInstance()
{
    return m_owner ? m_owner->scriptBindingInstance() : nullptr;
}

const char* SVGTransform::functionName(uint32_t kind)
{
    // A kind past the end of the table stops the program instead of reading beyond it.
    if (kind >= sizeof(functionNames) / sizeof(functionNames[0]))
        RELEASE_ASSERT_NOT_REACHED();
    return functionNames[kind];
}

uint16_t SVGTransform::typeOfKind(uint32_t kind)
{
    using K = CSSTransformFunctionList;
    switch (kind) {
    case K::Matrix:
        return Matrix;
    case K::Translate:
        return Translate;
    case K::Scale:
        return Scale;
    case K::Rotate:
        return Rotate;
    case K::SkewX:
        return SkewX;
    case K::SkewY:
        return SkewY;
    // The CSS kinds outside the six of SVG, matrix3d among them, are reported as Unknown.
    default:
        return Unknown;
    }
}

bool SVGTransform::isDetached() const
{
    // An empty attribute name is the mark of a detached transform; there is no separate flag.
    String* name = m_attributeName.localName();
    return !name || name->isEmpty();
}

// The owner is kept, so exceptions and lengths still have an element to refer to, but
// replaceFunction no longer writes an attribute.
void SVGTransform::detach() { m_attributeName = QualifiedName(nullptr, nullptr, String::emptyString); }

void SVGTransform::attach(SVGElement* owner, const QualifiedName& attributeName)
{
    m_owner = owner;
    m_attributeName = attributeName;
}

void SVGTransform::updateMatrix()
{
    double values[6];
    // Relative lengths are not measured in this method, as no element is passed along; only
    // toSkMatrix does that. A matrix3d without arguments gets past both branches and leaves the
    // matrix unchanged.
    if (m_kind == CSSTransformFunctionList::Matrix3d && m_arguments) {
        double all[16];
        for (uint64_t i = 0; i < 16; ++i)
            all[i] = argumentNumber(m_arguments, i, static_cast<float>(kIdentity[i]));
        m_matrix->setElements3D(all);
    } else if (matrixValues(m_kind, m_arguments, values)) {
        // Resets all sixteen entries first, since setElements2D is given only six values and the
        // matrix may still hold 3D entries from an earlier matrix3d.
        m_matrix->setElements3D(kIdentity);
        m_matrix->setElements2D(values);
    } else {
        // Kinds without a 2D matrix leave it as it is.
        return;
    }
    // Taken after the write, so that takeInLiveMatrixChange does not mistake this update for a
    // script's change.
    m_matrix->toFloat64Values(m_snapshot);
}

void SVGTransform::takeInLiveMatrixChange()
{
    double now[16];
    m_matrix->toFloat64Values(now);
    for (int i = 0; i < 16; ++i) {
        // NaN entries compare unequal only when their bits differ.
        if (now[i] == m_snapshot[i] || (std::isnan(now[i]) && std::isnan(m_snapshot[i])))
            continue;
        // One difference is enough, as setMatrix reads the whole matrix. A rotate whose matrix a
        // script has changed turns into a matrix (or matrix3d), so type() follows and angle()
        // becomes 0. The writable check applies here as well: on a read-only transform the getter
        // throws.
        setMatrix(m_matrix);
        return;
    }
}

uint16_t SVGTransform::type()
{
    takeInLiveMatrixChange();
    return typeOfKind(m_kind);
}

DOMMatrix* SVGTransform::matrix()
{
    takeInLiveMatrixChange();
    return m_matrix;
}

float SVGTransform::angle()
{
    takeInLiveMatrixChange();
    using K = CSSTransformFunctionList;
    // The first argument is an angle for these three kinds only; for a translate it would be a
    // distance.
    if (m_kind == K::Rotate || m_kind == K::SkewX || m_kind == K::SkewY)
        return argumentNumber(m_arguments, 0, 0);
    return 0;
}

void SVGTransform::checkWritable() const
{
    if (m_readOnly)
        throwSVGException(m_owner, DOMException::NoModificationAllowedError);
}

void SVGTransform::replaceFunction(uint32_t kind, CSSStyleValueList* arguments)
{
    // Kind, arguments and matrix must be in place before the owner is called, because the
    // attribute text is made from the current values. A detached transform changes without
    // touching an attribute.
    m_kind = kind;
    m_arguments = arguments;
    updateMatrix();
    if (m_owner && !isDetached())
        m_owner->synchronizeAttribute(m_attributeName);
}

void SVGTransform::setMatrix(DOMMatrixReadOnly* matrix)
{
    // The check comes before the null test, so a read-only transform throws even for a null
    // matrix.
    checkWritable();
    if (!matrix)
        return;
    CSSStyleValueList* arguments = newArguments();
    double values[16];
    // The values are copied out before anything changes, because takeInLiveMatrixChange passes
    // m_matrix itself, which replaceFunction then rewrites.
    matrix->toFloat64Values(values);
    if (matrix->is2D()) {
        const int indices[6] = { 0, 1, 4, 5, 12, 13 };
        for (int index : indices)
            arguments->appendNumber(static_cast<float>(values[index]));
        replaceFunction(CSSTransformFunctionList::Matrix, arguments);
    } else {
        for (double value : values)
            arguments->appendNumber(static_cast<float>(value));
        replaceFunction(CSSTransformFunctionList::Matrix3d, arguments);
    }
}

void SVGTransform::setTranslate(float tx, float ty)
{
    // The checks stand before any change, here and in the setters below, so a call that throws
    // leaves the transform and its attribute as they were.
    checkWritable();
    checkFiniteSVGNumber(m_owner, tx);
    checkFiniteSVGNumber(m_owner, ty);
    CSSStyleValueList* arguments = newArguments();
    appendLength(arguments, tx);
    appendLength(arguments, ty);
    replaceFunction(CSSTransformFunctionList::Translate, arguments);
}

void SVGTransform::setScale(float sx, float sy)
{
    checkWritable();
    checkFiniteSVGNumber(m_owner, sx);
    checkFiniteSVGNumber(m_owner, sy);
    CSSStyleValueList* arguments = newArguments();
    // Factors are stored as plain numbers, whereas distances are stored as pixel lengths and turns
    // as degrees.
    arguments->appendNumber(sx);
    arguments->appendNumber(sy);
    replaceFunction(CSSTransformFunctionList::Scale, arguments);
}

void SVGTransform::setRotate(float angle, float cx, float cy)
{
    checkWritable();
    checkFiniteSVGNumber(m_owner, angle);
    checkFiniteSVGNumber(m_owner, cx);
    checkFiniteSVGNumber(m_owner, cy);
    CSSStyleValueList* arguments = newArguments();
    appendAngle(arguments, angle);
    // The centre is stored even when it is 0, 0, so the text of the function then has three
    // arguments.
    appendLength(arguments, cx);
    appendLength(arguments, cy);
    replaceFunction(CSSTransformFunctionList::Rotate, arguments);
}

void SVGTransform::setSkewX(float angle)
{
    checkWritable();
    checkFiniteSVGNumber(m_owner, angle);
    CSSStyleValueList* arguments = newArguments();
    appendAngle(arguments, angle);
    replaceFunction(CSSTransformFunctionList::SkewX, arguments);
}

void SVGTransform::setSkewY(float angle)
{
    checkWritable();
    checkFiniteSVGNumber(m_owner, angle);
    CSSStyleValueList* arguments = newArguments();
    appendAngle(arguments, angle);
    replaceFunction(CSSTransformFunctionList::SkewY, arguments);
}

String* SVGTransform::toString() const
{
    std::string text = functionName(m_kind);
    text += '(';
    uint64_t count = m_arguments ? m_arguments->size() : 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (i)
            text += ' ';
        uint8_t kind = m_arguments->at(i).valueKind;
        // Units are dropped: lengths and angles are written as bare numbers, so an angle of
        // 0.5turn comes out as 180.
        if (kind == CSSStyleValuePair::kLength || kind == CSSStyleValuePair::kAngle
            || kind == CSSStyleValuePair::kNumber)
            text += String::fromFloat(argumentNumber(m_arguments, i, 0))->toUTF8String();
    }
    text += ')';
    return String::fromUTF8(text);
}

void SVGTransform::toSkMatrix(SkMatrix& out) const
{
    double values[6];
    // Drawing measures font-relative lengths by the owner element.
    if (!drawingMatrixValues(m_kind, m_arguments, values, m_owner)) {
        // A function without a 2D matrix draws as the identity, so it has no effect on the
        // picture.
        out.setIdentity();
        return;
    }
    // Skia takes the matrix row by row, while values runs a, b, c, d, e, f by columns; hence the
    // order 0, 2, 4 and then 1, 3, 5.
    out.setAll(static_cast<float>(values[0]), static_cast<float>(values[2]), static_cast<float>(values[4]),
        static_cast<float>(values[1]), static_cast<float>(values[3]), static_cast<float>(values[5]), 0, 0, 1);
}

} // namespace Quendril
