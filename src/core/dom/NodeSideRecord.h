// The members of a node that most nodes never need: the wrapper and the
// rare members (collections, caches, listeners). The record hangs on the
// node's script-wrapper word and holds the node's document too, which the
// word holds itself while the node has neither (so the node pays no word
// for any of the three). A node with a wrapper and no rare members takes
// the smaller form.
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class Document;
class RareNodeMembers;

struct NodeSideRecord : ScriptWrapperRecord {
    Document* document { nullptr };
};

struct NodeRareSideRecord final : NodeSideRecord {
    RareNodeMembers* rareMembers { nullptr };
};

} // namespace Quendril
