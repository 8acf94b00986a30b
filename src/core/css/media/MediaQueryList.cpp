/*
 * Ties the answers given for media queries to changes of the view. matchMedia parses a text and
 * builds a list, whose constructor registers it together with its current answer; notifyChanges
 * later evaluates the registered lists again and dispatches to those whose answer has moved.
 * Changes of a list's listeners lead to listenersChanged, which tells the registry when to start
 * or stop holding the list strongly. The entries themselves do not keep a list alive, so walks
 * over them have to cope with a list that is gone.
 */
#include "core/css/media/MediaQueryList.h"

#include "core/css/media/MediaQuery.h"
#include "core/css/media/MediaQueryEvaluator.h"
#include "core/dom/Document.h"
#include "core/dom/MediaQueryListEvent.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

#include <algorithm>

namespace Quendril {

MediaQueryList::MediaQueryList(Document* document, MediaQueryListRegistry* registry, ParsedMediaQueryList* queries)
    : m_document(document)
    , m_registry(registry)
    , m_queries(queries)
{
    // add() evaluates this list through matches(), so the registry and the queries must be set
    // before the call.
    if (m_registry)
        m_registry->add(this);
}

ExecutionContext* MediaQueryList::executionContext() const
{
    return m_document ? m_document->executionContext() : nullptr;
}

bool MediaQueryList::hasListeners() const
{
    return m_onchange || !m_listeners.empty() || hasEventListeners(String::fromASCII("change"));
}

String* MediaQueryList::media() const
{
    return m_queries->toString();
}

bool MediaQueryList::matches()
{
    // A list without a registry has no evaluator and answers false.
    MediaQueryEvaluator* evaluator = m_registry ? m_registry->evaluator() : nullptr;
    m_matches = evaluator ? evaluator->evalQueryList(m_queries) : false;
    return m_matches;
}

void MediaQueryList::addListener(MediaQueryListListener* listener)
{
    if (!listener || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
        return;
    m_listeners.push_back(listener);
    listenersChanged();
}

void MediaQueryList::removeListener(MediaQueryListListener* listener)
{
    auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (!listener || found == m_listeners.end())
        return;
    m_listeners.erase(found);
    listenersChanged();
}

void MediaQueryList::addListener(EventListener* listener)
{
    addEventListener(String::fromASCII("change"), listener, false);
}

void MediaQueryList::removeListener(EventListener* listener)
{
    removeEventListener(String::fromASCII("change"), listener, false);
}

void MediaQueryList::setOnchange(MediaQueryListListener* listener)
{
    m_onchange = listener;
    listenersChanged();
}

void MediaQueryList::listenersChanged()
{
    bool listened = hasListeners();
    // Only the step between no listeners and some is reported: a second listener leaves both flags
    // true and ends here.
    if (listened == m_listened)
        return;
    m_listened = listened;
    if (m_registry)
        m_registry->setListened(this, listened);
}

void MediaQueryList::dispatchChange(bool matches)
{
    String* text = media();
    // A listener may add or remove listeners: deliver to those present now.
    std::vector<MediaQueryListListener*, GCAllocator<MediaQueryListListener*>> targets;
    if (m_onchange)
        targets.push_back(m_onchange);
    targets.insert(targets.end(), m_listeners.begin(), m_listeners.end());
    for (MediaQueryListListener* listener : targets)
        listener->handleChange(this, text, matches);
    // Looked up after the observers have run, so a script listener added by one of them is
    // included.
    String* change = String::fromASCII("change");
    if (!hasEventListeners(change))
        return;
    ExecutionContext* context = executionContext();
    if (!context)
        return;
    MediaQueryListEventInit init;
    init.media = text;
    init.matches = matches;
    dispatchEventByUA(new MediaQueryListEvent(context, change, init));
}

struct MediaQueryListRegistry::Entry {
    // A disappearing link: cleared by the collector when the list goes.
    MediaQueryList* list;
    // Kept apart from the list's own m_matches, which any call of matches() overwrites. If this is
    // false, the view changes and a script then reads true, notifyChanges still finds true against
    // false and delivers the change.
    bool lastMatches;
};

MediaQueryListRegistry::MediaQueryListRegistry(Document* document, MediaQueryEvaluator* evaluator)
    : m_document(document)
    , m_evaluator(evaluator)
{
}

MediaQueryListRegistry::~MediaQueryListRegistry()
{
    for (Entry* entry : m_entries) {
        // Where the list was collected, the collector has already cleared and forgotten the link;
        // only the others are still registered.
        if (entry->list)
            GC_unregister_disappearing_link(reinterpret_cast<void**>(&entry->list));
    }
}

MediaQueryList* MediaQueryListRegistry::matchMedia(String* text)
{
    if (!m_document)
        return nullptr;
    // The constructor registers the list. Calling add() here too would give it a second entry and
    // a second notification, as add() does not look for duplicates.
    return new MediaQueryList(m_document, this, ParsedMediaQueryList::parse(m_document, text));
}

void MediaQueryListRegistry::add(MediaQueryList* list)
{
    dropCollectedEntries();
    // The collector does not scan an atomic block, so the pointer in it keeps nothing alive. The
    // block also comes uncleared, which is why both fields are written below.
    auto* entry = static_cast<Entry*>(GC_MALLOC_ATOMIC(sizeof(Entry)));
    RELEASE_ASSERT(entry);
    entry->list = list;
    entry->lastMatches = list->matches();
    GC_general_register_disappearing_link(reinterpret_cast<void**>(&entry->list), list);
    m_entries.push_back(entry);
}

void MediaQueryListRegistry::dropCollectedEntries()
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](Entry* entry) { return !entry->list; }),
        m_entries.end());
}

size_t MediaQueryListRegistry::liveListCount()
{
    dropCollectedEntries();
    return m_entries.size();
}

void MediaQueryListRegistry::setListened(MediaQueryList* list, bool listened)
{
    auto found = std::find(m_listened.begin(), m_listened.end(), list);
    if (listened && found == m_listened.end())
        m_listened.push_back(list);
    else if (!listened && found != m_listened.end())
        m_listened.erase(found);
}

void MediaQueryListRegistry::notifyChanges()
{
    dropCollectedEntries();
    // Lists made by listeners during the walk are registered with their
    // current answer already; entries are visited by index for that reason.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry* entry = m_entries[i];
        MediaQueryList* list = entry->list;
        // A collection during an earlier listener's call can clear this link after the sweep
        // above.
        if (!list)
            continue;
        bool matches = list->matches();
        if (matches == entry->lastMatches)
            continue;
        // Flipped before delivery, so a listener that sets off another notifyChanges does not get
        // the same change twice.
        entry->lastMatches = !entry->lastMatches;
        list->dispatchChange(matches);
    }
}

} // namespace Quendril
