// The syntax-tree node classes. Nodes live in the parser's arena
// (ASTAllocator): they are built by the parser's NodeGenerator, read by the
// byte-code generator and dropped all at once when the arena is reset; no node
// is ever deleted on its own. Each class answers its 16-bit type code
// (NodeType, from NodeTypeList.h) and holds its children as plain pointers.
#pragma once

#include "parser/ast/NodeTypeList.h"
#include "runtime/AtomicString.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ASTAllocator;
class ScopeRecord;
class String;

namespace esprima {
struct TemplateElement;
}

enum class NodeType : uint16_t {
#define KESTRONE_NODE_TYPE_ENUM(name, code, family) name = code,
    KESTRONE_FOR_EACH_NODE_TYPE(KESTRONE_NODE_TYPE_ENUM)
#undef KESTRONE_NODE_TYPE_ENUM
    // What the syntax-only builder answers where no node would be built.
    None = 131,
};

// "BinaryExpressionAddition", ...; "None" for NodeType::None.
const char* nodeTypeName(NodeType type);

// The family of each node type code, as NodeTypeList.h gives it. The parser
// and the code generator ask for the operator families on nearly every
// expression, so the table is built at compile time and read inline.
enum class NodeTypeFamily : uint8_t {
    Statement,
    Expression,
    Other,
    Assignment,
    Binary,
    Unary,
    Update,
};

struct NodeTypeFamilyTable {
    static constexpr size_t count = static_cast<size_t>(NodeType::None) + 1;
    NodeTypeFamily of[count] = {};
    constexpr NodeTypeFamilyTable()
    {
        for (NodeTypeFamily& family : of)
            family = NodeTypeFamily::Other;
#define KESTRONE_NODE_TYPE_FAMILY(name, code, family) of[code] = NodeTypeFamily::family;
        KESTRONE_FOR_EACH_NODE_TYPE(KESTRONE_NODE_TYPE_FAMILY)
#undef KESTRONE_NODE_TYPE_FAMILY
    }
};
inline constexpr NodeTypeFamilyTable nodeTypeFamilies;

inline NodeTypeFamily familyOf(NodeType type)
{
    size_t index = static_cast<size_t>(type);
    return nodeTypeFamilies.of[index < NodeTypeFamilyTable::count ? index : NodeTypeFamilyTable::count - 1];
}
inline bool isAssignmentNodeType(NodeType type) { return familyOf(type) == NodeTypeFamily::Assignment; }
inline bool isBinaryNodeType(NodeType type) { return familyOf(type) == NodeTypeFamily::Binary; }
inline bool isUnaryNodeType(NodeType type) { return familyOf(type) == NodeTypeFamily::Unary; }
inline bool isUpdateNodeType(NodeType type) { return familyOf(type) == NodeTypeFamily::Update; }

// Where a node has no source position of its own.
static constexpr size_t noSourceIndex = SIZE_MAX;

class Node {
public:
    explicit Node(size_t sourceIndex)
        : sourceIndex(sourceIndex)
    {
    }
    virtual ~Node() = default;
    // Nodes are never deleted one by one: the arena goes away as a whole.
    static void operator delete(void*);

    virtual NodeType nodeType() const = 0;
    virtual bool isExpressionNode() const { return false; }
    virtual bool isStatementNode() const { return false; }
    // Marks the outermost link of an optional chain; only member and call
    // expressions are links.
    virtual void markOptionalChainEnd();

    size_t sourceIndex;
};

class ExpressionNode : public Node {
public:
    using Node::Node;
    bool isExpressionNode() const override { return true; }
};

class StatementNode : public Node {
public:
    using Node::Node;
    bool isStatementNode() const override { return true; }
    StatementNode* next = nullptr;
};

struct NodeListEntry {
    Node* node;
    NodeListEntry* next;
};

// An ordered list of child nodes in arena cells; a null node is a hole.
class NodeList {
public:
    NodeList() = default;
    NodeList(const NodeList& other) { *this = other; }
    NodeList& operator=(const NodeList& other)
    {
        m_size = other.m_size;
        m_head.next = other.m_head.next;
        // An empty list's tail is its own sentinel, never the other's.
        m_tail = other.m_tail == &other.m_head ? &m_head : other.m_tail;
        return *this;
    }

