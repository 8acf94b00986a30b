// Turns keyframe animations into running tasks. For every animation of a
// style that can run and every property its keyframes animate, it builds
// one animated value per keyframe, creates the task class of the property
// per background layer, replaces the element's task of the same property
// and layer in the document's controller and registers the new one; one
// "animationstart" is queued per animation that got a task.
//
// Three callers: the style pass (when an element's animation list
// changed), Element.animate (for the one animation it appends) and the SVG
// animate element (its definition). Each fills a LengthResolveContext
// first; after a true answer the caller lets the view know the controller
// is active and marks the element for a style update.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/Length.h"
#include "platform/geometry/LayoutUnit.h"
#include "platform/memory/GCVector.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class ActiveAnimationTask;
class AnimatedValue;
class AnimationController;
class ComputedStyle;
class Element;
class Font;
class String;
class TimingFunction;
struct AnimationItem;
struct FontRelativeConversion;
struct KeyframeData;
struct SVGAnimationDefinition;

// What keyframe lengths in font- and viewport-relative units need to
// become px: the style being applied (not yet the element's), the root's
// font size and the viewport. Lives on the caller's stack for one call.
struct LengthResolveContext {
    Element* element { nullptr };
    ComputedStyle* style { nullptr };
    // True when the style pass applies the style's own animations: the
    // tasks end when the style stops listing them.
    bool fromStyle { false };
    Font* font { nullptr };
    Length fontSize;
    Length rootFontSize;
    LayoutUnit viewportWidth;
    LayoutUnit viewportHeight;
    AnimationController* controller { nullptr };

    void init(Element*, ComputedStyle*, bool fromStyle);
    FontRelativeConversion conversion() const;
};

class AnimationApplier {
public:
    // The animation's parameters once its cycled values are taken.
    struct Timing {
        uint64_t duration { 0 };
        int64_t delay { 0 };
        float iterationCount { 1 };
        int32_t direction { 0 };
        int32_t playState { 0 };
        int32_t fillMode { 0 };
    };

    // Every runnable animation of the context's style; with which, only
    // the entries it marks (new entries of a restyle, the one Element.animate
    // appends). True when a task was registered.
    static bool applyAnimations(LengthResolveContext&, const std::vector<bool>* which = nullptr);
    // The SVG animate element's definition, as animation 0 with its own
    // timing; no event.
    static bool applySVGAnimation(LengthResolveContext&, const SVGAnimationDefinition&);

    // One value vector per background layer (one for other properties);
    // false when a keyframe cannot give a value for the property.
    static bool buildLayerValues(LengthResolveContext&, const GCVector<KeyframeData*>&, uint32_t property,
        uint64_t propertyIndex, GCVector<GCVector<AnimatedValue*>>& out);
    static bool buildKeyframeValues(LengthResolveContext&, const GCVector<KeyframeData*>&, uint32_t property,
        uint64_t propertyIndex, uint64_t layer, GCVector<AnimatedValue*>& out);
    // The offsets and timing functions of the keyframes the values came
    // from (an intermediate keyframe that leaves the property out, or sets
    // it to none, takes no part).
    static void collectKeyframeOffsets(const GCVector<KeyframeData*>&, uint64_t propertyIndex, GCVector<double>& offsets,
        GCVector<TimingFunction*>& timingFunctions);
    // Creates and registers the tasks of one property, one per layer.
    static bool applyProperty(LengthResolveContext&, uint64_t animationIndex, String* name, uint32_t property,
        GCVector<GCVector<AnimatedValue*>>& values, const GCVector<double>& offsets,
        const GCVector<TimingFunction*>& timingFunctions, const Timing&);
    static void registerTask(LengthResolveContext&, uint64_t animationIndex, String* name, uint32_t property,
        uint64_t layer, const Timing&, ActiveAnimationTask*);

private:
    // One animation's keyframes applied property by property.
    static bool applyKeyframes(LengthResolveContext&, uint64_t index, String* name, const GCVector<KeyframeData*>&,
        const Timing&);
};

} // namespace Quendril
