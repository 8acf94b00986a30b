// A comment node.
#pragma once

#include "core/dom/CharacterData.h"

namespace Quendril {

// Supplies the node type, node name and shallow clone of a comment, and takes its text handling
// from CharacterData.
class Comment final : public CharacterData {
public:
    Comment(Document*, String* data);

    QUENDRIL_WRAPPER_OF(Comment)
    NodeType nodeType() const override { return CommentNode; }
    String* nodeName() const override;
    Node* cloneNodeShallow() const override;
};

} // namespace Quendril
