// The declaration getComputedStyle hands out: its value store is filled on
// demand. Each read of a property brings the element's style (and, where
// the value needs them, its frames or layout) up to date, computes that one
// property from the element's computed style or laid-out box and stores it
// as a value pair, which the base then writes as text like any other
// declaration. Every write is refused.
#pragma once

#include "core/css/om/CSSStyleDeclaration.h"
#include "platform/geometry/LayoutUnit.h"

#include <functional>

namespace Quendril {

class ComputedStyle;
class Element;
class Frame;
class FrameBox;
struct Color;

// What a property's value needs before it can be read.
enum class ComputedValueDependency : uint8_t {
    StyleOnly = 0,
    FrameTree = 1,
    Layout = 2,
};

class ComputedStyleCSSStyleDeclaration final : public CSSStyleDeclaration {
public:
    // Which box a declaration describes: the element, one of its
    // pseudo-elements (the ComputedStyle pseudo kinds 1 to 4), a
    // pseudo-element the engine styles only by inheritance (::marker,
    // ::placeholder and the like), or nothing (a name no selector knows).
    enum Target : uint32_t {
        OwnStyle = 0,
        InheritingPseudo = 0x10,
        NoTarget = 0xff,
    };

    // A new declaration for element (or one of its pseudo-elements);
    // nothing is cached between calls.
    static ComputedStyleCSSStyleDeclaration* create(Element*, uint32_t target = OwnStyle);
    // The target getComputedStyle's second argument names: empty or absent
    // is the element; "::name" any pseudo-element, ":name" and "name" (with
    // any letter case) the four that may be written after one colon.
    static uint32_t targetFromPseudoName(const String*);

    // NoModificationAllowedError: these styles are computed.
    void setCssText(String*) override;
    bool isComputedStyleDeclaration() const override { return true; }
    void updateValue(KeyKind, String* name) override;

    Element* element() const;

    // Brings style, and as far as valueDependency asks the frame tree or
    // layout, up to date for a read of the property.
    void updateStyleAndLayoutIfNeeded(KeyKind);
    static ComputedValueDependency valueDependency(KeyKind, const ComputedStyle*);

    // The property's pair computed from the style and frame (frame may be
    // null); false when the property has nothing to store.
    static bool computeValue(KeyKind, Element*, const ComputedStyle&, Frame*, CSSStyleValuePair& out);

    uint32_t target() const { return m_target; }

private:
    ComputedStyleCSSStyleDeclaration(Element*, uint32_t target);

    // The style and box the target reads from; false when there is none.
    bool targetStyle(Element*, const ComputedStyle*&, Frame*&) const;

    void updateCustomProperty(const ComputedStyle&, String* name);

    uint32_t m_target;
};

// The computed-to-text steps shared by the declaration's value code.
namespace ComputedValueText {

// A px length pair (unit px, value).
CSSStyleValuePair pxLength(float value);
// A px length pair of a layout unit.
CSSStyleValuePair pxLength(LayoutUnit value);
// A colour pair (kColor) with the colour's form.
CSSStyleValuePair colorValue(const Color&);
// A pair of value kind and keyword number.
CSSStyleValuePair keyword(uint8_t valueKind, uint32_t number);
// An identifier-like text kept in the pair (a collected string).
CSSStyleValuePair text(uint8_t valueKind, String*);
// The used-length step of margins, paddings and border widths: the style's
// px length, else the used value from the element's box, else auto.
CSSStyleValuePair lengthOrUsedValue(const ComputedStyle&, Frame*, const std::function<Length(const ComputedStyle&)>& computed,
    const std::function<LayoutUnit(const FrameBox&)>& used);

} // namespace ComputedValueText

} // namespace Quendril
