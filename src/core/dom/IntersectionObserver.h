// Intersection observers: how much of each observed element's border box
// lies inside a root rectangle (an element's bounding box, or the client
// area of the top-level document). Each rendering of the view, after
// painting, runs the update of every document that lists observers
// (Document::updateObservations); every observation that changed queues an
// entry, and observers with entries get their callback at the end of that
// update. rootMargin is normalised and reported but not applied; the
// geometry is computed in single precision from bounding rectangles.
#pragma once

#include "binding/ScriptWrappable.h"
#include "platform/memory/GCVector.h"

#include <cstdint>
#include <vector>

namespace Kestrone {
class ValueRef;
}

namespace Quendril {

class DOMRectReadOnly;
class Document;
class Element;
class ExecutionContext;
class IntersectionObserver;
class Node;
class String;

// A script dictionary's options; each member with its presence.
struct IntersectionObserverInit {
    // An Element or a Document; null stands for no root.
    Node* root { nullptr };
    bool hasRoot { false };
    String* rootMargin { nullptr };
    bool hasRootMargin { false };
    // One value or a sequence, kept in the order given.
    std::vector<double> threshold;
    bool hasThreshold { false };
};

// What an entry is built from; rectangles as x, y, width, height.
struct IntersectionObserverEntryInit {
    struct Rect {
        double x { 0 }, y { 0 }, width { 0 }, height { 0 };
        bool present { false };
    };
    double time { 0 };
    bool hasTime { false };
    Rect rootBounds;
    Rect boundingClientRect;
    Rect intersectionRect;
    bool isIntersecting { false };
    bool hasIsIntersecting { false };
    double intersectionRatio { 0 };
    bool hasIntersectionRatio { false };
    Element* target { nullptr };
};

class IntersectionObserverEntry final : public ScriptWrappable {
public:
    IntersectionObserverEntry(ExecutionContext*, const IntersectionObserverEntryInit&);

    QUENDRIL_WRAPPER_OF(IntersectionObserverEntry)
    ScriptBindingInstance* scriptBindingInstance() override;

    double time() const { return m_time; }
    // Null when the record had none.
    DOMRectReadOnly* rootBounds() const { return m_rootBounds; }
    DOMRectReadOnly* boundingClientRect() const { return m_boundingClientRect; }
    DOMRectReadOnly* intersectionRect() const { return m_intersectionRect; }
    bool isIntersecting() const { return m_isIntersecting; }
    double intersectionRatio() const { return m_intersectionRatio; }
    Element* target() const { return m_target; }

private:
    ExecutionContext* m_context;
    double m_time;
    DOMRectReadOnly* m_rootBounds;
    DOMRectReadOnly* m_boundingClientRect;
    DOMRectReadOnly* m_intersectionRect;
    bool m_isIntersecting;
    double m_intersectionRatio;
    Element* m_target;
};

// One observer's state on one target, kept by the target: the last
// threshold index (-1 before the first update), whether it intersected,
// and the last intersection rectangle.
class IntersectionObserverRegistration final : public Collected {
public:
    explicit IntersectionObserverRegistration(IntersectionObserver* observer)
        : m_observer(observer)
    {
    }
    IntersectionObserver* observer() const { return m_observer; }

    int32_t previousThresholdIndex { -1 };
    bool previousIsIntersecting { false };
    float previousRect[4] { 0, 0, 0, 0 };

private:
    IntersectionObserver* m_observer;
};

class IntersectionObserver final : public ScriptWrappable {
public:
    enum RootKind : int32_t { NoRoot = 0, ElementRoot = 1, DocumentRoot = 2 };
    struct Root {
        bool given;
        RootKind kind;
        Node* node;
    };

    // callback: kept only when the context's binding says it is callable.
    IntersectionObserver(ExecutionContext*, Kestrone::ValueRef* callback);
    IntersectionObserver(
        ExecutionContext*, Kestrone::ValueRef* callback, const IntersectionObserverInit&);

    QUENDRIL_WRAPPER_OF(IntersectionObserver)
    ScriptBindingInstance* scriptBindingInstance() override;

    Root root() const { return { m_rootGiven, m_rootKind, m_root }; }
    // The four margins joined by single spaces ("10px 10px 10px 10px");
    // three spaces for a text the margin grammar refuses; empty when none
    // was given.
    String* rootMargin() const { return m_rootMargin; }
    std::vector<double> thresholds() const;

    // Observing an element twice changes nothing; the first update after
    // observe always queues an entry.
    void observe(Element*);
    void unobserve(Element*);
    // Unobserves every target and drops the queued entries.
    void disconnect();
    // The queued entries in order; the queue is emptied.
    GCVector<IntersectionObserverEntry*> takeRecords();
    void enqueueEntry(IntersectionObserverEntry* entry) { m_queuedEntries.append(entry); }
    bool hasQueuedEntries() const { return !m_queuedEntries.isEmpty(); }
    // Calls the callback with one argument, the array of the queued entries
    // (emptying the queue), and the observer as this; an exception is
    // reported by the binding.
    void deliver();

    const GCVector<Element*>& targets() const { return m_targets; }

    // The intersection update of one document's observers, then the
    // delivery to those that queued entries. Nothing without a root frame.
    static void updateObservations(Document&);

private:
    // The document root given, else the top-level document of the view.
    Node* effectiveRoot(Document& observed) const;
    bool isTargetInRootScope(Element& target) const;
    // Computes the target's state and queues an entry when it changed.
    void updateTarget(Element& target, Document&, double time);

    ExecutionContext* m_context;
    bool m_rootGiven { false };
    RootKind m_rootKind { NoRoot };
    Node* m_root { nullptr };
    String* m_rootMargin;
    GCVector<double> m_thresholds;
    Kestrone::ValueRef* m_callback { nullptr };
    GCVector<Element*> m_targets;
    GCVector<IntersectionObserverEntry*> m_queuedEntries;
};

} // namespace Quendril
