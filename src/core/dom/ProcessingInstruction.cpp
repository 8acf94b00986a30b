/*
 * Builds processing instructions and copies them; a copy stays in the same document and shares the
 * target string.
 */
#include "core/dom/ProcessingInstruction.h"

namespace Quendril {

ProcessingInstruction::ProcessingInstruction(Document* document, String* target, String* data)
    : CharacterData(document, data)
    , m_target(target)
{
}

Node* ProcessingInstruction::cloneNodeShallow() const
{
    return new ProcessingInstruction(document(), m_target, data());
}

} // namespace Quendril
