// A string whose characters the embedder supplies on demand and takes back
// while the engine is idle. The VM keeps only the length, the width and the
// two callbacks; a hold counter keeps loaded characters while a reader uses them.
#pragma once

#include "runtime/String.h"

namespace Kestrone {

class VMInstance;

class ReloadableString : public String {
public:
    typedef void* (*LoadCallback)(void* callbackData);
    typedef void (*UnloadCallback)(void* buffer, void* callbackData);

    static ReloadableString* create(VMInstance* instance, bool is8Bit, size_t length, void* callbackData,
        LoadCallback load, UnloadCallback unload);

    bool isReloadableString() const override { return true; }
    char16_t charAt(size_t index) override;
    UTF16StringData toUTF16Buffer() override;
    UTF8StringData toUTF8Buffer() override;
    std::string toUTF8StdString(int options = 0) override;
    const LChar* latin1Data() override;
    const char16_t* utf16Data() override;
    StringBufferAccess specialBufferAccess() override;

    void load();
    // Gives the characters back unless the string is empty or held.
    bool unload();

    bool isUnloaded() const { return m_isUnloaded; }
    size_t holdCount() const { return m_holdCount; }
    // Called when the owning VM goes away before the string.
    void detachFromVM() { m_vmGone = true; }

private:
    ReloadableString(VMInstance* instance, bool is8Bit, size_t length, void* callbackData, LoadCallback load,
        UnloadCallback unload);
    static void finalize(void* object, void*);

    bool m_vmGone;
    bool m_isUnloaded;
    // Where the string stands in its VM's list, so that a dying string
    // leaves it in constant time (kept in the flags' word).
    uint32_t m_listPosition;
    size_t m_holdCount;
    VMInstance* m_instance;
    void* m_callbackData;
    LoadCallback m_load;
    UnloadCallback m_unload;
};

} // namespace Kestrone