    void append(ASTAllocator& allocator, Node* node);
    size_t size() const { return m_size; }
    NodeListEntry* begin() const { return m_head.next; }

private:
    size_t m_size = 0;
    NodeListEntry m_head { nullptr, nullptr };
    NodeListEntry* m_tail = &m_head;
};

// The statements of a block, a body or a program, chained through `next`.
// The last statement is kept so that appending stays constant-time.
class StatementList {
public:
    void append(StatementNode* statement)
    {
        if (m_last)
            m_last->next = statement;
        else
            first = statement;
        m_last = statement;
    }
    StatementNode* first = nullptr;

private:
    StatementNode* m_last = nullptr;
};

// A list of template chunks in arena cells.
struct TemplateElementEntry {
    esprima::TemplateElement* element;
    TemplateElementEntry* next;
};

class TemplateElementList {
public:
    void append(ASTAllocator& allocator, esprima::TemplateElement* element);
    size_t size() const { return m_size; }
    TemplateElementEntry* begin() const { return m_first; }

private:
    size_t m_size = 0;
    TemplateElementEntry* m_first = nullptr;
    TemplateElementEntry* m_last = nullptr;
};

#define KESTRONE_NODE_TYPE(name)                                         \
    static constexpr NodeType staticType = NodeType::name;               \
    NodeType nodeType() const override { return staticType; }

// Operator families ------------------------------------------------------------------

class AssignmentExpressionNode : public ExpressionNode {
public:
    AssignmentExpressionNode(size_t sourceIndex, Node* left, Node* right)
        : ExpressionNode(sourceIndex)
        , left(left)
        , right(right)
    {
    }
    Node* left;
    Node* right;
};

class BinaryExpressionNode : public ExpressionNode {
public:
    BinaryExpressionNode(size_t sourceIndex, Node* left, Node* right)
        : ExpressionNode(sourceIndex)
        , left(left)
        , right(right)
    {
    }
    Node* left;
    Node* right;
};

class UnaryExpressionNode : public ExpressionNode {
public:
    UnaryExpressionNode(size_t sourceIndex, Node* argument)
        : ExpressionNode(sourceIndex)
        , argument(argument)
    {
    }
    Node* argument;
};

#define KESTRONE_OPERATOR_CLASS_Assignment(name) \
    class name##Node : public AssignmentExpressionNode { \
    public: \
        using AssignmentExpressionNode::AssignmentExpressionNode; \
        KESTRONE_NODE_TYPE(name) \
    };
#define KESTRONE_OPERATOR_CLASS_Binary(name) \
    class name##Node : public BinaryExpressionNode { \
    public: \
        using BinaryExpressionNode::BinaryExpressionNode; \
        KESTRONE_NODE_TYPE(name) \
    };
#define KESTRONE_OPERATOR_CLASS_Unary(name) \
    class name##Node : public UnaryExpressionNode { \
    public: \
        using UnaryExpressionNode::UnaryExpressionNode; \
        KESTRONE_NODE_TYPE(name) \
    };
#define KESTRONE_OPERATOR_CLASS_Update(name) KESTRONE_OPERATOR_CLASS_Unary(name)
#define KESTRONE_OPERATOR_CLASS_Statement(name)
#define KESTRONE_OPERATOR_CLASS_Expression(name)
#define KESTRONE_OPERATOR_CLASS_Other(name)
#define KESTRONE_OPERATOR_CLASS(name, code, family) KESTRONE_OPERATOR_CLASS_##family(name)
KESTRONE_FOR_EACH_NODE_TYPE(KESTRONE_OPERATOR_CLASS)
#undef KESTRONE_OPERATOR_CLASS

class AwaitExpressionNode : public UnaryExpressionNode {
public:
    using UnaryExpressionNode::UnaryExpressionNode;
    KESTRONE_NODE_TYPE(AwaitExpression)
};

// Programs and functions -------------------------------------------------------------

class ProgramNode : public StatementNode {
public:
    ProgramNode(size_t sourceIndex, StatementList* body, ScopeRecord* scope)
        : StatementNode(sourceIndex)
        , body(body)
        , scope(scope)
    {
    }
    KESTRONE_NODE_TYPE(Program)
    StatementList* body;
    ScopeRecord* scope;
};

class ArrowFunctionExpressionNode : public ExpressionNode {
public:
    ArrowFunctionExpressionNode(size_t sourceIndex, size_t childIndex)
        : ExpressionNode(sourceIndex)
        , childIndex(childIndex)
    {
    }
    KESTRONE_NODE_TYPE(ArrowFunctionExpression)
    size_t childIndex;
};

