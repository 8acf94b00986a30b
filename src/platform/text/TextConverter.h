// Turns bytes received from the network or files into text. The encoding is
// named (or taken from a content type's charset parameter) or detected from
// the first bytes; chunks are decoded in order as they arrive, through one
// ICU converter per input, so a character split between two chunks comes out
// whole. An input that arrives as one final UTF-8 chunk takes the engine's
// own UTF-8 decoder instead.
#pragma once

#include "platform/text/String.h"

#include <cstddef>
#include <string>

namespace RuntimeICUBinder {
struct UConverter;
}

namespace Quendril {

struct TextEncoding;

// Sets the converter's own substitute again, which makes ICU write U+FFFD
// for a malformed byte where some tables would give U+001A.
void substituteReplacementCharacter(RuntimeICUBinder::UConverter*);

// A collected object: the collector scans it and, for a converter that was
// never deleted, closes the ICU converter through a finalizer.
class TextConverter {
public:
    static void* operator new(size_t);
    static void operator delete(void*) noexcept;

    // Opens the decoder of the encoding a label names (TextEncodingLabels.h);
    // encodingName() is then the encoding's name ("windows-1252" for
    // "latin1"). A label that names no encoding (or an empty one) logs
    // "TextConverter: Unknown encoding: %s" at error priority and leaves no
    // converter: every chunk is then decoded as UTF-8, and encodingName() is
    // the given label.
    explicit TextConverter(String* encodingName);
    // The encoding the content type's charset parameter names (its value may
    // be quoted), else the one ICU's charset detection finds in the first
    // 1024 bytes: among the matches that name an encoding (UTF-16 only after
    // its byte-order mark), the first of confidence 100 or that is the
    // fallback encoding, else the best one; else the fallback encoding. With
    // none of these encodingName() is null and chunks are decoded as UTF-8.
    TextConverter(String* contentType, String* fallbackEncodingName, const char* firstBytes, size_t count);
    // Closes the ICU converter. The collector runs this too for a converter
    // that was never deleted.
    ~TextConverter();
    TextConverter(const TextConverter&) = delete;
    TextConverter& operator=(const TextConverter&) = delete;

    // Decodes the next chunk; flush marks the last chunk of the input. Bytes
    // of an incomplete character at the end of an unflushed chunk are kept
    // for the next one; at the flush they become U+FFFD. After a flush the
    // converter starts a new input. Malformed bytes become U+FFFD.
    String* convert(const char* bytes, size_t count, bool flush);

    String* encodingName() const { return m_encodingName; }
    // Whether an encoding was opened (false: chunks are decoded as UTF-8).
    bool hasConverter() const { return m_encoding; }

private:
    bool openConverter(const std::string& label);
    void closeConverter();
    void registerFinalizer();
    static void finalize(void* object, void*);
    String* convertWithICU(const char* bytes, size_t count, bool flush);
    String* convertUTF8Stream(const char* bytes, size_t count, bool flush);

    RuntimeICUBinder::UConverter* m_converter { nullptr };
    String* m_encodingName { nullptr };
    // The encoding decoded, or null when no label named one.
    const TextEncoding* m_encoding { nullptr };
    bool m_isUTF8 { false };
    bool m_isEUCJP { false };
    // The replacement encoding has written its one U+FFFD for this input.
    bool m_replacementWritten { false };
    // Whether the current input has had a chunk already (then the one-shot
    // UTF-8 decoder is no longer right: the converter may hold bytes).
    bool m_inputStarted { false };
    // UTF-8 decoding without a converter: the start of a character that the
    // previous chunk cut off.
    char m_carry[4];
    size_t m_carryLength { 0 };
    // A high surrogate whose low half has not come out of ICU yet.
    char16_t m_pendingHighSurrogate { 0 };
};

} // namespace Quendril
