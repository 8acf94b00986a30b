// The animation engine's contract with the style resolver, the web view
// and painting, and the per-document registry of running tasks.
//
// ---- Words ---------------------------------------------------------------------------
// A task (ActiveAnimationTask) is one running transition or keyframe
// animation of one property of one element. Its steps:
// - update with the pass time: ActiveAnimationTask::step (now, new style);
// - retarget query: ActiveAnimationTask::taskCanContinue (new style);
// - complete: ActiveAnimationTask::fireTransitionEnd, then didFinish;
// - stop: ActiveAnimationTask::fireTransitionCancel, then didFinish;
// - start transitions: AnimationController::startTransitionsForChangedProperties.
//
// ---- Time ----------------------------------------------------------------------------
// One AnimationClock per web view (the wall clock, or a manual time for
// tests and tools: WebView::setAnimationTime), read once per rendering
// (AnimationClock::beginFrame). The frame tick stamps new tasks with that
// value, the style pass steps tasks with it and
// maxRemainingTransformOpacityTime measures against it. It is never 0,
// which a task's start time uses for "not started".
//
// ---- The style pass (StyleResolveContext::commitElementStyle) ------------------------
// For an element that had a style, or has tasks:
//   1. compare the old and the new cascaded style (the changed array);
//   2. updateTransitions: each transition of the element completes
//      (progress 1: transitionend), stays (display not none, the new style
//      still lists the property and taskCanContinue), or stops
//      (transitioncancel); then new transitions start for the changed
//      properties (transitionstart);
//   3. the animation update: the style resolver builds the keyframes of
//      the new style's animations; updateKeyframeTasks moves each keyframe
//      task of the element past the iterations completed (the next one
//      starts where the previous ended), sets its direction, ends it after
//      its last iteration (animationend) or cancels it (animationcancel)
//      when the element is hidden or, for a style's own animation, the
//      style no longer lists it; then the animation applier starts the
//      animations the style lists anew (all of them for an element shown
//      anew; animationstart);
//   4. stepTasks: every task of the element writes its value at the pass
//      time into the new style;
//   5. compare again (the animated values), then store the style.
// Only the animation code resolves animated values, against the element's
// frame from the last layout; the resolver passes (element, old style,
// frame, new style, changed) and sees only what the ComputedStyle setters
// wrote.
//
// ---- Retargeting ---------------------------------------------------------------------
// A new end value cancels the running transition (transitioncancel) and
// starts one from the value on screen, which the old style holds. When
// the new end is the cancelled transition's start (a reversal) the new one
// runs for the old duration times the progress the old one had made.
//
// ---- Fill ----------------------------------------------------------------------------
// Transitions have none: once complete the style shows its own value. For
// keyframe tasks fillMode forwards (1) and both (3) keep the last keyframe
// of the last iteration's direction after the end (the task stays,
// isFinished), and backwards (2) and both show the first keyframe during a
// positive delay; with none the element shows its own value outside the
// active time. Element.animate and the SVG animate element register their
// tasks with fromStyle false: the style does not cancel them.
//
// ---- The frame ------------------------------------------------------------------------
// After each painted frame the web view calls tick: tasks of elements that
// left the document or are not displayed are cancelled, new tasks get their
// start time, unresolved keyframe tasks resolve their values against the
// fresh layout, the play state pauses or resumes keyframe tasks, and the
// elements of running tasks are marked for a style update. The view then
// keeps its frame pump running (at most one rendering per 3 ms) and the
// collector's free-space divisor at 1 while any task remains.
//
// ---- Events --------------------------------------------------------------------------
// Transition and animation events are queued on their element
// (EventTarget::enqueueEvent) and dispatched later from the view's message
// loop, never inside the style pass or the frame.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"
#include "platform/memory/GCVector.h"

#include <tsl/robin_map.h>

#include <cstddef>
#include <cstdint>

namespace Quendril {

class ActiveAnimationTask;
class ComputedStyle;
class Document;
class Element;
class Frame;
class String;
class WebView;

// The key of one keyframe animation of one element: equal keys have equal
// names (by content) and the same element; index, iteration count,
// direction and play state are those of the first registration.
struct AnimationKey : public Collected {
    String* name { nullptr };
    Element* element { nullptr };
    uint64_t index { 0 };
    float iterationCount { 1 };
    // 0 normal, 1 reverse, 2 alternate, 3 alternate-reverse.
    int32_t direction { 0 };
    // 0 running, 1 paused.
    int32_t playState { 0 };
    // Cached; 0 until computed.
    uint64_t hash { 0 };

    uint64_t computeHash();
    bool equals(const AnimationKey&) const;
};

class AnimationController : public Collected {
public:
    using TaskList = GCVector<ActiveAnimationTask*>;
    using TaskCallback = void (*)(ActiveAnimationTask*, void* data);

    // The document's controller, made on first use.
    static AnimationController* forDocument(Document*);
    Document* document() const { return m_document; }
    WebView* webView() const;

    // ---- Transitions --------------------------------------------------------------------
    // A transition task of exactly this property runs on the element.
    bool hasTransition(const Element*, uint32_t property) const;
    // Takes a transition: didStart, then transitionstart is queued.
    void addTransition(ActiveAnimationTask*);
    size_t transitionCount() const { return m_transitionCount; }

