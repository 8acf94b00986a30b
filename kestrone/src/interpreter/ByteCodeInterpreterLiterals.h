// The interpreter's routines for object literals, the definitions of class
// bodies, template sites, regular-expression literals and property
// enumeration (for-in and object rest patterns).
#pragma once

#include "bytecode/ByteCodeOpcodes.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class IteratorRecord;

class ByteCodeBlock;
class ExecutionState;
class Object;
class String;

class ByteCodeLiteralRoutines {
public:
    // The object-literal builder occupies this many registers from the
    // builder register on.
    static constexpr size_t builderRegisterCount = 23;

    // BuildObjectLiteral: the start step (creates the object into the
    // destination and prepares the builder) or one entry (a key and a data
    // value or an accessor function).
    static void objectLiteralStep(ExecutionState& state, ByteCodeBlock* block, uint8_t* record, Value* registerFile);
    // NewObject with a builder: the object gets its structure and values.
    static Value finishObjectLiteral(ExecutionState& state, ByteCodeBlock* block, Value* builder);

    // `[key]: value` defined on an object (flag bit 0: name the function
    // value after the key).
    static void defineComputedProperty(ExecutionState& state, const Value& object, const Value& key, const Value& value,
        uint8_t attributes, uint8_t flags);
    // A method of a class body (or a template's `raw`): an own data property.
    static void defineNamedProperty(ExecutionState& state, const Value& object, String* name, const Value& value,
        uint8_t attributes);
    // A getter (flag bit 0) or setter under `key`, named "get key" or "set key".
    static void defineAccessorProperty(
        ExecutionState& state, const Value& object, const Value& key, const Value& function, uint8_t attributes, uint8_t flags);

    // The name a function defined under `key` takes: prefix + key, a symbol
    // as "[description]".
    static String* buildFunctionName(ExecutionState& state, const Value& key, const char* prefix);
    // Defines `name` as the function's "name" (the value only).
    static void setFunctionName(ExecutionState& state, const Value& function, String* name);

    // The template object cached for a site of the block, or an empty value.
    static Value cachedTemplateObject(ByteCodeBlock* block, uint64_t index);
    // Freezes the site's strings array and its raw strings, then caches it.
    static void cacheTemplateObject(ExecutionState& state, ByteCodeBlock* block, uint64_t index, const Value& value);

    // `/source/flags`: a new RegExp object of the running realm.
    // A literal's object; the first evaluation fills the record's site.
    static Value newRegExp(
        ExecutionState& state, ByteCodeBlock* block, void*& siteField, String* source, String* flags);

    // StartPropertyEnumeration: a for-in (flags bit 0 clear) or own-keys
    // enumerator over ToObject(value).
    static Value createPropertyEnumerator(ExecutionState& state, const Value& value, uint8_t flags);
    // JumpIfEnumerationDone: whether the keys are used up (then the
    // enumerator lets go of them).
    static bool enumeratorDone(ExecutionState& state, const Value& enumerator);
    static Value nextEnumeratedKey(const Value& enumerator);
    static void enumeratorExcludeKey(ExecutionState& state, const Value& enumerator, const Value& key);
    // CollectRestBinding over an own-keys enumerator: a new object with the
    // properties whose keys no member took.
    static Value collectRestObject(ExecutionState& state, const Value& enumerator);

    // DefineClass: one step of a class definition (creating the constructor
    // and prototype, recording fields, defining static fields, running static
    // blocks).
    static void classStep(ExecutionState& state, ByteCodeBlock* block, uint8_t* record, Value* registerFile);
    // `super(...)` in a derived constructor: the result becomes the frame's this.
    static Value superCall(ExecutionState& state, ByteCodeBlock* block, size_t argc, Value* argv, Value* registerFile);

    // After NewClosure: a method gets its home object, and every function
    // made inside a class body the class whose private names it may use
    // (from its home, or from the running function that creates it).
    static void attachClassScope(const Value& closure, const Value& homeObject, const Value& runningFunction);
    // `#name` of an object, through the running function's class.
    static Value readPrivateMember(ExecutionState& state, const Value& object, String* name, const Value& runningFunction);
    static void writePrivateMember(
        ExecutionState& state, const Value& object, String* name, const Value& value, const Value& runningFunction);
    // The base of `super.name`: the prototype of the running method's home object (null too).
    static Value superBase(ExecutionState& state, const Value& runningFunction);
    static Value superGet(ExecutionState& state, const Value& base, const Value& key, const Value& thisValue);
    static void superSet(ExecutionState& state, const Value& base, const Value& key, const Value& value, const Value& thisValue);

    // IteratorAction: 0 get an iterator record, 1 close it (a register
    // holding a thrown value says a throw is pending), 2 step and value
    // (undefined at the end), 3 whether the record is done.
    static void iteratorAction(ExecutionState& state, uint8_t* record, Value* registerFile);
    static void iteratorDelegate(ExecutionState& state, Record::IteratorDelegate* action, Value* registerFile);
    static void asyncIterationStep(
        ExecutionState& state, Record::IteratorDelegate* action, IteratorRecord* record, Value* registerFile);
    // CollectRestBinding: the rest of an iterator record (an array) or of an
    // own-keys enumerator (an object).
    static Value collectRest(ExecutionState& state, const Value& source);
    // DefineArrayElementsWithSpread: appends values, holes and the elements of markers.
    static void arrayLiteralDefineWithSpread(
        ExecutionState& state, const Value& array, size_t count, const uint16_t* elements, Value* registerFile);
};

} // namespace Kestrone
