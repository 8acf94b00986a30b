/*
 * Parses SVG lengths and holds the length, angle and number objects that scripts read and change.
 * Lengths and angles store a number with its unit; value() converts to user units or degrees on
 * demand, and setValue converts back into the unit held. The setters check first, store next and
 * then let the owner's attribute follow, so a rejected value leaves the object as it was. While a
 * length reads its attribute, m_readingAttribute holds back that write. An object without an owner
 * changes only itself.
 */
#include "core/svg/SVGLength.h"

#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSUnitConversion.h"
#include "core/css/values/StyleLengthParsers.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/layout/Frame.h"
#include "core/layout/FrameBox.h"
#include "core/page/BrowsingContext.h"
#include "core/style/Length.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGException.h"
#include "core/svg/SVGSVGElement.h"
#include "platform/logging/Logging.h"
#include "platform/text/StringBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Quendril {

// Reads one number with an optional unit into the pair. With percentages allowed, "50%" gives
// kPercentage 0.5; "12" needs kAllowUnitless and gives 12 Px, while "0" passes without it. The
// pair may already be written when trailing text makes the result false, so use it only after
// true.
bool parseLengthValue(const char* text, size_t length, uint32_t flags, CSSStyleValuePair& pair)
{
    CSSValueScanner scanner(text, length);
    if (!parseNumber(scanner))
        return false;
    float number = scanner.number;
    if ((number < 0 && !(flags & kAllowNegative)) || !isFiniteCSSNumber(number))
        return false;
    bool hasUnit = scanner.readIdentifier((flags & kAllowPercentage) ? uint32_t(CSSValueScanner::kIdentifierPercent) : 0u);
    const std::string& unit = scanner.word;
    if (!hasUnit && ((flags & kAllowUnitless) || number == 0)) {
        pair.valueKind = CSSStyleValuePair::kLength;
        pair.value = CSSLength(CSSLength::Px, number).toPayload();
    } else if (hasUnit && isLengthUnitName(unit.data(), unit.size())) {
        pair.valueKind = CSSStyleValuePair::kLength;
        pair.value = CSSLength(CSSLength::unitFromText(unit.data(), unit.size()), number).toPayload();
    } else if (hasUnit && (flags & kAllowPercentage) && unit == "%") {
        pair.valueKind = CSSStyleValuePair::kPercentage;
        pair.setFloatValue(number / 100);
    } else {
        return false;
    }
    return scanner.atEnd();
}

