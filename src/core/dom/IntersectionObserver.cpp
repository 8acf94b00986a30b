/*
 * Carries an observation from observe to the script callback. observe puts a registration on the
 * element and lists the observer with the element's document; updateObservations later walks that
 * list and measures every target through updateTarget. The registration holds the state found by
 * the previous update, so an entry is queued only when something differs from it. Delivery waits
 * until all listed observers have been measured, which keeps observer callbacks from running
 * between two measurements. unobserve takes the registration off again, and delists the observer
 * once it has no targets left.
 */
#include "core/dom/IntersectionObserver.h"

#include "binding/ObserverCallback.h"
#include "binding/ScriptBindingInstance.h"
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/DOMRect.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/paint/ClientRects.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"
#include "platform/time/CurrentTime.h"

#include <algorithm>

namespace Quendril {

namespace {

    // The margin shorthand's four values as they serialise, joined by
    // single spaces.
    String* normalizeRootMargin(ExecutionContext* context, String* text)
    {
        Document* document = context ? context->document() : nullptr;
        // A scratch declaration does the parsing: setting the margin shorthand and reading back
        // the four longhands turns "10px" into "10px 10px 10px 10px".
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(document);
        declaration->setProperty(String::fromASCII("margin"), text);
        StringBuilder builder;
        const char* sides[] = { "margin-top", "margin-right", "margin-bottom", "margin-left" };
        for (int i = 0; i < 4; ++i) {
            // The separator goes in even when a side reads back empty, so a refused text yields
            // three spaces and not an empty string.
            if (i)
                builder.appendChar(' ');
            builder.appendString(declaration->getPropertyValue(String::fromASCII(sides[i])));
        }
        return builder.finalize();
    }

    DOMRectReadOnly* rectOf(
        ExecutionContext* context, const IntersectionObserverEntryInit::Rect& rect)
    {
        return new DOMRectReadOnly(context, rect.x, rect.y, rect.width, rect.height);
    }

