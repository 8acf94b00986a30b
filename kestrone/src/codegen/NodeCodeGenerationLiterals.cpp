#include "codegen/NodeCodeGenerationLiterals.h"

#include "bytecode/ByteCodeBlock.h"
#include "codegen/ByteCodeGenerateContext.h"
#include "codegen/ByteCodeGenerator.h"
#include "codegen/RecordAppend.h"
#include "interpreter/ByteCodeInterpreterLiterals.h"
#include "codegen/NodeCodeGeneration.h"
#include "codegen/SuspensionCodeGeneration.h"
#include "parser/CodeBlockTree.h"
#include "parser/InterpretedCodeBlock.h"
#include "parser/ast/Node.h"
#include "parser/syntax/Lexer.h"
#include "parser/syntax/esprima.h"
#include "runtime/Context.h"
#include "kestrone/ErrorCode.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"

#include <algorithm>
#include <vector>
#include <string>

namespace Kestrone {

namespace {


// The step flags of BuildObjectLiteral records.
enum ObjectLiteralFlag : uint8_t {
    DataEntry = 1,
    AccessorEntry = 2,
    // Converts a computed key register to a property key in place.
    KeyConversionEntry = 3,
    MayRememberStructure = 1 << 2,
    ConstantKey = 1 << 3,
    NameFunctionValue = 1 << 4,
    GetterEntry = 1 << 5,
};

bool isPlainName(Node* key, uint8_t flags)
{
    return key->nodeType() == NodeType::Identifier && !(flags & PropertyNode::Computed);
}

// A method's function gets its home object (`super` and private names).
void emitFunctionValue(Node* value, ByteCodeGenerateContext& context, uint16_t dst, uint16_t homeObject)
{
    size_t childIndex;
    if (value->nodeType() == NodeType::FunctionExpression)
        childIndex = static_cast<FunctionExpressionNode*>(value)->childIndex;
    else if (value->nodeType() == NodeType::ArrowFunctionExpression)
        childIndex = static_cast<ArrowFunctionExpressionNode*>(value)->childIndex;
    else
        return NodeCodeGeneration::emitExpression(value, context, dst);
    CodeBlockInfo* info = context.codeBlock->info();
    if (!info || childIndex >= info->children.size())
        NodeCodeGeneration::unsupported(value);
    append(context, Record::NewClosure(dst, homeObject, info->children[childIndex]), value);
    context.byteCodeBlock->setFlag(ByteCodeBlock::ClearStackAfterRun, true);
}

uint16_t loadName(ByteCodeGenerateContext& context, AtomicString name, Node* node)
{
    uint16_t reg = context.takeRegister();
    context.byteCodeBlock->retainString(name.string());
    append(context, Record::LoadLiteral(reg, Value(name.string())), node);
    return reg;
}

bool isMethodCode(Node* function, ByteCodeGenerateContext& context)
{
    size_t childIndex = static_cast<FunctionExpressionNode*>(function)->childIndex;
    CodeBlockInfo* info = context.codeBlock->info();
    return info && childIndex < info->children.size() && info->children[childIndex]->isMethod;
}

// `...source` in an object literal: the own enumerable properties of the
// value (none for null and undefined) become data entries of the builder.
void emitObjectSpread(SpreadElementNode* spread, ByteCodeGenerateContext& context, uint16_t builder)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    uint16_t source = context.takeRegister();
    uint16_t enumerator = context.takeRegister();
    uint16_t key = context.takeRegister();
    uint16_t value = context.takeRegister();
    NodeCodeGeneration::emitExpression(spread->argument, context, source);
    size_t skip = append(context, Record::JumpIfNullish(SIZE_MAX, 0, source), spread);
    append(context, Record::StartPropertyEnumeration(source, enumerator, 1), spread);
    size_t loop = block->codeSize();
    size_t done = append(context, Record::JumpIfEnumerationDone(enumerator, 0), spread);
    append(context, Record::NextEnumeratedKey(key, enumerator), spread);
    append(context, Record::GetByValue(source, key, value), spread);
    append(context, Record::BuildObjectLiteralEntry(DataEntry, builder, key, value), spread);
    append(context, Record::Jump(loop), spread);
    size_t end = block->codeSize();
    block->recordAt<Record::JumpIfNullish>(skip)->target = end;
    block->recordAt<Record::JumpIfEnumerationDone>(done)->exitPosition = end;
    for (int index = 0; index < 4; index++)
        context.releaseRegister();
}

// Whether a store target is a plain assignment of a name the binding flags apply to.
struct BindingFlags {
    bool function;
    bool var;
    bool lexical;

