// The error object the native DOM throws: `throw new DOMException(...)`
// throws a pointer to a collected exception, and the binding entry points
// turn it into its script object. Legacy codes pick a default name and
// message; codes above 100 stand for a native script error (TypeError,
// RangeError...) whose object is made at construction and becomes the
// wrapper, so script sees that error and no DOMException.
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstdint>

namespace Quendril {

class ExecutionContext;
class String;

class DOMException : public ScriptWrappable {
public:
    enum Code : uint16_t {
        IndexSizeError = 1,
        HierarchyRequestError = 3,
        WrongDocumentError = 4,
        InvalidCharacterError = 5,
        NoModificationAllowedError = 7,
        NotFoundError = 8,
        NotSupportedError = 9,
        InUseAttributeError = 10,
        InvalidStateError = 11,
        SyntaxError = 12,
        InvalidModificationError = 13,
        NamespaceError = 14,
        InvalidAccessError = 15,
        TypeMismatchError = 17,
        SecurityError = 18,
        NetworkError = 19,
        AbortError = 20,
        URLMismatchError = 21,
        QuotaExceededError = 22,
        TimeoutError = 23,
        InvalidNodeTypeError = 24,
        DataCloneError = 25,
        // Native script errors.
        ScriptTypeError = 101,
        ScriptEvalError = 102,
        ScriptRangeError = 103,
        ScriptReferenceError = 104,
        ScriptTypeErrorAlternate = 105,
        ScriptURIError = 106,
    };

    // message: UTF-8 text or null for the code's default message.
    DOMException(ExecutionContext*, uint16_t code, const char* message = nullptr);
    // The script constructor's form: code 0.
    DOMException(ExecutionContext*, String* message, String* name);

    QUENDRIL_WRAPPER_OF(DOMException)
    ScriptBindingInstance* scriptBindingInstance() override;

    uint16_t code() const { return m_code; }
    String* message() const { return m_message; }
    String* name() const;
    ExecutionContext* executionContext() const { return m_context; }

private:
    ExecutionContext* m_context;
    uint16_t m_code;
    String* m_message;
    String* m_name;
};

} // namespace Quendril
