/*
 * Keeps the running transitions and keyframe tasks of one document and moves them in two ways. In
 * the style pass, updateTransitions retires or keeps an element's transitions and hands the
 * changed properties to TransitionStarter, updateKeyframeTasks advances or ends its keyframe
 * tasks, and stepTasks then writes into the new style. In the frame, tick drops tasks of
 * undisplayed elements, stamps start times, applies the play state and marks elements for a style
 * update. Transitions sit in two linked lists threaded through the tasks themselves, which must
 * change together; keyframe tasks sit in a map from name and element to a list.
 */
#include "core/animation/AnimationController.h"

#include "core/animation/ActiveAnimationTask.h"
#include "core/animation/AnimatedProperties.h"
#include "core/animation/AnimationClock.h"
#include "core/animation/TransitionStarter.h"
#include "core/dom/AnimationEvent.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/Event.h"
#include "core/page/WebView.h"
#include "core/style/AnimationList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/KeyframeData.h"
#include "platform/text/String.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Quendril {

using namespace AnimatedProperties;

namespace {

// The time a frame needs to show a task's end.
constexpr uint64_t kFrameAllowance = 17;

// The element whose style a task's step writes: a pseudo-element's host.
Element* styledElementOf(Element* element)
{
    // A pseudo-element whose parent is not an element falls back to itself, and null stays null,
    // which markForStyleUpdate tests for.
    Node* host = element && element->isPseudoElement() ? element->parentNode() : nullptr;
    return host && host->isElement() ? static_cast<Element*>(host) : element;
}

void markForStyleUpdate(Element* element)
{
    if (Element* target = styledElementOf(element))
        target->setNeedsStyleRecalc(0);
}

// Raw progress of a task that is removed (for the elapsed time of its
// cancel event and the reversal rule).
double progressAt(const ActiveAnimationTask& task, uint64_t now)
{
    return task.rawProgress(now);
}

} // namespace

// ---- Keys ----------------------------------------------------------------------------

uint64_t AnimationKey::computeHash()
{
    // A hash that really comes out as 0 is just computed again with the same result. Once the key
    // is in the map its name and element must not change: the cached value would no longer match
    // them and lookups would miss the entry.
    if (hash)
        return hash;
    const uint64_t golden = 0x9e3779b9u;
    // equals compares names by content, so this part must depend on the content alone; the element
    // goes in by address, as equals compares the pointer.
    uint64_t n = name ? name->hash() : 0;
    uint64_t h1 = n + golden;
    uint64_t e = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(element));
    hash = h1 ^ ((h1 >> 2) + (h1 << 6) + e + golden);
    return hash;
}

bool AnimationKey::equals(const AnimationKey& other) const
{
    if (element != other.element)
        return false;
    // The same pointer also covers two null names; a null name does not equal a non-null one.
    if (name == other.name)
        return true;
    return name && other.name && name->equals(other.name);
}

// ---- The controller ------------------------------------------------------------------

AnimationController::AnimationController(Document* document)
    : m_document(document)
{
}

AnimationController* AnimationController::forDocument(Document* document)
{
    if (!document)
        return nullptr;
    if (!document->animationController())
        document->setAnimationController(new AnimationController(document));
    return document->animationController();
}

WebView* AnimationController::webView() const { return m_document ? m_document->webView() : nullptr; }

void AnimationController::updateViewList()
{
    if (WebView* view = webView())
        view->removeAnimationControllerIfIdle(this);
}

bool AnimationController::isDisplayed(const Element* element)
{
    if (!element || !element->isConnected())
        return false;
    const ComputedStyle* style = element->computedStyle();
    return style && style->display() != ComputedStyle::DisplayNone;
}

ActiveAnimationTask* AnimationController::firstTransitionOf(const Element* element) const
{
    auto found = m_transitionsByElement.find(element);
    return found == m_transitionsByElement.end() ? nullptr : found->second;
}

bool AnimationController::hasTransition(const Element* element, uint32_t property) const
{
    for (ActiveAnimationTask* task = firstTransitionOf(element); task; task = task->m_nextOfElement) {
        if (task->property() == property)
            return true;
    }
    return false;
}

