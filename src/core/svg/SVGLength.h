// The script-visible number values of the SVG document model: SVGLength,
// SVGAngle and SVGNumber, each a number with a unit type owned by one element
// and usually bound to one of its attributes. A script change writes the
// value's text back into that attribute; the attribute then flows into style
// and layout as any attribute does. Also parseLengthValue, the reader of one
// length or percentage token that the SVG presentation attributes and the
// CSS border-width, border-spacing and filter-argument parsers share.
//
// Errors are DOMExceptions whose message is the exception's name; a number
// that is NaN or infinite is the script TypeError "The provided float value
// is non-finite". Every check comes before any change.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/dom/QualifiedName.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class SVGElement;
class String;

// A number followed by a length unit (px em ex in cm mm pt pc vw vh vmin
// vmax rem ch, exact bytes), or by nothing when the number is 0 or bit 8 is
// set (px), or by "%" with bit 2 (kPercentage, the fraction); bit 1 allows
// negative numbers. The whole text must be read. No keywords, no calc. The
// pair may be written when the result is false.
bool parseLengthValue(const char* text, size_t length, uint32_t flags, CSSStyleValuePair&);

class SVGLength final : public ScriptWrappable {
public:
    enum UnitType : uint16_t {
        SVG_LENGTHTYPE_UNKNOWN = 0,
        SVG_LENGTHTYPE_NUMBER = 1,
        SVG_LENGTHTYPE_PERCENTAGE = 2,
        SVG_LENGTHTYPE_EMS = 3,
        SVG_LENGTHTYPE_EXS = 4,
        SVG_LENGTHTYPE_PX = 5,
        SVG_LENGTHTYPE_CM = 6,
        SVG_LENGTHTYPE_MM = 7,
        SVG_LENGTHTYPE_IN = 8,
        SVG_LENGTHTYPE_PT = 9,
        SVG_LENGTHTYPE_PC = 10,
    };

    // A length of the attribute (the null name for none): a number, 0, not
    // yet specified (its text is "").
    SVGLength(SVGElement* owner, const QualifiedName& attributeName);
    // A specified length.
    SVGLength(SVGElement* owner, const QualifiedName& attributeName, uint16_t unitType, float valueInSpecifiedUnits);
    // A read-only view of another length: it reads that length's current
    // unit and number and refuses every change with
    // NoModificationAllowedError (the animated value of an animated length
    // that has none of its own).
    static SVGLength* createReadOnlyView(SVGLength* viewed);

    QUENDRIL_WRAPPER_OF(SVGLength)
    ScriptBindingInstance* scriptBindingInstance() override;

    uint16_t unitType() const { return m_viewed ? m_viewed->unitType() : m_unitType; }
    // In user units. Absolute units bring layout up to date first; a
    // percentage resolves against the width of the owner frame's parent box.
    float value();
    void setValue(float userUnits);
    float valueInSpecifiedUnits();
    void setValueInSpecifiedUnits(float);
    String* valueAsString();
    // The text lower-cased: a number, a number with a length unit or "%".
    // Units without a conversion of their own (em, vw, rem...) are stored as
    // px with the same number. With throwing false every error leaves the
    // length as it was, unreported.
    void setValueAsString(String*, bool throwing = true);
    // The owner's attribute text read into the length without writing it
    // back: a text that does not parse leaves the length as it was; an
    // empty or absent text makes it unspecified again (0, no text).
    void readFromAttribute(String*);
    void newValueSpecifiedUnits(uint16_t unitType, float valueInSpecifiedUnits);
    // Converts the number into the new unit, keeping the length's size.
    void convertToSpecifiedUnits(uint16_t unitType);
    void setUnitType(uint16_t unitType);

