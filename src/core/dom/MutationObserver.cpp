/*
 * Keeps the registrations that tie observers to nodes, finds the ones a mutation concerns, and
 * queues and delivers the resulting records. Each registration sits on two lists: its node's,
 * which the lookup walks, and its observer's, which is used to detach it again, so both must be
 * kept in step. Records wait in the observer until deliver hands them to the callback, takeRecords
 * fetches them or disconnect drops them. Transient registrations keep a removed subtree observed
 * until the next delivery.
 */
#include "core/dom/MutationObserver.h"

#include "binding/ScriptBindingInstance.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Node.h"
#include "core/dom/NodeList.h"
#include "core/dom/RareNodeMembers.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

    // Only ever grows, so a number is not reused and a lower one means an older observer.
    uint64_t s_nextMutationObserverNumber = 1;

    void removeRegistrationFrom(GCVector<MutationObserverRegistration*>& list, MutationObserverRegistration* registration)
    {
        // Going backwards, removeAt shifts only entries already visited, so none is skipped. The
        // index is compared before it is decremented, so an empty list never enters the loop.
        for (uint64_t i = list.size(); i-- > 0;) {
            if (list[i] == registration)
                list.removeAt(i);
        }
    }

    // Takes each registration off its node's list, then forgets them all.
    void detachRegistrations(GCVector<MutationObserverRegistration*>& registrations)
    {
        for (MutationObserverRegistration* registration : registrations) {
            if (GCVector<MutationObserverRegistration*>* list
                = MutationObserverRegistration::registrationsOf(registration->node()))
                removeRegistrationFrom(*list, registration);
        }
        registrations.clear();
    }

    // A null or empty vector still gives a list, just one without items.
    NodeList* staticNodeList(Node* target, const GCVector<Node*>* nodes)
    {
        auto* list = new NodeList(target, true);
        if (nodes && !nodes->isEmpty())
            list->appendItems(nodes->begin(), nodes->size());
        return list;
    }

    // Does not return. The calls in observe all come before it touches a registration, so rejected
    // options leave the earlier ones in force.
    [[noreturn]] void throwOptionsError(ExecutionContext* context, const char* message)
    {
        throw new DOMException(context, DOMException::ScriptTypeErrorAlternate, message);
    }

} // namespace

// ---- Registrations ------------------------------------------------------------------

void MutationObserverRegistration::resetOptions(uint8_t options, const GCVector<String*>* filter)
{
    m_options = options;
    // Old names go even when no filter follows, so observing again without one lifts the
    // restriction. The filter passed in must not be this registration's own list, which is emptied
    // before the copy.
    m_attributeFilter.clear();
    if (filter) {
        for (String* name : *filter)
            m_attributeFilter.append(name);
    }
}

// Tests from cheap to dear: the kind bit, then the reach, then the attribute filter. Kind is a
// single bit from mutationKindMask.
bool MutationObserverRegistration::wants(uint8_t kind, const QualifiedName* attributeName, bool direct) const
{
    if (!(m_options & kind))
        return false;
    if (!direct && !(m_options & ObserveSubtree))
        return false;
    if (kind == ObserveAttributes && (m_options & ObserveAttributeFilter)) {
        // Filter entries are plain names, so an attribute in a namespace never passes a filter.
        // With the filter "class", a change of class wants a record, while a change of id does
        // not.
        if (!attributeName || attributeName->namespaceURI())
            return false;
        String* name = attributeName->toString();
        for (String* entry : m_attributeFilter) {
            if (entry && entry->equals(name))
                return true;
        }
        return false;
    }
    return true;
}

// Null when the node has no rare members; asking does not create them, so walking up a tree
// allocates nothing for unobserved nodes.
GCVector<MutationObserverRegistration*>* MutationObserverRegistration::registrationsOf(Node* node)
{
    RareNodeMembers* rare = node->rareMembers();
    return rare ? &rare->mutationObservers : nullptr;
}

GCVector<MutationObserverRegistration*>& MutationObserverRegistration::ensureRegistrationsOf(Node* node)
{
    return node->ensureRareMembers()->mutationObservers;
}

// Appends to out without clearing it. Direct is true only for the first node of the walk; a change
// to a span inside a div therefore reaches the div's registration only if that one has
// ObserveSubtree.
void MutationObserverRegistration::interestedObservers(
    Node* node, uint8_t kind, const QualifiedName* attributeName, GCVector<MutationObserverRegistration*>& out)
{
    for (Node* current = node; current; current = current->parentNode()) {
        GCVector<MutationObserverRegistration*>* list = registrationsOf(current);
        if (!list)
            continue;
        for (MutationObserverRegistration* registration : *list) {
            if (registration->wants(kind, attributeName, current == node))
                out.append(registration);
        }
    }
}