// The parenthesised list (or `async (...)` arguments) read before `=>`; only
// the parser sees it.
class ArrowParametersNode : public Node {
public:
    ArrowParametersNode(size_t sourceIndex, const NodeList& parameters, bool isAsync)
        : Node(sourceIndex)
        , parameters(parameters)
        , isAsync(isAsync)
    {
    }
    KESTRONE_NODE_TYPE(ArrowParameters)
    NodeList parameters;
    bool isAsync;
};

// Statements -------------------------------------------------------------------------

class BlockStatementNode : public StatementNode {
public:
    BlockStatementNode(size_t sourceIndex, StatementList* body, uint16_t blockIndex)
        : StatementNode(sourceIndex)
        , body(body)
        , blockIndex(blockIndex)
    {
    }
    KESTRONE_NODE_TYPE(BlockStatement)
    StatementList* body;
    uint16_t blockIndex;
};

class EmptyStatementNode : public StatementNode {
public:
    using StatementNode::StatementNode;
    KESTRONE_NODE_TYPE(EmptyStatement)
};

class DebuggerStatementNode : public StatementNode {
public:
    using StatementNode::StatementNode;
    KESTRONE_NODE_TYPE(DebuggerStatement)
};

class ExpressionStatementNode : public StatementNode {
public:
    ExpressionStatementNode(size_t sourceIndex, Node* expression)
        : StatementNode(sourceIndex)
        , expression(expression)
    {
    }
    KESTRONE_NODE_TYPE(ExpressionStatement)
    Node* expression;
};

// One string of a directive prologue standing alone as its statement.
class DirectiveNode : public StatementNode {
public:
    DirectiveNode(size_t sourceIndex, Node* literal)
        : StatementNode(sourceIndex)
        , literal(literal)
    {
    }
    KESTRONE_NODE_TYPE(Directive)
    Node* literal;
};

class IfStatementNode : public StatementNode {
public:
    IfStatementNode(size_t sourceIndex, Node* test, Node* consequent, Node* alternate)
        : StatementNode(sourceIndex)
        , test(test)
        , consequent(consequent)
        , alternate(alternate)
    {
    }
    KESTRONE_NODE_TYPE(IfStatement)
    Node* test;
    Node* consequent;
    Node* alternate;
};

class DoWhileStatementNode : public StatementNode {
public:
    DoWhileStatementNode(size_t sourceIndex, Node* test, Node* body)
        : StatementNode(sourceIndex)
        , test(test)
        , body(body)
    {
    }
    KESTRONE_NODE_TYPE(DoWhileStatement)
    Node* test;
    Node* body;
};

class WhileStatementNode : public StatementNode {
public:
    WhileStatementNode(size_t sourceIndex, Node* test, Node* body)
        : StatementNode(sourceIndex)
        , test(test)
        , body(body)
    {
    }
    KESTRONE_NODE_TYPE(WhileStatement)
    Node* test;
    Node* body;
};

class ForStatementNode : public StatementNode {
public:
    ForStatementNode(size_t sourceIndex, Node* init, Node* test, Node* update, Node* body, bool iterationBinding,
        uint16_t headBlockIndex, uint16_t iterationBlockIndex)
        : StatementNode(sourceIndex)
        , init(init)
        , test(test)
        , update(update)
        , body(body)
        , iterationBinding(iterationBinding)
        , headBlockIndex(headBlockIndex)
        , iterationBlockIndex(iterationBlockIndex)
    {
    }
    KESTRONE_NODE_TYPE(ForStatement)
    Node* init;
    Node* test;
    Node* update;
    Node* body;
    // The head declares let or const bindings, copied for every iteration.
    bool iterationBinding;
    uint16_t headBlockIndex;
    uint16_t iterationBlockIndex;
};