    // The stored number, without layout (list copies, the frames).
    float storedValueInSpecifiedUnits() const
    {
        return m_viewed ? m_viewed->storedValueInSpecifiedUnits() : m_valueInSpecifiedUnits;
    }
    bool isSpecified() const { return m_viewed ? m_viewed->isSpecified() : m_specified; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly() { m_readOnly = true; }

    SVGElement* owner() const { return m_owner; }
    const QualifiedName& attributeName() const { return m_attributeName; }
    // Leaves the owner: no owner, the null name, writable. A detached length
    // reads its number without layout and tells nobody of changes.
    void detach();
    void attach(SVGElement* owner, const QualifiedName& attributeName);
    // Bound to no attribute (the name prints as "").
    bool isFreeStanding() const;

private:
    // Brings the owner document's layout up to date.
    void updateLayout() const;
    float percentageValue() const;
    // The exception of code (its name as message), in the owner's context.
    [[noreturn]] void fail(uint16_t code, const char* message = nullptr) const;
    void checkFinite(float) const;

    SVGElement* m_owner;
    QualifiedName m_attributeName;
    uint16_t m_unitType { SVG_LENGTHTYPE_NUMBER };
    float m_valueInSpecifiedUnits { 0 };
    bool m_readOnly { false };
    bool m_specified { false };
    // Set while readFromAttribute runs: the owner is not told.
    bool m_readingAttribute { false };
    // The length a read-only view reads.
    SVGLength* m_viewed { nullptr };
};

class SVGAngle final : public ScriptWrappable {
public:
    enum UnitType : uint16_t {
        SVG_ANGLETYPE_UNKNOWN = 0,
        SVG_ANGLETYPE_UNSPECIFIED = 1,
        SVG_ANGLETYPE_DEG = 2,
        SVG_ANGLETYPE_RAD = 3,
        SVG_ANGLETYPE_GRAD = 4,
    };

    // Unspecified units, 0. Bound when the name has a local name.
    SVGAngle(SVGElement* owner, const QualifiedName& attributeName);

    QUENDRIL_WRAPPER_OF(SVGAngle)
    ScriptBindingInstance* scriptBindingInstance() override;

    uint16_t unitType() const { return m_unitType; }
    // In degrees.
    float value() const;
    void setValue(float degrees);
    float valueInSpecifiedUnits() const { return m_valueInSpecifiedUnits; }
    void setValueInSpecifiedUnits(float);
    String* valueAsString() const;
    // A number with deg, rad or grad, or none (exact case). turn is refused
    // with "Not Supported error" from script; from attribute parsing
    // (throwing false) it stores the number in the current unit.
    void setValueAsString(String*, bool throwing = true);
    void newValueSpecifiedUnits(uint16_t unitType, float valueInSpecifiedUnits);
    // Stores both without writing the attribute.
    void setValueAndUnitType(uint16_t unitType, float valueInSpecifiedUnits);
    // Keeps the angle's size in the new unit.
    void convertToSpecifiedUnits(uint16_t unitType);

    bool isBound() const;
    // The write-back: the owner's attribute hook sees the flag set, clears it
    // and does not read the text back.
    void reflectToAttribute();
    bool isReflecting() const { return m_reflecting; }
    void clearReflecting() { m_reflecting = false; }

private:
    SVGElement* m_owner;
    QualifiedName m_attributeName;
    uint16_t m_unitType { SVG_ANGLETYPE_UNSPECIFIED };
    float m_valueInSpecifiedUnits { 0 };
    bool m_reflecting { false };
};

class SVGNumber final : public ScriptWrappable {
public:
    SVGNumber(SVGElement* owner, const QualifiedName& attributeName, float value);

    QUENDRIL_WRAPPER_OF(SVGNumber)
    ScriptBindingInstance* scriptBindingInstance() override;

    float value() const { return m_value; }
    // A bound number writes its text into the attribute.
    void setValue(float);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly() { m_readOnly = true; }

private:
    SVGElement* m_owner;
    QualifiedName m_attributeName;
    float m_value;
    bool m_readOnly { false };
};

} // namespace Quendril
