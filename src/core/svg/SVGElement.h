// The base of every element in the SVG namespace: presentation attributes
// that become style, the invalidation that follows a change of them, the
// parsed preserveAspectRatio, the elements that clip-path and mask name, and
// the fixed set of queries by which the element classes tell the frames, the
// factory and the value objects what they are. Every class of the SVG
// elements runs these hooks first and then its own handling.
#pragma once

#include "core/dom/Element.h"

#include <cstdint>

namespace Quendril {

class CSSStyleDeclaration;
class SVGSVGElement;
struct CustomPropertyScope;

class SVGElement : public Element {
public:
    // The align codes of preserveAspectRatio.
    enum AspectRatioAlign : int32_t {
        AlignNone = 0,
        AlignXMinYMin = 1,
        AlignXMidYMin = 2,
        AlignXMaxYMin = 3,
        AlignXMinYMid = 4,
        AlignXMidYMid = 5,
        AlignXMaxYMid = 6,
        AlignXMinYMax = 7,
        AlignXMidYMax = 8,
        AlignXMaxYMax = 9,
    };
    enum AspectRatioMeetOrSlice : int32_t {
        Meet = 0,
        Slice = 1,
    };
    // What a change of a presentation attribute marks, in this order.
    enum AttributeInvalidation : uint8_t {
        StyleRecalc = 1,
        Repaint = 2,
        FrameUpdate = 4,
        // A frame update of the element and everything below it.
        SubtreeFrameUpdate = 8,
    };

    // Made by Document::createSVGElement, the one SVG factory, for names of
    // no class of their own.
    SVGElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(SVGElement)

    // ---- Element hooks ------------------------------------------------------
    // The base bookkeeping, then the invalidation of a presentation
    // attribute, the load and error handlers and preserveAspectRatio.
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // The style resolver's presentational hook: the presentation attributes,
    // their var() references resolved with the custom properties the element
    // is being styled with.
    void collectPresentationalStyle(CSSStyleDeclaration&) final;
    // An animation element inserted under the element it animates starts.
    void childInserted(Node* parent, Node* child) override;
    // A child removed from a rendered tree rebuilds its old parent's frames.
    void childRemoved(Node* parent, Node* child) override;
    // The tabindex attribute's value when it holds a valid one, else -1.
    int32_t tabIndex() const override;

    // What a change of the attribute marks on this element (0 for none).
    uint8_t invalidationForAttribute(const QualifiedName&) const;

    // The presentation attributes as pairs of the declaration (one per
    // property, never important); values that do not parse are dropped.
    virtual void collectPresentationAttributeStyle(CSSStyleDeclaration&, const CustomPropertyScope&);

    // ---- Queries the element classes answer ---------------------------------
    // Writes the serialised value object bound to name into the attribute.
    virtual void synchronizeAttribute(const QualifiedName&) { }
    // x, y, x1, y1, x2, y2 (and width, height) become style.
    virtual bool mapsPositionAttributes() const { return false; }
    // A change of width or height invalidates.
    virtual bool mapsSizeAttributes() const { return false; }
    virtual bool mapsFillAttributes() const { return true; }
    virtual bool mapsOpacityAttribute() const { return true; }
    virtual bool mapsStrokeAttributes() const { return true; }
    virtual bool mapsTransformAttributes() const { return true; }
    virtual bool hasPreserveAspectRatio() const { return false; }
    virtual bool acceptsClipPath() const { return true; }
    virtual bool acceptsMask() const { return true; }
    virtual bool isGraphicsElement() const { return false; }
    virtual bool isGeometryElement() const { return false; }
    virtual bool isGroupingElement() const { return false; }
    virtual int32_t preserveAspectRatioAlign() const { return m_preserveAspectRatioAlign; }
    virtual int32_t preserveAspectRatioMeetOrSlice() const { return m_preserveAspectRatioMeetOrSlice; }
    // Starts an animation element (the others do nothing); called when it is
    // inserted under the element it animates.
    virtual void beginElement() { }
    // An animation element whose target had no style when it began starts
    // once the target (its parent) is styled and shown.
    virtual void targetStyled(Element* /*target*/) { }
    void computeStyle(ComputedStyle* oldStyle, ComputedStyle* newStyle, void* context) override;

    // ---- Script-visible members ----------------------------------------------
    // The xml:base attribute, "" when absent.
    String* xmlbase() const;
    void setXmlbase(String*);
    // Both are ownerSVGElement.
    SVGSVGElement* viewportElement() const { return ownerSVGElement(); }

    // ---- For the frames and the other elements ---------------------------------
    // The nearest svg element above this one, through shadow hosts; null for
    // an svg element itself and for an element outside any svg.
    SVGSVGElement* ownerSVGElement() const;
    // The element the computed clip-path (mask) names in the document, or
    // null. The element must have a computed style. The clip-path target is
    // cached until clip-path changes, the mask target until mask or
    // mask-type changes.
    Element* clipPathElement();
    Element* maskElement();
    // The first SVG element below this one, in tree order, whose id is id.
    Element* findSVGElementById(String* id) const;
    // A frame update of this element and every element below it, shadow
    // trees (closed ones too) included.
    void setNeedsFrameUpdateInSubtree();

    // What the element holds for the frames: the align and meet-or-slice
    // codes last parsed, the cached reference targets.
    int32_t storedPreserveAspectRatioAlign() const { return m_preserveAspectRatioAlign; }
    Element* cachedClipPathTarget() const { return m_clipPathTarget; }
    Element* cachedMaskTarget() const { return m_maskTarget; }

    // Splits a preserveAspectRatio text at its first two spaces into the
    // align keyword and the meet-or-slice keyword: an unknown align logs a
    // warning and keeps align; an unknown meet-or-slice keeps it ("" is
    // meet).
    static void parsePreserveAspectRatio(const String* text, int32_t& align, int32_t& meetOrSlice);

protected:
    // Tells the animation children that this element is styled and shown
    // (from no style or display none); every computeStyle calls it.
    void startWaitingAnimations(const ComputedStyle* oldStyle, const ComputedStyle* newStyle);
    // The element that a url reference of the document names, or null.
    Element* elementForReference(String* reference) const;
    // One presentation row of a subclass: the attribute (no prefix or
    // namespace; var() references resolved) read as one SVG length
    // (negative, percentage and unitless values allowed) or by the value
    // parser of the property, stored as one pair of the property (a key of
    // CSSStyleValuePair) when it parses; an empty text adds nothing.
    enum class PresentationParse : uint8_t { Length, Property };
    void collectPresentationAttribute(CSSStyleDeclaration&, const CustomPropertyScope&, const char* attribute,
        uint32_t property, PresentationParse);

private:
    int32_t m_preserveAspectRatioAlign { AlignNone };
    int32_t m_preserveAspectRatioMeetOrSlice { Meet };
    Element* m_clipPathTarget { nullptr };
    Element* m_maskTarget { nullptr };
};

} // namespace Quendril
