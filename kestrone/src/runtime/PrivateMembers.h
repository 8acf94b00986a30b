// The private members (#names) of objects: kept outside the ordinary
// properties, in records hung off the object's extended side record, one per
// (class key, name). A class key is the constructor of the class that
// declared the name; a class nested in another links to the outer one, and
// code looks a name up through its class and then the enclosing classes.
#pragma once

#include "kestrone/Value.h"

namespace Kestrone {

class ExecutionState;
class Object;
class String;

class PrivateMembers {
public:
    enum class Kind : uint8_t {
        Field,
        Method,
        Getter,
        Setter,
    };

    // Adds a field or method; a getter or setter joins an accessor of the
    // same name that lacks it. Anything else declared twice, or added to a
    // non-extensible object, is a TypeError.
    static void add(ExecutionState& state, Object* object, Object* classKey, String* name, Kind kind, const Value& value);
    // Reads and writes through the first class key, from `classKey` outwards,
    // that declared the name (getters and setters run; methods are read-only).
    static Value read(ExecutionState& state, const Value& object, Object* classKey, String* name);
    static void write(ExecutionState& state, const Value& object, Object* classKey, String* name, const Value& value);

    // Whether the object carries the member `name` declared by `classKey` or
    // an enclosing class (the brand check of `#name in object`).
    static bool has(const Value& object, Object* classKey, String* name);

    // The class key of the class enclosing `classKey`, or null.
    static Object* outerClassKey(Object* classKey);
};

} // namespace Kestrone
