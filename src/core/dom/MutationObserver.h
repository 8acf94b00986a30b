// Mutation observers: an observer registers on nodes with options saying
// which kinds of change it wants (child lists, attributes, character data,
// also below the node with subtree); every such change makes one record per
// interested registration, and the document delivers the queued records of
// all its observers in one microtask, observers in creation order.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/QualifiedName.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Kestrone {
class ValueRef;
}

namespace Quendril {

class ExecutionContext;
class MutationObserver;
class Node;
class NodeList;
class String;

// The option bits of one registration; the low three double as the
// mutation kinds.
enum MutationObserverOption : uint8_t {
    ObserveChildList = 0x01,
    ObserveAttributes = 0x02,
    ObserveCharacterData = 0x04,
    ObserveSubtree = 0x08,
    ObserveAttributeOldValue = 0x10,
    ObserveCharacterDataOldValue = 0x20,
    ObserveAttributeFilter = 0x40,
};
constexpr uint8_t mutationKindMask = 0x07;

// The dictionary observe receives; every member with its presence.
struct MutationObserverInit {
    struct Flag {
        bool value { false };
        bool present { false };
    };
    Flag childList, attributes, characterData, subtree, attributeOldValue, characterDataOldValue;
    GCVector<String*> attributeFilter;
    bool hasAttributeFilter { false };
};

// One observer on one node. A transient registration stands for a
// subtree registration of an ancestor over a removed subtree; it lasts until
// its observer's next delivery.
class MutationObserverRegistration final : public Collected {
public:
    MutationObserverRegistration(MutationObserver* observer, Node* node, uint8_t options,
        MutationObserverRegistration* source)
        : m_observer(observer)
        , m_node(node)
        , m_options(options)
        , m_source(source)
    {
    }

    MutationObserver* observer() const { return m_observer; }
    Node* node() const { return m_node; }
    uint8_t options() const { return m_options; }
    bool isTransient() const { return m_source; }
    MutationObserverRegistration* source() const { return m_source; }
    void resetOptions(uint8_t options, const GCVector<String*>* filter);
    // Whether a mutation of the kind (and attribute name, for attributes) on
    // this registration's node (direct) or below it wants a record.
    bool wants(uint8_t kind, const QualifiedName* attributeName, bool direct) const;

    // The registrations of a node (kept in its rare members).
    static GCVector<MutationObserverRegistration*>* registrationsOf(Node*);
    static GCVector<MutationObserverRegistration*>& ensureRegistrationsOf(Node*);
    // The registrations interested in a mutation of node: its own first,
    // then each ancestor's through parent links.
    static void interestedObservers(Node*, uint8_t kind, const QualifiedName* attributeName,
        GCVector<MutationObserverRegistration*>& out);
    // Before a child leaves its parent: the subtree registrations of the
    // parent and its ancestors follow the removed subtree as transient ones.
    static void addTransientRegistrations(Node* parent, Node* child);

private:
    friend class MutationObserver;

    MutationObserver* m_observer;
    Node* m_node;
    uint8_t m_options;
    MutationObserverRegistration* m_source;
    GCVector<String*> m_attributeFilter;
};

class MutationRecord final : public ScriptWrappable {
public:
    // An attribute or character-data record (name null for the latter).
    MutationRecord(ExecutionContext*, String* type, Node* target, const QualifiedName* attributeName,
        String* oldValue);
    // A child-list record.
    MutationRecord(ExecutionContext*, Node* target, const GCVector<Node*>& addedNodes,
        const GCVector<Node*>& removedNodes, Node* previousSibling, Node* nextSibling);

    QUENDRIL_WRAPPER_OF(MutationRecord)
    ScriptBindingInstance* scriptBindingInstance() override;

    String* type() const { return m_type; }
    Node* target() const { return m_target; }
    // Never null: an empty static list when the record has no nodes.
    NodeList* addedNodes();
    NodeList* removedNodes();
    Node* previousSibling() const { return m_previousSibling; }
    Node* nextSibling() const { return m_nextSibling; }
    String* attributeName() const { return m_attributeName; }
    String* attributeNamespace() const { return m_attributeNamespace; }
    String* oldValue() const { return m_oldValue; }

private:
    ExecutionContext* m_context;
    String* m_type;
    Node* m_target;
    NodeList* m_addedNodes { nullptr };
    NodeList* m_removedNodes { nullptr };
    Node* m_previousSibling { nullptr };
    Node* m_nextSibling { nullptr };
    String* m_attributeName { nullptr };
    String* m_attributeNamespace { nullptr };
    String* m_oldValue { nullptr };
};

class MutationObserver final : public ScriptWrappable {
public:
    // callback: kept only when the context's binding says it is callable.
    MutationObserver(ExecutionContext*, Kestrone::ValueRef* callback);

    QUENDRIL_WRAPPER_OF(MutationObserver)
    ScriptBindingInstance* scriptBindingInstance() override;

    // Validates the options (a TypeError DOMException with the reason when
    // they make no sense) and registers on the target, replacing the
    // options of an existing registration there.
    void observe(Node* target, const MutationObserverInit&);
    // Every registration goes and the queued records are dropped.
    void disconnect();
    // The queued records in order; the queue is emptied.
    GCVector<MutationRecord*> takeRecords();
    void enqueueRecord(MutationRecord*);
    // Drops the transient registrations, then calls the callback with the
    // records (emptying the queue) and the observer; nothing without
    // records or a callable callback.
    void deliver();

    bool hasRecords() const { return !m_records.isEmpty(); }
    // Observers deliver in the order they were made.
    uint64_t creationNumber() const { return m_creationNumber; }
    bool isPendingDelivery() const { return m_pendingDelivery; }
    void setPendingDelivery(bool pending) { m_pendingDelivery = pending; }

    // Registrations are added and dropped through the node lists.
    void addTransientRegistration(MutationObserverRegistration* registration)
    {
        m_transients.append(registration);
    }

private:
    void removeTransientRegistrations();

    ExecutionContext* m_context;
    Kestrone::ValueRef* m_callback { nullptr };
    GCVector<MutationRecord*> m_records;
    GCVector<MutationObserverRegistration*> m_registrations;
    GCVector<MutationObserverRegistration*> m_transients;
    uint64_t m_creationNumber;
    bool m_pendingDelivery { false };
};

} // namespace Quendril
