// The script encoding interfaces. A decoder's label names one of the web's
// encodings (TextEncodingLabels.h: trimmed of ASCII white space, any ASCII
// case), decoded through that encoding's ICU converter or, for the
// single-byte encodings, its table; the replacement encoding and labels
// outside the table are refused.
// A decoder keeps its converter's state between stream calls, so a sequence
// split across calls decodes whole.
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace RuntimeICUBinder {
struct UConverter;
}

namespace Quendril {

class ExecutionContext;
class String;
struct TextEncoding;

class TextDecoder final : public ScriptWrappable {
public:
    // Throws a RangeError "The encoding is you provided is not exists" for a
    // label that names no encoding the decoder may use.
    TextDecoder(ExecutionContext*, String* label, bool fatal, bool ignoreBOM);

    QUENDRIL_WRAPPER_OF(TextDecoder)
    ScriptBindingInstance* scriptBindingInstance() override;

    // A fatal decoder throws a TypeError "failed to decode buffer" on
    // malformed bytes (a U+FFFD that was valid input is no error); others
    // substitute. With stream, an incomplete sequence at the end waits for
    // the next call. Unless ignoreBOM, a byte-order mark of UTF-8 or UTF-16
    // at the start of the stream is dropped.
    String* decode(const uint8_t* bytes, size_t length, bool stream = false);
    // The encoding's name in lower case ("windows-1252" for "latin1").
    String* encoding() const;
    bool fatal() const { return m_fatal; }
    bool ignoreBOM() const { return m_ignoreBOM; }

private:
    static void finalize(void* object, void*);
    // The mark a stream of the encoding may start with, unless ignoreBOM.
    const char* byteOrderMark() const;

    ExecutionContext* m_context;
    const TextEncoding* m_encoding; // a static table entry
    RuntimeICUBinder::UConverter* m_converter;
    bool m_fatal;
    bool m_ignoreBOM;
    // Whether the current stream has had bytes (its mark, if any, is past),
    // and the bytes kept from a first call that may start the mark (plain
    // bytes, no collected pointers).
    bool m_streamStarted { false };
    std::string m_markPrefix;
    // EUC-JP's bytes that ICU takes for C1 controls are refused instead.
    bool m_isEUCJP { false };
};

class TextEncoder final : public ScriptWrappable {
public:
    // The binding passes "utf-8"; a label that names no encoding throws as
    // TextDecoder's. Text is always written as UTF-8.
    TextEncoder(ExecutionContext*, String* label);

    QUENDRIL_WRAPPER_OF(TextEncoder)
    ScriptBindingInstance* scriptBindingInstance() override;

    // The encoded bytes of text (null encodes the empty string).
    std::string encode(String* text);
    String* encoding() const { return m_label; }

private:
    static void finalize(void* object, void*);

    ExecutionContext* m_context;
    String* m_label;
    RuntimeICUBinder::UConverter* m_converter;
};

} // namespace Quendril
