#include "runtime/FrameFunctionEnvironmentRecord.h"

#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/ScriptFunctionObject.h"

namespace Kestrone {

LexicalEnvironment* FrameFunctionEnvironmentRecord::moveOut(
    LexicalEnvironment* frameEnvironment, LexicalEnvironment* below, LexicalEnvironment* innermost)
{
    if (!m_moved) {
        LexicalEnvironment* moved = createInOneBlock<FunctionEnvironmentRecord>(
            frameEnvironment->outer(), bindingCount(), function(), thisValue(), newTarget(), true);
        shareBindingsInRoomOf(static_cast<DeclarativeEnvironmentRecord*>(moved->record()));
        m_moved = moved;
        if (InterpretedCodeBlock* code = function()->codeBlock()->compiled)
            code->noteRecordMoved();
        // The interpreter's binding-place caches keep addresses in the
        // frame's room under the serials of the environments up to this
        // one: only the running chain's can have any (the environments of
        // the blocks left earlier are gone, none of them being kept by a
        // closure), and those start again with serials of their own. A
        // bump of the layout epoch would do it too, but for every cache of
        // the program, on every such call.
        for (LexicalEnvironment* environment = innermost;; environment = environment->outer()) {
            environment->renewSerial();
            if (environment == frameEnvironment)
                break;
        }
    }
    if (!below)
        return m_moved;
    below->setOuter(m_moved);
    return innermost;
}

} // namespace Kestrone
