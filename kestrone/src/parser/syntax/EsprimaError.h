// The one failure type of the lexer and the parser. It is thrown by pointer;
// the block is uncollectable (it must survive while the collector is paused
// and nothing on the heap points to it), so whoever catches it releases it
// with Error::release once the message has been copied.
#pragma once

#include "kestrone/ErrorCode.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class String;

namespace esprima {

struct Error {
    String* name;
    String* message;
    int64_t index;
    int64_t lineNumber;
    // Counted from 1.
    int64_t column;
    // The lexer's own description (without the "Line N: " prefix); empty for
    // parser errors.
    String* description;
    ErrorCode errorCode;

    static Error* create(String* message, int64_t index, int64_t lineNumber, int64_t column, String* description,
        ErrorCode errorCode);
    // A collected copy, for errors kept in collected records instead of being
    // thrown at once; it goes away with the record that holds it.
    Error* collectedCopy() const;
    // An uncollectable copy, ready to be thrown.
    Error* throwableCopy() const;
    static void release(Error* error);
    // Thrown errors not released yet: what a caller that forgets to release
    // would leak.
    static size_t unreleasedCount() { return s_unreleasedCount; }

private:
    static size_t s_unreleasedCount;
};

} // namespace esprima
} // namespace Kestrone