    static BindingFlags take(ByteCodeGenerateContext& context)
    {
        BindingFlags flags { context.hasFlag(ByteCodeGenerateContext::InitializingFunctionBinding),
            context.hasFlag(ByteCodeGenerateContext::InitializingVarBinding),
            context.hasFlag(ByteCodeGenerateContext::InitializingLexicalBinding) };
        flags.apply(context, false);
        return flags;
    }
    void apply(ByteCodeGenerateContext& context, bool on) const
    {
        context.setFlag(ByteCodeGenerateContext::InitializingFunctionBinding, on && function);
        context.setFlag(ByteCodeGenerateContext::InitializingVarBinding, on && var);
        context.setFlag(ByteCodeGenerateContext::InitializingLexicalBinding, on && lexical);
    }
};

// The operands of `object.#name` or `super.name` / `super[key]`: the object
// (for super: the super base), and for super the key.
struct SpecialMemberOperands {
    uint16_t object;
    uint16_t key;
    String* privateName;
};

SpecialMemberOperands emitSpecialMemberOperands(MemberExpressionNode* member, ByteCodeGenerateContext& context)
{
    if (member->optional && (!member->isPrivate || !context.optionalChainJumps))
        NodeCodeGeneration::unsupported(member);
    SpecialMemberOperands operands { context.takeRegister(), noRegister, nullptr };
    if (member->isPrivate) {
        NodeCodeGeneration::emitExpression(member->object, context, operands.object);
        // `object?.#name`: a null or undefined object ends the whole chain.
        if (member->optional)
            context.optionalChainJumps->push_back(append(context, Record::JumpIfNullish(SIZE_MAX, 0, operands.object), member));
        operands.privateName = static_cast<IdentifierNode*>(member->property)->name.string();
        return operands;
    }
    NodeCodeGeneration::emitThisBindingRead(context, member);
    append(context, Record::LoadSuperTarget(operands.object), member);
    if (member->nonComputed) {
        operands.key = loadName(context, static_cast<IdentifierNode*>(member->property)->name, member);
    } else {
        operands.key = context.takeRegister();
        NodeCodeGeneration::emitExpression(member->property, context, operands.key);
    }
    return operands;
}

void releaseSpecialMemberOperands(const SpecialMemberOperands& operands, ByteCodeGenerateContext& context)
{
    if (operands.key != noRegister)
        context.releaseRegister();
    context.releaseRegister();
}

void appendSpecialMemberRead(const SpecialMemberOperands& operands, ByteCodeGenerateContext& context, uint16_t dst, Node* node)
{
    if (operands.privateName)
        append(context, Record::GetPrivateMember(1, operands.object, dst, operands.privateName), node);
    else
        append(context, Record::GetSuperOrPrivate(0, operands.object, dst, operands.key), node);
}

void appendSpecialMemberWrite(const SpecialMemberOperands& operands, ByteCodeGenerateContext& context, uint16_t value, Node* node)
{
    if (operands.privateName)
        append(context, Record::SetPrivateMember(1, operands.object, value, operands.privateName), node);
    else
        append(context, Record::SetSuperOrPrivate(0, operands.object, value, operands.key), node);
}

// A member target of a pattern (`o.x`, `o[k]`, `o.#x`, `super.x`, also with a
// default) is evaluated before the value it receives is read: its object and
// key wait in registers.
// A pattern target evaluated before its value is read: a member's object and
// key, or the record a name found by name is stored into (`depth`).
struct MemberTarget {
    MemberExpressionNode* member = nullptr;
    uint16_t object = noRegister;
    uint16_t key = noRegister;
    SpecialMemberOperands special { noRegister, noRegister, nullptr };
    bool isSpecial = false;
    uint16_t depth = noRegister;
};

MemberTarget prepareMemberTarget(Node* target, ByteCodeGenerateContext& context, const BindingFlags& flags)
{
    MemberTarget prepared;
    if (target->nodeType() == NodeType::AssignmentPattern)
        target = static_cast<AssignmentPatternNode*>(target)->left;
    // A name is resolved before the value is read and before a default runs
    // (a with object's has trap sees the name first); lexical and function
    // bindings are initialised where they are declared.
    if (target->nodeType() == NodeType::Identifier && !flags.lexical && !flags.function) {
        prepared.depth = NodeCodeGenerationSupport::emitReferenceBase(static_cast<IdentifierNode*>(target), context);
        return prepared;
    }
    if (target->nodeType() != NodeType::MemberExpression)
        return prepared;
    auto* member = static_cast<MemberExpressionNode*>(target);
    if (member->optional)
        NodeCodeGeneration::unsupported(member);
    prepared.member = member;
    if (member->isPrivate || member->object->nodeType() == NodeType::Super) {
        prepared.special = emitSpecialMemberOperands(member, context);
        prepared.isSpecial = true;
        return prepared;
    }
    prepared.object = context.takeRegister();
    NodeCodeGeneration::emitExpression(member->object, context, prepared.object);
    if (!member->nonComputed) {
        prepared.key = context.takeRegister();
        NodeCodeGeneration::emitExpression(member->property, context, prepared.key);
    }
    return prepared;
}

void storeMemberTarget(const MemberTarget& prepared, ByteCodeGenerateContext& context, uint16_t value)
{
    MemberExpressionNode* member = prepared.member;
    if (prepared.isSpecial) {
        appendSpecialMemberWrite(prepared.special, context, value, member);
    } else if (member->nonComputed) {
        String* name = static_cast<IdentifierNode*>(member->property)->name.string();
        append(context, Record::SetNamedProperty(prepared.object, value, name, nullptr, 0, 0, 0), member);
    } else {
        append(context, Record::SetByValue(prepared.object, prepared.key, value), member);
    }
}

void releaseMemberTarget(const MemberTarget& prepared, ByteCodeGenerateContext& context)
{
    if (prepared.depth != noRegister)
        context.releaseRegister();
    if (!prepared.member)
        return;
    if (prepared.isSpecial)
        return releaseSpecialMemberOperands(prepared.special, context);
    if (prepared.key != noRegister)
        context.releaseRegister();
    context.releaseRegister();
}

void emitPatternTargetStore(Node* target, ByteCodeGenerateContext& context, uint16_t value, const BindingFlags& flags,
    const MemberTarget* prepared = nullptr);

// `object.name = value` and `object[key] = value` as a pattern target.
void emitMemberTargetStore(MemberExpressionNode* member, ByteCodeGenerateContext& context, uint16_t value)
{
    if (member->optional)
        NodeCodeGeneration::unsupported(member);
    if (member->isPrivate || member->object->nodeType() == NodeType::Super)
        return LiteralCodeGeneration::emitSpecialMemberTargetStore(member, context, value);
    uint16_t object = context.takeRegister();
    NodeCodeGeneration::emitExpression(member->object, context, object);
    if (member->nonComputed) {
        String* name = static_cast<IdentifierNode*>(member->property)->name.string();
        append(context, Record::SetNamedProperty(object, value, name, nullptr, 0, 0, 0), member);
    } else {
        uint16_t key = context.takeRegister();
        NodeCodeGeneration::emitExpression(member->property, context, key);
        append(context, Record::SetByValue(object, key, value), member);
        context.releaseRegister();
    }
    context.releaseRegister();
}

void emitPatternTargetStore(
    Node* target, ByteCodeGenerateContext& context, uint16_t value, const BindingFlags& flags, const MemberTarget* prepared)
{
    switch (target->nodeType()) {
    case NodeType::AssignmentPattern: {
        // The default replaces undefined only.
        auto* pattern = static_cast<AssignmentPatternNode*>(target);
        uint16_t undefinedValue = context.takeRegister();
        append(context, Record::LoadLiteral(undefinedValue, Value()), target);
        size_t skip = append(context, Record::JumpOnEquality(SIZE_MAX, value, undefinedValue, 1, 1), target);
        context.releaseRegister();
        NodeCodeGeneration::emitExpression(pattern->right, context, value);
        context.byteCodeBlock->recordAt<Record::JumpOnEquality>(skip)->target = context.byteCodeBlock->codeSize();
        emitPatternTargetStore(pattern->left, context, value, flags, prepared);
        return;
    }
    case NodeType::ObjectPattern:
        flags.apply(context, true);
        LiteralCodeGeneration::emitObjectPatternStore(static_cast<ObjectPatternNode*>(target), context, value);
        return;
    case NodeType::ArrayPattern:
        flags.apply(context, true);
        LiteralCodeGeneration::emitArrayPatternStore(static_cast<ArrayPatternNode*>(target), context, value);
        return;
    case NodeType::MemberExpression:
        if (prepared && prepared->member)
            storeMemberTarget(*prepared, context, value);
        else
            emitMemberTargetStore(static_cast<MemberExpressionNode*>(target), context, value);
        return;
    default:
        if (prepared && prepared->depth != noRegister) {
            NodeCodeGenerationSupport::emitReferenceStore(static_cast<IdentifierNode*>(target), context, prepared->depth, value);
            return;
        }
        flags.apply(context, true);
        NodeCodeGeneration::emitStore(target, context, value, false);
        flags.apply(context, false);
        return;
    }
}

// The steps of DefineClass records.
enum ClassStep : uint8_t {
    CreateClassStep = 0,
    SetFieldCountsStep = 1,
    InstanceFieldKeyStep = 2,
    InstancePrivateKeyStep = 3,
    InstanceFieldInitializerStep = 4,
    InstancePrivateValueStep = 5,
    StaticFieldKeyStep = 6,
    StaticPrivateKeyStep = 7,
    DefineStaticFieldStep = 8,
    DefineStaticPrivateMemberStep = 9,
    RunStaticBlockStep = 10,
    DiscardStaticFieldTableStep = 11,
    // Converts a computed key register to a property key in place.
    ConvertKeyStep = 12,
};

// One `key: target` member of an object pattern: the property is read, its
// key taken out of the rest enumerator (when the pattern has a rest
// element), then the value is stored into the target.
void emitPatternProperty(
    PropertyNode* property, ByteCodeGenerateContext& context, uint16_t source, uint16_t enumerator, const BindingFlags& flags)
{
    uint16_t value = context.takeRegister();
    if (isPlainName(property->key, property->flags)) {
        AtomicString name = static_cast<IdentifierNode*>(property->key)->name;
        MemberTarget target = prepareMemberTarget(property->value, context, flags);
        append(context, Record::GetNamedProperty(0, 0, name.string(), source, value), property);
        if (enumerator != noRegister) {
            uint16_t key = loadName(context, name, property);
            append(context, Record::ExcludeEnumeratedKey(enumerator, key), property);
            context.releaseRegister();
        }
        emitPatternTargetStore(property->value, context, value, flags, &target);
        releaseMemberTarget(target, context);
        context.releaseRegister();
        return;
    }
    // ExcludeEnumeratedKey reads operand registers only, and a key converted
    // in place must not be a variable's slot: no variable slot for the key then.
    Node* targetNode = property->value->nodeType() == NodeType::AssignmentPattern
        ? static_cast<AssignmentPatternNode*>(property->value)->left
        : property->value;
    bool memberTarget = targetNode->nodeType() == NodeType::MemberExpression;
    uint16_t key = enumerator != noRegister || memberTarget ? context.takeRegister()
                                                            : NodeCodeGeneration::resultRegister(property->key, context);
    NodeCodeGeneration::emitExpression(property->key, context, key);
    // The key becomes a property key (its conversion may run code) before
    // a member target's object and key are evaluated.
    if (memberTarget)
        append(context, Record::DefineClassOtherStep(ConvertKeyStep, key, 0, key, 0), property);
    MemberTarget target = prepareMemberTarget(property->value, context, flags);
    append(context, Record::GetByValue(source, key, value), property);
    if (enumerator != noRegister)
        append(context, Record::ExcludeEnumeratedKey(enumerator, key), property);
    emitPatternTargetStore(property->value, context, value, flags, &target);
    releaseMemberTarget(target, context);
    context.releaseRegister();
    context.releaseRegister();
}

// The right side of `for (let/const x in/of right)` sees the loop's names in
// their dead zone: when closures in it capture them, they live in an
// environment of their own that is dropped before the first iteration.
void emitForInOfRight(ForInOrOfStatementNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    NodeCodeGenerationSupport::enterBlock(context, node->rightBlockIndex);
    size_t environment = NodeCodeGenerationSupport::openBlockEnvironment(context, node->rightBlockIndex, node);
    NodeCodeGeneration::emitExpression(node->right, context, dst);
    NodeCodeGenerationSupport::closeBlockEnvironment(context, environment, node);
}

// Stores the key of a for-in iteration into the loop's left side.
void emitForInTargetStore(ForInOrOfStatementNode* node, ByteCodeGenerateContext& context, uint16_t key)
{
    Node* target = node->left;
    BindingFlags flags { false, false, false };
    if (target->nodeType() == NodeType::VariableDeclaration) {
        auto* declaration = static_cast<VariableDeclarationNode*>(target);
        auto* declarator = static_cast<VariableDeclaratorNode*>(declaration->declarations.begin()->node);
        flags.lexical = declarator->kind != KestroneLexer::VarKeyword;
        target = declarator->id;
    }
    emitPatternTargetStore(target, context, key, flags);
}

// Class elements: the kind in bits 0-2, then computed, static and private.
enum ClassElementFlag : uint8_t {
    ElementKindMask = 7,
    GetterElement = 1,
    SetterElement = 2,
    MethodElement = 3,
    FieldElement = 4,
    StaticBlockElement = 5,
    ComputedElement = 0x08,
    StaticElement = 0x10,
    PrivateElement = 0x20,
};


// Class methods are writable and configurable, accessors configurable; neither is enumerable.
constexpr uint8_t classMethodAttributes = 0x0a;
constexpr uint8_t classAccessorAttributes = 0x28;

bool isPlainElementKey(ClassElementNode* element)
{
    return element->key && element->key->nodeType() == NodeType::Identifier && !(element->flags & ComputedElement);
}

// A static member called "name" gives the class its name property itself.
bool hasStaticNameMember(ClassBodyNode* body)
{
    for (NodeListEntry* entry = body->elements.begin(); entry; entry = entry->next) {
        auto* element = static_cast<ClassElementNode*>(entry->node);
        if ((element->flags & StaticElement) && isPlainElementKey(element)
            && static_cast<IdentifierNode*>(element->key)->name.string()->equalsASCII("name", 4))
            return true;
    }
    return false;
}

uint16_t emitElementKey(ClassElementNode* element, ByteCodeGenerateContext& context)
{
    if (isPlainElementKey(element))
        return loadName(context, static_cast<IdentifierNode*>(element->key)->name, element);
    uint16_t key = context.takeRegister();
    NodeCodeGeneration::emitExpression(element->key, context, key);
    return key;
}

// `static [key]` must not make a "prototype" property: checked once the key is known.
void emitStaticPrototypeKeyCheck(ByteCodeGenerateContext& context, uint16_t key, Node* node)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    uint16_t prototypeName = loadName(context, context.realm->staticStrings().prototype, node);
    uint16_t equal = context.takeRegister();
    append(context, Record::LooseEquals(key, prototypeName, equal, 0), node);
    size_t jump = append(context, Record::JumpIfFalse(SIZE_MAX, equal), node);
    append(context,
        Record::ThrowError(static_cast<uint8_t>(ErrorCode::TypeError), "Classes may not have a static property named 'prototype'",
            String::emptyString()),
        node);
    block->recordAt<Record::JumpIfFalse>(jump)->target = block->codeSize();
    context.releaseRegister();
    context.releaseRegister();
}

