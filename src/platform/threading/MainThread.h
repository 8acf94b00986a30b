// The engine ("main") thread's identity: the kernel thread id of the thread
// that runs the engine's loop.
#pragma once

#include <sys/types.h>

namespace Quendril {

// The calling thread's kernel thread id (gettid).
pid_t currentThreadId();
// Records the calling thread as the engine thread.
void initializeMainThread();
// True when the calling thread is the recorded engine thread.
bool isMainThread();

} // namespace Quendril
