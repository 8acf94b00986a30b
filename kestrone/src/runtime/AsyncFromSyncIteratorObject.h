// The asynchronous view of a synchronous iterator, for `for await` and
// `yield*` in async generators over an iterable without Symbol.asyncIterator:
// its next, return and throw answer promises of the synchronous results, with
// each result's value awaited.
#pragma once

#include "runtime/Object.h"

namespace Kestrone {

class IteratorRecord;

class AsyncFromSyncIteratorObject : public Object {
public:
    AsyncFromSyncIteratorObject(ExecutionState& state, Object* prototype, IteratorRecord* syncIteratorRecord)
        : Object(state, prototype)
        , m_syncIteratorRecord(syncIteratorRecord)
    {
    }

    bool isAsyncFromSyncIteratorObject() const override { return true; }
    IteratorRecord* syncIteratorRecord() const { return m_syncIteratorRecord; }

private:
    IteratorRecord* m_syncIteratorRecord;
};

} // namespace Kestrone
