// A box of the frame tree: for now only what length resolution needs of it,
// the node it was made for (null for anonymous boxes) and its parent. The
// frame classes of layout complete it.
#pragma once

#include "platform/memory/Collected.h"

namespace Quendril {

class Node;

class Frame : public Collected {
public:
    explicit Frame(Node* node, Frame* parent = nullptr)
        : m_node(node)
        , m_parent(parent)
    {
    }
    virtual ~Frame() = default;

    Node* node() const { return m_node; }
    Frame* parent() const { return m_parent; }

private:
    Node* m_node;
    Frame* m_parent;
};

} // namespace Quendril
