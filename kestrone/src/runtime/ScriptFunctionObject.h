// Function objects whose code is script: the code block of the function (its
// place in the script's code-block tree), the environment it closed over, and
// for arrows the this value of the code that created them. The byte code is
// generated on the first call and shared by every closure of the code block.
#pragma once

#include "runtime/Object.h"

namespace Kestrone {

class CodeBlockInfo;
class DeclarativeEnvironmentRecord;
class FunctionEnvironmentRecord;
class InterpretedCodeBlock;
class LexicalEnvironment;
class String;

class ScriptFunctionObject final : public Object {
public:
    // A closure of `codeBlock` over `outer`. Once the realm knows the
    // structure its functions start with, the values of that structure's
    // properties go in the closure's own block after its fields (and after
    // an arrow's this value): a plain function is then one allocation.
    static ScriptFunctionObject* make(
        ExecutionState& state, CodeBlockInfo* codeBlock, LexicalEnvironment* outer, const Value& lexicalThis);

    // The closure of a function expression or arrow created by running code:
    // a named function expression sees its own name in an environment of its
    // own between the closure and `outer`.
    static ScriptFunctionObject* create(
        ExecutionState& state, CodeBlockInfo* codeBlock, LexicalEnvironment* outer, const Value& thisValue);

    // Where the values of the remembered structure sit in a closure's block
    // (the block may end there: a closure made without them).
    static const char* blockValuesPlace(const Object* closure);

    bool isFunctionObject() const override { return true; }
    bool isScriptFunctionObject() const override { return true; }
    // The same answer by the virtual table alone (the class has no
    // subclasses): the interpreter asks it of every callee. Takes any
    // collected value.
    static bool isScriptFunction(const PointerValue* value)
    {
        return *reinterpret_cast<const void* const*>(value) == s_classTag;
    }
    bool isCallable() const override { return true; }
    // Plain functions construct; arrows, methods, generators and async
    // functions do not.
    bool isConstructor() const override;

    CodeBlockInfo* codeBlock() const { return m_codeBlock; }
    // Every function written inside a class body knows the class (its
    // private names); methods also get their home object.
    Object* classKey() const { return m_classScope ? m_classScope->classKey : nullptr; }
    void setClassScope(Object* homeObject, Object* classKey);
    // Whether `value` is a function of this class that knows a class or a
    // home object (the functions it makes inherit them); most are neither.
    static bool hasClassScope(const Value& value)
    {
        if (!value.isObject() || !isScriptFunction(value.asPointerValue()))
            return false;
        auto* function = static_cast<const ScriptFunctionObject*>(static_cast<const Object*>(value.asPointerValue()));
        return function->classKey() || function->homeObject();
    }
    // The realm of the function's script.
    Context* getFunctionRealm(ExecutionState& state) override;
    // The text of the script the code block was parsed from: the source of
    // the nearest code block up the tree that is a script's own (eval code
    // is a script of its own inside its caller's tree).
    String* source() const;
    // The environment the function closed over.
    LexicalEnvironment* outerEnvironment() const { return m_outer; }
    // The object whose prototype `super` property lookups in the function
    // start from (methods of classes and object literals); null for others.
    Object* homeObject() const { return m_classScope ? m_classScope->homeObject : nullptr; }
    void setHomeObject(Object* object);

    // Runs the function under the native stack guard. Sloppy functions see
    // the realm's global object for an undefined or null this value and a
    // wrapper object for a primitive one; arrows the this value of their
    // creator. Missing arguments are undefined.
    Value call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv) override;
    // A new object whose prototype is newTarget's "prototype" (when an
    // object, else the realm's Object.prototype) runs the function as its
    // receiver; an object the function returns replaces it.
    Value construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget) override;
    // The two ends of a construct around the run of the body: the receiver
    // (an object whose prototype is the target's "prototype", as above), and
    // the answer (an object the body returned, else the receiver; the
    // function learns how many properties its objects get).
    Object* createConstructReceiver(ExecutionState& state, Object* target);
    Value finishConstruct(Object* receiver, const Value& result);
    // The function's "prototype" property: read from its slot while the
    // structure still has it there, by the generic lookup otherwise (every
    // `new` and `instanceof` reads it).
    Value prototypeProperty(ExecutionState& state);
    // Where a constructor's own "prototype" sits: it is defined third, after
    // "length" and "name", and being non-configurable it is never deleted
    // nor turned into an accessor.
    static constexpr size_t prototypePropertySlot = 2;
    // The same for any structure, making the object on its first read (kept
    // out of line: the common slot read then needs no frame of its own).
    Value lookUpPrototypeProperty(ExecutionState& state);
    // A constructor's "prototype" object is made on the first read of the
    // property: a fresh object of the function's realm whose "constructor"
    // is the function, stored in value slot `index`.
    Value materializePrototype(ExecutionState& state, size_t index);
    // Once that slot holds a value: a function of the remembered
    // constructor structure takes the one where "prototype" is a plain data
    // property (read from inline caches like any other).
    void settlePrototype();
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override;
    // The arguments object of a call of this function made after the call
    // began, for code that makes it on demand: the object the call would have
    // bound, with argv as its elements (the caller passes the parameters'
    // values for the elements tied to them) and none tied to the call's
    // record, which may live in the call's frame.
    Value createArgumentsObject(ExecutionState& state, size_t argc, Value* argv);

