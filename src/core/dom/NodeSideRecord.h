// The members of a node that a node made by the parser does not need yet.
// The record hangs on the node's script-wrapper word and holds the wrapper
// once there is one. Styling makes the two-word form (wrapper and computed
// style), one 16-byte block of the collector; a first frame or rare members
// make the four-word full form, which carries the other two across
// (Node::FullSideRecord says which form a node holds). Keeping these out of
// the node itself puts a text node in a 64-byte block and an element in an
// 80-byte one until they are styled; a rendered node costs what it would
// with the members inline.
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class ComputedStyle;
class Frame;
class RareNodeMembers;

struct NodeSideRecord : ScriptWrapperRecord {
    ComputedStyle* computedStyle { nullptr };
};

struct FullNodeSideRecord final : NodeSideRecord {
    Frame* frame { nullptr };
    RareNodeMembers* rareMembers { nullptr };
};

} // namespace Quendril
