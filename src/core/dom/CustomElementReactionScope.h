// The scope of a script call that may queue custom-element reactions (a
// member marked [CEReactions]): a record on the caller's stack that becomes
// the current scope while the call runs and, when it ends (also when an
// exception leaves the call), makes the scope before it current again, so
// nested calls form a stack. Reactions are not queued yet: the scope only
// keeps the stack. Engine thread only.
#pragma once

namespace Quendril {

class CustomElementReactionScope {
public:
    CustomElementReactionScope()
        : m_previous(s_current)
    {
        s_current = this;
    }
    ~CustomElementReactionScope() { s_current = m_previous; }
    CustomElementReactionScope(const CustomElementReactionScope&) = delete;
    CustomElementReactionScope& operator=(const CustomElementReactionScope&) = delete;

    // The innermost open scope, null outside every [CEReactions] call.
    static CustomElementReactionScope* current() { return s_current; }
    CustomElementReactionScope* previous() const { return m_previous; }

private:
    CustomElementReactionScope* m_previous;
    static CustomElementReactionScope* s_current;
};

} // namespace Quendril
