// What Element.animate takes from a script, once converted: the keyframes
// as lists of property names and value texts, and the options record
// (defaulted, non-finite numbers and unknown enumeration texts refused by
// the binding). The option parsers fill the timing of the new animation.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Quendril {

class Element;
class String;
class TimingFunction;

struct ElementKeyframe {
    // (property name, value text): CSS names ("margin-left") or the
    // camel-case names of scripts ("marginLeft"); other members of a
    // keyframe object (offset, easing, composite) take no part.
    std::vector<std::pair<std::string, std::string>> declarations;
};

struct KeyframeAnimationOptions {
    double delay { 0 };
    // Null stands for the default text.
    String* direction { nullptr }; // "normal"
    double duration { 0 };
    String* easing { nullptr }; // "linear"
    double endDelay { 0 };
    String* fill { nullptr }; // "auto"
    double iterationStart { 0 };
    double iterations { 1 };
    // Replaced by the generated name.
    String* id { nullptr };
};

// The timing of the animation being built.
struct KeyframeAnimationTiming {
    double delay { 0 };
    // 0 none, 1 forwards, 2 backwards, 3 both.
    int32_t fillMode { 0 };
    double iterationStart { 0 };
    double iterations { 1 };
    double duration { 0 };
    // 0 normal, 1 reverse, 2 alternate, 3 alternate-reverse.
    int32_t direction { 0 };
    TimingFunction* timingFunction { nullptr };
};

// "none", "forwards", "backwards", "both"; anything else (auto) none.
void parseFillMode(KeyframeAnimationTiming&, const KeyframeAnimationOptions&);
// "reverse", "alternate", "alternate-reverse"; anything else normal.
void parsePlaybackDirection(KeyframeAnimationTiming&, const KeyframeAnimationOptions&);
// One timing function (a keyword, cubic-bezier() or steps()); false for
// an empty text, a list or anything that does not parse.
bool parseEasing(const KeyframeAnimationOptions&, KeyframeAnimationTiming&);
// Each copies its option after checking it: NaN or negative throws a
// DOMException (code 24) with the option's message.
void applyIterationStart(Element*, const KeyframeAnimationOptions&, KeyframeAnimationTiming&);
void applyIterations(Element*, const KeyframeAnimationOptions&, KeyframeAnimationTiming&);
void applyDuration(Element*, const KeyframeAnimationOptions&, KeyframeAnimationTiming&);

} // namespace Quendril
