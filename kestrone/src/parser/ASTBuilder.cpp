/*
 * Builds operator nodes from a node type, answers small questions about finished nodes, and turns
 * expressions into patterns once the parser learns that what it read was a target. NodeGenerator
 * works on real tree nodes, while SyntaxOnlyBuilder carries little more than a node type, so its
 * conversion only swaps one type for another. Both conversions cover the same four expression
 * kinds and must stay in step.
 */
#include "parser/ASTBuilder.h"

#include "runtime/KestroneAssert.h"

namespace Kestrone {

// The cases are generated from the node type list, one per operator type, so a new type in an
// operator family needs no edit here. For unary and update types `right` is ignored.
NodeGenerator::ASTNode NodeGenerator::operatorNode(NodeType type, size_t sourceIndex, ASTNode left, ASTNode right)
{
    switch (type) {
#define KESTRONE_BUILD_Assignment(name) \
    case NodeType::name:                \
        return make<name##Node>(sourceIndex, left, right);
#define KESTRONE_BUILD_Binary(name) KESTRONE_BUILD_Assignment(name)
#define KESTRONE_BUILD_Unary(name) \
    case NodeType::name:           \
        return make<name##Node>(sourceIndex, left);
#define KESTRONE_BUILD_Update(name) KESTRONE_BUILD_Unary(name)
// Families that expand to nothing get no case: passing such a type ends in the assertion below,
// except for await, which has a case of its own.
#define KESTRONE_BUILD_Statement(name)
#define KESTRONE_BUILD_Expression(name)
#define KESTRONE_BUILD_Other(name)
#define KESTRONE_BUILD(name, code, family) KESTRONE_BUILD_##family(name)
        KESTRONE_FOR_EACH_NODE_TYPE(KESTRONE_BUILD)
#undef KESTRONE_BUILD
    case NodeType::AwaitExpression:
        return make<AwaitExpressionNode>(sourceIndex, left);
    default:
        break;
    }
    KESTRONE_RELEASE_ASSERT_NOT_REACHED();
}

AtomicString NodeGenerator::nameOf(ASTNode node)
{
    if (node && node->nodeType() == NodeType::Identifier)
        return static_cast<IdentifierNode*>(node)->name;
    return AtomicString();
}

bool NodeGenerator::isPrivateMember(ASTNode node)
{
    return node && node->nodeType() == NodeType::MemberExpression && static_cast<MemberExpressionNode*>(node)->isPrivate;
}

bool NodeGenerator::isAsyncArrowParameters(ASTNode node)
{
    return node && node->nodeType() == NodeType::ArrowParameters && static_cast<ArrowParametersNode*>(node)->isAsync;
}

// Works from the outside in and reuses the lists of the old node, which must not be used as an
// expression afterwards. For `[a, {b: c = 1}]`, `a` stays as it is, `c = 1` becomes an assignment
// pattern, then the object and the array become patterns around it.
NodeGenerator::ASTNode NodeGenerator::reinterpretAsPattern(ASTNode node)
{
    // Null passes through, so an array entry without a node stays empty.
    if (!node)
        return node;
    switch (node->nodeType()) {
    case NodeType::AssignmentExpressionPlain: {
        AssignmentExpressionNode* assignment = static_cast<AssignmentExpressionNode*>(node);
        // Only the left side is a target; the right side is the default value and remains an
        // expression.
        return make<AssignmentPatternNode>(node->sourceIndex, reinterpretAsPattern(assignment->left), assignment->right);
    }
    case NodeType::ArrayExpression: {
        ArrayExpressionNode* array = static_cast<ArrayExpressionNode*>(node);
        for (NodeListEntry* entry = array->elements.begin(); entry; entry = entry->next)
            entry->node = reinterpretAsPattern(entry->node);
        return make<ArrayPatternNode>(node->sourceIndex, array->elements);
    }
    case NodeType::ObjectExpression: {
        ObjectExpressionNode* object = static_cast<ObjectExpressionNode*>(node);
        bool hasRestElement = false;
        for (NodeListEntry* entry = object->properties.begin(); entry; entry = entry->next) {
            if (entry->node->nodeType() == NodeType::Property) {
                PropertyNode* property = static_cast<PropertyNode*>(entry->node);
                // The property node itself stays in the list and only its value is converted, so
                // the key is untouched.
                property->value = reinterpretAsPattern(property->value);
            } else {
                entry->node = reinterpretAsPattern(entry->node);
                // Tested after the conversion, because a spread element has become a rest element
                // only by then.
                hasRestElement |= entry->node->nodeType() == NodeType::RestElement;
            }
        }
        return make<ObjectPatternNode>(node->sourceIndex, object->properties, hasRestElement);
    }
    case NodeType::SpreadElement:
        return make<RestElementNode>(node->sourceIndex,
            reinterpretAsPattern(static_cast<SpreadElementNode*>(node)->argument));
    default:
        // Identifiers, member expressions and existing patterns come back unchanged; whether the
        // node is a valid target is not decided here.
        return node;
    }
}

SyntaxOnlyBuilder::ASTNode SyntaxOnlyBuilder::reinterpretAsPattern(const ASTNode& node)
{
    switch (node.type) {
    case NodeType::AssignmentExpressionPlain:
        return ASTNode(NodeType::AssignmentPattern);
    case NodeType::ArrayExpression:
        return ASTNode(NodeType::ArrayPattern);
    case NodeType::ObjectExpression:
        return ASTNode(NodeType::ObjectPattern);
    case NodeType::SpreadElement:
        return ASTNode(NodeType::RestElement);
    default:
        return node;
    }
}

} // namespace Kestrone