void appendClassStep(ByteCodeGenerateContext& context, uint8_t kind, uint16_t constructor, uint16_t first, uint16_t second,
    Node* node, uint16_t third = 0)
{
    append(context, Record::DefineClassOtherStep(kind, constructor, first, second, third), node);
}

// The private member kinds of class steps: 1 field, 2 method, 3 getter, 4 setter.
uint16_t privateKindOf(ClassElementNode* element)
{
    switch (element->flags & ElementKindMask) {
    case GetterElement:
        return 3;
    case SetterElement:
        return 4;
    case MethodElement:
        return 2;
    default:
        return 1;
    }
}

// A public method or accessor on the prototype (or, static, on the class).
void emitClassMethod(ClassElementNode* element, ByteCodeGenerateContext& context, uint16_t target)
{
    uint8_t kind = element->flags & ElementKindMask;
    bool isStatic = element->flags & StaticElement;
    if (kind == MethodElement && isPlainElementKey(element)) {
        uint16_t value = context.takeRegister();
        emitFunctionValue(element->value, context, value, target);
        String* name = static_cast<IdentifierNode*>(element->key)->name.string();
        append(context, Record::DefineNamedPropertyCached(target, value, name, classMethodAttributes, 0, nullptr, nullptr),
            element);
        context.releaseRegister();
        return;
    }
    uint16_t key = emitElementKey(element, context);
    if (isStatic && (element->flags & ComputedElement)) {
        // Converted once: the check compares the property key.
        appendClassStep(context, ConvertKeyStep, target, 0, key, element);
        emitStaticPrototypeKeyCheck(context, key, element);
    }
    uint16_t value = context.takeRegister();
    emitFunctionValue(element->value, context, value, target);
    if (kind == MethodElement)
        append(context, Record::DefineComputedProperty(target, key, value, classMethodAttributes, 1), element);
    else
        append(context,
            Record::DefineAccessorCached(target, key, value, classAccessorAttributes, kind == GetterElement ? 1 : 0, nullptr, nullptr),
            element);
    context.releaseRegister();
    context.releaseRegister();
}

// The elements of a class body in two parts. The first, right after the class
// exists, goes through the elements in source order: it evaluates every key
// (field keys are remembered, methods and accessors are defined at once),
// then makes the field initialisers and the private methods. The second,
// once the class's own name is bound, runs the static fields and static
// blocks in source order.
struct ClassBodyElement {
    ClassElementNode* node;
    uint16_t index;
};

struct ClassBodyPlan {
    std::vector<ClassBodyElement> elements;
    uint16_t staticCount = 0;
};

bool isStaticInitialization(ClassElementNode* element)
{
    uint8_t kind = element->flags & ElementKindMask;
    return kind == StaticBlockElement || ((element->flags & StaticElement) && kind == FieldElement);
}

