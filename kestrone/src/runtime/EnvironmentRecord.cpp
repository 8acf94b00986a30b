/*
 * Gives records and scope-chain links their collected memory, and holds the fallback bodies that a
 * kind of record inherits for operations it does not override.
 */
#include "runtime/EnvironmentRecord.h"

#include "kestrone/HeapStress.h"
#include "runtime/KestroneAssert.h"

#include <gc.h>

namespace Kestrone {

namespace {

// Uses GC_MALLOC, not the atomic variant, because the collector must scan these blocks: a link's
// record and outer pointers keep their targets alive.
void* allocateScanned(size_t size)
{
    HeapStress::countAllocation();
    void* memory = GC_MALLOC(size);
    // GC_MALLOC returns null when memory runs out, and the constructor would then run on a null
    // address.
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

} // namespace

void* EnvironmentRecord::operator new(size_t size)
{
    return allocateScanned(size);
}

void* LexicalEnvironment::operator new(size_t size)
{
    return allocateScanned(size);
}

// The operations a kind of record does not support stop the process.

void EnvironmentRecord::createBinding(ExecutionState&, const AtomicString&, bool, bool, bool, InterpretedCodeBlock*)
{
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

void EnvironmentRecord::initializeBinding(ExecutionState&, const AtomicString&, const Value&)
{
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

void EnvironmentRecord::setMutableBinding(ExecutionState&, const AtomicString&, const Value&)
{
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

BindingValueResult EnvironmentRecord::getBindingValue(ExecutionState&, const AtomicString&)
{
    // Unlike its neighbours this answers instead of stopping, so callers must test found before
    // using value.
    return { false, Value() };
}

bool EnvironmentRecord::deleteBinding(ExecutionState&, const AtomicString&)
{
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

Value EnvironmentRecord::getThisBinding(ExecutionState&)
{
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

Value EnvironmentRecord::getSuperBase(ExecutionState&)
{
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

} // namespace Kestrone