class ForInOrOfStatementNode : public StatementNode {
public:
    ForInOrOfStatementNode(size_t sourceIndex, Node* left, Node* right, Node* body, bool isForIn, bool iterationBinding,
        bool isAwait, uint16_t headBlockIndex, uint16_t rightBlockIndex, uint16_t iterationBlockIndex)
        : StatementNode(sourceIndex)
        , left(left)
        , right(right)
        , body(body)
        , isForIn(isForIn)
        , iterationBinding(iterationBinding)
        , isAwait(isAwait)
        , headBlockIndex(headBlockIndex)
        , rightBlockIndex(rightBlockIndex)
        , iterationBlockIndex(iterationBlockIndex)
    {
    }
    NodeType nodeType() const override { return isForIn ? NodeType::ForInStatement : NodeType::ForOfStatement; }
    Node* left;
    Node* right;
    Node* body;
    bool isForIn;
    bool iterationBinding;
    bool isAwait;
    uint16_t headBlockIndex;
    uint16_t rightBlockIndex;
    uint16_t iterationBlockIndex;
};

class LabeledStatementNode : public StatementNode {
public:
    LabeledStatementNode(size_t sourceIndex, Node* body, AtomicString label)
        : StatementNode(sourceIndex)
        , body(body)
        , label(label)
    {
    }
    KESTRONE_NODE_TYPE(LabeledStatement)
    Node* body;
    AtomicString label;
};

class BreakStatementNode : public StatementNode {
public:
    using StatementNode::StatementNode;
    KESTRONE_NODE_TYPE(BreakStatement)
};

class BreakStatementLabeledNode : public StatementNode {
public:
    BreakStatementLabeledNode(size_t sourceIndex, AtomicString label)
        : StatementNode(sourceIndex)
        , label(label)
    {
    }
    KESTRONE_NODE_TYPE(BreakStatementLabeled)
    AtomicString label;
};

class ContinueStatementNode : public StatementNode {
public:
    using StatementNode::StatementNode;
    KESTRONE_NODE_TYPE(ContinueStatement)
};

class ContinueStatementLabeledNode : public StatementNode {
public:
    ContinueStatementLabeledNode(size_t sourceIndex, AtomicString label)
        : StatementNode(sourceIndex)
        , label(label)
    {
    }
    KESTRONE_NODE_TYPE(ContinueStatementLabeled)
    AtomicString label;
};

class ReturnStatementNode : public StatementNode {
public:
    ReturnStatementNode(size_t sourceIndex, Node* argument)
        : StatementNode(sourceIndex)
        , argument(argument)
    {
    }
    KESTRONE_NODE_TYPE(ReturnStatement)
    Node* argument;
};

class ThrowStatementNode : public StatementNode {
public:
    ThrowStatementNode(size_t sourceIndex, Node* argument)
        : StatementNode(sourceIndex)
        , argument(argument)
    {
    }
    KESTRONE_NODE_TYPE(ThrowStatement)
    Node* argument;
};

class CatchClauseNode : public Node {
public:
    CatchClauseNode(size_t sourceIndex, Node* param, Node* body, uint16_t blockIndex)
        : Node(sourceIndex)
        , param(param)
        , body(body)
        , blockIndex(blockIndex)
    {
    }
    KESTRONE_NODE_TYPE(CatchClause)
    Node* param;
    Node* body;
    uint16_t blockIndex;
};

class TryStatementNode : public StatementNode {
public:
    TryStatementNode(size_t sourceIndex, Node* block, Node* handler, Node* finalizer)
        : StatementNode(sourceIndex)
        , block(block)
        , handler(handler)
        , finalizer(finalizer)
    {
    }
    KESTRONE_NODE_TYPE(TryStatement)
    Node* block;
    Node* handler;
    Node* finalizer;
};

class SwitchCaseNode : public StatementNode {
public:
    SwitchCaseNode(size_t sourceIndex, Node* test, StatementList* consequent)
        : StatementNode(sourceIndex)
        , test(test)
        , consequent(consequent)
    {
    }
    KESTRONE_NODE_TYPE(SwitchCase)
    Node* test;
    StatementList* consequent;
};

class SwitchStatementNode : public StatementNode {
public:
    SwitchStatementNode(size_t sourceIndex, uint16_t blockIndex, Node* discriminant, StatementList* casesBeforeDefault,
        Node* defaultCase, StatementList* casesAfterDefault)
        : StatementNode(sourceIndex)
        , blockIndex(blockIndex)
        , discriminant(discriminant)
        , casesBeforeDefault(casesBeforeDefault)
        , defaultCase(defaultCase)
        , casesAfterDefault(casesAfterDefault)
    {
    }
    KESTRONE_NODE_TYPE(SwitchStatement)
    uint16_t blockIndex;
    Node* discriminant;
    StatementList* casesBeforeDefault;
    Node* defaultCase;
    StatementList* casesAfterDefault;
};

