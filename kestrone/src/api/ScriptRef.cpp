#include "api/HandleConversion.h"
#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "runtime/Context.h"
#include "runtime/String.h"

namespace Kestrone {

InitializeScriptResult ScriptParserRef::initializeScript(StringRef* source, StringRef* sourceName, bool isModule)
{
    InitializeScriptResult result;
    if (isModule) {
        // Modules are not parsed yet.
        result.parseErrorCode = ErrorCode::SyntaxError;
        result.parseErrorMessage = StringRef::createFromASCII("modules are not supported", 25);
        return result;
    }
    CompileResult compiled
        = Compiler::compile(toImpl(this), CompileRequest::script(toImpl(source), toImpl(sourceName)));
    if (compiled.error.failed()) {
        result.parseErrorCode = compiled.error.kind;
        result.parseErrorMessage = toRef<StringRef>(compiled.error.message ? compiled.error.message : String::emptyString());
        return result;
    }
    result.script = toRef<ScriptRef>(compiled.script);
    result.parseErrorMessage = StringRef::emptyString();
    return result;
}

StringRef* ScriptRef::src()
{
    return toRef<StringRef>(toImpl(this)->sourceName());
}

StringRef* ScriptRef::sourceCode()
{
    return toRef<StringRef>(toImpl(this)->sourceCode());
}

bool ScriptRef::isModule()
{
    return false;
}

bool ScriptRef::isExecuted()
{
    return toImpl(this)->isExecuted();
}

ValueRef* ScriptRef::execute(ExecutionStateRef* state)
{
    return toValueRef(toImpl(this)->execute(toState(state)));
}

} // namespace Kestrone
