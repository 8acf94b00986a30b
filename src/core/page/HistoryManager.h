// A session history: a bounded list of entries {serialized state, title,
// URL} with a current index. Navigations push or replace entries; traversal
// moves the index and navigates the owner.
#pragma once

#include "platform/memory/Collected.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {
class ValueRef;
}

namespace Quendril {

class Document;
class HTMLIFrameElement;
class ResourceURL;
class SerializedTypedData;
class String;
class WebView;

struct HistoryEntry : public Collected {
    SerializedTypedData* state { nullptr };
    String* title { nullptr };
    ResourceURL* url { nullptr };
};

class HistoryManager : public Collected {
public:
    static constexpr uint32_t kMaximumEntryCount = 256;

    enum OwnerKind : int32_t { OwnerWebView = 0, OwnerIFrame = 1 };

    static HistoryManager* createForView(WebView*);
    static HistoryManager* createForIFrame(HTMLIFrameElement*);

    void pushNavigationEntry(Document*, ResourceURL*);
    void replaceNavigationEntry(Document*, ResourceURL*);
    // Script changes (history.pushState and replaceState): the URL text
    // ("#..." and "?..." replace the document URL's fragment or query;
    // other text resolves against the document's base URL; null keeps the
    // current entry's URL, or the document's without one) must keep the
    // document's origin (else a SecurityError DOMException "Invalid URL"
    // is thrown); the data is stored as a structured clone (its errors
    // propagate). Neither changes the document's URL or fires an event;
    // replaceState does nothing without a current entry.
    void pushState(Document*, Kestrone::ValueRef* data, String* title, String* url);
    void replaceState(Document*, Kestrone::ValueRef* data, String* title, String* url);
    // The current entry's state rebuilt in the document's script context;
    // null without a current entry, a state or a script context.
    Kestrone::ValueRef* state(Document*) const;
    bool canGo(int32_t delta) const;
    bool traverse(int32_t delta);
    uint32_t length() const { return static_cast<uint32_t>(m_size); }
    HistoryEntry* currentEntry() const { return m_index < m_size ? m_entries[m_index] : nullptr; }
    uint64_t currentIndex() const { return m_index; }
    HistoryEntry* entryAt(size_t index) const { return index < m_size ? m_entries[index] : nullptr; }
    uint64_t capacity() const { return m_capacity; }
    void clear();

    OwnerKind ownerKind() const { return static_cast<OwnerKind>(m_ownerKind); }

    // Appends an entry after dropping the forward ones (and the oldest when
    // the list is full); it becomes the current entry.
    void appendEntry(HistoryEntry*);

private:
    HistoryManager(int32_t ownerKind, void* owner);
    // Where a move by delta lands; false when it cannot be made whole.
    bool destination(int32_t delta, uint64_t* index) const;
    HistoryEntry* makeStateEntry(Document*, Kestrone::ValueRef* data, String* title, String* url) const;
    void setSize(uint64_t size);

    uint32_t m_maximumEntryCount { kMaximumEntryCount };
    int32_t m_ownerKind;
    void* m_owner;
    HistoryEntry** m_entries { nullptr };
    uint64_t m_size { 0 };
    uint64_t m_capacity { 0 };
    uint64_t m_index { 0 };
};

} // namespace Quendril
