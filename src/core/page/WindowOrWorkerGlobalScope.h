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
    // Each character is one byte (Latin-1), in standard Base64 ("="
    // padded); a character above U+00FF throws InvalidCharacterError.
    static String* btoa(ExecutionContext*, String* data);
    // The forgiving decode: ASCII white space is dropped, then one or two
    // final "=" when the length is a multiple of four; text left whose
    // length leaves 1 over a multiple of four, or that holds a character
    // outside the Base64 alphabet, throws InvalidCharacterError. One
    // character (U+0000 to U+00FF) per decoded byte.
    static String* atob(ExecutionContext*, String* data);
    // A copy of value made through a structured clone in the same context
    // (the transfer list's message ports, image bitmaps and ArrayBuffers are
    // transferred). The serializer's DOMException propagates.
    static Kestrone::ValueRef* structuredClone(ExecutionContext*, Kestrone::ContextRef*, Kestrone::ValueRef* value,
        Kestrone::ValueRef** transfer = nullptr, size_t transferCount = 0);
};

} // namespace Quendril