class WithStatementNode : public StatementNode {
public:
    WithStatementNode(size_t sourceIndex, Node* object, Node* body)
        : StatementNode(sourceIndex)
        , object(object)
        , body(body)
    {
    }
    KESTRONE_NODE_TYPE(WithStatement)
    Node* object;
    Node* body;
};

class VariableDeclaratorNode : public Node {
public:
    VariableDeclaratorNode(size_t sourceIndex, uint8_t kind, Node* id, Node* init)
        : Node(sourceIndex)
        , kind(kind)
        , id(id)
        , init(init)
    {
    }
    KESTRONE_NODE_TYPE(VariableDeclarator)
    // The keyword kind: var, let or const.
    uint8_t kind;
    Node* id;
    Node* init;
};

class VariableDeclarationNode : public StatementNode {
public:
    VariableDeclarationNode(size_t sourceIndex, const NodeList& declarations, uint8_t kind)
        : StatementNode(sourceIndex)
        , declarations(declarations)
        , kind(kind)
    {
    }
    KESTRONE_NODE_TYPE(VariableDeclaration)
    NodeList declarations;
    uint8_t kind;
};

// Expressions ------------------------------------------------------------------------

class IdentifierNode : public Node {
public:
    IdentifierNode(size_t sourceIndex, AtomicString name)
        : Node(sourceIndex)
        , name(name)
    {
    }
    KESTRONE_NODE_TYPE(Identifier)
    AtomicString name;
};

class LiteralNode : public ExpressionNode {
public:
    LiteralNode(size_t sourceIndex, Value value)
        : ExpressionNode(sourceIndex)
        , value(value)
    {
    }
    KESTRONE_NODE_TYPE(Literal)
    Value value;
};

class RegExpLiteralNode : public Node {
public:
    RegExpLiteralNode(size_t sourceIndex, String* source, String* flags)
        : Node(sourceIndex)
        , source(source)
        , flags(flags)
    {
    }
    KESTRONE_NODE_TYPE(RegExpLiteral)
    String* source;
    String* flags;
};

class TemplateLiteralNode : public ExpressionNode {
public:
    TemplateLiteralNode(size_t sourceIndex, const TemplateElementList& quasis, const NodeList& expressions)
        : ExpressionNode(sourceIndex)
        , quasis(quasis)
        , expressions(expressions)
    {
    }
    KESTRONE_NODE_TYPE(TemplateLiteral)
    TemplateElementList quasis;
    NodeList expressions;
};

class TaggedTemplateExpressionNode : public ExpressionNode {
public:
    TaggedTemplateExpressionNode(size_t sourceIndex, Node* tag, Node* quasi, Node* call)
        : ExpressionNode(sourceIndex)
        , tag(tag)
        , quasi(quasi)
        , call(call)
    {
    }
    KESTRONE_NODE_TYPE(TaggedTemplateExpression)
    Node* tag;
    Node* quasi;
    // The tag called with the site's template object and the substitutions.
    Node* call;
};

class TaggedTemplateObjectNode : public ExpressionNode {
public:
    TaggedTemplateObjectNode(size_t sourceIndex, Node* cookedStrings, size_t siteIndex)
        : ExpressionNode(sourceIndex)
        , cookedStrings(cookedStrings)
        , siteIndex(siteIndex)
    {
    }
    KESTRONE_NODE_TYPE(TaggedTemplateObject)
    Node* cookedStrings;
    size_t siteIndex;
};

class ThisExpressionNode : public ExpressionNode {
public:
    using ExpressionNode::ExpressionNode;
    KESTRONE_NODE_TYPE(ThisExpression)
};

class SuperNode : public ExpressionNode {
public:
    SuperNode(size_t sourceIndex, bool isCall)
        : ExpressionNode(sourceIndex)
        , isCall(isCall)
    {
    }
    KESTRONE_NODE_TYPE(Super)
    bool isCall;
};

class MetaPropertyNode : public ExpressionNode {
public:
    enum Kind : int32_t {
        NewTarget = 0,
        ImportMeta = 1,
    };
    MetaPropertyNode(size_t sourceIndex, Kind kind)
        : ExpressionNode(sourceIndex)
        , kind(kind)
    {
    }
    KESTRONE_NODE_TYPE(MetaProperty)
    Kind kind;
};

