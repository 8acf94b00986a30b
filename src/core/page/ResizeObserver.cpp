/*
 * Measures observed elements and reports size changes to script callbacks. observe spreads its
 * record over three places: a registration on the element, the element in the observer's target
 * list, and the observer in the document's list; unobserve has to undo them together.
 * updateObservations walks the document's list, compares each target with its registration and
 * queues entries, and runs the callbacks only after all the measuring.
 */
#include "core/page/ResizeObserver.h"

#include "binding/ObserverCallback.h"
#include "binding/ScriptBindingInstance.h"
#include "core/dom/DOMRect.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/ExecutionContext.h"

namespace Quendril {

ResizeObserverEntry::ResizeObserverEntry(
    ExecutionContext* context, Element* target, DOMRectReadOnly* contentRect)
    : m_context(context)
    , m_contentRect(contentRect)
    , m_target(target)
{
}

ScriptBindingInstance* ResizeObserverEntry::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

ResizeObserver::ResizeObserver(ExecutionContext* context, Kestrone::ValueRef* callback)
    : m_context(context)
{
    ScriptBindingInstance* instance = context ? context->scriptBindingInstance() : nullptr;
    if (callback && instance
        && instance->kindOfValue(callback) == ScriptBindingInstance::ValueKind::Callable)
        m_callback = callback;
}

ScriptBindingInstance* ResizeObserver::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

void ResizeObserver::observe(Element* target, const ResizeObserverOptions&)
{
    if (!target || m_targets.find(target) >= 0)
        return;
    target->addResizeObserverRegistration(new ResizeObserverRegistration(this));
    m_targets.append(target);
    Document* document = target->ownerDocument();
    // The document lists an observer once, however many of its elements are observed.
    if (document && !document->hasResizeObserver(this))
        document->addResizeObserver(this);
}

void ResizeObserver::unobserve(Element* target)
{
    if (!target)
        return;
    if (!m_targets.isEmpty()) {
        target->removeResizeObserverRegistration(this);
        m_targets.removeFirst(target);
        // While targets remain the document must go on listing the observer, or updateObservations
        // would no longer measure them.
        if (!m_targets.isEmpty())
            return;
    }
    Document* document = target->ownerDocument();
    if (document && document->hasResizeObserver(this))
        document->removeResizeObserver(this);
}

void ResizeObserver::disconnect()
{
    // unobserve removes from m_targets, so the loop needs a copy. On the live list, removing index
    // 0 of three would move the second target to index 0, and index 1 would skip it.
    GCVector<Element*> targets;
    for (uint64_t i = 0; i < m_targets.size(); ++i)
        targets.append(m_targets[i]);
    for (uint64_t i = 0; i < targets.size(); ++i)
        unobserve(targets[i]);
    m_entries.clear();
}

void ResizeObserver::deliverObservations()
{
    ScriptBindingInstance* instance = scriptBindingInstance();
    if (!m_callback || !instance) {
        // Nobody will ever take them.
        m_entries.clear();
        return;
    }
    if (m_entries.isEmpty())
        return;
    // The queue lets go of its array: the copy owns it now.
    GCVector<ResizeObserverEntry*> entries = m_entries;
    // Emptied before the callback runs, so a disconnect called from it finds nothing left to drop
    // and the delivered array stays whole.
    m_entries.clear();
    callObserverCallback(*instance, m_callback, *this, entries);
}

void ResizeObserver::updateObservations(Document& document)
{
    if (!document.frame() || document.resizeObservers().isEmpty())
        return;
    GCVector<ResizeObserver*> observers;
    for (ResizeObserver* observer : document.resizeObservers())
        observers.append(observer);
    GCVector<ResizeObserver*> remembered;
    for (uint64_t i = 0; i < observers.size(); ++i) {
        ResizeObserver* observer = observers[i];
        GCVector<Element*> targets;
        for (uint64_t t = 0; t < observer->m_targets.size(); ++t)
            targets.append(observer->m_targets[t]);
        for (uint64_t t = 0; t < targets.size(); ++t) {
            Element* target = targets[t];
            DOMRect* bounds = target->getBoundingClientRect(true);
            // Narrowed to the type the registration stores. A double 0.1 does not equal the float
            // 0.1, so comparing the two would queue an entry at every update.
            float width = static_cast<float>(bounds->width());
            float height = static_cast<float>(bounds->height());
            ResizeObserverRegistration* record = target->resizeObserverRegistrationFor(observer);
            if (!record)
                continue;
            // A new registration is all zeros, so a target of 100 by 50 gets an entry at its first
            // update and none at the next if its size is the same. The position in bounds is not
            // compared, so a mere move queues nothing.
            if (record->x != 0 || record->y != 0 || record->width != width
                || record->height != height) {
                auto* rect = new DOMRectReadOnly(document.executionContext(), 0, 0, width, height);
                observer->appendEntry(
                    new ResizeObserverEntry(document.executionContext(), target, rect));
            }
            record->x = record->y = 0;
            // Recorded before any callback runs, so a size that a callback changes shows up as a
            // change at the next update.
            record->width = width;
            record->height = height;
        }
        if (observer->hasEntries())
            remembered.append(observer);
    }
    // An earlier callback may have disconnected a later observer in this list; its entries are
    // then gone and deliverObservations returns without calling it.
    for (uint64_t i = 0; i < remembered.size(); ++i)
        remembered[i]->deliverObservations();
}

} // namespace Quendril