    // Marks the rectangle as present; without the flag the entry would get null root bounds, or a
    // zero rectangle for the other two, whatever the numbers say.
    IntersectionObserverEntryInit::Rect presentRect(float x, float y, float width, float height)
    {
        IntersectionObserverEntryInit::Rect rect;
        rect.x = x;
        rect.y = y;
        rect.width = width;
        rect.height = height;
        rect.present = true;
        return rect;
    }

} // namespace

// ---- IntersectionObserverEntry ---------------------------------------------------------

IntersectionObserverEntry::IntersectionObserverEntry(
    ExecutionContext* context, const IntersectionObserverEntryInit& init)
    : m_context(context)
    , m_time(init.hasTime ? init.time : 0)
    , m_rootBounds(init.rootBounds.present ? rectOf(context, init.rootBounds) : nullptr)
    , m_boundingClientRect(rectOf(context,
          init.boundingClientRect.present ? init.boundingClientRect
                                          : IntersectionObserverEntryInit::Rect()))
    , m_intersectionRect(rectOf(context,
          init.intersectionRect.present ? init.intersectionRect
                                        : IntersectionObserverEntryInit::Rect()))
    , m_isIntersecting(init.hasIsIntersecting && init.isIntersecting)
    , m_intersectionRatio(init.hasIntersectionRatio ? init.intersectionRatio : 0)
    , m_target(init.target)
{
}

ScriptBindingInstance* IntersectionObserverEntry::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

// ---- IntersectionObserver ---------------------------------------------------------------

IntersectionObserver::IntersectionObserver(ExecutionContext* context, Kestrone::ValueRef* callback)
    : m_context(context)
    , m_rootMargin(String::emptyString)
{
    // The default list is a single 0. It is set before any init is looked at, and the
    // three-argument constructor runs this one first and then replaces the list if thresholds were
    // given.
    m_thresholds.append(0);
    ScriptBindingInstance* instance = context ? context->scriptBindingInstance() : nullptr;
    // A value that is not callable leaves m_callback null, and deliver then returns without doing
    // anything.
    if (callback && instance
        && instance->kindOfValue(callback) == ScriptBindingInstance::ValueKind::Callable)
        m_callback = callback;
}

IntersectionObserver::IntersectionObserver(
    ExecutionContext* context, Kestrone::ValueRef* callback, const IntersectionObserverInit& init)
    : IntersectionObserver(context, callback)
{
    // A root given as null is still recorded as given, but its kind stays NoRoot, so effectiveRoot
    // and isTargetInRootScope treat it like an absent one.
    if (init.hasRoot) {
        m_rootGiven = true;
        m_root = init.root;
        if (!init.root)
            m_rootKind = NoRoot;
        else
            m_rootKind = init.root->isDocument() ? DocumentRoot : ElementRoot;
    }
    if (init.hasRootMargin)
        m_rootMargin
            = normalizeRootMargin(context, init.rootMargin ? init.rootMargin : String::emptyString);
    if (init.hasThreshold) {
        // Clearing first drops the default 0; an empty list given by the caller therefore leaves
        // no thresholds at all, a case updateTarget handles.
        m_thresholds.clear();
        for (double value : init.threshold)
            m_thresholds.append(value);
    }
}

ScriptBindingInstance* IntersectionObserver::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

std::vector<double> IntersectionObserver::thresholds() const
{
    std::vector<double> values;
    for (uint64_t i = 0; i < m_thresholds.size(); ++i)
        values.push_back(m_thresholds[i]);
    return values;
}

void IntersectionObserver::observe(Element* element)
{
    // The duplicate check keeps one registration per element and observer, so a second observe
    // does not reset the remembered state.
    if (!element || m_targets.find(element) >= 0)
        return;
    element->addIntersectionObserverRegistration(new IntersectionObserverRegistration(this));
    m_targets.append(element);
    Document* document = element->ownerDocument();
    // Several targets can share a document, so the observer is added only if it is not listed yet;
    // otherwise it would be updated more than once per pass.
    if (document && !document->hasIntersectionObserver(this))
        document->addIntersectionObserver(this);
}

// Entries already queued for the element stay queued; only disconnect drops them.
void IntersectionObserver::unobserve(Element* element)
{
    if (!element)
        return;
    int64_t index = m_targets.find(element);
    if (index >= 0) {
        element->removeIntersectionObserverRegistration(this);
        m_targets.removeAt(static_cast<uint64_t>(index));
    }
    // The document must keep listing the observer while other targets remain, or they would no
    // longer be updated.
    if (!m_targets.isEmpty())
        return;
    Document* document = element->ownerDocument();
    if (document && document->hasIntersectionObserver(this))
        document->removeIntersectionObserver(this);
}

void IntersectionObserver::disconnect()
{
    // unobserve removes from m_targets, so the loop walks a copy; indexing the live list would
    // skip elements as it shrinks.
    GCVector<Element*> targets;
    for (uint64_t i = 0; i < m_targets.size(); ++i)
        targets.append(m_targets[i]);
    for (uint64_t i = 0; i < targets.size(); ++i)
        unobserve(targets[i]);
    m_queuedEntries.clear();
}

GCVector<IntersectionObserverEntry*> IntersectionObserver::takeRecords()
{
    GCVector<IntersectionObserverEntry*> records;
    for (uint64_t i = 0; i < m_queuedEntries.size(); ++i)
        records.append(m_queuedEntries[i]);
    m_queuedEntries.clear();
    return records;
}

// takeRecords empties the queue before the callback is entered, so entries are handed over once,
// and takeRecords called inside the callback finds none of them.
void IntersectionObserver::deliver()
{
    ScriptBindingInstance* instance = scriptBindingInstance();
    if (!m_callback || !instance || m_queuedEntries.isEmpty())
        return;
    callObserverCallback(*instance, m_callback, *this, takeRecords());
}

// With no usable root the view's main document is chosen, and the observed document itself when
// there is no view, main context or main document.
Node* IntersectionObserver::effectiveRoot(Document& observed) const
{
    if (m_rootGiven && m_rootKind != NoRoot)
        return m_root;
    WebView* view = observed.executionContext() ? observed.executionContext()->webView() : nullptr;
    BrowsingContext* main = view ? view->mainContext() : nullptr;
    if (main && main->document())
        return main->document();
    return &observed;
}

// Without a usable root every target is in scope. A document root accepts only targets it owns; an
// element root needs the same document, frames on both sides, and the root's frame on the target's
// containing block chain.
bool IntersectionObserver::isTargetInRootScope(Element& target) const
{
    if (!m_rootGiven || m_rootKind == NoRoot || !m_root)
        return true;
    if (m_rootKind == DocumentRoot)
        return target.ownerDocument() == m_root;
    if (target.ownerDocument() != m_root->ownerDocument())
        return false;
    Frame* targetFrame = target.frame();
    Frame* rootFrame = m_root->frame();
    return targetFrame && rootFrame && isOnContainingBlockChain(*targetFrame, *rootFrame);
}

// Measures root and target, derives the intersection, then compares it with the registration. A
// target out of scope keeps all its values at zero, so leaving the scope is reported like any
// other change.
void IntersectionObserver::updateTarget(Element& target, Document& document, double time)
{
    // The root rectangle.
    Node* root = effectiveRoot(document);
    float rx = 0, ry = 0, rw = 0, rh = 0;
    if (root && root->isElement()) {
        DOMRect* bounds = static_cast<Element*>(root)->getBoundingClientRect(true);
        rx = static_cast<float>(bounds->x());
        ry = static_cast<float>(bounds->y());
        rw = static_cast<float>(bounds->width());
        rh = static_cast<float>(bounds->height());
    } else if (root && root->isDocument()) {
        // A document root is a rectangle at 0, 0 with the client size of its document element;
        // without that element it is empty.
        Element* element = static_cast<Document*>(root)->documentElement();
        rw = element ? static_cast<float>(element->clientWidth()) : 0;
        rh = element ? static_cast<float>(element->clientHeight()) : 0;
    }

    float tx = 0, ty = 0, tw = 0, th = 0;
    float ix = 0, iy = 0, iw = 0, ih = 0;
    double ratio = 0;
    bool intersecting = false;
    int32_t thresholdIndex = 0;
    if (isTargetInRootScope(target)) {
        DOMRect* bounds = target.getBoundingClientRect(true);
        tx = static_cast<float>(bounds->x());
        ty = static_cast<float>(bounds->y());
        tw = static_cast<float>(bounds->width());
        th = static_cast<float>(bounds->height());
        float targetArea = tw * th;
        // The overlap runs from the larger near edge to the smaller far edge. A 20 by 10 target at
        // 90, 0 in a 100 by 100 root gives left 90, right 100, top 0 and bottom 10, so an area of
        // 100 and a ratio of 100 / 200 = 0.5.
        float left = std::max(tx, rx), right = std::min(tx + tw, rx + rw);
        float top = std::max(ty, ry), bottom = std::min(ty + th, ry + rh);
        float intersectionArea = 0;
        // Touching edges pass this test. A shared side gives one zero dimension and still counts
        // as intersecting, with area 0; a shared corner gives two and does not.
        if (!(left > right || top > bottom)) {
            ix = left;
            iy = top;
            iw = right - left;
            ih = bottom - top;
            intersectionArea = iw * ih;
            intersecting = !(iw == 0 && ih == 0);
        }
        // The zero-area case comes before the division. A target with width 0 and height 10 inside
        // the root has no area to divide by, and reports 1.
        if (!intersecting)
            ratio = 0;
        else if (targetArea == 0)
            ratio = 1;
        else
            ratio = static_cast<double>(intersectionArea) / static_cast<double>(targetArea);
        // The first threshold above the ratio; the last one when none is
        // (0 for an empty list).
        int32_t count = static_cast<int32_t>(m_thresholds.size());
        // With thresholds 0, 0.5 and 1, a ratio of 0.2 gives index 1 and 0.5 gives index 2, since
        // the comparison is strict; a ratio of 1 exceeds no further entry and keeps the last
        // index, 2.
        thresholdIndex = count ? count - 1 : 0;
        for (int32_t i = 0; i < count; ++i) {
            if (m_thresholds[static_cast<uint64_t>(i)] > ratio) {
                thresholdIndex = i;
                break;
            }
        }
    }

    IntersectionObserverRegistration* registration
        = target.intersectionObserverRegistrationFor(this);
    // Without a registration there is no earlier state to compare with, so nothing is queued.
    if (!registration)
        return;
    // The rectangle is compared exactly, so a shift of the intersection queues an entry even when
    // the threshold index stays the same. The index -1 forces the first entry, also for a target
    // that does not intersect.
    bool changed = registration->previousRect[0] != ix || registration->previousRect[1] != iy
        || registration->previousRect[2] != iw || registration->previousRect[3] != ih
        || registration->previousThresholdIndex != thresholdIndex
        || registration->previousThresholdIndex == -1
        || registration->previousIsIntersecting != intersecting;
    if (changed) {
        IntersectionObserverEntryInit init;
        init.time = time;
        init.hasTime = true;
        init.rootBounds = presentRect(rx, ry, rw, rh);
        init.boundingClientRect = presentRect(tx, ty, tw, th);
        init.intersectionRect = presentRect(ix, iy, iw, ih);
        init.isIntersecting = intersecting;
        init.hasIsIntersecting = true;
        init.intersectionRatio = ratio;
        init.hasIntersectionRatio = true;
        init.target = &target;
        enqueueEntry(new IntersectionObserverEntry(document.executionContext(), init));
    }
    // Stored for the next update to compare against; an unchanged target therefore queues nothing.
    registration->previousThresholdIndex = thresholdIndex;
    registration->previousIsIntersecting = intersecting;
    registration->previousRect[0] = ix;
    registration->previousRect[1] = iy;
    registration->previousRect[2] = iw;
    registration->previousRect[3] = ih;
}

void IntersectionObserver::updateObservations(Document& document)
{
    if (!document.frame())
        return;
    // Read once, so that all entries of this pass carry the same time.
    double time = static_cast<double>(currentTimeInMilliseconds());
    GCVector<IntersectionObserver*> remembered;
    // A copy: a callback run later may change the document's list, and the
    // update itself lays out.
    GCVector<IntersectionObserver*> observers;
    for (IntersectionObserver* observer : document.intersectionObservers())
        observers.append(observer);
    for (uint64_t i = 0; i < observers.size(); ++i) {
        IntersectionObserver* observer = observers[i];
        // Targets are copied as well, so the loop does not depend on the live list while targets
        // are being measured.
        GCVector<Element*> targets;
        for (uint64_t t = 0; t < observer->m_targets.size(); ++t)
            targets.append(observer->m_targets[t]);
        for (uint64_t t = 0; t < targets.size(); ++t)
            observer->updateTarget(*targets[t], document, time);
        if (observer->hasQueuedEntries())
            remembered.append(observer);
    }
    // Delivery follows in the order the observers were listed. An observer whose queue was emptied
    // by an earlier callback is skipped by the check in deliver.
    for (uint64_t i = 0; i < remembered.size(); ++i)
        remembered[i]->deliver();
}

} // namespace Quendril
