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
class String;

struct NodeSideRecord : ScriptWrapperRecord {
    Document* document { nullptr };
};

struct NodeRareSideRecord : NodeSideRecord {
    RareNodeMembers* rareMembers { nullptr };
};

// A character-data node's record (one form, with room for rare members):
// its data leaves the wrapper word for it.
struct CharacterDataSideRecord final : NodeRareSideRecord {
    String* data { nullptr };
};

} // namespace Quendril
