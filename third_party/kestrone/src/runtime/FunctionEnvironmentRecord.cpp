#include "runtime/FunctionEnvironmentRecord.h"

#include "parser/CodeBlockTree.h"
#include "runtime/ScriptFunctionObject.h"

namespace Kestrone {

FunctionEnvironmentRecord* FunctionEnvironmentRecord::nearestNonArrow(LexicalEnvironment* environment)
{
    for (; environment; environment = environment->outer()) {
        EnvironmentRecord* record = environment->record();
        if (!record->isFunctionEnvironmentRecord())
            continue;
        auto* functionRecord = static_cast<FunctionEnvironmentRecord*>(record);
        if (!functionRecord->function()->codeBlock()->isArrowFunctionExpression)
            return functionRecord;
    }
    return nullptr;
}

} // namespace Kestrone
