/*
 * Turns source text into script handles and answers questions about them. The parser compiles a
 * script or module, or wraps JSON text as a module, and reports the outcome in an
 * InitializeScriptResult. ScriptRef then reads the engine's Script, and for modules its
 * ModuleRecord, which is null when there is none. Some of the module queries allow for that null
 * and others rely on the caller to have ruled it out.
 */
#include "api/HandleConversion.h"
#include "codegen/Compiler.h"
#include "interpreter/ModuleRecord.h"
#include "interpreter/Script.h"
#include "runtime/Context.h"
#include "runtime/String.h"

namespace Kestrone {

InitializeScriptResult ScriptParserRef::initializeScript(StringRef* source, StringRef* sourceName, bool isModule)
{
    InitializeScriptResult result;
    CompileRequest request = isModule ? CompileRequest::module(toImpl(source), toImpl(sourceName))
                                      : CompileRequest::script(toImpl(source), toImpl(sourceName));
    CompileResult compiled = Compiler::compile(toImpl(this), request);
    if (compiled.error.failed()) {
        // A compile error is returned as a code and message, not thrown. The message is the empty
        // string when the compiler gave none, so the caller gets a string either way.
        result.parseErrorCode = compiled.error.kind;
        result.parseErrorMessage = toRef<StringRef>(compiled.error.message ? compiled.error.message : String::emptyString());
        return result;
    }
    result.script = toRef<ScriptRef>(compiled.script);
    result.parseErrorMessage = StringRef::emptyString();
    return result;
}

InitializeScriptResult ScriptParserRef::initializeJSONModule(StringRef* source, StringRef* sourceName)
{
    InitializeScriptResult result;
    // The engine takes the name before the source, the reverse of this method's own parameters.
    result.script = toRef<ScriptRef>(Script::createJSONModule(toImpl(this), toImpl(sourceName), toImpl(source)));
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
    return toImpl(this)->isModule();
}

size_t ScriptRef::moduleRequestsLength()
{
    ModuleRecord* module = toImpl(this)->moduleRecord();
    // Without a module record the count is 0, so a loop bounded by it never reaches moduleRequest.
    return module ? module->data()->requestedModules.size() : 0;
}

StringRef* ScriptRef::moduleRequest(size_t index)
{
    // Neither the record nor the index is checked: the script must be a module and index must be
    // below moduleRequestsLength().
    return toRef<StringRef>(toImpl(this)->moduleRecord()->data()->requestedModules[index].specifier);
}

ObjectRef* ScriptRef::moduleNamespace(ExecutionStateRef* state)
{
    return toRef<ObjectRef>(toImpl(this)->moduleRecord()->namespaceObject(toState(state)));
}

bool ScriptRef::wasThereErrorOnModuleEvaluation()
{
    ModuleRecord* module = toImpl(this)->moduleRecord();
    return module && module->hasEvaluationError();
}

ValueRef* ScriptRef::moduleEvaluationError()
{
    ModuleRecord* module = toImpl(this)->moduleRecord();
    // Without a record or an error this gives a default Value; wasThereErrorOnModuleEvaluation
    // tells that case from a real error.
    return toValueRef(module && module->hasEvaluationError() ? module->evaluationError() : Value());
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
