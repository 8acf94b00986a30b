// What the generated unit of a web interface tells the binding instance: its
// name, number and parent, how its interface object is called, and its
// constants, attributes and operations. The instance builds interface
// objects, their prototypes and wrappers from it (one shape for all units).
#pragma once

#include "kestrone/ObjectRef.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class ScriptWrappable;

// A constant: an int32 number, or an unsigned one for values above that
// range (NodeFilter.SHOW_ALL reads 4294967295, not -1).
struct InterfaceConstant {
    const char* name;
    int64_t value;
};

struct InterfaceAttribute {
    const char* name;
    Kestrone::FunctionObjectRef::NativeFunctionPointer getter;
    Kestrone::FunctionObjectRef::NativeFunctionPointer setter; // null when read-only
    // Defined on each wrapper (enumerable, not configurable) instead of the
    // prototype.
    bool unforgeable;
};

struct InterfaceOperation {
    const char* name;
    Kestrone::FunctionObjectRef::NativeFunctionPointer function;
    uint8_t length;
    bool isStrict;
    bool isStatic;
    // A data property of each wrapper (not writable, enumerable, not
    // configurable) instead of the prototype.
    bool unforgeable;
};

enum InterfaceFlag : unsigned {
    // The window: members go on the global object, not the prototype.
    InterfaceFlagGlobal = 1,
    // A legacy factory (Image, Option): chained to the interface object of
    // its parent.
    InterfaceFlagLegacyFactory = 4,
    // Pair iteration: Symbol.iterator is the entries function.
    InterfaceFlagPairIterable = 8,
    // The prototype gets Symbol.unscopables even when no member is
    // unscopable (every element interface).
    InterfaceFlagUnscopables = 16,
};

enum class InterfacePrototypeKind : uint8_t {
    Object,
    Error,
};

struct InterfaceDescriptor {
    const char* name;
    int16_t number;
    int16_t parent; // -1 for none
    unsigned flags;
    InterfacePrototypeKind prototypeKind;
    const InterfaceConstant* constants;
    size_t constantCount;
    const InterfaceAttribute* attributes;
    size_t attributeCount;
    const InterfaceOperation* operations;
    size_t operationCount;
    const char* const* unscopables;
    size_t unscopableCount;
    // Null: calling or constructing throws "Illegal constructor".
    Kestrone::FunctionObjectRef::NativeFunctionWithNewTargetPointer constructor;
    size_t constructorLength;
    // An iterator: entries, keys, values and forEach, in that order;
    // Symbol.iterator is the values function, or the entries function of a
    // pair iterator. Null for none.
    const Kestrone::FunctionObjectRef::NativeFunctionPointer* iterable;
    // Wrappers that serve indexed or named properties are exposable objects
    // with these callbacks; all null for plain wrappers.
    Kestrone::ExposableObjectGetOwnPropertyCallback getOwnProperty;
    Kestrone::ExposableObjectDefineOwnPropertyCallback defineOwnProperty;
    Kestrone::ExposableObjectEnumerationCallback enumeration;
    Kestrone::ExposableObjectDeleteOwnPropertyCallback deleteOwnProperty;
};

// The descriptor of an interface number; null for an unused number.
const InterfaceDescriptor* interfaceDescriptor(unsigned number);
// The interface numbers of the window globals, in installation order.
extern const uint16_t windowGlobalInterfaces[];
extern const unsigned windowGlobalCount;

} // namespace Quendril
