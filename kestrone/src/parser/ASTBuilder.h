// The two builders the parser's grammar is instantiated over. NodeGenerator
// allocates syntax-tree nodes in the arena; SyntaxOnlyBuilder builds nothing
// and answers a SyntaxSummary (the type code of the node the other builder
// would have built, a flag byte and, for identifiers, the name). The grammar
// makes every decision from the parser state and from what both builders
// answer alike (typeOf, nameOf, the flags), so both take the same decisions.
#pragma once

#include "parser/ASTAllocator.h"
#include "parser/ast/Node.h"

#include <new>
#include <utility>

namespace Kestrone {

struct SyntaxSummary {
    enum : uint8_t {
        // A member access or call written after `?.`, or async arrow parameters.
        OptionalOrAsync = 1,
        // A member access to a private name.
        PrivateMember = 2,
    };

    SyntaxSummary() = default;
    explicit SyntaxSummary(NodeType type, uint8_t flags = 0, AtomicString name = AtomicString())
        : type(type)
        , flags(flags)
        , name(name)
    {
    }

    NodeType type = NodeType::None;
    uint8_t flags = 0;
    AtomicString name;
};

class NodeGenerator {
public:
    typedef Node* ASTNode;
    typedef NodeList ASTNodeList;
    typedef StatementList* ASTStatementList;
    static constexpr bool buildsNodes = true;

    explicit NodeGenerator(ASTAllocator& allocator)
        : m_allocator(allocator)
    {
    }

    template<typename T, typename... Arguments>
    T* make(size_t sourceIndex, Arguments&&... arguments)
    {
        return new (m_allocator.allocate(sizeof(T))) T(sourceIndex, std::forward<Arguments>(arguments)...);
    }

    // The node of an assignment, binary, unary or update operator type
    // (`right` is ignored for the one-operand families).
    ASTNode operatorNode(NodeType type, size_t sourceIndex, ASTNode left, ASTNode right = nullptr);
    ASTNode identifier(size_t sourceIndex, AtomicString name) { return make<IdentifierNode>(sourceIndex, name); }
    ASTNode member(size_t sourceIndex, ASTNode object, ASTNode property, bool nonComputed, bool optional, bool isPrivate)
    {
        return make<MemberExpressionNode>(sourceIndex, object, property, nonComputed, optional, isPrivate);
    }
    ASTNode call(size_t sourceIndex, ASTNode callee, const ASTNodeList& arguments, bool optional)
    {
        return make<CallExpressionNode>(sourceIndex, callee, arguments, optional);
    }
    ASTNode arrowParameters(size_t sourceIndex, const ASTNodeList& parameters, bool isAsync)
    {
        return make<ArrowParametersNode>(sourceIndex, parameters, isAsync);
    }
    ASTNode forInOrOf(size_t sourceIndex, ASTNode left, ASTNode right, ASTNode body, bool isForIn,
        bool iterationBinding, bool isAwait, uint16_t headBlockIndex, uint16_t rightBlockIndex,
        uint16_t iterationBlockIndex)
    {
        return make<ForInOrOfStatementNode>(sourceIndex, left, right, body, isForIn, iterationBinding, isAwait,
            headBlockIndex, rightBlockIndex, iterationBlockIndex);
    }

    ASTStatementList statementList() { return new (m_allocator.allocate(sizeof(StatementList))) StatementList(); }
    static void appendStatement(ASTStatementList list, ASTNode statement)
    {
        list->append(static_cast<StatementNode*>(statement));
    }
    void append(ASTNodeList& list, ASTNode node) { list.append(m_allocator, node); }

    static NodeType typeOf(ASTNode node) { return node ? node->nodeType() : NodeType::None; }
    static bool isNull(ASTNode node) { return !node; }
    // The name of an identifier; the empty atom for any other node.
    static AtomicString nameOf(ASTNode node);
    static bool isPrivateMember(ASTNode node);
    static bool isAsyncArrowParameters(ASTNode node);
    static void markOptionalChainEnd(ASTNode node) { node->markOptionalChainEnd(); }

    // Array and object literals (and their elements, defaults and spreads)
    // become patterns; any other node is returned as it is.
    ASTNode reinterpretAsPattern(ASTNode node);

    ASTAllocator& allocator() { return m_allocator; }

private:
    ASTAllocator& m_allocator;
};

class SyntaxOnlyBuilder {
public:
    typedef SyntaxSummary ASTNode;
    struct ASTNodeList {
        size_t count = 0;
        size_t size() const { return count; }
    };
    struct ASTStatementList { };
    static constexpr bool buildsNodes = false;

    explicit SyntaxOnlyBuilder(ASTAllocator&) { }

    template<typename T, typename... Arguments>
    SyntaxSummary make(size_t, Arguments&&...)
    {
        return SyntaxSummary(T::staticType);
    }

    ASTNode operatorNode(NodeType type, size_t, const ASTNode&, const ASTNode& = ASTNode()) { return ASTNode(type); }
    ASTNode identifier(size_t, AtomicString name) { return ASTNode(NodeType::Identifier, 0, name); }
    ASTNode member(size_t, const ASTNode&, const ASTNode&, bool, bool optional, bool isPrivate)
    {
        return ASTNode(NodeType::MemberExpression,
            (optional ? SyntaxSummary::OptionalOrAsync : 0) | (isPrivate ? SyntaxSummary::PrivateMember : 0));
    }
    ASTNode call(size_t, const ASTNode&, const ASTNodeList&, bool optional)
    {
        return ASTNode(NodeType::CallExpression, optional ? SyntaxSummary::OptionalOrAsync : 0);
    }
    ASTNode arrowParameters(size_t, const ASTNodeList&, bool isAsync)
    {
        return ASTNode(NodeType::ArrowParameters, isAsync ? SyntaxSummary::OptionalOrAsync : 0);
    }
    ASTNode forInOrOf(size_t, const ASTNode&, const ASTNode&, const ASTNode&, bool isForIn, bool, bool, uint16_t,
        uint16_t, uint16_t)
    {
        return ASTNode(isForIn ? NodeType::ForInStatement : NodeType::ForOfStatement);
    }

    ASTStatementList statementList() { return ASTStatementList(); }
    static void appendStatement(ASTStatementList, const ASTNode&) { }
    void append(ASTNodeList& list, const ASTNode&) { list.count++; }

    static NodeType typeOf(const ASTNode& node) { return node.type; }
    static bool isNull(const ASTNode& node) { return node.type == NodeType::None; }
    static AtomicString nameOf(const ASTNode& node) { return node.name; }
    static bool isPrivateMember(const ASTNode& node)
    {
        return node.type == NodeType::MemberExpression && (node.flags & SyntaxSummary::PrivateMember);
    }
    static bool isAsyncArrowParameters(const ASTNode& node)
    {
        return node.type == NodeType::ArrowParameters && (node.flags & SyntaxSummary::OptionalOrAsync);
    }
    static void markOptionalChainEnd(const ASTNode&) { }

    ASTNode reinterpretAsPattern(const ASTNode& node);
};

} // namespace Kestrone
