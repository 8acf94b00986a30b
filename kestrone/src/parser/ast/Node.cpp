#include "parser/ast/Node.h"

#include "parser/ASTAllocator.h"
#include "runtime/KestroneAssert.h"

namespace Kestrone {

namespace {

struct NodeTypeInfo {
    const char* name;
};

constexpr size_t nodeTypeCount = static_cast<size_t>(NodeType::None) + 1;

struct NodeTypeTable {
    NodeTypeInfo entries[nodeTypeCount];

    NodeTypeTable()
    {
        for (NodeTypeInfo& entry : entries)
            entry = { "None" };
#define KESTRONE_NODE_TYPE_INFO(name, code, family) entries[code] = { #name };
        KESTRONE_FOR_EACH_NODE_TYPE(KESTRONE_NODE_TYPE_INFO)
#undef KESTRONE_NODE_TYPE_INFO
    }
};

const NodeTypeInfo& infoOf(NodeType type)
{
    static const NodeTypeTable table;
    size_t index = static_cast<size_t>(type);
    return table.entries[index < nodeTypeCount ? index : nodeTypeCount - 1];
}

} // namespace

const char* nodeTypeName(NodeType type)
{
    return infoOf(type).name;
}

void Node::operator delete(void*)
{
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

void Node::markOptionalChainEnd()
{
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

void NodeList::append(ASTAllocator& allocator, Node* node)
{
    NodeListEntry* entry = static_cast<NodeListEntry*>(allocator.allocate(sizeof(NodeListEntry)));
    entry->node = node;
    entry->next = nullptr;
    m_tail->next = entry;
    m_tail = entry;
    m_size++;
}

void TemplateElementList::append(ASTAllocator& allocator, esprima::TemplateElement* element)
{
    TemplateElementEntry* entry = static_cast<TemplateElementEntry*>(allocator.allocate(sizeof(TemplateElementEntry)));
    entry->element = element;
    entry->next = nullptr;
    if (m_last)
        m_last->next = entry;
    else
        m_first = entry;
    m_last = entry;
    m_size++;
}

} // namespace Kestrone
