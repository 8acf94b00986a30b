// The objects behind matchMedia: a MediaQueryList answers whether its
// queries match now and tells its listeners when the answer changes; the
// document's MediaQueryListRegistry re-evaluates the lists when the view
// changes.
//
// The registry holds a list only weakly while nothing listens to it: a page
// that calls matchMedia(...).matches in a loop leaves nothing behind. A list
// with listeners stays registered (and alive) until its last listener goes,
// since only then can its change still be observed.
#pragma once

#include "core/dom/EventTarget.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstddef>
#include <vector>

namespace Quendril {

class Document;
class MediaQueryEvaluator;
class MediaQueryList;
class MediaQueryListRegistry;
class ParsedMediaQueryList;
class String;

// Receives the "change" notifications of a list (the event listener of the
// script binding, or a host's own observer).
class MediaQueryListListener : public Collected {
public:
    virtual ~MediaQueryListListener() = default;
    // A change event: the list's media text and its new answer.
    virtual void handleChange(MediaQueryList*, String* media, bool matches) = 0;
};

// Scripts see a list as an event target: its "change" listeners (onchange,
// addListener and addEventListener alike) get a MediaQueryListEvent after
// the host's own observers.
class MediaQueryList : public EventTargetWithListenerMap {
public:
    MediaQueryList(Document*, MediaQueryListRegistry*, ParsedMediaQueryList*);
    QUENDRIL_WRAPPER_OF(MediaQueryList)
    ExecutionContext* executionContext() const override;

    Document* document() const { return m_document; }
    ParsedMediaQueryList* queries() const { return m_queries; }
    // The queries' text.
    String* media() const;
    // Evaluates the queries again and keeps the answer.
    bool matches();
    bool lastMatches() const { return m_matches; }

    // A listener is kept once; null is ignored.
    void addListener(MediaQueryListListener*);
    void removeListener(MediaQueryListListener*);
    // A script's "change" listener without capture (null does nothing).
    void addListener(EventListener*);
    void removeListener(EventListener*);
    MediaQueryListListener* onchange() const { return m_onchange; }
    void setOnchange(MediaQueryListListener*);
    bool hasListeners() const;

    // Delivers a change (not bubbling, not cancelable) to the attribute
    // handler and then to the listeners in the order they were added.
    void dispatchChange(bool matches);

protected:
    void eventListenersChanged() override { listenersChanged(); }

private:
    void listenersChanged();

    Document* m_document;
    MediaQueryListRegistry* m_registry;
    ParsedMediaQueryList* m_queries;
    bool m_matches { false };
    // Whether the registry holds the list strongly.
    bool m_listened { false };
    MediaQueryListListener* m_onchange { nullptr };
    std::vector<MediaQueryListListener*, GCAllocator<MediaQueryListListener*>> m_listeners;
};

class MediaQueryListRegistry : public Collected {
public:
    // The evaluator is the document's (media type "screen").
    MediaQueryListRegistry(Document*, MediaQueryEvaluator*);
    ~MediaQueryListRegistry();

    Document* document() const { return m_document; }
    MediaQueryEvaluator* evaluator() const { return m_evaluator; }
    // Drops the document: matchMedia answers null from then on.
    void detachDocument() { m_document = nullptr; }

    // A new list for the text, registered; null without a document.
    MediaQueryList* matchMedia(String* text);
    // Registers a list with its current answer.
    void add(MediaQueryList*);
    // For every live list in order: when its answer differs from the last
    // one seen, the list gets a change and the stored answer flips.
    void notifyChanges();

    // Lists still registered (collected ones are dropped).
    size_t liveListCount();
    // Called by a list when it gains its first or loses its last listener.
    void setListened(MediaQueryList*, bool listened);

private:
    struct Entry;
    void dropCollectedEntries();

    Document* m_document;
    MediaQueryEvaluator* m_evaluator;
    // Entry records are pointer-free blocks: their list pointer is a weak
    // link that the collector clears when the list goes.
    std::vector<Entry*, GCAllocator<Entry*>> m_entries;
    // The lists that have listeners, held strongly.
    std::vector<MediaQueryList*, GCAllocator<MediaQueryList*>> m_listened;
};

} // namespace Quendril
