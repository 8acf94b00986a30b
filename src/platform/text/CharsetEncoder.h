// Writes text in a web encoding, as URL queries and submitted forms carry it
// in a page of that encoding. A character the encoding cannot write becomes
// a reference to its decimal code point N; a lone surrogate is
// U+FFFD first. UTF-8, and the encodings no page submits in (UTF-16 and the
// replacement encoding), write UTF-8.
#pragma once

#include <string>

namespace Quendril {

class String;
struct TextEncoding;

// How a character the encoding cannot write is written: as the text "&#N;"
// (forms, whose serializer escapes it again), or already percent-encoded as
// "%26%23N%3B" (URL queries, which keep "&", "#" and ";").
enum class TextReferences { HTML, Percent };

// Whether text in the encoding is written as UTF-8: null, UTF-8, the UTF-16
// encodings and the replacement encoding.
bool encodesAsUTF8(const TextEncoding*);

// The bytes of text in the encoding (null: UTF-8).
std::string encodeText(const TextEncoding*, const String* text, TextReferences = TextReferences::HTML);

} // namespace Quendril
