// The members of a node that a node made by the parser does not need yet:
// its computed style and first frame, made when the node is first styled or
// given a frame, and its rare members. A node without rare members holds
// the two-word record, which fills one 16-byte block of the collector; one
// that has them holds the three-word form (Node::HasRareMembers says which).
// Keeping these out of the node itself puts a text node in an 80-byte block
// and an element in a 96-byte one until they are styled.
#pragma once

#include "platform/memory/Collected.h"

namespace Quendril {

class ComputedStyle;
class Frame;
class RareNodeMembers;

struct NodeSideRecord : Collected {
    ComputedStyle* computedStyle { nullptr };
    Frame* frame { nullptr };
};

struct NodeSideRecordWithRareMembers final : NodeSideRecord {
    RareNodeMembers* rareMembers { nullptr };
};

} // namespace Quendril