bool AnimationController::hasTasksFor(const Element* element) const
{
    if (firstTransitionOf(element))
        return true;
    // The map is keyed by name and element together, so finding an element means a scan. An entry
    // alone proves nothing, because removeAnimationTasks leaves a list it has emptied in the map.
    for (const auto& entry : m_animations) {
        if (entry.first->element == element && !entry.second->isEmpty())
            return true;
    }
    return false;
}

void AnimationController::addTransition(ActiveAnimationTask* task)
{
    // The flag turns a second add into a no-op; linking a task twice would cut or loop the lists.
    if (!task || task->m_inController)
        return;
    task->m_inController = true;
    task->m_previousTransition = m_lastTransition;
    task->m_nextTransition = nullptr;
    if (m_lastTransition)
        m_lastTransition->m_nextTransition = task;
    else
        m_firstTransition = task;
    m_lastTransition = task;
    ++m_transitionCount;
    // The element's chain keeps the order tasks were added in.
    task->m_nextOfElement = nullptr;
    auto found = m_transitionsByElement.find(task->element());
    if (found == m_transitionsByElement.end()) {
        m_transitionsByElement[task->element()] = task;
    } else {
        // The map holds only the head of the element's chain, so appending walks to its tail.
        ActiveAnimationTask* last = found->second;
        while (last->m_nextOfElement)
            last = last->m_nextOfElement;
        last->m_nextOfElement = task;
    }
    // Both lists and the count are complete before these calls, so anything they ask of the
    // controller already includes the task.
    task->didStart();
    task->fireTransitionStart();
    updateViewList();
}

void AnimationController::unlinkTransition(ActiveAnimationTask* task)
{
    if (!task->m_inController)
        return;
    task->m_inController = false;
    // No previous task means this one is the head, and no next one means it is the tail; the
    // controller's own pointers move then instead of a neighbour's.
    if (task->m_previousTransition)
        task->m_previousTransition->m_nextTransition = task->m_nextTransition;
    else
        m_firstTransition = task->m_nextTransition;
    if (task->m_nextTransition)
        task->m_nextTransition->m_previousTransition = task->m_previousTransition;
    else
        m_lastTransition = task->m_previousTransition;
    task->m_previousTransition = task->m_nextTransition = nullptr;
    --m_transitionCount;

    auto found = m_transitionsByElement.find(task->element());
    if (found != m_transitionsByElement.end()) {
        if (found->second == task) {
            // robin_map gives out mapped values as const through its iterator, so value() is
            // needed to replace the head in place. Without a successor the whole entry goes, since
            // firstTransitionOf takes a found entry to hold a task.
            if (task->m_nextOfElement)
                found.value() = task->m_nextOfElement;
            else
                m_transitionsByElement.erase(found);
        } else {
            for (ActiveAnimationTask* previous = found->second; previous; previous = previous->m_nextOfElement) {
                if (previous->m_nextOfElement == task) {
                    previous->m_nextOfElement = task->m_nextOfElement;
                    break;
                }
            }
        }
    }
    // Because the link is cleared here, a loop that may unlink its current task has to read the
    // next one first, as updateTransitions does.
    task->m_nextOfElement = nullptr;
}

// ---- Keyframe tasks ------------------------------------------------------------------

void AnimationController::removeAnimationTasks(const Element* element, uint32_t property, uint64_t layer)
{
    for (auto entry = m_animations.begin(); entry != m_animations.end();) {
        TaskList* tasks = entry->second;
        // Entries emptied by an earlier call go now, whichever element they belong to. erase
        // returns the iterator to go on from, so the loop must not advance it again.
        if (tasks->isEmpty()) {
            entry = m_animations.erase(entry);
            continue;
        }
        // Counts down so that removeAt shifts only tasks already looked at. The test before the
        // decrement also ends the loop correctly for an empty list with an unsigned index.
        for (uint64_t i = tasks->size(); i-- > 0;) {
            ActiveAnimationTask* task = (*tasks)[i];
            if (task->element() == element && task->property() == property && task->layerIndex() == layer)
                tasks->removeAt(i);
        }
        ++entry;
    }
}

