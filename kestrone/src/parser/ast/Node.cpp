#include "parser/ast/Node.h"

#include "parser/ASTAllocator.h"
#include "runtime/KestroneAssert.h"

namespace Kestrone {

namespace {

enum class Family : uint8_t {
    Statement,
    Expression,
    Other,
    Assignment,
    Binary,
    Unary,
    Update,
};

struct NodeTypeInfo {
    const char* name;
    Family family;
};

constexpr size_t nodeTypeCount = static_cast<size_t>(NodeType::None) + 1;

struct NodeTypeTable {
    NodeTypeInfo entries[nodeTypeCount];

    NodeTypeTable()
    {
        for (NodeTypeInfo& entry : entries)
            entry = { "None", Family::Other };
#define KESTRONE_NODE_TYPE_INFO(name, code, family) entries[code] = { #name, Family::family };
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

bool isAssignmentNodeType(NodeType type)
{
    return infoOf(type).family == Family::Assignment;
}

bool isBinaryNodeType(NodeType type)
{
    return infoOf(type).family == Family::Binary;
}

bool isUnaryNodeType(NodeType type)
{
    return infoOf(type).family == Family::Unary;
}

bool isUpdateNodeType(NodeType type)
{
    return infoOf(type).family == Family::Update;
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
