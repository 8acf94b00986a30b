/*
 * Builds comment nodes on CharacterData; a shallow clone is constructed from this node's own
 * document and data.
 */
#include "core/dom/Comment.h"

#include "core/util/AtomicString.h"

namespace Quendril {

Comment::Comment(Document* document, String* data)
    : CharacterData(document, data)
{
}

String* Comment::nodeName() const { return AtomicString::createAtomicString("#comment"); }

Node* Comment::cloneNodeShallow() const { return new Comment(document(), data()); }

} // namespace Quendril