ClassBodyPlan emitClassElements(ClassBodyNode* body, ByteCodeGenerateContext& context, uint16_t constructor, uint16_t prototype)
{
    ClassBodyPlan plan;
    uint16_t instanceCount = 0;
    for (NodeListEntry* entry = body->elements.begin(); entry; entry = entry->next) {
        auto* element = static_cast<ClassElementNode*>(entry->node);
        uint16_t index = 0;
        if ((element->flags & ElementKindMask) == FieldElement || (element->flags & PrivateElement))
            index = (element->flags & StaticElement) ? plan.staticCount++ : instanceCount++;
        plan.elements.push_back({ element, index });
    }
    if (instanceCount || plan.staticCount)
        appendClassStep(context, SetFieldCountsStep, constructor, instanceCount, plan.staticCount, body);
    // Keys in source order: a computed key's side effects come in the order
    // the elements are written, whether they are fields or methods.
    for (const ClassBodyElement& entry : plan.elements) {
        ClassElementNode* element = entry.node;
        uint8_t kind = element->flags & ElementKindMask;
        bool isStatic = element->flags & StaticElement;
        bool isPrivate = element->flags & PrivateElement;
        if (kind == StaticBlockElement)
            continue;
        if (kind != FieldElement && !isPrivate) {
            emitClassMethod(element, context, isStatic ? constructor : prototype);
            continue;
        }
        uint16_t key = emitElementKey(element, context);
        if (isStatic)
            appendClassStep(context, isPrivate ? StaticPrivateKeyStep : StaticFieldKeyStep, constructor, entry.index, key, element);
        else if (isPrivate)
            appendClassStep(context, InstancePrivateKeyStep, constructor, entry.index, key, element, privateKindOf(element));
        else
            appendClassStep(context, InstanceFieldKeyStep, constructor, entry.index, key, element);
        context.releaseRegister();
    }
    // Field initialisers and private methods (static private methods are
    // defined now, before any static field runs).
    for (const ClassBodyElement& entry : plan.elements) {
        ClassElementNode* element = entry.node;
        uint8_t kind = element->flags & ElementKindMask;
        bool isStatic = element->flags & StaticElement;
        bool isPrivate = element->flags & PrivateElement;
        if (isStaticInitialization(element) || (kind != FieldElement && !isPrivate))
            continue;
        uint16_t value = context.takeRegister();
        emitFunctionValue(element->value, context, value, isStatic ? constructor : prototype);
        if (isStatic)
            appendClassStep(context, DefineStaticPrivateMemberStep, constructor, entry.index, value, element, privateKindOf(element));
        else if (isPrivate)
            appendClassStep(context, InstancePrivateValueStep, constructor, entry.index, value, element, privateKindOf(element));
        else
            appendClassStep(context, InstanceFieldInitializerStep, constructor, entry.index, value, element);
        context.releaseRegister();
    }
    return plan;
}

void emitClassStaticInitialization(const ClassBodyPlan& plan, ByteCodeGenerateContext& context, uint16_t constructor)
{
    for (const ClassBodyElement& entry : plan.elements) {
        ClassElementNode* element = entry.node;
        if (!isStaticInitialization(element))
            continue;
        uint16_t value = context.takeRegister();
        emitFunctionValue(element->value, context, value, constructor);
        if ((element->flags & ElementKindMask) == StaticBlockElement)
            appendClassStep(context, RunStaticBlockStep, constructor, 0, value, element);
        else if (element->flags & PrivateElement)
            appendClassStep(context, DefineStaticPrivateMemberStep, constructor, entry.index, value, element, privateKindOf(element));
        else
            appendClassStep(context, DefineStaticFieldStep, constructor, entry.index, value, element);
        context.releaseRegister();
    }
    if (plan.staticCount)
        appendClassStep(context, DiscardStaticFieldTableStep, constructor, 0, 0, plan.elements.front().node);
    context.byteCodeBlock->setFlag(ByteCodeBlock::ClearStackAfterRun, true);
}

// A class declaration or expression: the heritage (read inside the class
// scope when it is a plain name), the class created with its constructor
// code, the body, then the inner and (declarations) outer name bindings.
void emitClass(const ClassParts& parts, AtomicString inferredName, bool isDeclaration, ByteCodeGenerateContext& context,
    uint16_t dst, Node* node)
{
    auto* body = static_cast<ClassBodyNode*>(parts.body);
    auto* id = static_cast<IdentifierNode*>(parts.id);
    String* className = id ? id->name.string() : inferredName.string();
    if (hasStaticNameMember(body))
        className = nullptr;
    // A declaration leaves a script's completion value (r0) alone.
    bool holdCompletion = isDeclaration && !context.codeBlock->isFunctionCode() && !context.nextRegister;
    if (holdCompletion)
        context.takeRegister();
    uint16_t constructor = isDeclaration ? context.takeRegister() : dst;
    uint16_t prototype = context.takeRegister();
    uint16_t heritage = parts.superClass ? context.takeRegister() : noRegister;
    if (parts.sourceText)
        context.byteCodeBlock->retainString(parts.sourceText);
    size_t outerBlock = context.lexicalBlockIndex;
    size_t initializedBefore = context.initializedLexicalNames->size();
    size_t environment = SIZE_MAX;
    bool hasScope = parts.classScopeBlockIndex != 0xFFFF && context.codeBlock->hasBlock(parts.classScopeBlockIndex);
    if (hasScope) {
        NodeCodeGenerationSupport::enterBlock(context, parts.classScopeBlockIndex);
        environment = NodeCodeGenerationSupport::openBlockEnvironment(context, parts.classScopeBlockIndex, node);
    }
    // The heritage runs in the class scope (its own name is uninitialised there).
    if (parts.superClass)
        NodeCodeGeneration::emitExpression(parts.superClass, context, heritage);
    void* constructorCode = nullptr;
    if (body->constructor) {
        size_t childIndex = static_cast<FunctionExpressionNode*>(body->constructor)->childIndex;
        constructorCode = context.codeBlock->info()->children[childIndex];
    }
    append(context, Record::DefineClass(CreateClassStep, constructor, prototype, heritage, 0, constructorCode, parts.sourceText, className),
        node);
    ClassBodyPlan plan = emitClassElements(body, context, constructor, prototype);
    if (hasScope && id) {
        context.setFlag(ByteCodeGenerateContext::InitializingLexicalBinding, true);
        NodeCodeGeneration::emitStore(id, context, constructor, true);
    }
    emitClassStaticInitialization(plan, context, constructor);
    NodeCodeGenerationSupport::closeBlockEnvironment(context, environment, node);
    context.initializedLexicalNames->resize(initializedBefore);
    context.lexicalBlockIndex = outerBlock;
    if (isDeclaration) {
        context.setFlag(ByteCodeGenerateContext::InitializingLexicalBinding, true);
        NodeCodeGeneration::emitStore(id, context, constructor, true);
    }
    if (parts.superClass)
        context.releaseRegister();
    context.releaseRegister();
    if (isDeclaration)
        context.releaseRegister();
    if (holdCompletion)
        context.releaseRegister();
}

} // namespace

