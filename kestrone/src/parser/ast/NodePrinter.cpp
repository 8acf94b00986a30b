/*
 * Turns a syntax tree into one line of nested parenthesised text, with the node type first and
 * then that node's details and children. printSExpression creates a Printer, hands it the root and
 * returns the collected text. Inside, node() writes the wrapper and children() casts to the
 * concrete class and calls back into node() for subtrees, so recursion goes as deep as the tree.
 * Small helpers write words, names, quoted strings and lists into the same shared buffer. They all
 * put a space before what they add, and the entry point relies on this when it cuts the first
 * character.
 */
#include "parser/ast/NodePrinter.h"

#include "parser/ast/Node.h"
#include "parser/syntax/esprima.h"
#include "runtime/String.h"

#include <cmath>

namespace Kestrone {

namespace {

// Holds the output of one print run. Text is only ever appended, so the order of calls is the
// order of the output, and a fresh instance is needed for each tree.
class Printer {
public:
    // Every item appended here brings its own leading space and no trailing one. That keeps items
    // separated without any helper knowing whether it is first or last.
    std::string text;

    // Prints one subtree and is the only place that opens and closes parentheses. A null pointer
    // is legal and prints as a bare null, so an absent optional child still takes up its position
    // among its siblings.
    void node(Node* node)
    {
        text += ' ';
        if (!node) {
            text += "null";
            return;
        }
        NodeType type = node->nodeType();
        text += '(';
        text += nodeTypeName(type);
        // No space is written between the type name and this call, because whatever children()
        // adds starts with one. A node that adds nothing closes straight after its name.
        children(node, type);
        text += ')';
    }

private:
    void word(const char* word)
    {
        text += ' ';
        text += word;
    }
    // Writes the name only when the flag is set, so a false flag leaves no trace in the output.
    // Bit tests can be passed directly, since any nonzero result converts to true.
    void flag(bool isSet, const char* name)
    {
        if (isSet)
            word(name);
    }
    // Names are written as raw UTF-8 without quotes or escapes, unlike string contents, which go
    // through quoted().
    void name(AtomicString name)
    {
        text += ' ';
        text += name.string()->toUTF8StdString();
    }
    void quoted(const std::u16string& units)
    {
        text += " \"";
        for (char16_t unit : units) {
            // Quotes and backslashes need their own branch because they fall in the printable
            // range below and would otherwise make the end of the string ambiguous.
            if (unit == '"' || unit == '\\') {
                text += '\\';
                text += static_cast<char>(unit);
            } else if (unit >= 0x20 && unit < 0x7F) {
                text += static_cast<char>(unit);
            } else {
                // The longest result is a backslash, the letter u, four hex digits and the
                // terminator, 7 bytes in all, because a char16_t never needs more than four
                // digits.
                char escape[8];
                snprintf(escape, sizeof(escape), "\\u%04X", static_cast<unsigned>(unit));
                text += escape;
            }
        }
        text += '"';
    }
    // Copies the engine string unit by unit into a u16string, so the overload above does all the
    // escaping. The buffer access is released as soon as the copy is complete, before any output
    // is built.
    void quoted(String* string)
    {
        std::u16string units;
        StringBufferAccess access = string->bufferAccess();
        for (size_t i = 0; i < access.length; i++)
            units.push_back(access.charAt(i));
        access.release();
        quoted(units);
    }
    // Strings are quoted and the other kinds are bare words, so the string "null" and the value
    // null stay distinguishable. A BigInt prints only a marker, which means two different BigInt
    // literals give the same text. Whatever matches none of the tests ends up as undefined.
    void value(Value value)
    {
        if (value.isNumber()) {
            double number = value.asNumber();
            text += ' ';
            text += std::isfinite(number) ? String::fromDouble(number)->toUTF8StdString() : (number > 0 ? "Infinity" : "NaN");
        } else if (value.isString()) {
            quoted(value.asString());
        } else if (value.isBoolean()) {
            word(value.isTrue() ? "true" : "false");
        } else if (value.isNull()) {
            word("null");
        } else if (value.isBigInt()) {
            word("bigint");
        } else {
            word("undefined");
        }
    }
    // Walks the entries that wrap the nodes. An entry whose node is null still prints null, so
    // later items keep their positions.
    void list(const NodeList& nodes)
    {
        for (NodeListEntry* entry = nodes.begin(); entry; entry = entry->next)
            node(entry->node);
    }
    // Statements are chained through their own next pointer rather than through wrapper entries,
    // hence a separate walk from list(). A null list prints nothing at all, not the word null.
    void statements(StatementList* list)
    {
        for (StatementNode* statement = list ? list->first : nullptr; statement; statement = statement->next)
            node(statement);
    }
    // Only var and let are tested; any other kind prints as const, so callers must pass one of the
    // three declaration keywords.
    void keyword(uint8_t kind)
    {
        word(kind == KestroneLexer::VarKeyword ? "var" : kind == KestroneLexer::LetKeyword ? "let" : "const");
    }

