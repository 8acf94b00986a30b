#pragma once

#include <cstddef>

namespace Kestrone {

// The bounds the C library gives the process's first thread's stack: its
// lowest address and its size. Each way is false on another thread, whose
// bounds the thread functions give without a memory map, or when it cannot
// tell; the engine asks the C library then.

// Without reading the memory map: true only while the stack limit keeps
// every other mapping out of the stack's reach.
bool firstThreadStackFromLimit(void** start, size_t* size);

// From the memory map: the stack mapping's end and the mapping below it.
bool firstThreadStackFromMap(void** start, size_t* size);

// The first way that can tell.
bool firstThreadStack(void** start, size_t* size);

} // namespace Kestrone