namespace LiteralCodeGeneration {

// A value defined under a computed key takes the key as its name at run time
// (anonymous functions and arrows; classes unless they define a static "name").
bool takesNameFromKey(Node* value)
{
    NodeType type = value->nodeType();
    // Only anonymous functions and classes: `function F` and `class C` keep their names.
    if (type == NodeType::FunctionExpression)
        return static_cast<FunctionExpressionNode*>(value)->name.string()->isEmpty();
    if (type == NodeType::ArrowFunctionExpression)
        return true;
    if (type != NodeType::ClassExpression || static_cast<ClassExpressionNode*>(value)->parts.id)
        return false;
    auto* body = static_cast<ClassBodyNode*>(static_cast<ClassExpressionNode*>(value)->parts.body);
    for (NodeListEntry* entry = body ? body->elements.begin() : nullptr; entry; entry = entry->next) {
        auto* element = static_cast<ClassElementNode*>(entry->node);
        // Flags: the element kind in bits 0-2, then computed (3), static (4), private (5).
        bool isStatic = element->flags & 0x10;
        bool isComputed = element->flags & 0x08;
        if (isStatic && !isComputed && element->key && element->key->nodeType() == NodeType::Identifier
            && static_cast<IdentifierNode*>(element->key)->name.string()->equalsASCII("name", 4))
            return false;
    }
    return true;
}

void emitClassDeclaration(ClassDeclarationNode* node, ByteCodeGenerateContext& context)
{
    emitClass(node->parts, AtomicString(), true, context, noRegister, node);
}

void emitClassExpression(ClassExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    emitClass(node->parts, node->inferredName, false, context, dst, node);
}

bool isSpecialMember(Node* node)
{
    if (node->nodeType() != NodeType::MemberExpression)
        return false;
    auto* member = static_cast<MemberExpressionNode*>(node);
    return member->isPrivate || member->object->nodeType() == NodeType::Super;
}

void emitSpecialMemberTargetStore(MemberExpressionNode* member, ByteCodeGenerateContext& context, uint16_t value)
{
    SpecialMemberOperands operands = emitSpecialMemberOperands(member, context);
    appendSpecialMemberWrite(operands, context, value, member);
    releaseSpecialMemberOperands(operands, context);
}

void emitSpecialMemberRead(MemberExpressionNode* member, ByteCodeGenerateContext& context, uint16_t dst)
{
    SpecialMemberOperands operands = emitSpecialMemberOperands(member, context);
    appendSpecialMemberRead(operands, context, dst, member);
    releaseSpecialMemberOperands(operands, context);
}

void emitSpecialMemberAssignment(AssignmentExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    SpecialMemberOperands operands = emitSpecialMemberOperands(static_cast<MemberExpressionNode*>(node->left), context);
    if (node->nodeType() == NodeType::AssignmentExpressionPlain) {
        NodeCodeGeneration::emitExpression(node->right, context, dst);
    } else if (NodeCodeGenerationSupport::isLogicalAssignment(node->nodeType())) {
        // The old value decides first; only a needed assignment writes.
        appendSpecialMemberRead(operands, context, dst, node->left);
        size_t jump = NodeCodeGenerationSupport::appendLogicalAssignmentJump(node->nodeType(), context, node, dst);
        NodeCodeGeneration::emitExpression(node->right, context, dst);
        appendSpecialMemberWrite(operands, context, dst, node);
        context.byteCodeBlock->recordAt<Record::Jump>(jump)->target = context.byteCodeBlock->codeSize();
        releaseSpecialMemberOperands(operands, context);
        return;
    } else {
        uint16_t left = context.takeRegister();
        uint16_t right = context.takeRegister();
        appendSpecialMemberRead(operands, context, left, node->left);
        NodeCodeGeneration::emitExpression(node->right, context, right);
        if (!NodeCodeGenerationSupport::appendCompoundOperation(node->nodeType(), context, node, left, right, dst))
            NodeCodeGeneration::unsupported(node);
        context.releaseRegister();
        context.releaseRegister();
    }
    appendSpecialMemberWrite(operands, context, dst, node);
    releaseSpecialMemberOperands(operands, context);
}

void emitSpecialMemberUpdate(UnaryExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    SpecialMemberOperands operands = emitSpecialMemberOperands(static_cast<MemberExpressionNode*>(node->argument), context);
    NodeType type = node->nodeType();
    bool increment = type == NodeType::UpdateExpressionPostfixIncrement || type == NodeType::UpdateExpressionPrefixIncrement;
    bool postfix = type == NodeType::UpdateExpressionPostfixIncrement || type == NodeType::UpdateExpressionPostfixDecrement;
    uint16_t old = context.takeRegister();
    appendSpecialMemberRead(operands, context, old, node->argument);
    if (postfix) {
        uint16_t updated = context.takeRegister();
        if (increment)
            append(context, Record::IncrementKeepOld(old, updated, dst), node);
        else
            append(context, Record::DecrementKeepOld(old, updated, dst), node);
        appendSpecialMemberWrite(operands, context, updated, node);
        context.releaseRegister();
    } else {
        if (increment)
            append(context, Record::Increment(old, dst), node);
        else
            append(context, Record::Decrement(old, dst), node);
        appendSpecialMemberWrite(operands, context, dst, node);
    }
    context.releaseRegister();
    releaseSpecialMemberOperands(operands, context);
}

void emitSpecialMemberCall(CallExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    auto* member = static_cast<MemberExpressionNode*>(node->callee);
    SpecialMemberOperands operands = emitSpecialMemberOperands(member, context);
    uint16_t callee = context.takeRegister();
    appendSpecialMemberRead(operands, context, callee, member);
    // `super.m?.()` and `o.#m?.()`: a null or undefined method ends the chain.
    if (node->optional)
        context.optionalChainJumps->push_back(append(context, Record::JumpIfNullish(SIZE_MAX, 0, callee), node));
    size_t count = 0;
    uint16_t first = static_cast<uint16_t>(context.nextRegister);
    for (NodeListEntry* entry = node->arguments.begin(); entry; entry = entry->next, count++) {
        if (entry->node->nodeType() == NodeType::SpreadElement)
            NodeCodeGeneration::unsupported(entry->node);
        NodeCodeGeneration::emitExpression(entry->node, context, context.takeRegister());
    }
    for (size_t index = 0; index < count; index++)
        context.releaseRegister();
    // `super.m()` runs with this frame's this; `o.#m()` with the object.
    uint16_t receiver = operands.privateName ? operands.object : ByteCodeGenerator::firstVariableSlot;
    append(context, Record::CallMethod(receiver, callee, first, dst, static_cast<uint16_t>(count)), node);
    context.releaseRegister();
    releaseSpecialMemberOperands(operands, context);
}

void emitSuperCall(CallExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    size_t count = 0;
    uint16_t first = static_cast<uint16_t>(context.nextRegister);
    uint8_t kind = ByteCodeGenerator::callSpecialSuperCall;
    for (NodeListEntry* entry = node->arguments.begin(); entry; entry = entry->next, count++) {
        uint16_t argument = context.takeRegister();
        if (entry->node->nodeType() == NodeType::SpreadElement) {
            // The spread's elements go into a marker array the call expands.
            kind |= 0x10;
            NodeCodeGeneration::emitExpression(static_cast<SpreadElementNode*>(entry->node)->argument, context, argument);
            append(context, Record::CollectSpreadElements(argument, argument), entry->node);
        } else {
            NodeCodeGeneration::emitExpression(entry->node, context, argument);
        }
    }
    for (size_t index = 0; index < count; index++)
        context.releaseRegister();
    append(context, Record::CallSpecial(kind, static_cast<uint16_t>(count), noRegister, noRegister, first, dst), node);
}

// An object literal is built in a builder that occupies a run of registers:
// a start record, one entry per member (plain names are loaded as strings),
// and NewObject, which gives the object its structure. A literal whose keys
// are all plain names (no accessor, no spread) may remember its structure in
// its start record.
void emitObjectExpression(ObjectExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    block->setFlag(ByteCodeBlock::ClearStackAfterRun, true);
    if (!node->properties.size()) {
        append(context, Record::NewObject(dst, noRegister), node);
        return;
    }
    uint16_t builder = context.takeRegister();
    for (size_t index = 1; index < ByteCodeLiteralRoutines::builderRegisterCount; index++)
        context.takeRegister();
    size_t start = append(context, Record::BuildObjectLiteral(0, builder, 0, 0, dst), node);
    bool allPlain = true;
    for (NodeListEntry* entry = node->properties.begin(); entry; entry = entry->next) {
        if (entry->node->nodeType() == NodeType::SpreadElement) {
            emitObjectSpread(static_cast<SpreadElementNode*>(entry->node), context, builder);
            allPlain = false;
            continue;
        }
        auto* property = static_cast<PropertyNode*>(entry->node);
        bool plainName = isPlainName(property->key, property->flags);
        uint16_t key;
        if (plainName) {
            key = loadName(context, static_cast<IdentifierNode*>(property->key)->name, property);
        } else {
            allPlain = false;
            if (property->key->nodeType() == NodeType::Literal) {
                key = NodeCodeGeneration::resultRegister(property->key, context);
                NodeCodeGeneration::emitExpression(property->key, context, key);
            } else {
                // The key becomes a property key (user code of a key object
                // runs) before the value is evaluated.
                key = context.takeRegister();
                NodeCodeGeneration::emitExpression(property->key, context, key);
                append(context, Record::BuildObjectLiteralEntry(KeyConversionEntry, builder, key, key), property);
            }
        }
        uint16_t value = NodeCodeGeneration::resultRegister(property->value, context);
        bool isMethod = property->value->nodeType() == NodeType::FunctionExpression && isMethodCode(property->value, context);
        if (isMethod)
            emitFunctionValue(property->value, context, value, dst);
        else
            NodeCodeGeneration::emitExpression(property->value, context, value);
        // Only `__proto__: value` sets the prototype; the shorthand
        // `{__proto__}` and a method `__proto__() {}` are properties.
        uint8_t flags = plainName && !isMethod && !(property->flags & PropertyNode::Shorthand) ? ConstantKey : 0;
        if (property->kind == PropertyNode::Init) {
            if (!plainName && takesNameFromKey(property->value))
                flags |= NameFunctionValue;
            append(context, Record::BuildObjectLiteralEntry(DataEntry | flags, builder, key, value), property);
        } else {
            // An accessor's slot holds a getter-setter pair: such a literal never
            // shares or remembers a structure of data properties.
            allPlain = false;
            flags |= property->kind == PropertyNode::Get ? GetterEntry : 0;
            append(context, Record::BuildObjectLiteralEntry(AccessorEntry | flags, builder, key, value), property);
        }
        context.releaseRegister();
        context.releaseRegister();
    }
    append(context, Record::NewObject(dst, builder), node);
    auto* record = block->recordAt<Record::BuildObjectLiteral>(start);
    record->flags = allPlain ? MayRememberStructure : 0;
    record->memberCount = static_cast<uint16_t>(std::min<size_t>(node->properties.size(), UINT16_MAX));
    for (size_t index = 0; index < ByteCodeLiteralRoutines::builderRegisterCount; index++)
        context.releaseRegister();
}

// A template's text chunks concatenated with its substitutions, each
// converted to a string once; the result is always a string.
void emitTemplateLiteral(Node* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    auto* literal = static_cast<TemplateLiteralNode*>(node);
    ByteCodeBlock* block = context.byteCodeBlock;
    auto chunk = [&](esprima::TemplateElement* element) -> Value {
        if (!element->cookedValid)
            return Value();
        if (!element->cookedLength)
            return Value(String::emptyString());
        String* text = String::fromUTF16(element->cooked, element->cookedLength);
        block->retainString(text);
        return Value(text);
    };
    TemplateElementEntry* quasi = literal->quasis.begin();
    append(context, Record::LoadLiteral(dst, chunk(quasi->element)), node);
    for (NodeListEntry* entry = literal->expressions.begin(); entry; entry = entry->next) {
        quasi = quasi->next;
        uint16_t part = NodeCodeGeneration::resultRegister(entry->node, context);
        NodeCodeGeneration::emitExpression(entry->node, context, part);
        append(context, Record::ConcatStrings(dst, part, dst), entry->node);
        context.releaseRegister();
        if (quasi->element->cookedValid && !quasi->element->cookedLength)
            continue;
        uint16_t text = context.takeRegister();
        append(context, Record::LoadLiteral(text, chunk(quasi->element)), node);
        append(context, Record::ConcatStrings(dst, text, dst), node);
        context.releaseRegister();
    }
}

// The template object of a tagged-template site: built on the site's first
// evaluation (the cooked strings, with the raw strings as "raw"), frozen and
// cached in the block; later evaluations load the cached object.
void emitTaggedTemplateObject(Node* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    auto* site = static_cast<TaggedTemplateObjectNode*>(node);
    auto* strings = static_cast<ArrayExpressionNode*>(site->cookedStrings);
    ByteCodeBlock* block = context.byteCodeBlock;
    size_t load = append(context, Record::CacheTemplateObject(0, site->siteIndex, SIZE_MAX, dst), node);
    Node* raw = strings->extraPropertyValue;
    strings->extraPropertyValue = nullptr;
    NodeCodeGeneration::emitExpression(strings, context, dst);
    strings->extraPropertyValue = raw;
    uint16_t rawArray = context.takeRegister();
    NodeCodeGeneration::emitExpression(raw, context, rawArray);
    String* rawName = strings->extraPropertyName.string();
    append(context, Record::DefineNamedPropertyCached(dst, rawArray, rawName, 0, 0, nullptr, nullptr), node);
    context.releaseRegister();
    append(context, Record::CacheTemplateObjectStore(1, site->siteIndex, dst), node);
    // A cached object skips the construction and the store.
    block->recordAt<Record::CacheTemplateObject>(load)->skipTarget = block->codeSize();
}

void emitRegExpLiteral(Node* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    auto* literal = static_cast<RegExpLiteralNode*>(node);
    context.byteCodeBlock->retainString(literal->source);
    if (!literal->flags->isEmpty())
        context.byteCodeBlock->retainString(literal->flags);
    append(context, Record::NewRegExp(dst, literal->source, literal->flags), node);
}

// `for (left in right) body`: the keys come from an enumerator made when the
// loop starts (null and undefined run no iteration). The enumerator lives in
// a register numbered above every register the loop's own code uses, so that
// neither the head nor the body overwrites it (the script's completion value
// stays in r0 as in other loops); it is patched in once the body is known.
void emitForIn(ForInOrOfStatementNode* node, ByteCodeGenerateContext& context)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    NodeCodeGenerationSupport::resetCompletionValue(context, node);
    size_t outerBlock = context.lexicalBlockIndex;
    size_t initializedBefore = context.initializedLexicalNames->size();
    bool directAllowed = context.hasFlag(ByteCodeGenerateContext::DirectRegisterAllowed);
    context.setFlag(ByteCodeGenerateContext::DirectRegisterAllowed, false);
    ByteCodeGenerateContext child(context);
    bool reserveCompletion = !context.codeBlock->isFunctionCode() && !child.nextRegister;
    if (reserveCompletion)
        child.takeRegister();
    if (node->left->nodeType() == NodeType::VariableDeclaration) {
        // `for (var x = init in o)`: the initialiser runs once, first.
        child.setFlag(ByteCodeGenerateContext::InForInOfHead, true);
        NodeCodeGeneration::emitStatement(node->left, child);
        child.setFlag(ByteCodeGenerateContext::InForInOfHead, false);
    }
    uint16_t savedRequired = block->requiredOperandRegisters();
    block->setRequiredOperandRegisters(0);
    uint16_t object = NodeCodeGeneration::resultRegister(node->right, child);
    emitForInOfRight(node, child, object);
    child.lexicalBlockIndex = outerBlock;
    size_t skip = append(child, Record::JumpIfNullish(SIZE_MAX, 0, object), node);
    size_t startRecord = append(child, Record::StartPropertyEnumeration(object, 0, 0), node);
    child.releaseRegister();
    size_t head = block->codeSize();
    size_t doneRecord = append(child, Record::JumpIfEnumerationDone(0, 0), node);
    uint16_t key = child.takeRegister();
    size_t nextRecord = append(child, Record::NextEnumeratedKey(key, 0), node);
    // Each iteration binds the key in a fresh environment of its own when
    // closures capture the loop's let or const names.
    uint16_t bindingBlock = context.codeBlock->hasBlock(node->iterationBlockIndex) ? node->iterationBlockIndex
                                                                                    : node->headBlockIndex;
    NodeCodeGenerationSupport::enterBlock(child, bindingBlock);
    size_t environment = NodeCodeGenerationSupport::openBlockEnvironment(child, bindingBlock, node);
    emitForInTargetStore(node, child, key);
    child.releaseRegister();
    if (reserveCompletion)
        child.releaseRegister();
    NodeCodeGeneration::emitStatement(node->body, child);
    NodeCodeGenerationSupport::closeBlockEnvironment(child, environment, node);
    child.lexicalBlockIndex = outerBlock;
    uint16_t used = block->requiredOperandRegisters();
    uint16_t enumerator = used;
    block->setRequiredOperandRegisters(std::max<uint16_t>(savedRequired, static_cast<uint16_t>(enumerator + 1)));
    block->recordAt<Record::StartPropertyEnumeration>(startRecord)->enumerator = enumerator;
    block->recordAt<Record::JumpIfEnumerationDone>(doneRecord)->enumerator = enumerator;
    block->recordAt<Record::NextEnumeratedKey>(nextRecord)->enumerator = enumerator;
    child.labelledContinueTarget = head;
    child.labelledContinueDepth = context.recursiveStatementStack.size();
    append(child, Record::Jump(head), node);
    size_t end = block->codeSize();
    block->recordAt<Record::JumpIfNullish>(skip)->target = end;
    block->recordAt<Record::JumpIfEnumerationDone>(doneRecord)->exitPosition = end;
    size_t depth = context.recursiveStatementStack.size();
    child.consumeBreakPositions(block, end, depth);
    child.consumeContinuePositions(block, head, depth);
    context.mergeChild(child);
    context.setFlag(ByteCodeGenerateContext::DirectRegisterAllowed, directAllowed);
    context.initializedLexicalNames->resize(initializedBefore);
    context.lexicalBlockIndex = outerBlock;
}