void AnimationController::addAnimationTask(ActiveAnimationTask* task, String* name, uint64_t index, int32_t direction,
    int32_t playState, bool fromStyle, float iterationCount)
{
    if (!task)
        return;
    task->didStart();
    task->setFromStyle(fromStyle);
    task->setRunning(playState == 0);
    bool infinite = std::fabs(iterationCount) > std::numeric_limits<float>::max();
    task->setRemainingIterations(infinite ? 1.0f : iterationCount);
    // Comes after the remaining count is set, because playsForward works out the iteration from
    // it: alternate-reverse with count 2 and 2 remaining gives parity 1, so the first iteration
    // runs backwards. The count itself is not written to the task here, though advanceIterations
    // later reads it from the task.
    task->setForward(playsForward(direction, iterationCount, task->remainingIterations()));
    auto* key = new AnimationKey;
    key->name = name ? name : String::emptyString;
    key->element = task->element();
    key->index = index;
    key->iterationCount = iterationCount;
    key->direction = direction;
    key->playState = playState;
    // When an equal key is registered, the task joins its list and the new key is dropped. The
    // tasks for several properties of one animation thus share one entry, and with it one play
    // state and one end or cancel event.
    auto found = m_animations.find(key);
    if (found != m_animations.end()) {
        found->second->append(task);
    } else {
        // GC_MALLOC memory is scanned by the collector, so the list keeps its tasks reachable;
        // nothing frees it by hand when the entry is erased.
        auto* tasks = new (GC_MALLOC(sizeof(TaskList))) TaskList;
        tasks->append(task);
        m_animations[key] = tasks;
    }
    updateViewList();
}

namespace {

void queueAnimationEvent(Element* element, const char* type, String* name, double elapsed)
{
    if (!element)
        return;
    auto* event = new AnimationEvent(element->executionContext(), String::fromASCII(type), EventInit(true, false),
        name ? name : String::emptyString, elapsed, String::emptyString);
    element->enqueueEvent(event);
}

} // namespace

void AnimationController::fireAnimationStart(Element* element, String* name, double delayMs)
{
    // A delay of -500 ms is reported as 0.5 s already run; zero or a positive delay as 0.
    queueAnimationEvent(element, "animationstart", name, delayMs >= 0 ? 0.0 : -delayMs / 1000);
}

void AnimationController::fireAnimationEnd(Element* element, String* name, double elapsedSeconds)
{
    queueAnimationEvent(element, "animationend", name, elapsedSeconds);
}

void AnimationController::fireAnimationCancel(Element* element, String* name, double elapsedSeconds)
{
    queueAnimationEvent(element, "animationcancel", name, elapsedSeconds);
}

void AnimationController::fireBeginEvent(Element* element)
{
    if (element)
        element->enqueueEvent(new Event(element->executionContext(), String::fromASCII("beginEvent"), EventInit(false, false)));
}

// ---- Queries -------------------------------------------------------------------------

void AnimationController::forEachTask(TaskCallback callback, void* data) const
{
    for (ActiveAnimationTask* task = m_firstTransition; task; task = task->m_nextTransition)
        callback(task, data);
    for (const auto& entry : m_animations) {
        for (ActiveAnimationTask* task : *entry.second)
            callback(task, data);
    }
}