// Must run while parent still links to its ancestors, since the walk follows those links. Once the
// child is detached, interestedObservers can no longer climb from it to them, and the copies
// placed on the child take their place.
void MutationObserverRegistration::addTransientRegistrations(Node* parent, Node* child)
{
    for (Node* current = parent; current; current = current->parentNode()) {
        GCVector<MutationObserverRegistration*>* list = registrationsOf(current);
        if (!list)
            continue;
        // A copy: appending to the child's list must not disturb this walk
        // (the child is never an ancestor of itself, but be plain about it).
        GCVector<MutationObserverRegistration*> registrations;
        for (MutationObserverRegistration* registration : *list)
            registrations.append(registration);
        for (MutationObserverRegistration* registration : registrations) {
            if (!(registration->options() & ObserveSubtree))
                continue;
            // A copy of a transient registration points at the original, not at the copy, so
            // source is never itself transient.
            MutationObserverRegistration* source
                = registration->isTransient() ? registration->source() : registration;
            auto* transient = new MutationObserverRegistration(
                registration->observer(), child, registration->options(), source);
            // The constructor takes only the option bits; the attribute filter has to be copied
            // separately.
            transient->resetOptions(registration->options(), &registration->m_attributeFilter);
            ensureRegistrationsOf(child).append(transient);
            // Without this second entry the observer could not find the registration to drop it at
            // the next delivery or disconnect.
            registration->observer()->addTransientRegistration(transient);
        }
    }
}

// ---- Records -------------------------------------------------------------------------------

MutationRecord::MutationRecord(ExecutionContext* context, String* type, Node* target,
    const QualifiedName* attributeName, String* oldValue)
    : m_context(context)
    , m_type(type)
    , m_target(target)
    , m_oldValue(oldValue)
{
    // Character-data records pass no name, and both attribute fields stay null.
    if (attributeName) {
        m_attributeName = attributeName->localName();
        m_attributeNamespace = attributeName->namespaceURI();
    }
}

MutationRecord::MutationRecord(ExecutionContext* context, Node* target, const GCVector<Node*>& addedNodes,
    const GCVector<Node*>& removedNodes, Node* previousSibling, Node* nextSibling)
    : m_context(context)
    , m_type(String::fromASCII("childList"))
    , m_target(target)
    , m_addedNodes(staticNodeList(target, &addedNodes))
    , m_removedNodes(staticNodeList(target, &removedNodes))
    , m_previousSibling(previousSibling)
    , m_nextSibling(nextSibling)
{
}

ScriptBindingInstance* MutationRecord::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

NodeList* MutationRecord::addedNodes()
{
    // Attribute and character-data records start without lists. The empty one is made on first use
    // and kept, so repeated reads return the same object.
    if (!m_addedNodes)
        m_addedNodes = staticNodeList(m_target, nullptr);
    return m_addedNodes;
}

NodeList* MutationRecord::removedNodes()
{
    if (!m_removedNodes)
        m_removedNodes = staticNodeList(m_target, nullptr);
    return m_removedNodes;
}

// ---- Observers ---------------------------------------------------------------------------

MutationObserver::MutationObserver(ExecutionContext* context, Kestrone::ValueRef* callback)
    : m_context(context)
    , m_creationNumber(s_nextMutationObserverNumber++)
{
    // Without a context, a binding or a callable value the callback stays null, and deliver then
    // never calls into script.
    ScriptBindingInstance* instance = context ? context->scriptBindingInstance() : nullptr;
    if (callback && instance && instance->kindOfValue(callback) == ScriptBindingInstance::ValueKind::Callable)
        m_callback = callback;
}

ScriptBindingInstance* MutationObserver::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

