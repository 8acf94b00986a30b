// The property families the cascade's applyProperty dispatches to, and the
// steps they share: the explicit-inheritance mark and url() resolution.
// Each family writes the computed fields of the keys it owns into the style
// being built; a key the family does not own is ignored.
#pragma once

namespace Quendril {

class ComputedStyle;
class Element;
class ResourceURL;
class String;
class StyleResolver;
struct CSSStyleValuePair;

// Everything a property case reads besides the declaration itself.
struct PropertyApplication {
    StyleResolver& resolver;
    Element* element;
    // The base URL of the declaration's sheet (null: addresses stay as written).
    ResourceURL* baseURL;
    ComputedStyle* style;
    // The style the element inherits from.
    ComputedStyle* parentStyle;
    // True in the pass over !important declarations.
    bool important;
};

// Box model and positioning: padding, margin, offsets, sizes, overflow-wrap,
// position, display, float, clear, visibility, overflow, z-index,
// vertical-align, box-sizing.
void applyBoxProperty(PropertyApplication&, const CSSStyleValuePair&);
// Text: color, direction, line-height, white-space, spacing, decoration,
// alignment, indent, text-shadow, transform, unicode-bidi and the rest of
// the text group.
void applyTextProperty(PropertyApplication&, const CSSStyleValuePair&);
// Font: size, weight, style, kerning, family.
void applyFontProperty(PropertyApplication&, const CSSStyleValuePair&);
// Generated content, lists, counters and tables.
void applyContentProperty(PropertyApplication&, const CSSStyleValuePair&);
// Borders, border images, outlines, radii, box-decoration-break, box-shadow.
void applyBorderProperty(PropertyApplication&, const CSSStyleValuePair&);
// Background and mask longhands on the layered lists.
void applyBackgroundProperty(PropertyApplication&, const CSSStyleValuePair&);
// Transform and visual effects: transform, transform-origin, object-fit,
// object-position, opacity, filter, clip, clip-path.
void applyEffectProperty(PropertyApplication&, const CSSStyleValuePair&);
// SVG presentation: fill, stroke, stop-color, their opacities, fill-rule,
// the stroke values, the shape geometry and d.
void applySVGProperty(PropertyApplication&, const CSSStyleValuePair&);
// Interaction: user-select, image-rendering, appearance, pointer-events,
// resize, will-change (cursor has no computed value).
void applyInteractionProperty(PropertyApplication&, const CSSStyleValuePair&);
// Flexible boxes and gaps: flex-direction, flex-wrap, order, justify-content,
// align-items, align-self, align-content, flex-grow, flex-shrink,
// flex-basis, row-gap and column-gap.
void applyFlexProperty(PropertyApplication&, const CSSStyleValuePair&);

// After a non-inherited property copied the parent's value for `inherit`:
// sets childHasExplicitInheritance on the style of the element's parent node
// (the document node's for the root), so the driver recomputes the children
// when that style is replaced.
void markExplicitInheritance(const PropertyApplication&);

// The address of a url() value resolved against the declaration's base URL;
// with no base the address is kept as written. Starts no request.
String* resolveStyleURL(const PropertyApplication&, String* address);

} // namespace Quendril
