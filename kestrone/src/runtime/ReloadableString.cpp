/*
 * Creates strings in the unloaded state, fetches their characters through the load callback at the
 * first read and hands them back through the unload callback. Buffer accesses raise m_holdCount,
 * and unload() refuses while it is above zero. Each string also records its index in the VM's
 * list, which creation and finalization must keep in step.
 */
#include "runtime/ReloadableString.h"

#include "runtime/Global.h"
#include "runtime/KestroneAssert.h"
#include "runtime/VMInstance.h"

#include <algorithm>
#include <gc.h>
#include <gc/gc_typed.h>
#include <new>

namespace Kestrone {

// create() describes this layout to the collector word by word, so a change of size has to come
// with a new bitmap.
static_assert(sizeof(ReloadableString) == 10 * sizeof(void*), "ten words");

ReloadableString::ReloadableString(VMInstance* instance, bool is8Bit, size_t length, void* callbackData,
    LoadCallback load, UnloadCallback unload)
    : String(makeLengthAndFlags(length, is8Bit, true), nullptr)
    , m_vmGone(false)
    , m_isUnloaded(true)
    , m_holdCount(0)
    , m_instance(instance)
    , m_callbackData(callbackData)
    , m_load(load)
    , m_unload(unload)
{
}

ReloadableString* ReloadableString::create(VMInstance* instance, bool is8Bit, size_t length, void* callbackData,
    LoadCallback load, UnloadCallback unload)
{
    // After the four header words, words 6 and 7 are m_instance and m_callbackData. Moving a field
    // without moving its bit would hide a pointer from the collector.
    static GC_descr descriptor = [] {
        GC_word bitmap[1] = { 0 };
        GC_set_bit(bitmap, 3);
        GC_set_bit(bitmap, 6);
        GC_set_bit(bitmap, 7);
        return GC_make_descriptor(bitmap, 10);
    }();
    void* memory = GC_malloc_explicitly_typed(sizeof(ReloadableString), descriptor);
    ReloadableString* string = new (memory) ReloadableString(instance, is8Bit, length, callbackData, load, unload);
    // The size before push_back is the index the string is about to get.
    string->m_listPosition = static_cast<uint32_t>(instance->reloadableStrings().size());
    instance->reloadableStrings().push_back(string);
    GC_register_finalizer_no_order(memory, finalize, nullptr, nullptr, nullptr);
    return string;
}

void ReloadableString::finalize(void* object, void*)
{
    ReloadableString* string = static_cast<ReloadableString*>(object);
    if (!string->m_isUnloaded && string->m_buffer)
        string->m_unload(string->m_buffer, string->m_callbackData);
    if (!string->m_vmGone) {
        // The last string takes the dying one's place.
        std::vector<ReloadableString*>& list = string->m_instance->reloadableStrings();
        // With four strings and position 1 dying, entry 3 moves to slot 1, takes 1 as its
        // position, and the list shrinks to three. If the dying string is itself last, it is only
        // popped.
        ReloadableString* last = list.back();
        list[string->m_listPosition] = last;
        last->m_listPosition = string->m_listPosition;
        list.pop_back();
    }
}

// Does not test m_isUnloaded itself: callers do so first, because a second load would overwrite
// m_buffer without giving it to the unload callback.
void ReloadableString::load()
{
    m_isUnloaded = false;
    m_buffer = m_load(m_callbackData);
    if (!m_buffer) {
        logError("failed to load string(ReloadableString::load) %p\n", static_cast<void*>(this));
        KESTRONE_RELEASE_ASSERT_NOT_REACHED();
    }
}

bool ReloadableString::unload()
{
    if (isEmpty() || m_holdCount > 0 || m_isUnloaded)
        return false;
    m_unload(m_buffer, m_callbackData);
    m_buffer = nullptr;
    m_isUnloaded = true;
    return true;
}

StringBufferAccess ReloadableString::specialBufferAccess()
{
    if (m_isUnloaded)
        load();
    // The caller must release the access; until then the count keeps unload() from taking the
    // buffer.
    m_holdCount++;
    return { has8BitContent(), length(), m_buffer, &m_holdCount };
}

char16_t ReloadableString::charAt(size_t index)
{
    StringBufferAccess access = bufferAccess();
    char16_t unit = access.charAt(index);
    access.release();
    return unit;
}

UTF16StringData ReloadableString::toUTF16Buffer()
{
    return String::toUTF16Buffer();
}

UTF8StringData ReloadableString::toUTF8Buffer()
{
    return String::toUTF8Buffer();
}

std::string ReloadableString::toUTF8StdString(int)
{
    return String::toUTF8StdString(0);
}

const LChar* ReloadableString::latin1Data()
{
    // No hold is taken here, so the pointer lasts only until the next successful unload().
    if (m_isUnloaded)
        load();
    return String::latin1Data();
}

const char16_t* ReloadableString::utf16Data()
{
    if (m_isUnloaded)
        load();
    return String::utf16Data();
}

} // namespace Kestrone
