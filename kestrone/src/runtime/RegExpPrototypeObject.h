// The class of RegExp.prototype objects: the only objects that answer the
// RegExp prototype type test, in any realm. They are not RegExp objects
// (no source, flags or lastIndex).
#pragma once

#include "runtime/PrototypeObject.h"

namespace Kestrone {

class RegExpPrototypeObject : public PrototypeObject {
public:
    RegExpPrototypeObject(ExecutionState& state, Object* prototype)
        : PrototypeObject(state, prototype)
    {
    }

    bool isRegExpPrototypeObject() const override { return true; }
};

} // namespace Kestrone
