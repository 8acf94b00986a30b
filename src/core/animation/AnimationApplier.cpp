/*
 * Starts animation tasks from keyframes. applyAnimations() walks a style's animation list and
 * applySVGAnimation() makes two keyframes from a definition; both fill a Timing and meet in
 * applyKeyframes(), which takes the properties one at a time. For each property the values are
 * built per layer, the matching offsets are collected, and applyProperty() chooses a task class
 * and registers the task with the controller. The context must be initialised first, since it
 * carries the style, the controller and the sizes that later steps read. Values and offsets are
 * gathered by separate functions that must skip the same keyframes.
 */
#include "core/animation/AnimationApplier.h"

#include "core/animation/ActiveAnimationTask.h"
#include "core/animation/ActiveLengthAnimationTask.h"
#include "core/animation/ActiveSimpleAnimationTasks.h"
#include "core/animation/ActiveTransformAnimationTask.h"
#include "core/animation/AnimatedProperties.h"
#include "core/animation/AnimatedValue.h"
#include "core/animation/AnimationController.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/page/Window.h"
#include "core/style/AnimationList.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/KeyframeData.h"
#include "core/style/LengthResolution.h"
#include "core/svg/SVGAnimateElement.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

namespace Quendril {

using namespace AnimatedProperties;
using Pair = CSSStyleValuePair;

namespace {

// The displays whose boxes take the box-bound length animations.
bool isAllowedBox(uint32_t display)
{
    // The range tests lean on the order of the display enumerators. Adding or moving one between
    // Block and InlineTable, or between Flex and InlineGrid, changes which boxes qualify.
    return (display >= ComputedStyle::Block && display <= ComputedStyle::InlineTable)
        || display == ComputedStyle::TableCell || (display >= ComputedStyle::Flex && display <= ComputedStyle::InlineGrid);
}

bool isLayeredProperty(uint32_t property)
{
    // The answer decides whether buildLayerValues() makes one value vector per background layer or
    // a single one.
    return property == kBackgroundSize || property == kBackgroundPositionX || property == kBackgroundPositionY
        || property == kBackground || property == kBackgroundPosition;
}

// Entry i's value of a list property that declared count values.
const AnimationItem& cycled(const AnimationList& list, uint64_t i, uint64_t count)
{
    // With three animations and two declared durations, entries 0, 1 and 2 read items 0, 1 and 0.
    // The count is the divisor, so it must not be zero.
    return list.items[static_cast<uint16_t>(i % count)];
}

bool isNoneValue(const Pair& value) { return value.valueKind == Pair::kNone; }

} // namespace

// ---- The context -----------------------------------------------------------------------

void LengthResolveContext::init(Element* anElement, ComputedStyle* aStyle, bool isFromStyle)
{
    element = anElement;
    style = aStyle;
    fromStyle = isFromStyle;
    font = aStyle ? aStyle->font() : nullptr;
    // Without a style, 16 px stands in as the font size for relative lengths.
    fontSize = aStyle ? aStyle->fontSize() : Length(16, Length::Fixed);
    Document* document = anElement ? anElement->document() : nullptr;
    // With no element, document or window the viewport sizes keep the values they had before the
    // call.
    if (Window* window = document ? document->window() : nullptr) {
        viewportWidth = LayoutUnit::fromInt(window->innerWidth());
        viewportHeight = LayoutUnit::fromInt(window->innerHeight());
    }
    // The controller is tested for null in applyAnimations(), applySVGAnimation() and
    // applyProperty(), so init() has no failure to report.
    controller = AnimationController::forDocument(document);
    rootFontSize = documentRootFontSize(document);
}

FontRelativeConversion LengthResolveContext::conversion() const
{
    FontRelativeConversion result
        = fontRelativeConversionFor(fontSize, rootFontSize, font, element ? element->document() : nullptr);
    // The viewport comes from the sizes stored by init(), replacing whatever the call above put
    // there, so one context resolves all its keyframes against one viewport.
    result.viewportWidth = viewportWidth;
    result.viewportHeight = viewportHeight;
    return result;
}

// ---- Values ----------------------------------------------------------------------------

bool AnimationApplier::buildKeyframeValues(LengthResolveContext& context, const GCVector<KeyframeData*>& keyframes,
    uint32_t property, uint64_t j, uint64_t layer, GCVector<AnimatedValue*>& out)
{
    // One conversion serves all keyframes and is made once, as it depends on the context alone.
    FontRelativeConversion conversion = context.conversion();
    for (uint64_t k = 0; k < keyframes.size(); ++k) {
        const KeyframeData& keyframe = *keyframes[k];
        // A property sits at the same index j in each keyframe. A keyframe without a value there
        // fails the whole property, since a partial set would not match the collected offsets.
        if (j >= keyframe.values.size())
            return false;
        const Pair& value = keyframe.values[j];
        // With keyframes at 0, 0.5 and 1 only the middle one is intermediate. The first and last
        // go on to create() even when their value is none, because the animation needs both ends.
        bool intermediate = k && k + 1 < keyframes.size();
        if (intermediate && isNoneValue(value))
            continue;
        // An entry that names the property but whose value carries no key was not declared, so
        // create() is told to read the style.
        bool fromStyle = keyframe.properties[j] && value.key() == Pair::KeyKind::None;
        AnimatedValue* animated = AnimatedValue::create(context.style, context.element, value,
            static_cast<Pair::KeyKind>(property), static_cast<uint16_t>(layer), fromStyle);
        if (!animated)
            return false;
        // Relative lengths become px before a task sees them. The value was just made by create()
        // and is not yet in the vector, so changing it in place affects nobody else.
        animated->resolveLength(conversion);
        out.append(animated);
    }
    return true;
}

bool AnimationApplier::buildLayerValues(LengthResolveContext& context, const GCVector<KeyframeData*>& keyframes,
    uint32_t property, uint64_t j, GCVector<GCVector<AnimatedValue*>>& out)
{
    uint64_t layers = 1;
    if (isLayeredProperty(property)) {
        const BackgroundData* background = context.style ? context.style->backgroundData() : nullptr;
        // With no background layers the loop does not run and the answer is true with nothing
        // appended. applyProperty() returns false for an empty set, so no task is made.
        layers = background ? background->layerCount() : 0;
    }
    for (uint64_t k = 0; k < layers; ++k) {
        GCVector<AnimatedValue*> values;
        // One layer that cannot be built fails the property for all layers. The output may already
        // hold earlier layers by then, so it must not be used after a false answer.
        if (!buildKeyframeValues(context, keyframes, property, j, k, values))
            return false;
        out.append(values);
    }
    return true;
}

void AnimationApplier::collectKeyframeOffsets(const GCVector<KeyframeData*>& keyframes, uint64_t j,
    GCVector<double>& offsets, GCVector<TimingFunction*>& timingFunctions)
{
    for (uint64_t k = 0; k < keyframes.size(); ++k) {
        const KeyframeData& keyframe = *keyframes[k];
        bool intermediate = k && k + 1 < keyframes.size();
        // This must skip the same keyframes as buildKeyframeValues(), or values and offsets no
        // longer pair up. With offsets 0, 0.5 and 1 and none in the middle, two values go with
        // offsets 0 and 1. The extra bounds test only guards the index; buildKeyframeValues() has
        // already refused a property with a missing value.
        if (intermediate && j < keyframe.values.size() && isNoneValue(keyframe.values[j]))
            continue;
        offsets.append(keyframe.offset);
        timingFunctions.append(keyframe.timingFunction);
    }
}

// ---- Tasks -----------------------------------------------------------------------------

void AnimationApplier::registerTask(LengthResolveContext& context, uint64_t index, String* name, uint32_t property,
    uint64_t layer, const Timing& timing, ActiveAnimationTask* task)
{
    // The old task has to go first. Removal is by element, property and layer, which the new task
    // would match too if it had already been added.
    context.controller->removeAnimationTasks(context.element, property, layer);
    context.controller->addAnimationTask(
        task, name, index, timing.direction, timing.playState, context.fromStyle, timing.iterationCount);
}

bool AnimationApplier::applyProperty(LengthResolveContext& context, uint64_t index, String* name, uint32_t property,
    GCVector<GCVector<AnimatedValue*>>& values, const GCVector<double>& givenOffsets,
    const GCVector<TimingFunction*>& givenFunctions, const Timing& timing)
{
    if (values.isEmpty() || !context.controller)
        return false;
    // The style is read without a test because applyAnimations() and applySVGAnimation() have
    // already returned when it is null. A direct caller must ensure the same.
    uint32_t display = context.style->display();
    bool result = false;
    for (uint64_t layer = 0; layer < values.size(); ++layer) {
        GCVector<AnimatedValue*>& layerValues = values[layer];
        // These point to the caller's lists until a lone value needs a pair of its own. The given
        // lists stay unchanged, so the next layer sees them as they came.
        const GCVector<double>* offsets = &givenOffsets;
        const GCVector<TimingFunction*>* functions = &givenFunctions;
        // A lone value is held for the whole duration: a segment from it
        // to itself.
        GCVector<double> heldOffsets;
        GCVector<TimingFunction*> heldFunctions;
        if (layerValues.size() == 1) {
            // The vector grows in place inside the caller's values, and both entries point to the
            // same object. The held lists then give it offsets 0 and 1, both with the first given
            // timing function, or null if there is none.
            layerValues.append(layerValues[0]);
            heldOffsets.append(0);
            heldOffsets.append(1);
            TimingFunction* function = givenFunctions.isEmpty() ? nullptr : givenFunctions[0];
            heldFunctions.append(function);
            heldFunctions.append(function);
            offsets = &heldOffsets;
            functions = &heldFunctions;
        }
        // An empty layer, or one whose count differs from the offsets, cannot form proper
        // segments. Only this layer is passed over; the others still get their tasks.
        if (layerValues.size() < 2 || layerValues.size() != offsets->size())
            continue;
        ActiveAnimationTask* task = nullptr;
        int32_t paused = timing.playState;
        // The property picks the task class. Only the length and length size tasks are given the
        // layer; colour, opacity and transform tasks take none.
        if (isColorProperty(property)) {
            task = new ActiveColorAnimationTask(context.element, property, layerValues, *offsets, *functions,
                timing.duration, timing.delay, timing.iterationCount, paused, timing.fillMode);
            // The colour task is marked resolved at once, while the other classes keep the state
            // their constructors gave them.
            task->setResolved(true);
        } else if (isLengthProperty(property)) {
            // A refused display skips the layer before registerTask() is reached, so a task
            // already registered for this property and layer is not removed.
            if ((property == kMarginTop || property == kMarginBottom) && display == ComputedStyle::Inline) {
                QUENDRIL_LOG_WARN("UNIMPLEMENTED! InlineDisplayValue");
                continue;
            }
            if ((property == kBackgroundPositionX || property == kBackgroundPositionY) && !isAllowedBox(display)) {
                QUENDRIL_LOG_WARN("UNIMPLEMENTED! Inline Element");
                continue;
            }
            task = new ActiveLengthAnimationTask(context.element, property, layerValues, *offsets, *functions,
                timing.duration, timing.delay, timing.iterationCount, paused, timing.fillMode, layer);
        } else if (isLengthSizeProperty(property)) {
            if (!isAllowedBox(display)) {
                QUENDRIL_LOG_WARN("UNIMPLEMENTED! Inline Element");
                continue;
            }
            task = new ActiveLengthSizeAnimationTask(context.element, property, layerValues, *offsets, *functions,
                timing.duration, timing.delay, timing.iterationCount, paused, timing.fillMode, layer);
        } else if (property == kOpacity) {
            task = new ActiveOpacityAnimationTask(context.element, property, layerValues, *offsets, *functions,
                timing.duration, timing.delay, timing.iterationCount, paused, timing.fillMode);
        } else if (property == kTransform) {
            task = new ActiveTransformAnimationTask(context.element, property, layerValues, *offsets, *functions,
                timing.duration, timing.delay, timing.iterationCount, paused, timing.fillMode);
        }
        // A property outside the families above has no task class and is passed over without a
        // log.
        if (!task)
            continue;
        registerTask(context, index, name, property, layer, timing, task);
        result = true;
    }
    return result;
}

bool AnimationApplier::applyKeyframes(LengthResolveContext& context, uint64_t index, String* name,
    const GCVector<KeyframeData*>& keyframes, const Timing& timing)
{
    if (keyframes.isEmpty() || keyframes[0]->properties.isEmpty())
        return false;
    bool started = false;
    const KeyframeData& first = *keyframes[0];
    // The first keyframe's property list leads. The index j is then used on the other keyframes
    // without comparing property numbers, so all the lists must be in the same order.
    for (uint64_t j = 0; j < first.properties.size(); ++j) {
        uint32_t property = first.properties[j];
        GCVector<GCVector<AnimatedValue*>> values;
        // A property that cannot be built is left out, and the remaining ones are still tried.
        if (!buildLayerValues(context, keyframes, property, j, values))
            continue;
        GCVector<double> offsets;
        GCVector<TimingFunction*> functions;
        collectKeyframeOffsets(keyframes, j, offsets, functions);
        // The compound assignment does not short-circuit, so later properties are applied even
        // after one has started.
        started |= applyProperty(context, index, name, property, values, offsets, functions, timing);
    }
    return started;
}

bool AnimationApplier::applyAnimations(LengthResolveContext& context, const std::vector<bool>* which)
{
    AnimationList* list = context.style ? context.style->animations() : nullptr;
    if (!list || !context.controller)
        return false;
    bool result = false;
    // The items also hold the values of the other list properties, which cycled() reads by their
    // own counts, so there can be more items than names. Both limits are therefore tested.
    for (uint64_t i = 0; i < list->nameCount && i < list->items.size(); ++i) {
        // An entry past the end of the given marks counts as unmarked.
        if (which && (i >= which->size() || !(*which)[i]))
            continue;
        if (!list->isActiveAt(i))
            continue;
        const AnimationItem& item = list->items[i];
        Timing timing;
        // Each list property repeats by its own count. With three durations and two delays, entry
        // 3 takes its duration from item 0 and its delay from item 1.
        double duration = cycled(*list, i, list->durationCount).duration.toTimeValue();
        double delay = list->delayCount ? cycled(*list, i, list->delayCount).delay.toTimeValue() : 0;
        timing.duration = ActiveAnimationTask::durationFromMilliseconds(duration);
        timing.delay = ActiveAnimationTask::delayFromMilliseconds(delay);
        timing.iterationCount
            = list->iterationCountCount ? cycled(*list, i, list->iterationCountCount).iterationCount : 1.0f;
        // The negated comparison also catches NaN, which fails every ordered comparison. NaN and
        // negative counts become 1, while 0 is kept.
        if (!(timing.iterationCount >= 0))
            timing.iterationCount = 1;
        timing.direction
            = list->directionCount ? static_cast<int32_t>(cycled(*list, i, list->directionCount).direction) : 0;
        timing.playState
            = list->playStateCount ? static_cast<int32_t>(cycled(*list, i, list->playStateCount).playState) : 0;
        timing.fillMode
            = list->fillModeCount ? static_cast<int32_t>(cycled(*list, i, list->fillModeCount).fillMode) : 0;
        // A zero duration starts no task and queues no event for this entry; the loop goes on to
        // the next.
        if (!timing.duration)
            continue;
        if (applyKeyframes(context, i, item.name, item.keyframes, timing)) {
            // Queued only after a task was registered, and once per animation however many
            // properties and layers got tasks.
            context.controller->fireAnimationStart(context.element, item.name, static_cast<double>(timing.delay));
            result = true;
        }
    }
    return result;
}

bool AnimationApplier::applySVGAnimation(LengthResolveContext& context, const SVGAnimationDefinition& definition)
{
    if (!context.style || !context.controller)
        return false;
    // The play state is not taken from the definition and keeps its default of 0.
    Timing timing;
    timing.duration = ActiveAnimationTask::durationFromMilliseconds(definition.duration.toTimeValue());
    timing.delay = ActiveAnimationTask::delayFromMilliseconds(definition.delay.toTimeValue());
    timing.iterationCount = definition.iterationCount;
    timing.direction = static_cast<int32_t>(definition.direction);
    timing.fillMode = static_cast<int32_t>(definition.fillMode);
    if (!timing.duration)
        return false;
    GCVector<KeyframeData*> keyframes;
    // The two ends become keyframes at offsets 0 and 1 with one property each, which lets
    // applyKeyframes() handle them like any other pair. Neither is intermediate, so an end set to
    // none is not skipped but handed to create().
    const Pair* ends[2] = { &definition.from, &definition.to };
    for (int k = 0; k < 2; ++k) {
        auto* keyframe = new KeyframeData;
        keyframe->offset = k;
        keyframe->segmentDuration = definition.duration;
        keyframe->timingFunction = definition.timingFunction;
        keyframe->properties.append(static_cast<uint32_t>(definition.property));
        keyframe->values.append(*ends[k]);
        keyframes.append(keyframe);
    }
    return applyKeyframes(context, 0, String::emptyString, keyframes, timing);
}

} // namespace Quendril