void emitObjectPatternStore(ObjectPatternNode* pattern, ByteCodeGenerateContext& context, uint16_t source)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    BindingFlags flags = BindingFlags::take(context);
    block->setFlag(ByteCodeBlock::ClearStackAfterRun, true);
    if (!pattern->properties.size()) {
        size_t skip = append(context, Record::JumpIfNullish(SIZE_MAX, 1, source), pattern);
        append(context,
            Record::ThrowError(static_cast<uint8_t>(ErrorCode::TypeError), "Right side of assignment cannot be destructured",
                String::emptyString()),
            pattern);
        block->recordAt<Record::JumpIfNullish>(skip)->target = block->codeSize();
        return;
    }
    // With a rest element the own enumerable keys are captured before any
    // member is read; each member takes its key out of them.
    uint16_t enumerator = noRegister;
    if (pattern->hasRestElement) {
        enumerator = context.takeRegister();
        append(context, Record::StartPropertyEnumeration(source, enumerator, 3), pattern);
    }
    for (NodeListEntry* entry = pattern->properties.begin(); entry; entry = entry->next) {
        if (entry->node->nodeType() == NodeType::RestElement) {
            auto* rest = static_cast<RestElementNode*>(entry->node);
            uint16_t value = context.takeRegister();
            MemberTarget target = prepareMemberTarget(rest->argument, context, flags);
            append(context, Record::CollectRestBinding(enumerator, value), rest);
            emitPatternTargetStore(rest->argument, context, value, flags, &target);
            releaseMemberTarget(target, context);
            context.releaseRegister();
            continue;
        }
        emitPatternProperty(static_cast<PropertyNode*>(entry->node), context, source, enumerator, flags);
    }
    if (enumerator != noRegister)
        context.releaseRegister();
}

