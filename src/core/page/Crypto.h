// window.crypto: getRandomValues fills an integer typed array with random
// bytes from the system's random source.
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {
class ValueRef;
}

namespace Quendril {

class ExecutionContext;

class Crypto final : public ScriptWrappable {
public:
    static constexpr size_t kMaximumByteLength = 65536;

    explicit Crypto(ExecutionContext* context)
        : m_context(context)
    {
    }

    QUENDRIL_WRAPPER_OF(Crypto)
    ScriptBindingInstance* scriptBindingInstance() override;

    // Fills the view and returns it. A view that is not an integer typed
    // array throws a TypeMismatchError DOMException; one of more than
    // kMaximumByteLength bytes a QuotaExceededError (the view unchanged).
    Kestrone::ValueRef* getRandomValues(Kestrone::ValueRef* view);
    static bool isIntegerTypedArray(Kestrone::ValueRef*);
    // Bytes from the system's random source, in groups of four drawn as one
    // 32-bit value stored low byte first.
    static void fillRandomBytes(uint8_t* bytes, size_t length);

private:
    ExecutionContext* m_context;
};

} // namespace Quendril
