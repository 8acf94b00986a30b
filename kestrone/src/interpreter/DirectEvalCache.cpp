#include "interpreter/DirectEvalCache.h"

#include "runtime/String.h"

#include <cstring>
#include <gc.h>

namespace Kestrone {

namespace {

// Only the engine thread evaluates code, so one set of entries serves it.
// Uncollectable: never freed, and scanned, so the entries keep their text,
// caller and script alive until they are dropped. Made at the first
// insertion; the allocation may start a collection, whose clear() then
// finds no table yet.
DirectEvalCache::Entry* table = nullptr;
size_t nextVictim = 0;

bool hasTemplateLiteral(String* text)
{
    StringBufferAccess access = text->bufferAccess();
    bool found = false;
    if (access.has8BitContent) {
        found = memchr(access.latin1(), '`', access.length) != nullptr;
    } else {
        const char16_t* units = access.utf16();
        for (size_t index = 0; index < access.length && !found; index++)
            found = units[index] == u'`';
    }
    access.release();
    return found;
}

} // namespace

Script* DirectEvalCache::find(String* text, InterpretedCodeBlock* caller, uint8_t options)
{
    if (!table)
        return nullptr;
    for (size_t index = 0; index < capacity; index++) {
        Entry& entry = table[index];
        if (entry.script && entry.caller == caller && entry.options == options
            && (entry.text == text || (entry.text->length() == text->length() && entry.text->equals(text))))
            return entry.script;
    }
    return nullptr;
}

void DirectEvalCache::insert(String* text, InterpretedCodeBlock* caller, uint8_t options, Script* script)
{
    if (hasTemplateLiteral(text))
        return;
    if (!table) {
        auto* made = static_cast<Entry*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Entry) * capacity));
        if (!made)
            return;
        table = made;
    }
    Entry& entry = table[nextVictim];
    nextVictim = (nextVictim + 1) % capacity;
    entry = Entry { text, caller, script, options };
}

void DirectEvalCache::clear()
{
    if (!table)
        return;
    for (size_t index = 0; index < capacity; index++)
        table[index] = Entry { nullptr, nullptr, nullptr, 0 };
    nextVictim = 0;
}

} // namespace Kestrone