namespace {

void warnUnsupportedUnit(const char* function, int line, int unitType)
{
    logWithLocation(LogPriorityWarn, sourceBaseName(__FILE__), function, line,
        "Unsupported Unsupported unit type in svg (type: %d)", unitType);
}

const char* lengthSuffix(uint16_t unitType)
{
    // Indexed by the unit type, from unknown at 0 to pc at 10. Unknown, number, em and ex have
    // empty suffixes, so their text is the bare number.
    static const char* const suffixes[] = { "", "", "%", "", "", "px", "cm", "mm", "in", "pt", "pc" };
    return unitType <= SVGLength::SVG_LENGTHTYPE_PC ? suffixes[unitType] : "";
}

// The number followed by its suffix, as %g writes it.
String* numberWithSuffix(float number, const char* suffix)
{
    String* text = String::fromFloat(number);
    if (!*suffix)
        return text;
    StringBuilder builder;
    builder.appendString(text);
    builder.appendString(suffix);
    return builder.finalize();
}

// The units that convert without a font or a frame. Percentage, em and ex lie between number and
// px, which is why the test is not one range.
bool isAbsoluteLengthUnit(uint16_t unitType)
{
    return unitType == SVGLength::SVG_LENGTHTYPE_NUMBER
        || (unitType >= SVGLength::SVG_LENGTHTYPE_PX && unitType <= SVGLength::SVG_LENGTHTYPE_PC);
}

// A number in the unit from user units, and back.
float fromUserUnits(uint16_t unitType, float x)
{
    // Number and px are user units already and take the default, as do the types without a
    // conversion. 96 user units give 1in, 72pt or 6pc, and toUserUnits has to undo the same cases.
    switch (unitType) {
    case SVGLength::SVG_LENGTHTYPE_CM:
        return pxToCm(x);
    case SVGLength::SVG_LENGTHTYPE_MM:
        return pxToMm(x);
    case SVGLength::SVG_LENGTHTYPE_IN:
        return pxToIn(x);
    case SVGLength::SVG_LENGTHTYPE_PT:
        return pxToPt(x);
    case SVGLength::SVG_LENGTHTYPE_PC:
        return pxToPc(x);
    default:
        return x;
    }
}

float toUserUnits(uint16_t unitType, float v)
{
    switch (unitType) {
    case SVGLength::SVG_LENGTHTYPE_CM:
        return cmToPx(v);
    case SVGLength::SVG_LENGTHTYPE_MM:
        return mmToPx(v);
    case SVGLength::SVG_LENGTHTYPE_IN:
        return inToPx(v);
    case SVGLength::SVG_LENGTHTYPE_PT:
        return ptToPx(v);
    case SVGLength::SVG_LENGTHTYPE_PC:
        return pcToPx(v);
    default:
        return v;
    }
}

// The user-unit scale of an outer svg frame: with a viewBox, the smaller of
// the viewBox's width and height over the frame's content width and height;
// otherwise 1.
float userUnitScale(const Frame* frame)
{
    Node* node = frame->node();
    if (!frame->isFrameSVGSVGBox() || !node || !node->isSVGSVGElement() || !frame->isFrameBox())
        return 1;
    auto* svg = static_cast<SVGSVGElement*>(node);
    auto* box = static_cast<const FrameBox*>(frame);
    float width = box->contentWidth().toFloat();
    float height = box->contentHeight().toFloat();
    if (!svg->hasViewBox() || width <= 0 || height <= 0)
        return 1;
    // A 100 by 50 viewBox in a 200 by 200 content box gives min(0.5, 0.25), so 0.25 user units per
    // pixel.
    return std::min(svg->viewBox().width / width, svg->viewBox().height / height);
}

} // namespace

// ---- SVGLength ----------------------------------------------------------------

SVGLength::SVGLength(SVGElement* owner, const QualifiedName& attributeName)
    : m_owner(owner)
    , m_attributeName(attributeName)
{
}

SVGLength::SVGLength(SVGElement* owner, const QualifiedName& attributeName, uint16_t unitType, float value)
    : m_owner(owner)
    , m_attributeName(attributeName)
    , m_unitType(unitType)
    , m_valueInSpecifiedUnits(value)
    , m_specified(true)
{
}

ScriptBindingInstance* SVGLength::scriptBindingInstance()
{
    return m_owner ? m_owner->scriptBindingInstance() : nullptr;
}

// The setters have no return after this call and count on the exception to stop them before they
// store anything.
void SVGLength::fail(uint16_t code, const char* message) const
{
    throwSVGException(m_owner, code, message);
}

void SVGLength::checkFinite(float x) const
{
    checkFiniteSVGNumber(m_owner, x);
}

// Does nothing for a length without an owner, document or browsing context, so free lengths can be
// read too.
void SVGLength::updateLayout() const
{
    Document* document = m_owner ? m_owner->ownerDocument() : nullptr;
    if (BrowsingContext* context = document ? document->browsingContext() : nullptr)
        context->layoutIfNeeded();
}

// Measures the stored number as a percentage of the parent frame's content width, then scales it
// to user units. With 50%, a parent 200px wide and a viewBox half the size of the svg box, that is
// 100px and then 50. Without a frame or a parent frame the result is 0. The unit type is not
// consulted here.
float SVGLength::percentageValue() const
{
    Frame* frame = m_owner ? m_owner->frame() : nullptr;
    Frame* parent = frame ? frame->parent() : nullptr;
    if (!parent)
        return 0;
    // The outer svg frame whose user units the result is in, else the
    // topmost frame reached.
    const Frame* viewport = parent;
    for (const Frame* up = parent; up; up = up->parent()) {
        viewport = up;
        if (up->isFrameReplaced() && up->isFrameSVGSVGBox())
            break;
    }
    // The width serves every length, whatever its axis.
    LayoutUnit base = parent->isFrameBox() ? static_cast<const FrameBox*>(parent)->contentWidth() : LayoutUnit();
    Length length(m_valueInSpecifiedUnits / 100, Length::Percent);
    LayoutUnit pixels = LayoutUnit::fromFloat(length.toPixelValueForNode(base, m_owner));
    return LayoutUnit::fromFloat(pixels.toFloat() * userUnitScale(viewport)).toFloat();
}