uint64_t AnimationController::maxRemainingTransformOpacityTime()
{
    WebView* view = webView();
    // TaskCallback is a plain function pointer, which a capturing lambda cannot convert to, so the
    // time and the running maximum travel through data.
    struct Walk {
        uint64_t now;
        uint64_t result;
    } walk { view ? view->animationClock()->now() : 1, 0 };
    forEachTask(
        [](ActiveAnimationTask* task, void* data) {
            auto& walk = *static_cast<Walk*>(data);
            if (task->property() != kTransform && task->property() != kOpacity)
                return;
            uint64_t duration = task->duration();
            uint64_t candidate;
            if (task->isFinished()) {
                candidate = kFrameAllowance;
            } else if (!task->isRunning()) {
                // The time left of the paused task, counted from where it
                // stopped, and the frame that shows it. A task paused more
                // than a frame past its end (a long delay paused late)
                // gets the one frame.
                uint64_t elapsed = task->pausedElapsed();
                // The subtraction below is unsigned. With a duration of 300, an elapsed time of
                // 310 leaves 317 - 310 = 7 ms, but 400 would wrap to a huge number without this
                // test.
                bool pastEnd = elapsed > duration && elapsed - duration > kFrameAllowance;
                candidate = pastEnd ? kFrameAllowance : duration + kFrameAllowance - elapsed;
            } else {
                // Signed, since a negative delay puts begin before the start time. With duration
                // 300, begin 1000 and now 1100 the task needs 300 + 17 - 100 = 217 ms; past the
                // end only the one frame is left.
                int64_t begin = static_cast<int64_t>(task->startTime()) + task->remainingDelay();
                int64_t now = static_cast<int64_t>(walk.now);
                if (!task->startTime() || now < begin)
                    candidate = duration + kFrameAllowance;
                else if (static_cast<uint64_t>(now - begin) <= duration)
                    candidate = duration + kFrameAllowance - static_cast<uint64_t>(now - begin);
                else
                    candidate = kFrameAllowance;
            }
            if (candidate > walk.result)
                walk.result = candidate;
        },
        &walk);
    return walk.result;
}

void AnimationController::clear()
{
    // Only the controller's own references go; the tasks keep their links and flags as they were.
    m_firstTransition = m_lastTransition = nullptr;
    m_transitionCount = 0;
    m_transitionsByElement.clear();
    m_animations.clear();
    updateViewList();
}

// ---- The style pass ------------------------------------------------------------------

bool AnimationController::startTransitionsForChangedProperties(
    Element* element, const ComputedStyle* oldStyle, Frame* frame, ComputedStyle* newStyle, const uint8_t* changed)
{
    TransitionStarter starter(element, oldStyle, frame, newStyle, changed, this);
    return starter.start();
}

bool AnimationController::updateTransitions(
    Element* element, const ComputedStyle* oldStyle, Frame* frame, ComputedStyle* newStyle, uint8_t* changed, uint64_t now)
{
    bool hidden = newStyle->display() == ComputedStyle::DisplayNone;
    const TransitionList* list = newStyle->transitions();
    auto listed = [list](const ActiveAnimationTask& task) {
        if (!list)
            return false;
        for (uint64_t i = 0; i < list->propertyCount && i < list->items.size(); ++i) {
            uint32_t entry = list->items[i].property;
            if (entry == kAll || task.isAnimatingProperty(entry))
                return true;
        }
        return false;
    };
    bool changedTasks = false;
    bool stayed = false;
    GCVector<TransitionStarter::Cancelled> cancelled;
    ActiveAnimationTask* next;
    for (ActiveAnimationTask* task = firstTransitionOf(element); task; task = next) {
        next = task->m_nextOfElement;
        double progress = progressAt(*task, now);
        // Progress counts only once the task has a start time; one that tick has not stamped yet
        // cannot complete this way.
        bool complete = task->isFinished() || (task->startTime() && progress >= 1);
        if (complete) {
            // The style already shows the end: no transition from the last
            // animated value.
            if (task->property() < kChangedPropertyCount)
                changed[task->property()] = 0;
            unlinkTransition(task);
            task->fireTransitionEnd();
            task->didFinish();
            changedTasks = true;
            continue;
        }
        if (!hidden && task->taskCanContinue(newStyle) && listed(*task)) {
            stayed = true;
            continue;
        }
        // Noted with its progress so that the starter below can shorten a reversal: a 400 ms
        // transition stopped at 0.25 and turned back runs for 100 ms.
        cancelled.append({ task->property(), progress, task });
        unlinkTransition(task);
        task->fireTransitionCancel(now);
        task->didFinish();
        changedTasks = true;
    }
    // A new transition needs a shown old style to start from and a shown new one to go to, so an
    // element's first style, or one hidden on either side, starts nothing. The loop above has
    // already unlinked the stopped and completed transitions, and cleared the changed entries of
    // the completed ones, before the starter looks.
    if (oldStyle && !hidden && oldStyle->display() != ComputedStyle::DisplayNone && list && list->propertyCount) {
        TransitionStarter starter(
            element, oldStyle, frame, newStyle, changed, this, cancelled.begin(), static_cast<size_t>(cancelled.size()));
        changedTasks |= starter.start();
    }
    if (changedTasks)
        updateViewList();
    // Keyframe tasks alone also make this true, because they need stepTasks as much as transitions
    // do.
    return changedTasks || stayed || hasTasksFor(element);
}

