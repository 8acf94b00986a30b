/*
 * Allocates and frees the parser's errors: create and throwableCopy make uncollectable blocks and
 * count them, release uncounts and frees them, and collectedCopy leaves its block to the
 * collector.
 */
#include "parser/syntax/EsprimaError.h"

#include "runtime/String.h"

#include <gc.h>
#include <new>

namespace Kestrone {
namespace esprima {

size_t Error::s_unreleasedCount = 0;

Error* Error::create(String* message, int64_t index, int64_t lineNumber, int64_t column, String* description,
    ErrorCode errorCode)
{
    void* memory = GC_MALLOC_UNCOLLECTABLE(sizeof(Error));
    if (!memory)
        throw std::bad_alloc();
    s_unreleasedCount++;
    return new (memory) Error { String::emptyString(), message, index, lineNumber, column, description, errorCode };
}

Error* Error::collectedCopy() const
{
    // Not counted, so this copy must not be given to release, which would lower the count for a
    // block never added.
    void* memory = GC_MALLOC(sizeof(Error));
    if (!memory)
        throw std::bad_alloc();
    return new (memory) Error(*this);
}

Error* Error::throwableCopy() const
{
    void* memory = GC_MALLOC_UNCOLLECTABLE(sizeof(Error));
    if (!memory)
        throw std::bad_alloc();
    s_unreleasedCount++;
    return new (memory) Error(*this);
}

void Error::release(Error* error)
{
    s_unreleasedCount--;
    GC_FREE(error);
}

} // namespace esprima
} // namespace Kestrone