// The view keeps a pointer, not a copy: its getters forward to the viewed length and so follow
// later changes, while its setters throw and readFromAttribute leaves it alone.
SVGLength* SVGLength::createReadOnlyView(SVGLength* viewed)
{
    auto* view = new SVGLength(viewed->m_owner, viewed->m_attributeName);
    view->m_viewed = viewed;
    view->m_readOnly = true;
    return view;
}

float SVGLength::value()
{
    if (m_viewed)
        return m_viewed->value();
    switch (m_unitType) {
    case SVG_LENGTHTYPE_PERCENTAGE:
        return percentageValue();
    case SVG_LENGTHTYPE_UNKNOWN:
    case SVG_LENGTHTYPE_EMS:
    case SVG_LENGTHTYPE_EXS:
        warnUnsupportedUnit(__func__, __LINE__, m_unitType);
        return 0;
    default:
        updateLayout();
        return toUserUnits(m_unitType, m_valueInSpecifiedUnits);
    }
}

void SVGLength::setValue(float userUnits)
{
    if (m_viewed)
        fail(DOMException::NoModificationAllowedError);
    // User units are not converted into a percentage, em or ex here, so such a length stays
    // unchanged and a warning is logged.
    if (!isAbsoluteLengthUnit(m_unitType)) {
        warnUnsupportedUnit(__func__, __LINE__, m_unitType);
        return;
    }
    setValueInSpecifiedUnits(fromUserUnits(m_unitType, userUnits));
}

float SVGLength::valueInSpecifiedUnits()
{
    if (m_viewed)
        return m_viewed->valueInSpecifiedUnits();
    updateLayout();
    return m_valueInSpecifiedUnits;
}

void SVGLength::setValueInSpecifiedUnits(float value)
{
    if (m_readOnly)
        fail(DOMException::NoModificationAllowedError);
    checkFinite(value);
    // Set together with the number before the owner is told, since valueAsString builds its text
    // only for a specified length.
    m_specified = true;
    m_valueInSpecifiedUnits = value;
    // A value that was just read from the attribute must not be written back to it, or reading
    // would rewrite the attribute's own text.
    if (m_owner && !m_readingAttribute)
        m_owner->synchronizeAttribute(m_attributeName);
}

void SVGLength::readFromAttribute(String* text)
{
    if (m_readOnly)
        return;
    // A missing or empty attribute resets the length to the number 0 and clears m_specified. Text
    // that does not parse takes the other path and keeps the old value, because setValueAsString
    // returns before it stores.
    if (!text || text->isEmpty()) {
        m_unitType = SVG_LENGTHTYPE_NUMBER;
        m_valueInSpecifiedUnits = 0;
        m_specified = false;
        return;
    }
    m_readingAttribute = true;
    setValueAsString(text, false);
    m_readingAttribute = false;
}

String* SVGLength::valueAsString()
{
    if (m_viewed)
        return m_viewed->valueAsString();
    if (!m_specified)
        return String::emptyString;
    updateLayout();
    if (m_unitType == SVG_LENGTHTYPE_UNKNOWN || m_unitType == SVG_LENGTHTYPE_EMS || m_unitType == SVG_LENGTHTYPE_EXS)
        warnUnsupportedUnit(__func__, __LINE__, m_unitType);
    return numberWithSuffix(m_valueInSpecifiedUnits, lengthSuffix(m_unitType));
}

