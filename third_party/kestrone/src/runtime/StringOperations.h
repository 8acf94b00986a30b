// Character and byte-string utilities beside the String operations.
#pragma once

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

// The $-pattern expansion of String.prototype.replace. `namedCaptures` is
// undefined when the pattern has no named groups.
String* getSubstitution(ExecutionState& state, String* matched, String* string, size_t position,
    const std::vector<String*>& captures, const Value& namedCaptures, String* replacement);

} // namespace Kestrone