private:
    // `blockValues` is the room for the values of the remembered structure
    // at the end of the closure's block (null when there is none);
    // `constructor` says whether the code constructs.
    ScriptFunctionObject(ExecutionState& state, CodeBlockInfo* codeBlock, LexicalEnvironment* outer,
        StoredValue* blockValues, bool constructor);
    // A closure whose structure, prototype and values its maker chose.
    ScriptFunctionObject(CodeBlockInfo* codeBlock, LexicalEnvironment* outer, ObjectStructure* structure,
        Object* prototype, StoredValue* values)
        : Object(ClassTagOnly)
        , m_codeBlock(codeBlock)
        , m_outer(outer)
    {
        m_structure = structure;
        m_prototypeOrRareData = prototype;
        m_values = values;
    }
    // An arrow's this value: the code that created it ran with it. It sits
    // in the word after the fields, which only arrows have.
    const Value& lexicalThis() const
    {
        return *reinterpret_cast<const Value*>(reinterpret_cast<const char*>(this) + sizeof(ScriptFunctionObject));
    }
    // make's body, inlined into make and create: a plain function of a
    // realm that knows its structure is written straight into its block,
    // any other closure goes to makeSlowly.
    static ScriptFunctionObject* makeInFrame(
        ExecutionState& state, CodeBlockInfo* codeBlock, LexicalEnvironment* outer, const Value& lexicalThis);
    // make's way for every closure but a plain one of a realm that knows its
    // structure: the properties defined one by one until the realm knows it.
    static ScriptFunctionObject* makeSlowly(
        ExecutionState& state, CodeBlockInfo* codeBlock, LexicalEnvironment* outer, const Value& lexicalThis);
    // How many values the remembered structure of closures of `codeBlock`
    // has (0 while the realm knows none, and for generators).
    static size_t rememberedValueCount(Context* context, const CodeBlockInfo* codeBlock, bool constructor);

    // Used only to read the class tag.
    explicit ScriptFunctionObject(ClassTagOnlyTag tag)
        : Object(tag)
    {
    }
    // This class's virtual table, read from a probe when the library loads.
    static const void* const s_classTag;
    static const void* readClassTag();

    // Function.prototype, or the prototype of the generator or async kind.
    static Object* functionPrototypeOfKind(ExecutionState& state, CodeBlockInfo* codeBlock);
    // Class constructors run their code with the new.target of their `new`.
    friend class ClassConstructorObject;
    // The call with new.target (null for a plain call).
    Value run(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    // The bindings of a call's parameters, vars, lexical names and
    // functions in `record` and the register slots.
    void bindCall(ExecutionState& calleeState, InterpretedCodeBlock* code, FunctionEnvironmentRecord* record,
        LexicalEnvironment* environment, Value* slots, size_t argc, Value* argv);
    // Generators, async functions and async generators: the body runs under
    // a pauser, up to its first pause, and the call answers the generator
    // object or the promise.
    Value runSuspendable(ExecutionState& state, InterpretedCodeBlock* code, const Value& thisValue, size_t argc, Value* argv);
    // Creates the call's arguments object and binds it to "arguments".
    void bindArgumentsObject(ExecutionState& state, InterpretedCodeBlock* code, DeclarativeEnvironmentRecord* record,
        Value* slots, size_t argc, Value* argv);

    // What only functions written in a class body or an object literal's
    // methods have, apart from the object (most closures have neither):
    // made on the first one set.
    struct ClassScope {
        Object* homeObject;
        Object* classKey;
    };
    ClassScope* ensureClassScope();

    // Three words after the object's: every closure of a loaded script is
    // one, so a plain function with its three values takes 80 bytes (the
    // collector's blocks go by 16), as does an arrow with its this value
    // and two values.
    CodeBlockInfo* m_codeBlock;
    LexicalEnvironment* m_outer;
    ClassScope* m_classScope = nullptr;
};

} // namespace Kestrone