bool AnimationController::playsForward(int32_t direction, float iterationCount, float remaining)
{
    bool infinite = std::fabs(iterationCount) > std::numeric_limits<float>::max();
    // For a finite count, count - remaining + 1 is the number of the current iteration, starting
    // at 1. Count 3 with 2 remaining is iteration 2, parity 0: alternate plays it backwards and
    // alternate-reverse forwards. Count 2.5 with 0.5 remaining is iteration 3, parity 1. For an
    // infinite count the remaining value, 1 or 0, is itself the parity.
    double parity = std::fmod(infinite ? static_cast<double>(remaining)
                                       : static_cast<double>(iterationCount) - remaining + 1, 2.0);
    switch (direction) {
    case 1:
        return false;
    case 2:
        return parity >= 1;
    case 3:
        return parity < 1;
    default:
        return true;
    }
}

namespace {

// The style's runnable animation of this name, or null.
const AnimationItem* listedAnimation(const ComputedStyle* style, const String* name, uint64_t* index)
{
    const AnimationList* list = style ? style->animations() : nullptr;
    if (!list || !name)
        return nullptr;
    // The first active item with an equal name wins, and index is written only then, so callers
    // may read it only after a non-null result.
    for (uint64_t i = 0; i < list->nameCount && i < list->items.size(); ++i) {
        if (list->items[i].name && list->items[i].name->equals(name) && list->isActiveAt(i)) {
            *index = i;
            return &list->items[i];
        }
    }
    return nullptr;
}

bool keyframesSet(const AnimationItem& item, uint32_t property)
{
    // Only the first keyframe is asked whether it has the property.
    return !item.keyframes.isEmpty() && item.keyframes[0]->indexOf(property) >= 0;
}

// Moves a running task past the iterations completed at now. Returns
// true when its last iteration is over (the task's direction is then
// that of the last iteration). A finite count runs for count durations
// from its begin: a fractional count ends partway through its last
// iteration, which then holds the fraction left (the progress it stops
// at).
bool advanceIterations(ActiveAnimationTask& task, int32_t direction, uint64_t now)
{
    if (task.isFinished())
        return false;
    // Tasks without a start time and paused tasks complete no iterations; they only get their
    // direction set again below.
    if (task.startTime() && task.isRunning()) {
        int64_t begin = static_cast<int64_t>(task.startTime()) + task.remainingDelay();
        int64_t current = static_cast<int64_t>(now);
        uint64_t duration = task.duration();
        if (current >= begin) {
            uint64_t elapsed = static_cast<uint64_t>(current - begin);
            // A zero duration cannot be divided by, so every iteration counts as completed. A
            // finite task then ends in the branch below; for an infinite one only the odd value
            // matters, as completed * duration is 0.
            uint64_t completed = duration ? elapsed / duration : UINT64_MAX;
            float count = task.iterationCount();
            float remaining = task.remainingIterations();
            bool infinite = std::fabs(count) > std::numeric_limits<float>::max();
            if (!infinite) {
                double left = remaining > 0 ? static_cast<double>(remaining) : 0;
                // The iterations before the last, and the part of an
                // iteration the last one runs (in (0, 1]; 0 for none).
                double before = left > 0 ? std::ceil(left) - 1 : 0;
                // With 2.5 iterations left, before is 2 and last is 0.5; with 2 left, both are 1.
                // At a duration of 1000 ms the first case ends at 2500 ms elapsed and keeps 0.5 as
                // its remaining count.
                double last = left - before;
                if (!duration || static_cast<double>(elapsed) >= left * static_cast<double>(duration)) {
                    task.setRemainingIterations(static_cast<float>(last));
                    task.setForward(AnimationController::playsForward(direction, count, task.remainingIterations()));
                    return true;
                }
                // Holds the last iteration back, so the subtraction below leaves a remaining count
                // above 0 as long as the end test has not passed.
                if (static_cast<double>(completed) > before)
                    completed = static_cast<uint64_t>(before);
            }
            if (completed) {
                // An odd number of completed iterations flips the parity and an even number leaves
                // it, so several iterations passed between two style passes still give the right
                // direction.
                if (infinite)
                    task.setRemainingIterations((completed & 1) ? (remaining == 1 ? 0.0f : 1.0f) : remaining);
                else
                    task.setRemainingIterations(static_cast<float>(remaining - static_cast<double>(completed)));
                // The next iteration starts where the previous one ended,
                // not at the frame that noticed.
                int64_t next = begin + static_cast<int64_t>(completed * duration);
                // With begin at 5000, a duration of 1000 and now at 6200, one iteration is
                // completed and the new start is 6000, so the next one is already 200 ms in. The
                // delay is part of begin and so used up; left in place, the next pass would add it
                // again.
                task.setStartTime(next > 0 ? static_cast<uint64_t>(next) : 1);
                task.setRemainingDelay(0);
                task.setHasPendingDelay(false);
            }
        }
    }
    task.setForward(AnimationController::playsForward(direction, task.iterationCount(), task.remainingIterations()));
    return false;
}

} // namespace