// `[a, , b = 1, ...rest] = iterable`: one iterator record; each element
// takes the next value (undefined once the iterator is done), a hole skips
// one. The element stores run in a try region whose catch part closes the
// iterator with the throw pending and throws again; its finally part closes
// an iterator the pattern did not use up.
void emitArrayPatternStore(ArrayPatternNode* pattern, ByteCodeGenerateContext& context, uint16_t source)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    BindingFlags flags = BindingFlags::take(context);
    uint16_t record = context.takeRegister();
    append(context, Record::IteratorGetIterator(0, 1, source, record, noRegister), pattern);
    uint16_t thrown = context.takeRegister();
    size_t runTry = append(context, Record::RunTry(3, thrown, 0, 0, 0), pattern);
    context.flags |= ByteCodeGenerateContext::NeedsExtendedState;
    context.recursiveStatementStack.emplace_back(RecursiveStatementKind::Try, runTry);
    for (NodeListEntry* entry = pattern->elements.begin(); entry; entry = entry->next) {
        uint16_t value = context.takeRegister();
        if (entry->node && entry->node->nodeType() == NodeType::RestElement) {
            Node* argument = static_cast<RestElementNode*>(entry->node)->argument;
            MemberTarget target = prepareMemberTarget(argument, context, flags);
            append(context, Record::CollectRestBinding(record, value), entry->node);
            emitPatternTargetStore(argument, context, value, flags, &target);
            releaseMemberTarget(target, context);
        } else {
            MemberTarget target;
            if (entry->node)
                target = prepareMemberTarget(entry->node, context, flags);
            append(context, Record::IteratorStep(2, value, record), pattern);
            if (entry->node)
                emitPatternTargetStore(entry->node, context, value, flags, &target);
            releaseMemberTarget(target, context);
        }
        context.releaseRegister();
    }
    append(context, Record::LeaveNestedBody(), pattern);
    context.recursiveStatementStack.back().first = RecursiveStatementKind::Catch;
    block->recordAt<Record::RunTry>(runTry)->catchPosition = block->codeSize();
    append(context, Record::IteratorClose(1, record, thrown), pattern);
    append(context, Record::Throw(thrown), pattern);
    append(context, Record::LeaveNestedBody(), pattern);
    context.recursiveStatementStack.pop_back();
    // Finally part: an iterator the pattern did not use up is closed on
    // every way out, a generator's return() resumed at a `yield` in an
    // element included (a non-object result of its return method throws).
    block->recordAt<Record::RunTry>(runTry)->finallyPosition = block->codeSize();
    context.recursiveStatementStack.emplace_back(RecursiveStatementKind::Finally, runTry);
    append(context, Record::IteratorClose(1, record, noRegister), pattern);
    append(context, Record::LeaveNestedBody(), pattern);
    context.recursiveStatementStack.pop_back();
    block->recordAt<Record::RunTry>(runTry)->endPosition = block->codeSize();
    context.releaseRegister();
    context.releaseRegister();
}

// `[a, ...b, , c]`: groups of up to ten operands; a spread's values are
// collected into a marker array whose elements the group's record appends.
void emitArrayWithSpread(ArrayExpressionNode* node, ByteCodeGenerateContext& context, uint16_t dst)
{
    ByteCodeBlock* block = context.byteCodeBlock;
    append(context, Record::NewArray(dst, 0), node);
    block->setFlag(ByteCodeBlock::ClearStackAfterRun, true);
    std::vector<Node*> elements;
    for (NodeListEntry* entry = node->elements.begin(); entry; entry = entry->next)
        elements.push_back(entry->node);
    static constexpr size_t groupSize = 10;
    for (size_t groupStart = 0; groupStart < elements.size(); groupStart += groupSize) {
        size_t count = std::min(groupSize, elements.size() - groupStart);
        Record::DefineArrayElementsWithSpread record(dst, static_cast<uint8_t>(count));
        size_t taken = 0;
        for (size_t index = 0; index < count; index++) {
            Node* element = elements[groupStart + index];
            if (!element) {
                record.elements[index] = noRegister;
                continue;
            }
            uint16_t reg = context.takeRegister();
            taken++;
            if (element->nodeType() == NodeType::SpreadElement) {
                NodeCodeGeneration::emitExpression(static_cast<SpreadElementNode*>(element)->argument, context, reg);
                append(context, Record::CollectSpreadElements(reg, reg), element);
            } else {
                NodeCodeGeneration::emitExpression(element, context, reg);
            }
            record.elements[index] = reg;
        }
        append(context, record, node);
        for (size_t index = 0; index < taken; index++)
            context.releaseRegister();
    }
}