// Takes the text in two scans. The first accepts a plain non-negative number; the second starts
// over and looks for a unit. Nothing is stored until the whole text has been accepted, and without
// throwing, bad text is simply ignored.
void SVGLength::setValueAsString(String* text, bool throwing)
{
    auto syntaxError = [&] {
        if (throwing)
            fail(DOMException::SyntaxError);
    };
    if (!text || text->isEmpty())
        return syntaxError();
    if (m_readOnly) {
        if (throwing)
            fail(DOMException::NoModificationAllowedError);
        return;
    }
    std::string bytes = text->toLowerCase()->toUTF8String();
    CSSValueScanner scanner(bytes);
    if (parseNumber(scanner) && std::isfinite(scanner.number) && !(scanner.number < 0) && scanner.atEnd()) {
        setUnitType(SVG_LENGTHTYPE_NUMBER);
        setValueInSpecifiedUnits(scanner.number);
        return;
    }
    scanner = CSSValueScanner(bytes);
    if (!parseNumber(scanner) || !std::isfinite(scanner.number))
        return syntaxError();
    float number = scanner.number;
    bool hasUnit = scanner.readIdentifier(CSSValueScanner::kIdentifierPercent);
    const std::string& unit = scanner.word;
    uint16_t unitType;
    // The first scan took plain numbers from 0 up, so a number without a unit is negative here:
    // "-5" is stored as px and reads back as "-5px".
    if (!hasUnit) {
        unitType = SVG_LENGTHTYPE_PX;
    } else if (unit == "%") {
        unitType = SVG_LENGTHTYPE_PERCENTAGE;
        float fraction = number / 100;
        number = fraction * 100;
    } else if (isLengthUnitName(unit.data(), unit.size())) {
        switch (CSSLength::unitFromText(unit.data(), unit.size())) {
        case CSSLength::Px:
            unitType = SVG_LENGTHTYPE_PX;
            break;
        case CSSLength::Cm:
            unitType = SVG_LENGTHTYPE_CM;
            break;
        case CSSLength::Mm:
            unitType = SVG_LENGTHTYPE_MM;
            break;
        case CSSLength::In:
            unitType = SVG_LENGTHTYPE_IN;
            break;
        case CSSLength::Pt:
            unitType = SVG_LENGTHTYPE_PT;
            break;
        case CSSLength::Pc:
            unitType = SVG_LENGTHTYPE_PC;
            break;
        default:
            unitType = SVG_LENGTHTYPE_PX;
            break;
        }
    } else {
        return syntaxError();
    }
    if (!scanner.atEnd())
        return syntaxError();
    if (hasUnit && unit != "%" && unitType == SVG_LENGTHTYPE_PX && unit != "px") {
        // em, ex, vw, rem, ch...: no conversion here; the number is kept as px.
        warnUnsupportedUnit(__func__, __LINE__, static_cast<int>(CSSLength::unitFromText(unit.data(), unit.size())));
    }
    setUnitType(unitType);
    setValueInSpecifiedUnits(number);
}

// Both checks come before setUnitType, so a rejected call changes nothing. The range runs from
// number to pc and so lets em and ex through: 2 em is stored, though value() gives 0 for it.
void SVGLength::newValueSpecifiedUnits(uint16_t unitType, float value)
{
    checkFinite(value);
    if (unitType < SVG_LENGTHTYPE_NUMBER || unitType > SVG_LENGTHTYPE_PC)
        fail(DOMException::NotSupportedError);
    setUnitType(unitType);
    setValueInSpecifiedUnits(value);
}

void SVGLength::convertToSpecifiedUnits(uint16_t unitType)
{
    if (unitType < SVG_LENGTHTYPE_NUMBER || unitType > SVG_LENGTHTYPE_PC)
        fail(DOMException::NotSupportedError);
    // Checked before the unit changes below: by the time setValueInSpecifiedUnits makes its own
    // check, m_unitType is already new.
    if (m_readOnly)
        fail(DOMException::NoModificationAllowedError);
    // The length keeps its size: 96px becomes 2.54cm. Into a percentage the
    // size is taken over the percentage's base; em and ex have no
    // conversion and keep the number.
    float userUnits = value();
    // The fallback for em, ex and a percentage without a base: the number stays and the unit alone
    // changes.
    float converted = m_valueInSpecifiedUnits;
    if (isAbsoluteLengthUnit(unitType)) {
        converted = fromUserUnits(unitType, userUnits);
    } else if (unitType == SVG_LENGTHTYPE_PERCENTAGE) {
        // percentageValue measures the stored number, so 100 is put in for a moment to learn the
        // size of the whole base, then the old pair is restored. With a base of 200 user units,
        // 50px becomes 50 / 200 * 100, which is 25%.
        uint16_t keptType = m_unitType;
        float keptValue = m_valueInSpecifiedUnits;
        m_unitType = SVG_LENGTHTYPE_PERCENTAGE;
        m_valueInSpecifiedUnits = 100;
        float whole = percentageValue();
        m_unitType = keptType;
        m_valueInSpecifiedUnits = keptValue;
        if (whole > 0)
            converted = userUnits / whole * 100;
    } else {
        warnUnsupportedUnit(__func__, __LINE__, unitType);
    }
    // A result that is not finite falls back to the old number, because the finite check in
    // setValueInSpecifiedUnits would otherwise reject it after the unit had changed.
    if (!std::isfinite(converted))
        converted = m_valueInSpecifiedUnits;
    m_unitType = unitType;
    setValueInSpecifiedUnits(converted);
}

