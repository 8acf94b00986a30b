// The script encoding interfaces over an ICU converter opened by the label as
// written: the labels accepted are the converter names and aliases the ICU
// data knows. A decoder keeps its converter's state between stream calls, so
// a sequence split across calls decodes whole.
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

class TextDecoder final : public ScriptWrappable {
public:
    // Throws a RangeError "The encoding is you provided is not exists" for a
    // label ICU does not know.
    TextDecoder(ExecutionContext*, String* label, bool fatal, bool ignoreBOM);

    QUENDRIL_WRAPPER_OF(TextDecoder)
    ScriptBindingInstance* scriptBindingInstance() override;

    // A fatal decoder throws a TypeError "failed to decode buffer" on
    // malformed bytes (a U+FFFD that was valid input is no error); others
    // substitute. With stream, an incomplete sequence at the end waits for
    // the next call.
    String* decode(const uint8_t* bytes, size_t length, bool stream = false);
    String* encoding() const { return m_label; }
    bool fatal() const { return m_fatal; }
    bool ignoreBOM() const { return m_ignoreBOM; }

private:
    static void finalize(void* object, void*);
    size_t byteOrderMarkLength(const uint8_t* bytes, size_t length) const;

    ExecutionContext* m_context;
    String* m_label;
    RuntimeICUBinder::UConverter* m_converter;
    bool m_fatal;
    bool m_ignoreBOM;
};

class TextEncoder final : public ScriptWrappable {
public:
    // The binding passes "utf-8"; an unknown label throws as TextDecoder's.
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
