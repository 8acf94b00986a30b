// window.history: the session history of the document's browsing context
// (the view's for a top page) as scripts see it.
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstdint>

namespace Kestrone {
class ValueRef;
}

namespace Quendril {

class Document;
class HistoryManager;
class String;

class History final : public ScriptWrappable {
public:
    explicit History(Document* document)
        : m_document(document)
    {
    }

    QUENDRIL_WRAPPER_OF(History)
    ScriptBindingInstance* scriptBindingInstance() override;

    // 0 without a session history.
    uint32_t length() const;
    // The current entry's state, rebuilt; null without one.
    Kestrone::ValueRef* state() const;
    void back() { go(-1); }
    void forward() { go(1); }
    // 0 reloads the page (as location.reload()); otherwise a traversal by
    // delta, which does nothing when it cannot be made whole.
    void go(int32_t delta);
    // url null: no URL given. SecurityError for another origin's URL.
    void pushState(Kestrone::ValueRef* data, String* title, String* url);
    void replaceState(Kestrone::ValueRef* data, String* title, String* url);

private:
    HistoryManager* manager() const;

    Document* m_document;
};

} // namespace Quendril
