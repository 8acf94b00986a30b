/*
 * Checks the numeric codes, names and family predicates of NodeType, the kind that built nodes
 * report, and how NodeList behaves when copied. The node tests run the same constructs through
 * NodeGenerator, which returns Node pointers, and SyntaxOnlyBuilder, which returns summaries by
 * value, and require equal types from both. Nodes and list cells come from an ASTAllocator local
 * to each test, declared before the builder that uses it.
 */
#include "parser/ASTBuilder.h"
#include "parser/ast/Node.h"

#include <gtest/gtest.h>

namespace {

using namespace Kestrone;

// The type codes are shared with the byte-code generator and the syntax-only
// builder's summaries: they must not move.
TEST(NodeTypeTest, CodesNamesAndFamilies)
{
    struct Case {
        NodeType type;
        unsigned code;
        const char* name;
    };
    const Case cases[] = {
        { NodeType::Program, 0, "Program" },
        { NodeType::AssignmentExpressionBitwiseAnd, 5, "AssignmentExpressionBitwiseAnd" },
        { NodeType::AssignmentExpressionPlain, 20, "AssignmentExpressionPlain" },
        { NodeType::UnaryExpressionVoid, 35, "UnaryExpressionVoid" },
        { NodeType::BinaryExpressionPrivateIn, 48, "BinaryExpressionPrivateIn" },
        { NodeType::LogicalExpressionCoalesce, 59, "LogicalExpressionCoalesce" },
        { NodeType::ForInStatement, 86, "ForInStatement" },
        { NodeType::ForOfStatement, 87, "ForOfStatement" },
        { NodeType::Literal, 99, "Literal" },
        { NodeType::UpdateExpressionPrefixIncrement, 124, "UpdateExpressionPrefixIncrement" },
        { NodeType::YieldExpression, 129, "YieldExpression" },
        { NodeType::None, 131, "None" },
    };
    // The cast compares the raw number, so inserting or reordering an enumerator ahead of a listed
    // one fails here even if its name still matches.
    for (const Case& test : cases) {
        EXPECT_EQ(static_cast<unsigned>(test.type), test.code) << test.name;
        EXPECT_STREQ(nodeTypeName(test.type), test.name);
    }
    // Codes that belong to no class have no name.
    EXPECT_STREQ(nodeTypeName(static_cast<NodeType>(4)), "None");
    // The families are wider or narrower than the names suggest: logical operators count as
    // binary, while await does not count as unary.
    EXPECT_TRUE(isAssignmentNodeType(NodeType::AssignmentExpressionCoalesce));
    EXPECT_TRUE(isBinaryNodeType(NodeType::LogicalExpressionAnd));
    EXPECT_TRUE(isUnaryNodeType(NodeType::UnaryExpressionDelete));
    EXPECT_TRUE(isUpdateNodeType(NodeType::UpdateExpressionPostfixDecrement));
    EXPECT_FALSE(isUnaryNodeType(NodeType::AwaitExpression));
    EXPECT_FALSE(isBinaryNodeType(NodeType::AssignmentExpressionAddition));
}

TEST(NodeTypeTest, BuiltNodesAnswerTheirKind)
{
    ASTAllocator allocator;
    NodeGenerator builder(allocator);
    Node* identifier = builder.identifier(0, AtomicString());
    Node* sum = builder.operatorNode(NodeType::BinaryExpressionAddition, 0, identifier, identifier);
    Node* statement = builder.make<ExpressionStatementNode>(0, sum);
    // With all three flags false the generator yields a ForOfStatement, and the summary builder
    // below must agree for the same flags.
    Node* forOf = builder.forInOrOf(0, identifier, identifier, statement, false, false, false, 0, 0, 0);
    EXPECT_EQ(sum->nodeType(), NodeType::BinaryExpressionAddition);
    EXPECT_TRUE(sum->isExpressionNode());
    EXPECT_FALSE(sum->isStatementNode());
    // Identifiers are neither expressions nor statements to the generator.
    EXPECT_FALSE(identifier->isExpressionNode());
    EXPECT_FALSE(identifier->isStatementNode());
    EXPECT_TRUE(statement->isStatementNode());
    EXPECT_EQ(forOf->nodeType(), NodeType::ForOfStatement);
    // The syntax-only builder answers the same codes.
    SyntaxOnlyBuilder summaries(allocator);
    EXPECT_EQ(summaries.operatorNode(NodeType::BinaryExpressionAddition, 0, SyntaxSummary()).type, sum->nodeType());
    EXPECT_EQ(summaries.make<ExpressionStatementNode>(0).type, statement->nodeType());
    EXPECT_EQ(summaries.forInOrOf(0, SyntaxSummary(), SyntaxSummary(), SyntaxSummary(), false, false, false, 0, 0, 0).type,
        forOf->nodeType());
}

// A list handed to a node by value keeps appending into its own cells.
TEST(NodeListTest, CopiesOfEmptyAndFilledLists)
{
    ASTAllocator allocator;
    NodeGenerator builder(allocator);
    Node* a = builder.identifier(0, AtomicString());
    Node* b = builder.identifier(1, AtomicString());
    NodeList empty;
    // An empty list has no cell to share, so the append to the copy must leave the original at
    // size 0 with a null begin().
    NodeList copy = empty;
    copy.append(allocator, a);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.begin(), nullptr);
    ASSERT_EQ(copy.size(), 1u);
    NodeList second = copy;
    // A null node is a real element: it takes its own cell and is counted, giving 1 + 2 = 3.
    second.append(allocator, nullptr);
    second.append(allocator, b);
    // This has to be an ASSERT, because the checks below follow two next links and would
    // dereference null on a shorter list.
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second.begin()->node, a);
    EXPECT_EQ(second.begin()->next->node, nullptr);
    EXPECT_EQ(second.begin()->next->next->node, b);
}

} // namespace
