// Resize observers: each rendering compares the size of every observed
// element (its bounding rectangle) with the size last recorded for it and
// queues an entry for each change; observers with entries then get their
// callback, in the order the document lists them. Every box option
// measures the same rectangle.
#pragma once

#include "binding/ScriptWrappable.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Kestrone {
class ValueRef;
}

namespace Quendril {

class DOMRectReadOnly;
class Document;
class Element;
class ExecutionContext;
class ResizeObserver;

// The box a target is measured by ("border-box" 0, "content-box" 1 the
// default, "device-pixel-content-box" 2); accepted and not used.
struct ResizeObserverOptions {
    enum Box : uint8_t { BorderBox = 0, ContentBox = 1, DevicePixelContentBox = 2 };
    uint8_t box { ContentBox };
};

class ResizeObserverEntry final : public ScriptWrappable {
public:
    ResizeObserverEntry(ExecutionContext*, Element* target, DOMRectReadOnly* contentRect);

    QUENDRIL_WRAPPER_OF(ResizeObserverEntry)
    ScriptBindingInstance* scriptBindingInstance() override;

    Element* target() const { return m_target; }
    // (0, 0, width, height).
    DOMRectReadOnly* contentRect() const { return m_contentRect; }

private:
    ExecutionContext* m_context;
    DOMRectReadOnly* m_contentRect;
    Element* m_target;
};

// One observer's record on one target, kept by the target: the rectangle
// last seen (0, 0, 0, 0 at first, so a target laid out at 0 by 0 is never
// reported).
class ResizeObserverRegistration final : public Collected {
public:
    explicit ResizeObserverRegistration(ResizeObserver* observer)
        : m_observer(observer)
    {
    }
    ResizeObserver* observer() const { return m_observer; }

    float x { 0 };
    float y { 0 };
    float width { 0 };
    float height { 0 };

private:
    ResizeObserver* m_observer;
};

class ResizeObserver final : public ScriptWrappable {
public:
    // callback: kept only when the context's binding says it is callable;
    // another value is accepted and never called.
    ResizeObserver(ExecutionContext*, Kestrone::ValueRef* callback);

    QUENDRIL_WRAPPER_OF(ResizeObserver)
    ScriptBindingInstance* scriptBindingInstance() override;

    // Observing an element twice changes nothing.
    void observe(Element*, const ResizeObserverOptions& = ResizeObserverOptions());
    void unobserve(Element*);
    // Unobserves every target and drops the entries not yet delivered.
    void disconnect();
    void appendEntry(ResizeObserverEntry* entry) { m_entries.append(entry); }
    bool hasEntries() const { return !m_entries.isEmpty(); }
    // Calls the callback with one argument, the array of the pending entries
    // (emptying the list), and the observer as this. Without a callable
    // callback the entries are dropped.
    void deliverObservations();

    const GCVector<Element*>& targets() const { return m_targets; }

    // The resize update of one document's observers, then the delivery to
    // those that got entries. Nothing without a root frame.
    static void updateObservations(Document&);

private:
    ExecutionContext* m_context;
    Kestrone::ValueRef* m_callback { nullptr };
    GCVector<Element*> m_targets;
    GCVector<ResizeObserverEntry*> m_entries;
};

} // namespace Quendril