// Changes the unit without telling the owner; the callers here follow it with
// setValueInSpecifiedUnits, which passes both on in one write.
void SVGLength::setUnitType(uint16_t unitType)
{
    if (m_readOnly)
        fail(DOMException::NoModificationAllowedError);
    m_unitType = unitType;
}

void SVGLength::detach()
{
    // With the owner gone, writes stay in this object and a percentage measures 0.
    m_owner = nullptr;
    m_attributeName = QualifiedName(nullptr, nullptr, String::emptyString);
    m_readOnly = false;
}

void SVGLength::attach(SVGElement* owner, const QualifiedName& attributeName)
{
    // Nothing is written to the new attribute here; that waits for the next setter.
    m_owner = owner;
    m_attributeName = attributeName;
}

bool SVGLength::isFreeStanding() const
{
    return m_attributeName.toString()->isEmpty();
}

// ---- SVGAngle -----------------------------------------------------------------

namespace {

const char* angleSuffix(uint16_t unitType)
{
    static const char* const suffixes[] = { "", "", "deg", "rad", "grad" };
    return unitType <= SVGAngle::SVG_ANGLETYPE_GRAD ? suffixes[unitType] : "";
}

} // namespace

SVGAngle::SVGAngle(SVGElement* owner, const QualifiedName& attributeName)
    : m_owner(owner)
    , m_attributeName(attributeName)
{
}

ScriptBindingInstance* SVGAngle::scriptBindingInstance()
{
    return m_owner ? m_owner->scriptBindingInstance() : nullptr;
}

bool SVGAngle::isBound() const
{
    return m_owner && m_attributeName.localName() && !m_attributeName.localName()->isEmpty();
}

// The angle in degrees: 100grad gives 90. An unknown unit logs a warning and gives 0.
float SVGAngle::value() const
{
    switch (m_unitType) {
    case SVG_ANGLETYPE_UNSPECIFIED:
    case SVG_ANGLETYPE_DEG:
        return m_valueInSpecifiedUnits;
    case SVG_ANGLETYPE_RAD:
        return radToDeg(m_valueInSpecifiedUnits);
    case SVG_ANGLETYPE_GRAD:
        return gradToDeg(m_valueInSpecifiedUnits);
    default:
        warnUnsupportedUnit(__func__, __LINE__, m_unitType);
        return 0;
    }
}

// Keeps the unit and converts the number into it: 180 given to an angle held in rad stores about
// 3.14159.
void SVGAngle::setValue(float degrees)
{
    switch (m_unitType) {
    case SVG_ANGLETYPE_UNSPECIFIED:
    case SVG_ANGLETYPE_DEG:
        return setValueInSpecifiedUnits(degrees);
    case SVG_ANGLETYPE_RAD:
        return setValueInSpecifiedUnits(degToRad(degrees));
    case SVG_ANGLETYPE_GRAD:
        return setValueInSpecifiedUnits(degToGrad(degrees));
    default:
        warnUnsupportedUnit(__func__, __LINE__, m_unitType);
        return;
    }
}

void SVGAngle::setValueInSpecifiedUnits(float value)
{
    checkFiniteSVGNumber(m_owner, value);
    m_valueInSpecifiedUnits = value;
    if (isBound())
        reflectToAttribute();
}

String* SVGAngle::valueAsString() const
{
    if (m_unitType == SVG_ANGLETYPE_UNKNOWN || m_unitType > SVG_ANGLETYPE_GRAD)
        warnUnsupportedUnit(__func__, __LINE__, m_unitType);
    return numberWithSuffix(m_valueInSpecifiedUnits, angleSuffix(m_unitType));
}