class ArrayExpressionNode : public ExpressionNode {
public:
    ArrayExpressionNode(size_t sourceIndex, const NodeList& elements, bool hasSpread)
        : ExpressionNode(sourceIndex)
        , elements(elements)
        , hasSpread(hasSpread)
    {
    }
    KESTRONE_NODE_TYPE(ArrayExpression)
    NodeList elements;
    // One extra named property (the raw strings of a template object).
    AtomicString extraPropertyName;
    Node* extraPropertyValue = nullptr;
    bool hasSpread;
    bool freeze = false;
};

class PropertyNode : public Node {
public:
    enum Kind : int32_t {
        Init = 0,
        Get = 1,
        Set = 2,
    };
    enum : uint8_t {
        Computed = 1,
        Shorthand = 2,
    };
    PropertyNode(size_t sourceIndex, Kind kind, uint8_t flags, Node* key, Node* value)
        : Node(sourceIndex)
        , kind(kind)
        , flags(flags)
        , key(key)
        , value(value)
    {
    }
    KESTRONE_NODE_TYPE(Property)
    Kind kind;
    uint8_t flags;
    Node* key;
    Node* value;
};

class ObjectExpressionNode : public ExpressionNode {
public:
    ObjectExpressionNode(size_t sourceIndex, const NodeList& properties)
        : ExpressionNode(sourceIndex)
        , properties(properties)
    {
    }
    KESTRONE_NODE_TYPE(ObjectExpression)
    NodeList properties;
};

class SpreadElementNode : public ExpressionNode {
public:
    SpreadElementNode(size_t sourceIndex, Node* argument)
        : ExpressionNode(sourceIndex)
        , argument(argument)
    {
    }
    KESTRONE_NODE_TYPE(SpreadElement)
    Node* argument;
};

class SequenceExpressionNode : public ExpressionNode {
public:
    SequenceExpressionNode(size_t sourceIndex, const NodeList& expressions)
        : ExpressionNode(sourceIndex)
        , expressions(expressions)
    {
    }
    KESTRONE_NODE_TYPE(SequenceExpression)
    NodeList expressions;
};

class ConditionalExpressionNode : public ExpressionNode {
public:
    ConditionalExpressionNode(size_t sourceIndex, Node* test, Node* consequent, Node* alternate)
        : ExpressionNode(sourceIndex)
        , test(test)
        , consequent(consequent)
        , alternate(alternate)
    {
    }
    KESTRONE_NODE_TYPE(ConditionalExpression)
    Node* test;
    Node* consequent;
    Node* alternate;
};

class CallExpressionNode : public ExpressionNode {
public:
    CallExpressionNode(size_t sourceIndex, Node* callee, const NodeList& arguments, bool optional)
        : ExpressionNode(sourceIndex)
        , callee(callee)
        , arguments(arguments)
        , optional(optional)
    {
    }
    KESTRONE_NODE_TYPE(CallExpression)
    void markOptionalChainEnd() override { optionalChainEnd = true; }
    Node* callee;
    NodeList arguments;
    bool optional;
    bool optionalChainEnd = false;
};

class NewExpressionNode : public ExpressionNode {
public:
    NewExpressionNode(size_t sourceIndex, Node* callee, const NodeList& arguments)
        : ExpressionNode(sourceIndex)
        , callee(callee)
        , arguments(arguments)
    {
    }
    KESTRONE_NODE_TYPE(NewExpression)
    Node* callee;
    NodeList arguments;
    // Set by the generator when an argument is a spread.
    uint8_t hasSpread = 0;
};

class MemberExpressionNode : public ExpressionNode {
public:
    MemberExpressionNode(size_t sourceIndex, Node* object, Node* property, bool nonComputed, bool optional,
        bool isPrivate)
        : ExpressionNode(sourceIndex)
        , object(object)
        , property(property)
        , nonComputed(nonComputed)
        , optional(optional)
        , isPrivate(isPrivate)
    {
    }
    KESTRONE_NODE_TYPE(MemberExpression)
    void markOptionalChainEnd() override { optionalChainEnd = true; }
    Node* object;
    Node* property;
    bool nonComputed;
    bool optional;
    bool isPrivate;
    bool optionalChainEnd = false;
};

class ImportExpressionNode : public ExpressionNode {
public:
    ImportExpressionNode(size_t sourceIndex, Node* specifier, Node* options)
        : ExpressionNode(sourceIndex)
        , specifier(specifier)
        , options(options)
    {
    }
    KESTRONE_NODE_TYPE(ImportExpression)
    Node* specifier;
    Node* options;
};

