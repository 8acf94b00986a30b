/*
 * Stores one thread's kernel id in an atomic and compares the caller's id with it; a thread asks
 * the kernel once and keeps the answer.
 */
#include "platform/threading/MainThread.h"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace Quendril {

static std::atomic<pid_t> mainThreadId { 0 };

pid_t currentThreadId()
{
    static thread_local pid_t id = static_cast<pid_t>(syscall(SYS_gettid));
    return id;
}

void initializeMainThread() { mainThreadId.store(currentThreadId()); }

bool isMainThread() { return mainThreadId.load() == currentThreadId(); }

} // namespace Quendril