// `for (left of right) body`: the iterator record lives in a register above
// every register of the loop's own code. The loop runs in a try region: its
// catch part closes the iterator with the throw pending (what `return` does
// is ignored) and throws again; its finally part closes an iterator that a
// break, a continue out of the loop or a return left unfinished (a `return`
// result that is not an object is a TypeError). An exception from `next`
// finishes the record, so nothing closes it.
void emitForOf(ForInOrOfStatementNode* node, ByteCodeGenerateContext& context)
{
    // `for await`: the iterator is asynchronous (or wraps a synchronous
    // one), each next result is awaited, and closing awaits the result of
    // the return method.
    bool isAwait = node->isAwait;
    ByteCodeBlock* block = context.byteCodeBlock;
    NodeCodeGenerationSupport::resetCompletionValue(context, node);
    size_t outerBlock = context.lexicalBlockIndex;
    size_t initializedBefore = context.initializedLexicalNames->size();
    bool directAllowed = context.hasFlag(ByteCodeGenerateContext::DirectRegisterAllowed);
    context.setFlag(ByteCodeGenerateContext::DirectRegisterAllowed, false);
    ByteCodeGenerateContext child(context);
    bool reserveCompletion = !context.codeBlock->isFunctionCode() && !child.nextRegister;
    if (reserveCompletion)
        child.takeRegister();
    if (node->left->nodeType() == NodeType::VariableDeclaration) {
        child.setFlag(ByteCodeGenerateContext::InForInOfHead, true);
        NodeCodeGeneration::emitStatement(node->left, child);
        child.setFlag(ByteCodeGenerateContext::InForInOfHead, false);
    }
    uint16_t savedRequired = block->requiredOperandRegisters();
    block->setRequiredOperandRegisters(0);
    uint16_t iterable = NodeCodeGeneration::resultRegister(node->right, child);
    emitForInOfRight(node, child, iterable);
    child.lexicalBlockIndex = outerBlock;
    size_t getIterator = isAwait ? append(child, Record::IteratorDelegate(7, 1, iterable, 0, noRegister), node)
                                 : append(child, Record::IteratorGetIterator(0, 1, iterable, 0, noRegister), node);
    child.releaseRegister();
    // The try region around the loop.
    size_t depthOutside = child.recursiveStatementStack.size();
    uint16_t thrown = child.takeRegister();
    size_t runTry = append(child, Record::RunTry(3, thrown, 0, 0, 0), node);
    child.releaseRegister();
    child.flags |= ByteCodeGenerateContext::NeedsExtendedState;
    child.recursiveStatementStack.emplace_back(RecursiveStatementKind::Try, runTry);
    size_t head = block->codeSize();
    uint16_t value = child.takeRegister();
    size_t stepRecord = SIZE_MAX;
    size_t doneRecord = SIZE_MAX;
    size_t asyncNext = SIZE_MAX;
    size_t asyncResult = SIZE_MAX;
    uint16_t done;
    if (isAwait) {
        asyncNext = append(child, Record::IteratorDelegate(10, 1, 0, value, noRegister), node);
        SuspensionCodeGeneration::emitAwaitRegister(child, node, value);
        done = child.takeRegister();
        asyncResult = append(child, Record::IteratorDelegate(11, 1, 0, value, done), node);
    } else {
        stepRecord = append(child, Record::IteratorStep(2, value, 0), node);
        done = child.takeRegister();
        doneRecord = append(child, Record::IteratorNext(3, 1, 0, done), node);
    }
    size_t exitJump = append(child, Record::JumpIfTrue(SIZE_MAX, done), node);
    child.releaseRegister();
    uint16_t bindingBlock = context.codeBlock->hasBlock(node->iterationBlockIndex) ? node->iterationBlockIndex
                                                                                    : node->headBlockIndex;
    NodeCodeGenerationSupport::enterBlock(child, bindingBlock);
    size_t environment = NodeCodeGenerationSupport::openBlockEnvironment(child, bindingBlock, node);
    emitForInTargetStore(node, child, value);
    child.releaseRegister();
    if (reserveCompletion)
        child.releaseRegister();
    NodeCodeGeneration::emitStatement(node->body, child);
    NodeCodeGenerationSupport::closeBlockEnvironment(child, environment, node);
    child.lexicalBlockIndex = outerBlock;
    child.labelledContinueTarget = head;
    child.labelledContinueDepth = depthOutside + 1;
    append(child, Record::Jump(head), node);
    block->recordAt<Record::JumpIfTrue>(exitJump)->target = block->codeSize();
    append(child, Record::LeaveNestedBody(), node);
    child.recursiveStatementStack.pop_back();
    // Catch part: close with the throw pending, then throw it again.
    block->recordAt<Record::RunTry>(runTry)->catchPosition = block->codeSize();
    child.recursiveStatementStack.emplace_back(RecursiveStatementKind::Catch, runTry);
    size_t closeAfterThrow = append(child, Record::IteratorClose(1, 0, thrown), node);
    append(child, Record::Throw(thrown), node);
    append(child, Record::LeaveNestedBody(), node);
    child.recursiveStatementStack.pop_back();
    // Finally part: close an unfinished iterator.
    block->recordAt<Record::RunTry>(runTry)->finallyPosition = block->codeSize();
    child.recursiveStatementStack.emplace_back(RecursiveStatementKind::Finally, runTry);
    size_t closeRecord = SIZE_MAX;
    size_t asyncClose = SIZE_MAX;
    size_t asyncCloseCheck = SIZE_MAX;
    if (isAwait) {
        uint16_t result = child.takeRegister();
        uint16_t called = child.takeRegister();
        asyncClose = append(child, Record::IteratorDelegate(12, 1, 0, result, called), node);
        size_t skip = append(child, Record::JumpIfFalse(SIZE_MAX, called), node);
        SuspensionCodeGeneration::emitAwaitRegister(child, node, result);
        asyncCloseCheck = append(child, Record::IteratorDelegate(13, 1, 0, result, noRegister), node);
        block->recordAt<Record::JumpIfFalse>(skip)->target = block->codeSize();
        child.releaseRegister();
        child.releaseRegister();
    } else {
        closeRecord = append(child, Record::IteratorClose(1, 0, noRegister), node);
    }
    append(child, Record::LeaveNestedBody(), node);
    child.recursiveStatementStack.pop_back();
    size_t end = block->codeSize();
    block->recordAt<Record::RunTry>(runTry)->endPosition = end;
    uint16_t iterator = block->requiredOperandRegisters();
    block->setRequiredOperandRegisters(std::max<uint16_t>(savedRequired, static_cast<uint16_t>(iterator + 1)));
    block->recordAt<Record::IteratorGetIterator>(getIterator)->second = iterator;
    if (isAwait) {
        block->recordAt<Record::IteratorDelegate>(asyncNext)->first = iterator;
        block->recordAt<Record::IteratorDelegate>(asyncResult)->first = iterator;
        block->recordAt<Record::IteratorDelegate>(asyncClose)->first = iterator;
        block->recordAt<Record::IteratorDelegate>(asyncCloseCheck)->first = iterator;
    } else {
        block->recordAt<Record::IteratorStep>(stepRecord)->first = iterator;
        block->recordAt<Record::IteratorNext>(doneRecord)->first = iterator;
        block->recordAt<Record::IteratorClose>(closeRecord)->first = iterator;
    }
    block->recordAt<Record::IteratorClose>(closeAfterThrow)->first = iterator;
    child.consumeBreakPositions(block, end, depthOutside);
    child.consumeContinuePositions(block, head, depthOutside + 1);
    context.mergeChild(child);
    context.setFlag(ByteCodeGenerateContext::DirectRegisterAllowed, directAllowed);
    context.initializedLexicalNames->resize(initializedBefore);
    context.lexicalBlockIndex = outerBlock;
}

} // namespace LiteralCodeGeneration

} // namespace Kestrone
