/*
 * Keeps the session entries of one view or iframe in a hand-managed array and turns moves through
 * them into navigations. Navigations and script state changes either append an entry or rewrite
 * the current one. A traversal moves the index at once but leaves the load to the view's message
 * loop, so currentEntry() can name a page that has not loaded yet. While there are entries,
 * m_index stays below m_size.
 */
#include "core/page/HistoryManager.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/page/BrowsingContext.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Serializer.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "kestrone/ValueRef.h"
#include "platform/memory/PowerOfTwo.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <gc.h>

namespace Quendril {

namespace {

// A traversal waiting in the view's loop.
struct PendingTraversal {
    // GC_MALLOC memory is scanned for pointers, so a record keeps the objects it names alive for
    // as long as it is itself reachable.
    WebView* view;
    ResourceURL* url;
    ReferrerURL* referrer;
};

void runTraversal(MessageLoopTask*, void* data)
{
    // The view may be destroyed between the posting of the task and its run, so this is tested
    // here and not in traverse().
    auto* record = static_cast<PendingTraversal*>(data);
    if (!record->view->isDestroyed())
        record->view->navigate(record->url, HistoryTraverse, record->referrer);
}

// An iframe's traversal waiting in the view's loop.
struct PendingFrameTraversal {
    HTMLIFrameElement* frame;
    ResourceURL* url;
    ReferrerURL* referrer;
};

void runFrameTraversal(MessageLoopTask*, void* data)
{
    auto* record = static_cast<PendingFrameTraversal*>(data);
    // The frame loads only while it is in a document shown in a view.
    record->frame->navigate(record->url, HistoryTraverse, record->referrer);
}

// Gives an object even without a document or URL, so navigate() is not handed a null referrer.
ReferrerURL* referrerFrom(Document* document)
{
    return document && document->url() ? new ReferrerURL(*document->url())
                                       : new ReferrerURL(String::fromUTF8(""));
}

} // namespace

HistoryManager* HistoryManager::createForView(WebView* view)
{
    return new HistoryManager(OwnerWebView, view);
}

HistoryManager* HistoryManager::createForIFrame(HTMLIFrameElement* iframe)
{
    return new HistoryManager(OwnerIFrame, iframe);
}

// The kind is the only record of what the void pointer refers to, and traverse() casts by it. The
// two factories are what keep the pair matched.
HistoryManager::HistoryManager(int32_t ownerKind, void* owner)
    : m_ownerKind(ownerKind)
    , m_owner(owner)
{
}

// Only for shrinking: size must not exceed m_size, because nothing here makes room for more. The
// dropped slots are nulled so that a block that stays in use does not keep their entries alive.
void HistoryManager::setSize(uint64_t size)
{
    for (uint64_t i = size; i < m_size; ++i)
        m_entries[i] = nullptr;
    m_size = size;
    if (m_size == 0) {
        GC_FREE(m_entries);
        m_entries = nullptr;
        m_capacity = 0;
        return;
    }
    // The block is replaced only when less than half of it is used. With a capacity of 8, four
    // entries stay where they are, while three move to a smaller block.
    if (m_size < m_capacity / 2) {
        uint64_t capacity = powerOfTwoAbove(m_size);
        auto* entries = static_cast<HistoryEntry**>(GC_MALLOC(capacity * sizeof(HistoryEntry*)));
        for (uint64_t i = 0; i < m_size; ++i)
            entries[i] = m_entries[i];
        GC_FREE(m_entries);
        m_entries = entries;
        m_capacity = capacity;
    }
}

void HistoryManager::appendEntry(HistoryEntry* entry)
{
    // A new entry cuts off the forward ones. With five entries and index 1, setSize(2) keeps
    // entries 0 and 1, and the new one becomes entry 2.
    if (m_size > 0 && m_index + 1 < m_size)
        setSize(m_index + 1);
    // At the limit of 256 the oldest entry gives way: the others move down one slot, and
    // setSize(255) clears the last slot, which would otherwise hold its entry twice. The length is
    // 256 again after the append.
    if (m_size >= m_maximumEntryCount) {
        for (uint64_t i = 1; i < m_size; ++i)
            m_entries[i - 1] = m_entries[i];
        setSize(m_size - 1);
    }
    // The new entry is written at index m_size, so powerOfTwoAbove() has to give more than its
    // argument here, for an empty list too.
    if (m_size == m_capacity) {
        uint64_t capacity = powerOfTwoAbove(m_size);
        auto* entries = static_cast<HistoryEntry**>(GC_MALLOC(capacity * sizeof(HistoryEntry*)));
        for (uint64_t i = 0; i < m_size; ++i)
            entries[i] = m_entries[i];
        if (m_entries)
            GC_FREE(m_entries);
        m_entries = entries;
        m_capacity = capacity;
    }
    m_entries[m_size++] = entry;
    m_index = m_size - 1;
}

void HistoryManager::pushNavigationEntry(Document*, ResourceURL* url)
{
    auto* entry = new HistoryEntry();
    entry->title = String::fromUTF8("");
    entry->url = url;
    appendEntry(entry);
}

// Rewrites the current entry in place, so the index and the forward entries stay. Clearing the
// state keeps the new page from reading one stored for the old page.
void HistoryManager::replaceNavigationEntry(Document*, ResourceURL* url)
{
    HistoryEntry* entry = currentEntry();
    if (!entry)
        return;
    entry->state = nullptr;
    entry->title = String::fromUTF8("");
    entry->url = url;
}

// Builds an entry without putting it in the list, so an invalid URL or a failed serialization
// throws before pushState() or replaceState() has changed anything.
HistoryEntry* HistoryManager::makeStateEntry(
    Document* document, Kestrone::ValueRef* data, String* title, String* urlText) const
{
    ResourceURL* documentURL = document->url();
    ResourceURL* url = nullptr;
    if (!urlText) {
        // Without a current entry the document's own URL stands in.
        HistoryEntry* current = currentEntry();
        ResourceURL* source = current && current->url ? current->url : documentURL;
        url = source ? new ResourceURL(source->urlString()) : nullptr;
    } else if (documentURL && urlText->startsWith("#", 1)) {
        url = documentURL->createWithHash(urlText);
    } else if (documentURL && urlText->startsWith("?", 1)) {
        url = documentURL->createWithSearch(urlText);
    } else {
        ResourceURL* base = document->executionContext() ? document->executionContext()->baseURL() : documentURL;
        url = new ResourceURL(urlText, base ? base->urlString() : nullptr);
    }
    SecurityOrigin* origin = document->securityOrigin();
    // Also reached with a null URL, when neither the current entry nor the document has one. The
    // origin test covers fragment and query changes as well as full URLs.
    if (!url || !url->isValid() || !origin || !origin->canRewriteURLTo(SecurityOrigin::create(url)))
        throw new DOMException(document->executionContext(), DOMException::SecurityError, "Invalid URL");
    auto* entry = new HistoryEntry();
    Window* window = document->window();
    ScriptBindingWindowInstance* instance = window ? window->bindingInstance() : nullptr;
    // Without a script context the data cannot be serialized; the entry is still made, and its
    // state stays null.
    if (data && instance)
        entry->state = Serializer::serialize(document->executionContext(), instance->context(), data);
    entry->title = title ? title : String::fromUTF8("");
    entry->url = url;
    return entry;
}

void HistoryManager::pushState(Document* document, Kestrone::ValueRef* data, String* title, String* url)
{
    appendEntry(makeStateEntry(document, data, title, url));
}

void HistoryManager::replaceState(Document* document, Kestrone::ValueRef* data, String* title, String* url)
{
    // Made before the current entry is looked up, so a bad URL throws even when there is nothing
    // to replace.
    HistoryEntry* made = makeStateEntry(document, data, title, url);
    HistoryEntry* entry = currentEntry();
    if (!entry)
        return;
    entry->state = made->state;
    entry->title = made->title;
    entry->url = made->url;
}

// Tells two nulls apart: a null pointer means there is no script context, while a missing state
// gives the script value null.
Kestrone::ValueRef* HistoryManager::state(Document* document) const
{
    HistoryEntry* entry = currentEntry();
    Window* window = document ? document->window() : nullptr;
    ScriptBindingWindowInstance* instance = window ? window->bindingInstance() : nullptr;
    if (!instance)
        return nullptr;
    // An entry that no script gave a state (a navigation's) reads as null.
    if (!entry || !entry->state)
        return Kestrone::ValueRef::createNull();
    return Serializer::deserialize(document->executionContext(), instance->context(), entry->state);
}

// Steps towards the target one entry at a time and writes *index only when the whole move fits.
// From index 2 of five entries, a delta of 2 gives 4, while -3 stops at 0 with one step left and
// fails. The loops end at the list's edge, so a huge delta costs no more steps than there are
// entries.
bool HistoryManager::destination(int32_t delta, uint64_t* index) const
{
    if (m_size == 0)
        return false;
    uint64_t position = m_index;
    int64_t remaining = delta;
    if (remaining <= 0) {
        while (position > 0 && remaining != 0) {
            --position;
            ++remaining;
        }
    } else {
        if (position + 1 >= m_size)
            return false;
        while (position + 1 < m_size && remaining != 0) {
            ++position;
            --remaining;
        }
    }
    if (remaining != 0)
        return false;
    *index = position;
    return true;
}

bool HistoryManager::canGo(int32_t delta) const
{
    uint64_t index;
    return destination(delta, &index);
}

// True means that the index has moved, not that a load will follow: an iframe without a view or
// message loop still returns true.
bool HistoryManager::traverse(int32_t delta)
{
    uint64_t index;
    if (!destination(delta, &index))
        return false;
    m_index = index;
    HistoryEntry* entry = m_entries[index];
    if (m_ownerKind == OwnerWebView) {
        auto* view = static_cast<WebView*>(m_owner);
        // The referrer is the page being left, so it is taken now, before the loop can bring in
        // another document.
        Document* document = view->mainContext() ? view->mainContext()->document() : nullptr;
        auto* record = static_cast<PendingTraversal*>(GC_MALLOC(sizeof(PendingTraversal)));
        *record = PendingTraversal { view, entry->url, referrerFrom(document) };
        view->messageLoop()->addIdler(nullptr, &runTraversal, record);
        return true;
    }
    // An iframe loads the entry into a new child context; the load waits
    // for the loop, so a script of the frame's document that asked for it
    // is never torn down under itself.
    auto* frame = static_cast<HTMLIFrameElement*>(m_owner);
    BrowsingContext* child = frame->childContext();
    Document* parentDocument = frame->ownerDocument();
    BrowsingContext* parent = parentDocument ? parentDocument->browsingContext() : nullptr;
    // The view is reached through the parent document, since the frame may have no child context
    // at this point.
    WebView* view = parent ? parent->webView() : nullptr;
    if (!view || !view->messageLoop())
        return true;
    auto* record = static_cast<PendingFrameTraversal*>(GC_MALLOC(sizeof(PendingFrameTraversal)));
    *record = PendingFrameTraversal { frame, entry->url,
        referrerFrom(child ? child->document() : nullptr) };
    view->messageLoop()->addIdler(nullptr, &runFrameTraversal, record);
    return true;
}

// Frees only the array; the entries themselves are left to the collector. With the size at 0,
// currentEntry() is null until the next append.
void HistoryManager::clear()
{
    if (m_entries)
        GC_FREE(m_entries);
    m_entries = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_index = 0;
}

} // namespace Quendril
