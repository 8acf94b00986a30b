// Code generation of object literals, templates, regular-expression
// literals, for-in loops, object patterns and classes (the node kinds whose
// records build objects and enumerate keys), and the few steps of the main
// generator they share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ArrayExpressionNode;
class ArrayPatternNode;
class AssignmentExpressionNode;
class CallExpressionNode;
class MemberExpressionNode;
class ClassDeclarationNode;
class ClassExpressionNode;
class ForInOrOfStatementNode;
class IdentifierNode;
class Node;
enum class NodeType : uint16_t;
class ObjectExpressionNode;
class ObjectPatternNode;
class UnaryExpressionNode;
struct ByteCodeGenerateContext;

// Steps of the main generator (NodeCodeGeneration.cpp) used here.
namespace NodeCodeGenerationSupport {
// Opens the block's own environment record when it needs one (a nested run
// under RunBlockScope); answers the record position or SIZE_MAX.
size_t openBlockEnvironment(ByteCodeGenerateContext& context, uint16_t blockIndex, Node* node);
void closeBlockEnvironment(ByteCodeGenerateContext& context, size_t position, Node* node);
// Makes the block current when the code block has it.
void enterBlock(ByteCodeGenerateContext& context, uint16_t blockIndex);
// A statement whose completion may be empty makes a script's completion value undefined first.
void resetCompletionValue(ByteCodeGenerateContext& context, Node* node);
// The arithmetic of a compound assignment `x op= y` into dst; false for the logical forms.
bool appendCompoundOperation(
    NodeType type, ByteCodeGenerateContext& context, Node* node, uint16_t left, uint16_t right, uint16_t dst);
// `&&=`, `||=` and `??=`.
bool isLogicalAssignment(NodeType type);
// For `&&=`, `||=` and `??=`: the jump (target to patch) past the assignment
// when the old value in `value` decides the result.
size_t appendLogicalAssignmentJump(NodeType type, ByteCodeGenerateContext& context, Node* node, uint16_t value);
// A name the store will find by name picks its record now (its register, or
// the no-register value when the store needs no such step), and the store
// into that record later.
uint16_t emitReferenceBase(IdentifierNode* target, ByteCodeGenerateContext& context);
void emitReferenceStore(IdentifierNode* target, ByteCodeGenerateContext& context, uint16_t depth, uint16_t source);
}

namespace LiteralCodeGeneration {
// A value defined under a computed key takes the key as its name at run time
// (anonymous functions and arrows; classes unless they define a static "name").
bool takesNameFromKey(Node* value);
void emitObjectExpression(ObjectExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst);
void emitTemplateLiteral(Node* node, ByteCodeGenerateContext& context, uint16_t dst);
void emitTaggedTemplateObject(Node* node, ByteCodeGenerateContext& context, uint16_t dst);
void emitRegExpLiteral(Node* node, ByteCodeGenerateContext& context, uint16_t dst);
void emitForIn(ForInOrOfStatementNode* node, ByteCodeGenerateContext& context);
// Destructures the value in `source` into the pattern's targets; the
// binding flags of the context (initialising a let, const or parameter)
// apply to every name the pattern binds.
void emitObjectPatternStore(ObjectPatternNode* pattern, ByteCodeGenerateContext& context, uint16_t source);
void emitClassDeclaration(ClassDeclarationNode* node, ByteCodeGenerateContext& context);
void emitClassExpression(ClassExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst);
// `object.#name` and `super.name` (`super[key]`): reads, assignments and method calls.
bool isSpecialMember(Node* node);
// `object.#name` or `super[key]` as a pattern or for-in/of target: stores `value`.
void emitSpecialMemberTargetStore(MemberExpressionNode* member, ByteCodeGenerateContext& context, uint16_t value);
void emitSpecialMemberRead(MemberExpressionNode* member, ByteCodeGenerateContext& context, uint16_t dst);
void emitSpecialMemberAssignment(AssignmentExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst);
void emitSpecialMemberCall(CallExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst);
void emitSpecialMemberUpdate(UnaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst);
// Iteration: array patterns, arrays with spreads, for-of.
void emitArrayPatternStore(ArrayPatternNode* pattern, ByteCodeGenerateContext& context, uint16_t source);
void emitArrayWithSpread(ArrayExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst);
void emitForOf(ForInOrOfStatementNode* node, ByteCodeGenerateContext& context);
// `super(arguments)` in a derived class's constructor.
void emitSuperCall(CallExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst);
}

} // namespace Kestrone