bool AnimationController::updateKeyframeTasks(Element* element, const ComputedStyle* newStyle, uint64_t now)
{
    bool hidden = !newStyle || newStyle->display() == ComputedStyle::DisplayNone;
    bool changed = false;
    for (auto entry = m_animations.begin(); entry != m_animations.end();) {
        AnimationKey* key = entry->first;
        TaskList* tasks = entry->second;
        if (key->element != element) {
            ++entry;
            continue;
        }
        uint64_t index = 0;
        const AnimationItem* listed = listedAnimation(newStyle, key->name, &index);
        bool cancelled = false;
        bool ended = false;
        double cancelElapsed = 0;
        double endElapsed = 0;
        for (uint64_t i = 0; i < tasks->size();) {
            ActiveAnimationTask* task = (*tasks)[i];
            // Hiding the element cancels every task of the entry, even one registered with
            // fromStyle false; the missing listing counts only for tasks that came from the style.
            if (hidden || (task->fromStyle() && (!listed || !keyframesSet(*listed, task->property())))) {
                // In seconds: progress 0.25 of 2000 ms gives 0.5. When several tasks of the entry
                // are cancelled, the event carries the value of the last one.
                cancelElapsed = progressAt(*task, now) * static_cast<double>(task->duration()) / 1000;
                cancelled = true;
                task->didFinish();
                tasks->removeAt(i);
                // The index stays, because removeAt has moved the next task into this slot.
                continue;
            }
            if (task->fromStyle() && listed) {
                const AnimationList* list = newStyle->animations();
                // A play state list shorter than the animation list repeats: with 2 states, the
                // animation at index 3 takes state 1. Only the key is changed here; tick does the
                // actual pausing and resuming.
                int32_t playState = list->playStateCount
                    ? static_cast<int32_t>(list->items[static_cast<uint16_t>(index % list->playStateCount)].playState)
                    : 0;
                key->playState = playState;
            }
            if (advanceIterations(*task, key->direction, now)) {
                endElapsed = static_cast<double>(task->duration()) / 1000;
                ended = true;
                // Forwards and both keep the last keyframe on show.
                if (task->fillMode() == 1 || task->fillMode() == 3) {
                    // From now on advanceIterations answers false for this task, so its end is
                    // reported only once although it stays in the list.
                    task->setFinished(true);
                } else {
                    task->didFinish();
                    tasks->removeAt(i);
                    continue;
                }
            }
            ++i;
        }
        // Sent after the loop, because the tasks of an entry are the parts of one animation and
        // should not each send an event.
        if (cancelled)
            fireAnimationCancel(element, key->name, cancelElapsed);
        else if (ended)
            fireAnimationEnd(element, key->name, endElapsed);
        changed |= cancelled || ended;
        // This also drops an entry of this element that removeAnimationTasks had emptied before.
        if (tasks->isEmpty())
            entry = m_animations.erase(entry);
        else
            ++entry;
    }
    if (changed)
        updateViewList();
    return changed;
}