    // ---- Keyframe tasks (Animation engine II) -------------------------------------------
    // Removes the keyframe tasks of (element, property, layer); no hook,
    // no event. An entry emptied here stays until the next call.
    void removeAnimationTasks(const Element*, uint32_t property, uint64_t layer);
    // Registers a keyframe task under (name, the task's element): didStart,
    // running unless playState is 1, remaining iterations 1 for an infinite
    // count, else the count, and the direction of the first iteration.
    void addAnimationTask(ActiveAnimationTask*, String* name, uint64_t index, int32_t direction, int32_t playState,
        bool fromStyle, float iterationCount);
    size_t animationEntryCount() const { return m_animations.size(); }
    // The animation event of an entry: "animationstart" reports a negative
    // delay as the time already run; end and cancel report seconds.
    void fireAnimationStart(Element*, String* name, double delayMs);
    void fireAnimationEnd(Element*, String* name, double elapsedSeconds);
    void fireAnimationCancel(Element*, String* name, double elapsedSeconds);
    void fireBeginEvent(Element*);

    // ---- Queries ------------------------------------------------------------------------
    // Transitions in the order added, then the keyframe tasks entry by
    // entry. The callback must not add or remove tasks.
    void forEachTask(TaskCallback, void* data) const;
    // Transitions or keyframe entries remain.
    bool isActive() const { return m_transitionCount || !m_animations.empty(); }
    bool hasTasksFor(const Element*) const;
    // How long the running transform and opacity tasks still need, in ms,
    // with 17 ms for the frame that shows their end.
    uint64_t maxRemainingTransformOpacityTime();
    // Drops every task and entry; no hook, no event (the document goes).
    void clear();

    // ---- The style pass -----------------------------------------------------------------
    // Step 2 for an element whose style is being committed. changed is the
    // compare's array (a completed transition's entry is cleared). True
    // when the element has tasks to step or a task ended, stopped or
    // started.
    bool updateTransitions(Element*, const ComputedStyle* oldStyle, Frame*, ComputedStyle* newStyle, uint8_t* changed,
        uint64_t now);
    // TransitionStarter over the changed properties; true when one started.
    bool startTransitionsForChangedProperties(Element*, const ComputedStyle* oldStyle, Frame*, ComputedStyle* newStyle,
        const uint8_t* changed);
    // Step 3, before the element's new animations are applied: each
    // keyframe task of the element is cancelled when the new style hides
    // the element or (a task of the style's own animations) no longer
    // lists its animation with keyframes for its property; a running task
    // moves on by the iterations completed at now (each starts where the
    // previous one ended), takes the direction of its current iteration
    // and, after its last, ends: a task filling forwards stays, finished,
    // any other is removed. One animationcancel, else one animationend,
    // per entry. The play state of a style's animation follows the style.
    // True when a task ended or was cancelled.
    bool updateKeyframeTasks(Element*, const ComputedStyle* newStyle, uint64_t now);
    // Whether a keyframe task plays forward in the iteration that leaves
    // remaining iterations (infinite counts flip remaining between 1 and 0).
    static bool playsForward(int32_t direction, float iterationCount, float remaining);
    // Step 4: every task of the element writes its value into the style.
    void stepTasks(Element*, ComputedStyle*, uint64_t now);
    // After a style pass and at each frame: the tasks of elements that left
    // the document, lost their style or have display none are cancelled
    // (transitioncancel; one animationcancel per keyframe entry). True when
    // any went.
    bool removeTasksOfUndisplayedElements(uint64_t now);

    // ---- The frame ----------------------------------------------------------------------
    // The tick after a painted frame (see the contract above). True when a
    // task is running or was stamped: the view wants another frame.
    bool tick(uint64_t now);

private:
    explicit AnimationController(Document*);

    struct KeyHash {
        size_t operator()(AnimationKey* key) const { return static_cast<size_t>(key->computeHash()); }
    };
    struct KeyEqual {
        bool operator()(const AnimationKey* a, const AnimationKey* b) const { return a->equals(*b); }
    };
    using AnimationMap = tsl::robin_map<AnimationKey*, TaskList*, KeyHash, KeyEqual,
        GCAllocator<std::pair<AnimationKey*, TaskList*>>>;
    struct ElementHash {
        size_t operator()(const Element* element) const { return reinterpret_cast<uintptr_t>(element) >> 4; }
    };
    using ElementMap = tsl::robin_map<const Element*, ActiveAnimationTask*, ElementHash, std::equal_to<const Element*>,
        GCAllocator<std::pair<const Element*, ActiveAnimationTask*>>>;

    ActiveAnimationTask* firstTransitionOf(const Element*) const;
    // Unlinks a transition from both lists; the task is not told.
    void unlinkTransition(ActiveAnimationTask*);
    // Tells the view when the controller became active or idle.
    void updateViewList();
    // Whether a task's element is still shown.
    static bool isDisplayed(const Element*);

    Document* m_document;
    ActiveAnimationTask* m_firstTransition { nullptr };
    ActiveAnimationTask* m_lastTransition { nullptr };
    size_t m_transitionCount { 0 };
    ElementMap m_transitionsByElement;
    AnimationMap m_animations;
};

} // namespace Quendril
