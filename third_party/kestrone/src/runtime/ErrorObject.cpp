/*
 * Joins the parts of a builtin's name, puts the result into the message template and throws it as
 * a native BuiltinError.
 */
#include "runtime/ErrorObject.h"

namespace Kestrone {

void ErrorObject::throwBuiltinError(ExecutionState&, ErrorCode code, const char* objectName, bool isPrototype,
    const char* functionName, const char* messageTemplate)
{
    std::string name = objectName ? objectName : "";
    if (isPrototype)
        name += ".prototype";
    // "String", true and "at" give "String.prototype.at"; a null or empty function name adds no
    // dot.
    if (functionName && *functionName) {
        name += ".";
        name += functionName;
    }
    std::string message = messageTemplate;
    size_t placeholder = message.find("%s");
    if (placeholder != std::string::npos)
        message.replace(placeholder, 2, name);
    throw BuiltinError { code, message };
}

} // namespace Kestrone