void AnimationController::stepTasks(Element* element, ComputedStyle* style, uint64_t now)
{
    // The next link is read after the step, so a step must not unlink its task. Keyframe tasks
    // follow the transitions, so where both write the same property the keyframe value is written
    // last.
    for (ActiveAnimationTask* task = firstTransitionOf(element); task; task = task->m_nextOfElement)
        task->step(now, style);
    for (const auto& entry : m_animations) {
        if (entry.first->element != element)
            continue;
        for (ActiveAnimationTask* task : *entry.second)
            task->step(now, style);
    }
}

bool AnimationController::removeTasksOfUndisplayedElements(uint64_t now)
{
    bool removed = false;
    ActiveAnimationTask* next;
    for (ActiveAnimationTask* task = m_firstTransition; task; task = next) {
        // Read before unlinkTransition, which clears the task's links.
        next = task->m_nextTransition;
        if (isDisplayed(task->element()))
            continue;
        unlinkTransition(task);
        task->fireTransitionCancel(now);
        task->didFinish();
        removed = true;
    }
    for (auto entry = m_animations.begin(); entry != m_animations.end();) {
        TaskList* tasks = entry->second;
        ActiveAnimationTask* last = nullptr;
        for (uint64_t i = 0; i < tasks->size();) {
            ActiveAnimationTask* task = (*tasks)[i];
            if (isDisplayed(task->element())) {
                ++i;
                continue;
            }
            task->didFinish();
            tasks->removeAt(i);
            last = task;
        }
        if (last) {
            removed = true;
            double progress = progressAt(*last, now);
            fireAnimationCancel(entry->first->element, entry->first->name,
                progress * static_cast<double>(last->duration()) / 1000);
        }
        // Only an entry emptied in this very loop is erased; one that was empty before is left to
        // removeAnimationTasks or updateKeyframeTasks.
        if (tasks->isEmpty() && last)
            entry = m_animations.erase(entry);
        else
            ++entry;
    }
    if (removed)
        updateViewList();
    return removed;
}

// ---- The frame -----------------------------------------------------------------------

bool AnimationController::tick(uint64_t now)
{
    // Goes first, so that tasks about to be cancelled are neither stamped nor counted as a reason
    // for another frame.
    removeTasksOfUndisplayedElements(now);
    bool wantsFrame = false;
    for (ActiveAnimationTask* task = m_firstTransition; task; task = task->m_nextTransition) {
        if (!task->startTime())
            task->setStartTime(now);
        // Done for as long as the transition is listed, since it is the following style pass, in
        // updateTransitions, that notices its completion and unlinks it.
        markForStyleUpdate(task->element());
        wantsFrame = true;
    }
    for (const auto& entry : m_animations) {
        AnimationKey* key = entry.first;
        for (ActiveAnimationTask* task : *entry.second) {
            if (!task->isResolved())
                task->resolveUnresolvedAnimatedValues();
            if (!task->startTime())
                task->setStartTime(now);
            if (key->playState == 0) {
                // A finished task that still fills needs no more frames. On a pseudo-element with
                // a host element the task goes on marking the host, finished or not. Paused tasks
                // do not get here and so ask for no frame.
                if (!task->isFinished() || styledElementOf(task->element()) != task->element()) {
                    markForStyleUpdate(task->element());
                    wantsFrame = true;
                }
                if (!task->isRunning()) {
                    uint64_t elapsed = task->pausedElapsed();
                    // Moves the start so that the task goes on from where it stopped: paused 300
                    // ms after its start and resumed at 5000, it gets the start time 4700. The
                    // floor of 1 keeps the result from reading as not started.
                    task->setStartTime(now > elapsed ? now - elapsed : 1);
                    task->setPaused(0);
                    task->setPausedElapsed(0);
                    task->setRunning(true);
                }
            } else if (task->isRunning()) {
                task->setPaused(1);
                task->setRunning(false);
                // Counted from the start time, so a delay is part of it. A task stamped in this
                // same tick gets 0, as does one whose start time lies ahead of now, where the
                // unsigned difference would wrap.
                task->setPausedElapsed(now > task->startTime() ? now - task->startTime() : 0);
            }
        }
    }
    return wantsFrame;
}

} // namespace Quendril
