// Additions to the collector, exported from libvexa.so beside the collector's
// own GC_* names. They are built on the collector's public marking interface.
#pragma once

#include <gc.h>
#include <gc/gc_mark.h>

#include <cstddef>

#define KESTRONE_GC_EXPORT __attribute__((visibility("default")))

extern "C" {

// Reports the next candidate pointer of an object: from `current` (below
// `end`) it stores the position to continue from, the slot's address and the
// slot's value (0 when none).
typedef void (*GC_custom_iterator)(GC_word* current, GC_word* end, GC_word** next, GC_word** slot, GC_word* value);

// Writes two-word entries {slot address, candidate} into `buffer` for the
// object starting at `object`; returns the index of the first entry written.
typedef size_t (*GC_custom_fill)(void* object, GC_word (*buffer)[2]);

KESTRONE_GC_EXPORT struct GC_ms_entry* GC_mark_and_push_custom_iterable(GC_word* object,
    struct GC_ms_entry* markStackPointer, struct GC_ms_entry* markStackLimit, GC_custom_iterator iterator);

KESTRONE_GC_EXPORT struct GC_ms_entry* GC_mark_and_push_custom(GC_word* object,
    struct GC_ms_entry* markStackPointer, struct GC_ms_entry* markStackLimit, GC_custom_fill fill,
    GC_word (*buffer)[2], size_t entryCount);

KESTRONE_GC_EXPORT unsigned GC_new_kind_enumerable(void** freeList, GC_word descriptor, int adjust, int clear);

// True for kinds made by GC_new_kind_enumerable.
KESTRONE_GC_EXPORT int GC_is_kind_enumerable(unsigned kind);

KESTRONE_GC_EXPORT void GC_dump_for_graph(const char* path, const char* label);

} // extern "C"
