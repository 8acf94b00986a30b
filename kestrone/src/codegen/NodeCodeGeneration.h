// The code-generation operations of the syntax-tree nodes, dispatched on the
// node type: emitStatement, emitExpression (into a register the caller
// chooses), emitStore (of a register into a binding), resultRegister (the
// register an operand is best evaluated into) and the walk over the names an
// expression reads and writes. A node kind the generator does not handle yet
// throws a character string naming it.
#pragma once

#include "runtime/AtomicString.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Kestrone {

class ByteCodeBlock;
class Context;
class IdentifierNode;
class Node;
struct ByteCodeGenerateContext;

class NodeCodeGeneration {
public:
    static void emitStatement(Node* node, ByteCodeGenerateContext& context);
    static void emitExpression(Node* node, ByteCodeGenerateContext& context, uint16_t dst);
    static void emitStore(Node* target, ByteCodeGenerateContext& context, uint16_t source, bool evaluateAgain);
    static uint16_t resultRegister(Node* node, ByteCodeGenerateContext& context);
    // Refuses a node the generator does not handle yet: throws the message
    // that the parser turns into a SyntaxError.
    [[noreturn]] static void unsupported(Node* node);
    // In a derived constructor, and in the arrows and eval code inside one,
    // `super(...)` binds this, possibly from another function: a use of this
    // (and of `super.x`) first reads it from the constructor call's record
    // into the this register, a ReferenceError while it is not bound.
    static void emitThisBindingRead(ByteCodeGenerateContext& context, Node* node);
    // Calls back (name, isWrite) for every identifier the expression reads or
    // assigns; answers false when it met a node it cannot see into.
    static bool forEachIdentifier(Node* node, const std::function<void(AtomicString, bool)>& callback);
    // Whether the operands may be read in their variable registers: no name
    // that one reads is assigned by either.
    static bool canUseDirectRegister(ByteCodeGenerateContext& context, Node* left, Node* right);
    // The same over any number of operands (null entries are skipped).
    static bool canUseDirectRegister(ByteCodeGenerateContext& context, const std::vector<Node*>& operands);
    static bool canUseDirectRegister(ByteCodeGenerateContext& context, Node* const* operands, size_t count);
};

} // namespace Kestrone
