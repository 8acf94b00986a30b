// The functions every global scope offers beside its own members: Base64
// in both directions and structuredClone.
#pragma once

#include <cstddef>

namespace Kestrone {
class ContextRef;
class ValueRef;
}

namespace Quendril {

class ExecutionContext;
class String;

class WindowOrWorkerGlobalScope {
public:
    // The text's UTF-8 bytes in standard Base64 ("=" padded); characters
    // above U+00FF are encoded as their UTF-8 bytes, not refused.
    static String* btoa(String* data);
    // Every "=" and every character outside the Base64 alphabet is skipped;
    // complete groups give three bytes, a final group of n characters n - 1.
    // One character per decoded byte.
    static String* atob(String* data);
    // A copy of value made through a structured clone in the same context
    // (the transfer list's message ports are transferred). The serializer's
    // DOMException propagates.
    static Kestrone::ValueRef* structuredClone(ExecutionContext*, Kestrone::ContextRef*, Kestrone::ValueRef* value,
        Kestrone::ValueRef** transfer = nullptr, size_t transferCount = 0);
};

} // namespace Quendril