void MutationObserver::observe(Node* target, const MutationObserverInit& init)
{
    uint8_t options = 0;
    // Giving attributeOldValue or a filter implies attributes unless attributes itself is given.
    // So attributeOldValue alone turns attributes on, while adding attributes: false keeps them
    // off.
    if (init.attributeOldValue.present || init.hasAttributeFilter) {
        if (!init.attributes.present || init.attributes.value)
            options |= ObserveAttributes;
    } else if (init.attributes.present && init.attributes.value) {
        options |= ObserveAttributes;
    }
    // The same rule for text: an explicit characterData decides, otherwise the mere presence of
    // characterDataOldValue turns it on, even when its value is false.
    if (init.characterDataOldValue.present || init.characterData.present) {
        if (!init.characterData.present || init.characterData.value)
            options |= ObserveCharacterData;
    }
    if (init.childList.present && init.childList.value)
        options |= ObserveChildList;
    if (init.subtree.present && init.subtree.value)
        options |= ObserveSubtree;
    // Subtree is a reach, not a kind: subtree alone gives 0x08, and 0x08 & 0x07 is 0, so it
    // throws.
    if (!(options & mutationKindMask))
        throwOptionsError(m_context,
            "Invalid MutationObserverInit: The options object must set at least one of "
            "'attributes', 'characterData', or 'childList' to true.");
    if (init.attributeOldValue.present && init.attributeOldValue.value) {
        options |= ObserveAttributeOldValue;
        // Only an explicit attributes: false leads here, because leaving it out would have set the
        // bit above.
        if (!(options & ObserveAttributes))
            throwOptionsError(m_context,
                "Invalid MutationObserverInit: The options object may only set "
                "'attributeOldValue' to true when 'attributes' is true or not present.");
    } else if (init.hasAttributeFilter && !(options & ObserveAttributes)) {
        throwOptionsError(m_context,
            "Invalid MutationObserverInit: The options object may only set 'attributeFilter' "
            "when 'attributes' is true or not present.");
    }
    if (init.hasAttributeFilter)
        options |= ObserveAttributeFilter;
    if (init.characterDataOldValue.present && init.characterDataOldValue.value) {
        options |= ObserveCharacterDataOldValue;
        if (!(options & ObserveCharacterData))
            throwOptionsError(m_context,
                "Invalid MutationObserverInit: The options object may only set "
                "'characterDataOldValue' to true when 'characterData' is true or not present.");
    }

    const GCVector<String*>* filter = init.hasAttributeFilter ? &init.attributeFilter : nullptr;
    GCVector<MutationObserverRegistration*>& list = MutationObserverRegistration::ensureRegistrationsOf(target);
    MutationObserverRegistration* existing = nullptr;
    // This observer's transient registrations are passed over: they vanish at the next delivery,
    // while the one asked for here has to last until disconnect.
    for (MutationObserverRegistration* registration : list) {
        if (registration->observer() == this && !registration->isTransient())
            existing = registration;
    }
    if (existing) {
        // The new options replace the old ones entirely; nothing is merged.
        existing->resetOptions(options, filter);
    } else {
        auto* registration = new MutationObserverRegistration(this, target, options, nullptr);
        registration->resetOptions(options, filter);
        list.append(registration);
        m_registrations.append(registration);
    }
    // The DOM gives a document no owner document, so a document target stands for itself.
    Document* document = target->isDocument() ? static_cast<Document*>(target) : target->ownerDocument();
    // The mutation scopes ask the document for these kinds before doing any work; without this
    // call they would record nothing for the target. Disconnect does not take the kinds back.
    if (document)
        document->addObservedMutationKinds(options & mutationKindMask);
}

void MutationObserver::disconnect()
{
    removeTransientRegistrations();
    detachRegistrations(m_registrations);
    m_records.clear();
}

GCVector<MutationRecord*> MutationObserver::takeRecords()
{
    GCVector<MutationRecord*> records;
    for (MutationRecord* record : m_records)
        records.append(record);
    // A delivery already scheduled then finds an empty queue and calls nothing.
    m_records.clear();
    return records;
}

void MutationObserver::enqueueRecord(MutationRecord* record)
{
    m_records.append(record);
    // Without a document the record is still queued, and takeRecords can fetch it.
    if (Document* document = m_context ? m_context->document() : nullptr)
        document->scheduleMutationObserverDelivery(this);
}

void MutationObserver::removeTransientRegistrations() { detachRegistrations(m_transients); }

void MutationObserver::deliver()
{
    // Comes before the early return, so transient registrations end here even when there is
    // nothing to deliver.
    removeTransientRegistrations();
    ScriptBindingInstance* instance = scriptBindingInstance();
    if (!m_callback || !instance || m_records.isEmpty())
        return;
    GCVector<Kestrone::ValueRef*> values;
    for (MutationRecord* record : m_records)
        values.append(instance->valueOf(record->scriptObject()));
    // Emptied before the call, so changes the callback makes itself start a new queue instead of
    // mixing with the records being handed over.
    m_records.clear();
    Kestrone::ValueRef* array = instance->createArray(values.begin(), values.size());
    if (!array)
        return;
    Kestrone::ValueRef* self = instance->valueOf(scriptObject());
    Kestrone::ValueRef* arguments[2] = { array, self };
    // The observer is both the receiver and the second argument.
    instance->callFunction(m_callback, self, 2, arguments);
}

} // namespace Quendril
