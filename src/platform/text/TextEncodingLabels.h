// The character encodings that web content may name, and the labels that name
// them. A label outside the table (utf-7, utf-32, bocu-1, scsu, or anything
// else ICU would open) names no encoding: decoding such bytes through ICU
// could let markup hide in what a page believes is text.
#pragma once

#include <string>

namespace Quendril {

struct TextEncoding {
    // The name documents report ("windows-1252" for the label "latin1").
    const char* name;
    // The ICU converter that decodes it, or null for the encodings the
    // engine decodes itself (replacement, x-user-defined, the single-byte
    // ones).
    const char* icuName;
    // A single-byte encoding's code points of the bytes 0x80 to 0xFF (0 for
    // a byte that is no character), or null.
    const char16_t* highBytes;
};

// The encoding a label names, or null. The label is trimmed of ASCII white
// space and compared without ASCII case.
const TextEncoding* textEncodingForLabel(const std::string& label);

// Encodings the engine decodes itself.
bool isReplacementEncoding(const TextEncoding* encoding);
bool isUserDefinedEncoding(const TextEncoding* encoding);
// An encoding the engine writes and reads itself, by a table or a rule (every
// one but those of ICU): the single-byte encodings and x-user-defined.
bool isSingleByteEncoding(const TextEncoding* encoding);
// UTF-16BE and UTF-16LE: chosen only by a byte-order mark or a transport
// label, never by a meta element or by guessing.
bool isUTF16Encoding(const TextEncoding* encoding);

} // namespace Quendril
