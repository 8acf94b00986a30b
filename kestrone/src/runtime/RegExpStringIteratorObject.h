// The iterator RegExp.prototype[Symbol.matchAll] answers: every match of a
// matcher object over one subject string, each through RegExpExec.
#pragma once

#include "runtime/IteratorObject.h"

namespace Kestrone {

class String;

class RegExpStringIteratorObject : public IteratorObject {
public:
    // The realm's RegExp String Iterator prototype as prototype (RegExp is
    // installed first when the realm has none yet).
    RegExpStringIteratorObject(ExecutionState& state, bool global, bool fullUnicode, Object* matcher, String* string);

    bool isRegExpStringIteratorObject() const override { return true; }
    // One exec of the matcher; a global iterator steps lastIndex past an
    // empty match (a whole code point when fullUnicode is set).
    std::pair<Value, bool> advance(ExecutionState& state) override;

private:
    bool m_global;
    bool m_fullUnicode;
    bool m_done = false;
    Object* m_matcher;
    String* m_string;
};

} // namespace Kestrone
