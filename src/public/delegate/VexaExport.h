#pragma once

// Marks a name of the embedding API that libvexa.so exports to hosts. The
// engine is built with hidden visibility; the linker version script then
// narrows the visible names to the embedding API, GC_* and LZ4_*.
#define VEXA_EXPORT __attribute__((visibility("default")))
