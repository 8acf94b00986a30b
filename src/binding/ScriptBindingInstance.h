// The binding state of one window's script context, as the DOM sees it: the
// operations through which native code makes wrappers, calls script
// functions and makes script values. The window's binding instance
// implements them on its JavaScript context; everything here runs on the
// engine thread.
#pragma once

#include "binding/WebInterfaceIds.h"
#include "platform/memory/Collected.h"
#include "kestrone/ValueRef.h"

#include <cstddef>

namespace Kestrone {
class ObjectRef;
}

namespace Quendril {

class Element;
class ScriptWrappable;
class String;

// A script exception that native code hands back to the script that called
// it: thrown as a pointer; the binding entry points throw the value on.
class ScriptExceptionValue : public Collected {
public:
    explicit ScriptExceptionValue(Kestrone::ValueRef* thrown)
        : value(thrown)
    {
    }
    Kestrone::ValueRef* value { nullptr };
};

class ScriptBindingInstance : public Collected {
public:
    // What a call gave: its result, or (threw set) the exception it threw.
    struct CallOutcome {
        Kestrone::ValueRef* value { nullptr };
        bool threw { false };
    };

    enum class ValueKind {
        Other, // not an object
        Object, // an object that cannot be called
        Callable,
    };

    virtual ~ScriptBindingInstance() = default;

    // A plain object whose extra data is holder and whose prototype is the
    // interface object's prototype; null when creation failed.
    virtual Kestrone::ObjectRef* createWrapper(ScriptWrappable* holder, WebInterface) = 0;
    virtual ValueKind kindOfValue(Kestrone::ValueRef*) = 0;
    // Calls a function; an exception it throws is reported (error event and
    // log) and the call gives undefined.
    virtual Kestrone::ValueRef* callFunction(Kestrone::ValueRef* function, Kestrone::ValueRef* thisValue,
        size_t argumentCount, Kestrone::ValueRef** arguments)
        = 0;
    // Calls object.handleEvent(argument) with the object as this, reporting
    // exceptions the same way.
    virtual Kestrone::ValueRef* callHandleEvent(Kestrone::ValueRef* object, Kestrone::ValueRef* argument) = 0;
    virtual Kestrone::ValueRef* createScriptString(String*) = 0;
    // Compiles an event-handler attribute's text into a function of one
    // parameter "event" with the element as its scope holder; null when the
    // text does not compile.
    virtual Kestrone::ValueRef* compileEventHandler(Element* scope, String* source) = 0;
    // A native error of the given error code (2 TypeError, 4 RangeError...)
    // with the message.
    virtual Kestrone::ObjectRef* createError(int errorCode, String* message) = 0;
    // The value of a wrapper (an object handle) as a script value.
    virtual Kestrone::ValueRef* valueOf(Kestrone::ObjectRef*) = 0;
    // Calls a function (an undefined this stands for the window); an
    // exception it throws is reported as callFunction does and handed back.
    virtual CallOutcome callFunctionHandingBackThrow(Kestrone::ValueRef* function, Kestrone::ValueRef* thisValue,
        size_t argumentCount, Kestrone::ValueRef** arguments)
        = 0;
    // Reads object.acceptNode (at every call) and calls it with the object
    // as this and argument as its one argument; an exception of the read or
    // the call (a value that cannot be called throws a TypeError) is
    // reported and handed back.
    virtual CallOutcome callAcceptNode(Kestrone::ValueRef* object, Kestrone::ValueRef* argument) = 0;

    // Runs a custom element's constructor for an element that already has
    // its script object (an upgrade): the object is the receiver. An
    // exception is reported and handed back. Without a construct of its
    // own, an instance calls the constructor with the object as this.
    virtual CallOutcome constructForUpgrade(Kestrone::ValueRef* constructor, Kestrone::ValueRef* object)
    {
        return callFunctionHandingBackThrow(constructor, object, 0, nullptr);
    }

    // Script values that native objects hand to scripts; each gives null
    // when the instance cannot make it.
    // An array of the values in order.
    virtual Kestrone::ValueRef* createArray(
        Kestrone::ValueRef* const* /* values */, size_t /* count */)
    {
        return nullptr;
    }
    // A plain object with one number property per name, defined in order.
    virtual Kestrone::ValueRef* createNumberObject(
        const char* const* /* names */, const double* /* values */, size_t /* count */)
    {
        return nullptr;
    }
    // A Float32Array or Float64Array over a new buffer holding the values.
    virtual Kestrone::ValueRef* createFloat32ArrayOf(const float* /* values */, size_t /* count */)
    {
        return nullptr;
    }
    virtual Kestrone::ValueRef* createFloat64ArrayOf(const double* /* values */, size_t /* count */)
    {
        return nullptr;
    }
};

} // namespace Quendril
