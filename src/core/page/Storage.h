// localStorage and sessionStorage as scripts see them: a Storage forwards
// every operation to its area; any number of Storage objects may share one
// area and see the same contents. Nothing here throws or has a quota.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/CollectedArray.h"
#include "core/page/StorageArea.h"
#include "core/page/WindowHoldable.h"

namespace Quendril {

class Storage final : public ScriptWrappable, public WindowHoldable {
public:
    Storage(Window* window, StorageInternal* area)
        : WindowHoldable(window)
        , m_area(area)
    {
    }

    QUENDRIL_WRAPPER_OF(Storage)
    // The window's.
    ScriptBindingInstance* scriptBindingInstance() override { return WindowHoldable::scriptBindingInstance(); }

    StorageInternal* area() const { return m_area; }
    uint64_t length() const { return m_area->length(); }
    String* key(uint64_t index) const { return m_area->key(index); }
    String* getItem(String* key) const { return m_area->getItem(key); }
    void setItem(String* key, String* value) { m_area->setItem(key, value); }
    void removeItem(String* key) { m_area->removeItem(key); }
    void clear() { m_area->clear(); }
    // Every key, in the area's order (the storage object's named properties).
    void supportedPropertyNames(CollectedArray<String*>& names) const
    {
        for (String* key : m_area->keys())
            names.append(key);
    }

private:
    StorageInternal* m_area;
};

} // namespace Quendril