    // Writes everything between the type name and the closing parenthesis. The casts are
    // unchecked, so each branch depends on the node type matching the concrete class. The
    // parameter hides the method of the same name, which is why recursive calls are spelled
    // this->node.
    void children(Node* node, NodeType type)
    {
        // Assignment, binary and unary or update types are handled as groups before the switch
        // because all members of a group share one class. The operator is not printed separately;
        // the type name already written by node() is what tells one from another.
        if (isAssignmentNodeType(type)) {
            AssignmentExpressionNode* assignment = static_cast<AssignmentExpressionNode*>(node);
            this->node(assignment->left);
            this->node(assignment->right);
            return;
        }
        if (isBinaryNodeType(type)) {
            BinaryExpressionNode* binary = static_cast<BinaryExpressionNode*>(node);
            this->node(binary->left);
            this->node(binary->right);
            return;
        }
        if (isUnaryNodeType(type) || isUpdateNodeType(type) || type == NodeType::AwaitExpression) {
            this->node(static_cast<UnaryExpressionNode*>(node)->argument);
            return;
        }
        switch (type) {
        case NodeType::Program:
            statements(static_cast<ProgramNode*>(node)->body);
            break;
        case NodeType::ArrowFunctionExpression:
            // Only the child index is printed, not the parameters or body. Adding a char to a
            // std::string gives a string, so index 2 yields a space followed by 2.
            text += ' ' + std::to_string(static_cast<ArrowFunctionExpressionNode*>(node)->childIndex);
            break;
        case NodeType::ArrowParameters:
            flag(static_cast<ArrowParametersNode*>(node)->isAsync, "async");
            list(static_cast<ArrowParametersNode*>(node)->parameters);
            break;
        case NodeType::BlockStatement:
            statements(static_cast<BlockStatementNode*>(node)->body);
            break;
        case NodeType::ExpressionStatement:
            this->node(static_cast<ExpressionStatementNode*>(node)->expression);
            break;
        case NodeType::Directive:
            this->node(static_cast<DirectiveNode*>(node)->literal);
            break;
        case NodeType::IfStatement: {
            IfStatementNode* statement = static_cast<IfStatementNode*>(node);
            this->node(statement->test);
            this->node(statement->consequent);
            // A missing else branch prints as null, so this node has three children whether or not
            // the branch exists.
            this->node(statement->alternate);
            break;
        }
        case NodeType::DoWhileStatement:
            this->node(static_cast<DoWhileStatementNode*>(node)->body);
            // The body comes before the test here and after it for a while loop, following source
            // order in both cases.
            this->node(static_cast<DoWhileStatementNode*>(node)->test);
            break;
        case NodeType::WhileStatement:
            this->node(static_cast<WhileStatementNode*>(node)->test);
            this->node(static_cast<WhileStatementNode*>(node)->body);
            break;
        case NodeType::ForStatement: {
            ForStatementNode* statement = static_cast<ForStatementNode*>(node);
            // Null clauses print as null, which keeps the body in fourth place even when all three
            // header parts are absent.
            this->node(statement->init);
            this->node(statement->test);
            this->node(statement->update);
            this->node(statement->body);
            break;
        }
        case NodeType::ForInStatement:
        case NodeType::ForOfStatement: {
            ForInOrOfStatementNode* statement = static_cast<ForInOrOfStatementNode*>(node);
            flag(statement->isAwait, "await");
            this->node(statement->left);
            this->node(statement->right);
            this->node(statement->body);
            break;
        }
        case NodeType::LabeledStatement:
            name(static_cast<LabeledStatementNode*>(node)->label);
            this->node(static_cast<LabeledStatementNode*>(node)->body);
            break;
        case NodeType::BreakStatementLabeled:
            name(static_cast<BreakStatementLabeledNode*>(node)->label);
            break;
        case NodeType::ContinueStatementLabeled:
            name(static_cast<ContinueStatementLabeledNode*>(node)->label);
            break;
        case NodeType::ReturnStatement:
            this->node(static_cast<ReturnStatementNode*>(node)->argument);
            break;
        case NodeType::ThrowStatement:
            this->node(static_cast<ThrowStatementNode*>(node)->argument);
            break;
        case NodeType::TryStatement: {
            TryStatementNode* statement = static_cast<TryStatementNode*>(node);
            this->node(statement->block);
            // With null standing in for a missing part, a try with only a handler ends in null,
            // while one with only a finalizer has null in the middle.
            this->node(statement->handler);
            this->node(statement->finalizer);
            break;
        }
        case NodeType::CatchClause:
            this->node(static_cast<CatchClauseNode*>(node)->param);
            this->node(static_cast<CatchClauseNode*>(node)->body);
            break;
        case NodeType::SwitchStatement: {
            SwitchStatementNode* statement = static_cast<SwitchStatementNode*>(node);
            this->node(statement->discriminant);
            statements(statement->casesBeforeDefault);
            // The default clause is stored apart from the other cases and printed between the two
            // lists, which restores its place among them. The guard leaves it out entirely when
            // absent, instead of printing null as optional children elsewhere do.
            if (statement->defaultCase)
                this->node(statement->defaultCase);
            statements(statement->casesAfterDefault);
            break;
        }
        case NodeType::SwitchCase:
            this->node(static_cast<SwitchCaseNode*>(node)->test);
            statements(static_cast<SwitchCaseNode*>(node)->consequent);
            break;
        case NodeType::WithStatement:
            this->node(static_cast<WithStatementNode*>(node)->object);
            this->node(static_cast<WithStatementNode*>(node)->body);
            break;
        case NodeType::VariableDeclaration:
            keyword(static_cast<VariableDeclarationNode*>(node)->kind);
            list(static_cast<VariableDeclarationNode*>(node)->declarations);
            break;
        case NodeType::VariableDeclarator:
            this->node(static_cast<VariableDeclaratorNode*>(node)->id);
            this->node(static_cast<VariableDeclaratorNode*>(node)->init);
            break;
        case NodeType::Identifier:
            name(static_cast<IdentifierNode*>(node)->name);
            break;
        case NodeType::Literal:
            value(static_cast<LiteralNode*>(node)->value);
            break;
        case NodeType::RegExpLiteral:
            quoted(static_cast<RegExpLiteralNode*>(node)->source);
            // Flags are quoted like the source, so a regular expression without flags still shows
            // an empty pair of quotes. A backslash in the source is doubled by the escaping.
            quoted(static_cast<RegExpLiteralNode*>(node)->flags);
            break;
        case NodeType::TemplateLiteral: {
            TemplateLiteralNode* literal = static_cast<TemplateLiteralNode*>(node);
            NodeListEntry* expression = literal->expressions.begin();
            // Interleaves text pieces and expressions in source order. For a template with text a,
            // expression x and text b, the output is "a", the node for x, then "b". The loop is
            // driven by the text pieces, of which a template has one more than expressions, so the
            // last piece finds no expression left.
            for (TemplateElementEntry* entry = literal->quasis.begin(); entry; entry = entry->next) {
                esprima::TemplateElement* element = entry->element;
                if (element->cookedValid)
                    quoted(std::u16string(element->cooked, element->cookedLength));
                else
                    word("invalid");
                if (expression) {
                    this->node(expression->node);
                    expression = expression->next;
                }
            }
            break;
        }
        case NodeType::TaggedTemplateExpression:
            this->node(static_cast<TaggedTemplateExpressionNode*>(node)->tag);
            this->node(static_cast<TaggedTemplateExpressionNode*>(node)->quasi);
            break;
        case NodeType::Super:
            flag(static_cast<SuperNode*>(node)->isCall, "call");
            break;
        case NodeType::MetaProperty:
            word(static_cast<MetaPropertyNode*>(node)->kind == MetaPropertyNode::NewTarget ? "new.target" : "import.meta");
            break;
        case NodeType::ArrayExpression:
            list(static_cast<ArrayExpressionNode*>(node)->elements);
            break;
        case NodeType::ObjectExpression:
            list(static_cast<ObjectExpressionNode*>(node)->properties);
            break;
        case NodeType::Property: {
            PropertyNode* property = static_cast<PropertyNode*>(node);
            // These two tests are mutually exclusive, and a property that is neither getter nor
            // setter prints no kind word.
            flag(property->kind == PropertyNode::Get, "get");
            flag(property->kind == PropertyNode::Set, "set");
            flag(property->flags & PropertyNode::Computed, "computed");
            flag(property->flags & PropertyNode::Shorthand, "shorthand");
            this->node(property->key);
            this->node(property->value);
            break;
        }
        case NodeType::SpreadElement:
            this->node(static_cast<SpreadElementNode*>(node)->argument);
            break;
        case NodeType::SequenceExpression:
            list(static_cast<SequenceExpressionNode*>(node)->expressions);
            break;
        case NodeType::ConditionalExpression: {
            ConditionalExpressionNode* conditional = static_cast<ConditionalExpressionNode*>(node);
            this->node(conditional->test);
            this->node(conditional->consequent);
            this->node(conditional->alternate);
            break;
        }
        case NodeType::CallExpression: {
            CallExpressionNode* call = static_cast<CallExpressionNode*>(node);
            flag(call->optional, "optional");
            flag(call->optionalChainEnd, "chain-end");
            this->node(call->callee);
            // Arguments follow the callee with no marker between them, so the first child is the
            // callee and the rest are arguments.
            list(call->arguments);
            break;
        }
        case NodeType::NewExpression:
            this->node(static_cast<NewExpressionNode*>(node)->callee);
            list(static_cast<NewExpressionNode*>(node)->arguments);
            break;
        case NodeType::MemberExpression: {
            MemberExpressionNode* member = static_cast<MemberExpressionNode*>(node);
            // The node stores the opposite sense, so the flag is inverted: a[b] prints computed
            // and a.b does not.
            flag(!member->nonComputed, "computed");
            flag(member->optional, "optional");
            flag(member->isPrivate, "private");
            flag(member->optionalChainEnd, "chain-end");
            this->node(member->object);
            this->node(member->property);
            break;
        }
        case NodeType::ImportExpression:
            this->node(static_cast<ImportExpressionNode*>(node)->specifier);
            this->node(static_cast<ImportExpressionNode*>(node)->options);
            break;
        case NodeType::YieldExpression:
            flag(static_cast<YieldExpressionNode*>(node)->delegate, "delegate");
            this->node(static_cast<YieldExpressionNode*>(node)->argument);
            break;
        case NodeType::ArrayPattern:
            list(static_cast<ArrayPatternNode*>(node)->elements);
            break;
        case NodeType::ObjectPattern:
            list(static_cast<ObjectPatternNode*>(node)->properties);
            break;
        case NodeType::AssignmentPattern:
            this->node(static_cast<AssignmentPatternNode*>(node)->left);
            this->node(static_cast<AssignmentPatternNode*>(node)->right);
            break;
        case NodeType::RestElement:
            this->node(static_cast<RestElementNode*>(node)->argument);
            break;
        case NodeType::FunctionExpression: {
            FunctionExpressionNode* function = static_cast<FunctionExpressionNode*>(node);
            text += ' ' + std::to_string(function->childIndex);
            // Calling name() with an empty name would leave a stray space, so anonymous functions
            // show just their index.
            if (!function->name.string()->isEmpty())
                name(function->name);
            break;
        }
        case NodeType::FunctionDeclaration:
            name(static_cast<FunctionDeclarationNode*>(node)->name);
            break;
        case NodeType::FunctionBody: {
            FunctionBodyNode* body = static_cast<FunctionBodyNode*>(node);
            // The parameter setup statements come first and may be missing, so the body proper is
            // always the last child.
            statements(body->parameterInitialization);
            this->node(body->body);
            break;
        }
        case NodeType::ParameterBinding:
            text += ' ' + std::to_string(static_cast<ParameterBindingNode*>(node)->argumentIndex);
            this->node(static_cast<ParameterBindingNode*>(node)->target);
            break;
        case NodeType::ClassDeclaration:
        case NodeType::ClassExpression: {
            const ClassParts& parts = type == NodeType::ClassDeclaration ? static_cast<ClassDeclarationNode*>(node)->parts
                                                                         : static_cast<ClassExpressionNode*>(node)->parts;
            // The type test must come first, since it guards the cast to ClassExpressionNode; a
            // declaration has to skip this step.
            if (type == NodeType::ClassExpression && !static_cast<ClassExpressionNode*>(node)->inferredName.string()->isEmpty())
                name(static_cast<ClassExpressionNode*>(node)->inferredName);
            this->node(parts.id);
            this->node(parts.superClass);
            this->node(parts.body);
            break;
        }
        case NodeType::ClassBody:
            // The constructor is held outside the element list. Printing it first, as null when
            // there is none, means the elements always start at the second child.
            this->node(static_cast<ClassBodyNode*>(node)->constructor);
            list(static_cast<ClassBodyNode*>(node)->elements);
            break;
        case NodeType::ClassElement: {
            ClassElementNode* element = static_cast<ClassElementNode*>(node);
            // The low three bits of the flags select the kind, and masking with 7 keeps the index
            // inside the eight entries. Higher bits are independent markers. For example, flags of
            // 19 are 16 plus 3, which prints method and then static. The masks are literal
            // numbers, so a change to the flag layout must be repeated here.
            static const char* const kinds[] = { "?", "get", "set", "method", "field", "static-block", "?", "?" };
            word(kinds[element->flags & 7]);
            flag(element->flags & 8, "computed");
            flag(element->flags & 16, "static");
            flag(element->flags & 32, "private");
            this->node(element->key);
            this->node(element->value);
            break;
        }
        case NodeType::ImportDeclaration:
            list(static_cast<ImportDeclarationNode*>(node)->specifiers);
            this->node(static_cast<ImportDeclarationNode*>(node)->source);
            break;
        case NodeType::ImportDefaultSpecifier:
            this->node(static_cast<ImportDefaultSpecifierNode*>(node)->local);
            break;
        case NodeType::ImportNamespaceSpecifier:
            this->node(static_cast<ImportNamespaceSpecifierNode*>(node)->local);
            break;
        case NodeType::ImportSpecifier:
            // The imported name precedes the local one, while export specifiers print local before
            // exported. Both match the order around the word as in source.
            this->node(static_cast<ImportSpecifierNode*>(node)->imported);
            this->node(static_cast<ImportSpecifierNode*>(node)->local);
            break;
        case NodeType::ExportAllDeclaration:
            this->node(static_cast<ExportAllDeclarationNode*>(node)->source);
            break;
        case NodeType::ExportNamespaceDeclaration:
            this->node(static_cast<ExportNamespaceDeclarationNode*>(node)->exported);
            this->node(static_cast<ExportNamespaceDeclarationNode*>(node)->source);
            break;
        case NodeType::ExportNamedDeclaration: {
            ExportNamedDeclarationNode* declaration = static_cast<ExportNamedDeclarationNode*>(node);
            // A null declaration or source prints as null, but an empty specifier list adds
            // nothing, so the source is identified by being last.
            this->node(declaration->declaration);
            list(declaration->specifiers);
            this->node(declaration->source);
            break;
        }
        case NodeType::ExportDefaultDeclaration: {
            ExportDefaultDeclarationNode* declaration = static_cast<ExportDefaultDeclarationNode*>(node);
            name(declaration->localName);
            this->node(declaration->declaration);
            break;
        }
        case NodeType::ExportSpecifier:
            this->node(static_cast<ExportSpecifierNode*>(node)->local);
            this->node(static_cast<ExportSpecifierNode*>(node)->exported);
            break;
        // Types without a case print only their name in parentheses. A new node type with children
        // also lands here and would lose them from the output until it gets its own case.
        default:
            break;
        }
    }
};

} // namespace

// Accepts a null root and returns null as text for it. Removing one character is valid for any
// input, because node() writes a space before it does anything else.
std::string printSExpression(Node* node)
{
    Printer printer;
    printer.node(node);
    return printer.text.substr(1);
}

} // namespace Kestrone
