// The stack objects through which DOM changes make mutation records.
//
// MutationRecordScope wraps one attribute or character-data change: it
// notes the old value on entry and queues the records when it ends. A
// change of the same target made while its scope is open (from a hook of
// the first change) makes no record.
//
// ChildListMutationScope collects the nodes added to and removed from one
// parent: every scope open on the same parent shares one accumulator, and
// the outermost scope's commits turn it into records, so moving the
// children of a fragment makes one record on the new parent.
#pragma once

#include "core/dom/QualifiedName.h"
#include "platform/memory/GCVector.h"

namespace Quendril {

class Element;
class Node;
class String;

class MutationRecordScope {
public:
    MutationRecordScope() = default;
    ~MutationRecordScope();
    MutationRecordScope(const MutationRecordScope&) = delete;
    MutationRecordScope& operator=(const MutationRecordScope&) = delete;

    void beginAttribute(Element*, const QualifiedName&, String* oldValue);
    void beginCharacterData(Node*, String* oldValue);

private:
    bool begin(Node*, uint8_t kind);

    Node* m_target { nullptr };
    bool m_active { false };
    bool m_hasName { false };
    QualifiedName m_name;
    uint8_t m_mask { 0 };
    String* m_oldValue { nullptr };
};

class ChildListMutationScope {
public:
    ChildListMutationScope() = default;
    explicit ChildListMutationScope(Node* target) { open(target); }
    ~ChildListMutationScope();
    ChildListMutationScope(const ChildListMutationScope&) = delete;
    ChildListMutationScope& operator=(const ChildListMutationScope&) = delete;

    void open(Node* target);
    void childAdded(Node*);
    void willRemoveChild(Node*, bool force = false);
    // The siblings the record reports, whatever was recorded before.
    void setSiblings(Node* previous, Node* next);
    // Makes the records now (outermost scope only) and empties the lists.
    void commit();

    struct Accumulator;

private:
    Node* m_target { nullptr };
    Accumulator* m_accumulator { nullptr };
};

} // namespace Quendril
