// A processing instruction: a target and its data.
#pragma once

#include "core/dom/CharacterData.h"

namespace Quendril {

// The data is kept by the base class; only the target is stored here. It is set at construction
// and has no setter, so nodeName() does not change.
class ProcessingInstruction final : public CharacterData {
public:
    ProcessingInstruction(Document*, String* target, String* data);

    QUENDRIL_WRAPPER_OF(ProcessingInstruction)
    NodeType nodeType() const override { return ProcessingInstructionNode; }
    String* nodeName() const override { return m_target; }
    Node* cloneNodeShallow() const override;
    String* target() const { return m_target; }

private:
    String* m_target;
};

} // namespace Quendril