void SVGAngle::setValueAsString(String* text, bool throwing)
{
    auto syntaxError = [&] {
        if (throwing)
            throwSVGException(m_owner, DOMException::SyntaxError);
    };
    if (!text || text->isEmpty())
        return syntaxError();
    std::string bytes = text->toUTF8String();
    CSSValueScanner scanner(bytes);
    if (!parseNumber(scanner) || !std::isfinite(scanner.number))
        return syntaxError();
    float number = scanner.number;
    bool hasUnit = scanner.readIdentifier(0);
    const std::string& unit = scanner.word;
    if (hasUnit && unit != "deg" && unit != "rad" && unit != "grad" && unit != "turn")
        return syntaxError();
    if (!scanner.atEnd())
        return syntaxError();
    if (unit == "turn" && hasUnit) {
        if (throwing)
            throwSVGException(m_owner, DOMException::NotSupportedError, "Not Supported error");
        setValueInSpecifiedUnits(number);
        return;
    }
    // The unit changes with the angle's size kept, then the number is
    // stored: a bound angle writes its attribute twice, the new value last.
    float degrees = value();
    // degrees had to be read before the unit changes, as value() depends on it. A bound angle of
    // 180deg given "1rad" is first written as 3.14159rad and then as 1rad.
    if (!hasUnit) {
        m_unitType = SVG_ANGLETYPE_UNSPECIFIED;
        setValueInSpecifiedUnits(degrees);
    } else if (unit == "deg") {
        m_unitType = SVG_ANGLETYPE_DEG;
        setValueInSpecifiedUnits(degrees);
    } else if (unit == "rad") {
        m_unitType = SVG_ANGLETYPE_RAD;
        setValueInSpecifiedUnits(degToRad(degrees));
    } else {
        m_unitType = SVG_ANGLETYPE_GRAD;
        // setValue converts by the unit just stored, so 90 degrees become 100grad.
        setValue(degrees);
    }
    setValueInSpecifiedUnits(number);
}

void SVGAngle::newValueSpecifiedUnits(uint16_t unitType, float value)
{
    setValueAndUnitType(unitType, value);
    if (isBound())
        reflectToAttribute();
}

// Checks and stores without touching the attribute; newValueSpecifiedUnits adds the reflection.
void SVGAngle::setValueAndUnitType(uint16_t unitType, float value)
{
    checkFiniteSVGNumber(m_owner, value);
    if (unitType < SVG_ANGLETYPE_UNSPECIFIED || unitType > SVG_ANGLETYPE_GRAD)
        throwSVGException(m_owner, DOMException::NotSupportedError);
    m_unitType = unitType;
    m_valueInSpecifiedUnits = value;
}

void SVGAngle::convertToSpecifiedUnits(uint16_t unitType)
{
    if (unitType < SVG_ANGLETYPE_UNSPECIFIED || unitType > SVG_ANGLETYPE_GRAD)
        throwSVGException(m_owner, DOMException::NotSupportedError);
    // The size has to be taken before m_unitType changes; setValue then converts it into the new
    // unit, so 180deg becomes about 3.14159rad and the direction stays the same.
    float degrees = value();
    m_unitType = unitType;
    setValue(degrees);
}

void SVGAngle::reflectToAttribute()
{
    // Raised before setAttribute, so that code run by the attribute change can already see it; it
    // is not lowered here. The owner is used without a test, so callers check isBound first.
    m_reflecting = true;
    m_owner->setAttribute(m_attributeName, valueAsString());
}

// ---- SVGNumber ----------------------------------------------------------------

SVGNumber::SVGNumber(SVGElement* owner, const QualifiedName& attributeName, float value)
    : m_owner(owner)
    , m_attributeName(attributeName)
    , m_value(value)
{
}

ScriptBindingInstance* SVGNumber::scriptBindingInstance()
{
    return m_owner ? m_owner->scriptBindingInstance() : nullptr;
}

// A number without an owner or attribute name is only stored. The checks come first, so a
// read-only number or a value that is not finite leaves m_value as it was.
void SVGNumber::setValue(float value)
{
    if (m_readOnly)
        throwSVGException(m_owner, DOMException::NoModificationAllowedError);
    checkFiniteSVGNumber(m_owner, value);
    m_value = value;
    if (m_owner && m_attributeName.localName() && !m_attributeName.localName()->isEmpty())
        m_owner->setAttribute(m_attributeName, String::fromFloat(value));
}

} // namespace Quendril
