// The global functions encodeURI, encodeURIComponent, decodeURI,
// decodeURIComponent, escape and unescape, and the string operations behind
// them.
#pragma once

namespace Kestrone {

class ExecutionState;
class GlobalObject;
class String;

// Defines the six functions on the global object (length 1, strict, not
// constructors).
void installURIFunctions(ExecutionState& state, GlobalObject* globalObject);

// Percent-encodes the UTF-8 form of `source`, leaving the unreserved
// characters and, with `keepReserved`, the reserved ones alone. An unpaired
// surrogate raises URIError "<functionName>: malformed URI" as a function
// of GlobalObject. The result is an 8-bit string.
String* encodeURIString(ExecutionState& state, String* source, bool keepReserved, const char* functionName);
// Decodes percent-escaped UTF-8; with `keepReserved`, escapes of reserved
// characters stay as written. Malformed escapes, overlong forms, surrogate
// code points and values above U+10FFFF raise URIError.
String* decodeURIString(ExecutionState& state, String* source, bool keepReserved, const char* functionName);
// The legacy escape: "%XX" below 256, "%uXXXX" above, some ASCII kept.
String* escapeString(ExecutionState& state, String* source);
// The legacy unescape: "%uXXXX" and "%XX" become their unit; anything that
// starts no valid escape stays as it is.
String* unescapeString(String* source);

} // namespace Kestrone