class YieldExpressionNode : public ExpressionNode {
public:
    YieldExpressionNode(size_t sourceIndex, Node* argument, bool delegate)
        : ExpressionNode(sourceIndex)
        , argument(argument)
        , delegate(delegate)
    {
    }
    KESTRONE_NODE_TYPE(YieldExpression)
    Node* argument;
    bool delegate;
};

// Patterns ---------------------------------------------------------------------------

class ArrayPatternNode : public Node {
public:
    ArrayPatternNode(size_t sourceIndex, const NodeList& elements)
        : Node(sourceIndex)
        , elements(elements)
    {
    }
    KESTRONE_NODE_TYPE(ArrayPattern)
    NodeList elements;
};

class ObjectPatternNode : public Node {
public:
    ObjectPatternNode(size_t sourceIndex, const NodeList& properties, bool hasRestElement)
        : Node(sourceIndex)
        , properties(properties)
        , hasRestElement(hasRestElement)
    {
    }
    KESTRONE_NODE_TYPE(ObjectPattern)
    NodeList properties;
    bool hasRestElement;
};

class AssignmentPatternNode : public ExpressionNode {
public:
    AssignmentPatternNode(size_t sourceIndex, Node* left, Node* right)
        : ExpressionNode(sourceIndex)
        , left(left)
        , right(right)
    {
    }
    KESTRONE_NODE_TYPE(AssignmentPattern)
    Node* left;
    Node* right;
};

class RestElementNode : public ExpressionNode {
public:
    RestElementNode(size_t sourceIndex, Node* argument)
        : ExpressionNode(sourceIndex)
        , argument(argument)
    {
    }
    KESTRONE_NODE_TYPE(RestElement)
    Node* argument;
};

// Functions, classes and modules ------------------------------------------------------
// Built by the function, class and module productions.

class FunctionExpressionNode : public ExpressionNode {
public:
    FunctionExpressionNode(size_t sourceIndex, size_t childIndex, AtomicString name)
        : ExpressionNode(sourceIndex)
        , childIndex(childIndex)
        , name(name)
    {
    }
    KESTRONE_NODE_TYPE(FunctionExpression)
    size_t childIndex;
    // Empty for anonymous functions, methods and accessors.
    AtomicString name;
};

class FunctionDeclarationNode : public StatementNode {
public:
    FunctionDeclarationNode(size_t sourceIndex, AtomicString name)
        : StatementNode(sourceIndex)
        , name(name)
    {
    }
    KESTRONE_NODE_TYPE(FunctionDeclaration)
    AtomicString name;
};

// The root of one function's own parse.
class FunctionBodyNode : public StatementNode {
public:
    FunctionBodyNode(size_t sourceIndex, StatementList* parameterInitialization, Node* body, ScopeRecord* scope)
        : StatementNode(sourceIndex)
        , parameterInitialization(parameterInitialization)
        , body(body)
        , scope(scope)
    {
    }
    KESTRONE_NODE_TYPE(FunctionBody)
    StatementList* parameterInitialization;
    Node* body;
    ScopeRecord* scope;
};

class ParameterBindingNode : public ExpressionNode {
public:
    ParameterBindingNode(size_t sourceIndex, Node* target, size_t argumentIndex)
        : ExpressionNode(sourceIndex)
        , target(target)
        , argumentIndex(argumentIndex)
    {
    }
    KESTRONE_NODE_TYPE(ParameterBinding)
    Node* target;
    size_t argumentIndex;
};

class ClassElementNode : public Node {
public:
    ClassElementNode(size_t sourceIndex, Node* key, Node* value, uint8_t flags)
        : Node(sourceIndex)
        , key(key)
        , value(value)
        , flags(flags)
    {
    }
    KESTRONE_NODE_TYPE(ClassElement)
    Node* key;
    Node* value;
    // The element kind in bits 0-2, then the computed, static and private bits.
    uint8_t flags;
};

class ClassBodyNode : public Node {
public:
    ClassBodyNode(size_t sourceIndex, const NodeList& elements, Node* constructor)
        : Node(sourceIndex)
        , elements(elements)
        , constructor(constructor)
    {
    }
    KESTRONE_NODE_TYPE(ClassBody)
    NodeList elements;
    Node* constructor;
};

