// The smallest PlatformRef a program that runs the JavaScript engine on its
// own needs (tests, benchmarks, tools): process-heap array-buffer memory and
// no modules. Queued jobs are only counted (the program runs them itself);
// tests read the count.
#pragma once

#include "kestrone/PlatformRef.h"

#include <cstdlib>
#include <cstring>

namespace KestroneTools {

class MinimalPlatform : public Kestrone::PlatformRef {
public:
    void* allocateArrayBufferMemory(size_t byteLength) override { return calloc(byteLength ? byteLength : 1, 1); }
    void freeArrayBufferMemory(void* buffer, size_t) override { free(buffer); }
    void* reallocateArrayBufferMemory(void* buffer, size_t oldByteLength, size_t newByteLength) override
    {
        void* result = realloc(buffer, newByteLength ? newByteLength : 1);
        if (newByteLength > oldByteLength)
            memset(static_cast<char*>(result) + oldByteLength, 0, newByteLength - oldByteLength);
        return result;
    }
    void notifyJobEnqueued(Kestrone::ContextRef*) override { m_jobNotices++; }
    void reservedOperation(void*) override {}
    LoadModuleResult loadModule(Kestrone::ContextRef*, Kestrone::ScriptRef*, Kestrone::StringRef*, size_t) override
    {
        return LoadModuleResult(Kestrone::ErrorCode::None, nullptr);
    }
    void didLoadModule(Kestrone::ContextRef*, Kestrone::ScriptRef*, Kestrone::ScriptRef*) override {}
    bool reservedQuery(void*) override { return true; }
    void* allocateThreadLocalCustomData() override { return nullptr; }
    void deallocateThreadLocalCustomData() override {}

    size_t jobNoticeCount() const { return m_jobNotices; }

private:
    size_t m_jobNotices = 0;
};

} // namespace KestroneTools
