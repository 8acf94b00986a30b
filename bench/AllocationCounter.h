// Counts every C++ allocation of the benchmark program that includes it:
// the pair of global operators below replaces the library's, so the frees
// match. Include it from one source file of a program only.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace VexaBench {

inline std::atomic<size_t>& allocationCounter()
{
    static std::atomic<size_t> count { 0 };
    return count;
}

// The allocations made so far.
inline size_t allocationCount() { return allocationCounter().load(std::memory_order_relaxed); }

} // namespace VexaBench

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size)
{
    VexaBench::allocationCounter().fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