// What class declarations and expressions share.
struct ClassParts {
    uint16_t classScopeBlockIndex;
    Node* id;
    Node* superClass;
    Node* body;
    // The class's text from `class` through its closing brace.
    String* sourceText;
};

class ClassDeclarationNode : public StatementNode {
public:
    ClassDeclarationNode(size_t sourceIndex, const ClassParts& parts)
        : StatementNode(sourceIndex)
        , parts(parts)
    {
    }
    KESTRONE_NODE_TYPE(ClassDeclaration)
    ClassParts parts;
};

class ClassExpressionNode : public ExpressionNode {
public:
    ClassExpressionNode(size_t sourceIndex, const ClassParts& parts)
        : ExpressionNode(sourceIndex)
        , parts(parts)
    {
    }
    KESTRONE_NODE_TYPE(ClassExpression)
    ClassParts parts;
    // The binding or property name an anonymous class takes.
    AtomicString inferredName;
};

class ImportDeclarationNode : public StatementNode {
public:
    ImportDeclarationNode(size_t sourceIndex, const NodeList& specifiers, Node* source)
        : StatementNode(sourceIndex)
        , specifiers(specifiers)
        , source(source)
    {
    }
    KESTRONE_NODE_TYPE(ImportDeclaration)
    NodeList specifiers;
    Node* source;
};

class ImportDefaultSpecifierNode : public Node {
public:
    ImportDefaultSpecifierNode(size_t sourceIndex, Node* local)
        : Node(sourceIndex)
        , local(local)
    {
    }
    KESTRONE_NODE_TYPE(ImportDefaultSpecifier)
    Node* local;
};

class ImportNamespaceSpecifierNode : public Node {
public:
    ImportNamespaceSpecifierNode(size_t sourceIndex, Node* local)
        : Node(sourceIndex)
        , local(local)
    {
    }
    KESTRONE_NODE_TYPE(ImportNamespaceSpecifier)
    Node* local;
};

class ImportSpecifierNode : public Node {
public:
    ImportSpecifierNode(size_t sourceIndex, Node* imported, Node* local)
        : Node(sourceIndex)
        , imported(imported)
        , local(local)
    {
    }
    KESTRONE_NODE_TYPE(ImportSpecifier)
    Node* imported;
    Node* local;
};

class ExportAllDeclarationNode : public StatementNode {
public:
    ExportAllDeclarationNode(size_t sourceIndex, Node* source)
        : StatementNode(sourceIndex)
        , source(source)
    {
    }
    KESTRONE_NODE_TYPE(ExportAllDeclaration)
    Node* source;
};

class ExportNamespaceDeclarationNode : public StatementNode {
public:
    ExportNamespaceDeclarationNode(size_t sourceIndex, Node* exported, Node* source)
        : StatementNode(sourceIndex)
        , exported(exported)
        , source(source)
    {
    }
    KESTRONE_NODE_TYPE(ExportNamespaceDeclaration)
    Node* exported;
    Node* source;
};

class ExportNamedDeclarationNode : public StatementNode {
public:
    ExportNamedDeclarationNode(size_t sourceIndex, Node* declaration, const NodeList& specifiers, Node* source)
        : StatementNode(sourceIndex)
        , declaration(declaration)
        , specifiers(specifiers)
        , source(source)
    {
    }
    KESTRONE_NODE_TYPE(ExportNamedDeclaration)
    Node* declaration;
    NodeList specifiers;
    Node* source;
};

class ExportDefaultDeclarationNode : public StatementNode {
public:
    ExportDefaultDeclarationNode(size_t sourceIndex, Node* declaration, AtomicString exportName, AtomicString localName)
        : StatementNode(sourceIndex)
        , declaration(declaration)
        , exportName(exportName)
        , localName(localName)
    {
    }
    KESTRONE_NODE_TYPE(ExportDefaultDeclaration)
    Node* declaration;
    AtomicString exportName;
    // The declared name of a named function or class, else "*default*".
    AtomicString localName;
};

class ExportSpecifierNode : public Node {
public:
    ExportSpecifierNode(size_t sourceIndex, Node* local, Node* exported)
        : Node(sourceIndex)
        , local(local)
        , exported(exported)
    {
    }
    KESTRONE_NODE_TYPE(ExportSpecifier)
    Node* local;
    Node* exported;
};

#undef KESTRONE_NODE_TYPE

} // namespace Kestrone
