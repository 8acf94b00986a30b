// Character and byte-string utilities beside the String operations.
#pragma once

#include "kestrone/GCAllocator.h"

#include <string>
#include <vector>

namespace Kestrone {

class ExecutionState;
class String;
class Value;

inline char32_t asciiToLower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline char32_t asciiToUpper(char32_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
inline bool isASCIISpace(char32_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
inline bool isASCIIDigit(char32_t c) { return c >= '0' && c <= '9'; }

// POSIX-locale character classes for byte strings.
bool isAlphaChar(char c);
bool isDigitChar(char c);
bool isAlnumChar(char c);

// Cuts at every separator byte, keeping empty pieces.
std::vector<std::string> stringSplit(const std::string& text, char separator);
// Cuts at every occurrence of a non-empty separator, dropping empty pieces.
std::vector<std::string> stringSplitBySeparator(const std::string& text, const std::string& separator);
bool stringAllOf(const std::string& text, bool (*predicate)(char));

// Strings kept in collected, scanned storage: a collection while they are
// in use cannot free them (the process heap is invisible to the collector).
using GCStringVector = std::vector<String*, GCAllocator<String*>>;

// The $-pattern expansion of String.prototype.replace. `namedCaptures` is
// undefined when the pattern has no named groups. Building the result
// allocates, so the captures are held where the collector sees them.
String* getSubstitution(ExecutionState& state, String* matched, String* string, size_t position,
    const GCStringVector& captures, const Value& namedCaptures, String* replacement);

} // namespace Kestrone
