// The members of a node that most nodes never need: the rare members
// (collections, caches, listeners). The record hangs on the node's
// script-wrapper word and holds the wrapper once there is one, so the node
// pays no word of its own for either; a node without rare members keeps its
// wrapper in the word itself.
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class RareNodeMembers;

struct NodeSideRecord final : ScriptWrapperRecord {
    RareNodeMembers* rareMembers { nullptr };
};

} // namespace Quendril
