// The web view's part in running transitions and animations: its clock,
// the list of document controllers that hold running tasks, and the frame
// tick after each rendering.
#include "core/animation/AnimationClock.h"
#include "core/animation/AnimationController.h"
#include "core/page/WebView.h"
#include "platform/time/CurrentTime.h"

#include <algorithm>

namespace Quendril {

AnimationClock* WebView::createAnimationClock() { return new AnimationClock; }

void WebView::setAnimationTime(uint64_t ms)
{
    m_animationClock->setManualTime(ms);
    setNeedsRendering();
}

uint64_t WebView::scrollbarTime() const
{
    if (m_animationClock && m_animationClock->isManual())
        return m_animationClock->now();
    return currentTimeInMilliseconds();
}

void WebView::removeAnimationControllerIfIdle(AnimationController* controller)
{
    if (!controller)
        return;
    auto found = std::find(m_animationControllers.begin(), m_animationControllers.end(), controller);
    if (controller->isActive()) {
        if (found == m_animationControllers.end()) {
            m_animationControllers.push_back(controller);
            // A new task waits for the frame tick to stamp its start.
            setNeedsRendering();
        }
    } else if (found != m_animationControllers.end()) {
        m_animationControllers.erase(found);
    }
}

bool WebView::hasRunningAnimationFor(const Element* element) const
{
    for (AnimationController* controller : m_animationControllers) {
        if (controller->hasTasksFor(element))
            return true;
    }
    return false;
}

bool WebView::tickAnimations()
{
    if (m_animationControllers.empty())
        return false;
    uint64_t now = m_animationClock->now();
    bool wantsFrame = false;
    // A tick may empty a controller, which then leaves the list.
    std::vector<AnimationController*, GCAllocator<AnimationController*>> controllers(m_animationControllers);
    for (AnimationController* controller : controllers) {
        wantsFrame |= controller->tick(now);
        if (!controller->isActive())
            removeAnimationControllerIfIdle(controller);
    }
    return wantsFrame;
}

void WebView::clearAnimationControllers()
{
    std::vector<AnimationController*, GCAllocator<AnimationController*>> controllers;
    controllers.swap(m_animationControllers);
    for (AnimationController* controller : controllers)
        controller->clear();
    m_animationControllers.clear();
}

} // namespace Quendril
