/*
 * Builds exceptions in two forms and works out the name and message that script sees. A legacy
 * code indexes a table of defaults, which the constructor uses for the message and name() uses for
 * the name on each call. A code above 100 instead creates a native script error through the
 * context's binding instance and installs it as the script object. The form that takes a message
 * and a name always has code 0, and that is what lets name() return the given name.
 */
#include "core/dom/DOMException.h"

#include "binding/ScriptBindingInstance.h"
#include "core/dom/ExecutionContext.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

struct LegacyCode {
    const char* name;
    const char* message;
};

// Codes 0-25; 2, 6 and 16 are retired and have neither (17 keeps its
// name: getRandomValues still throws it).
const LegacyCode legacyCodes[] = {
    { "DOMException", "Unspecified DOM Exception." },
    { "IndexSizeError", "The index is not in the allowed range." },
    { "", "" },
    { "HierarchyRequestError", "The operation would yield an incorrect node tree." },
    { "WrongDocumentError", "The object is in the wrong document." },
    { "InvalidCharacterError", "The string contains invalid characters." },
    { "", "" },
    { "NoModificationAllowedError", "The object can not be modified." },
    { "NotFoundError", "The object can not be found here." },
    { "NotSupportedError", "The operation is not supported." },
    { "InUseAttributeError", "The attribute is in use." },
    { "InvalidStateError", "The object is in an invalid state." },
    { "SyntaxError", "The string did not match the expected pattern." },
    { "InvalidModificationError", "The object can not be modified in this way." },
    { "NamespaceError", "The operation is not allowed by Namespaces in XML." },
    { "InvalidAccessError", "The object does not support the operation or argument." },
    { "", "" },
    { "TypeMismatchError", "The type of an object is incompatible with the expected type of the parameter associated to the object." },
    { "SecurityError", "The operation is insecure." },
    { "NetworkError", "A network error occurred." },
    { "AbortError", "The operation was aborted." },
    { "URLMismatchError", "The given URL does not match another URL." },
    { "QuotaExceededError", "The quota has been exceeded." },
    { "TimeoutError", "The operation timed out." },
    { "InvalidNodeTypeError",
        "The supplied node is incorrect or has an incorrect ancestor for this operation." },
    { "DataCloneError", "The object can not be cloned." },
};
// The table is indexed by the code itself, so the blank rows must stay to keep later codes
// aligned. With 26 rows, 25 is the last code that has defaults.
constexpr unsigned legacyCodeCount = sizeof(legacyCodes) / sizeof(legacyCodes[0]);

// The script error code (0 Error, 1 ReferenceError, 2 TypeError, 3
// SyntaxError, 4 RangeError, 5 URIError, 6 EvalError) of codes 101-106.
int scriptErrorCode(uint16_t code)
{
    switch (code) {
    case DOMException::ScriptTypeError:
    case DOMException::ScriptTypeErrorAlternate:
        return 2;
    case DOMException::ScriptEvalError:
        return 6;
    case DOMException::ScriptRangeError:
        return 4;
    case DOMException::ScriptReferenceError:
        return 1;
    default:
        // Only ScriptURIError (106) gets here, as the constructor stops on larger codes before
        // calling.
        return 5;
    }
}

} // namespace

DOMException::DOMException(ExecutionContext* context, uint16_t code, const char* message)
    : ScriptWrappable()
    , m_context(context)
    , m_code(code)
    , m_message(String::emptyString)
    , m_name(String::emptyString)
{
    if (code > 100) {
        // No caller passes another code.
        if (code > ScriptURIError)
            RELEASE_ASSERT_NOT_REACHED();
        String* text = String::fromUTF8(message ? message : "");
        int errorCode = scriptErrorCode(code);
        ScriptBindingInstance* instance = context ? context->scriptBindingInstance() : nullptr;
        if (instance) {
            // Without a context, a binding instance or a created error, no script object is set
            // here, but the message is still kept below.
            if (Kestrone::ObjectRef* error = instance->createError(errorCode, text))
                setScriptObject(error);
        }
        m_message = text;
        return;
    }
    // Only a null message selects the default; an empty string is kept as given. A code from 26 to
    // 100 without a message leaves it empty.
    if (message)
        m_message = String::fromUTF8(message);
    else if (code < legacyCodeCount)
        m_message = String::fromASCII(legacyCodes[code].message);
}

DOMException::DOMException(ExecutionContext* context, String* message, String* name)
    : ScriptWrappable()
    , m_context(context)
    , m_code(0)
    , m_message(message ? message : String::emptyString)
    , m_name(name ? name : String::emptyString)
{
}

ScriptBindingInstance* DOMException::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

String* DOMException::name() const
{
    // A custom name counts only with code 0. When it is empty, the lookup below falls to row 0 and
    // yields "DOMException"; code 8 yields "NotFoundError".
    if (!m_code && m_name->length())
        return m_name;
    if (m_code < legacyCodeCount)
        return String::fromASCII(legacyCodes[m_code].name);
    // Reached by codes past the table, such as 101, whose m_name was left empty by the
    // constructor.
    return m_name;
}

} // namespace Quendril
