// The scope of a script call that may queue custom-element reactions (a
// member marked [CEReactions]), and of the element factory and the parser
// around the script elements it hands over: a record on the caller's stack
// that becomes the current scope while the call runs. Elements whose
// reaction queues receive work while it is current go on its element queue;
// when the call ends (also when an exception leaves it) their reactions run,
// then the scope before it becomes current again, so nested calls form a
// stack. Engine thread only.
#pragma once

#include "platform/memory/GCVector.h"

namespace Quendril {

class Element;

class CustomElementReactionScope {
public:
    CustomElementReactionScope()
        : m_previous(s_current)
    {
        s_current = this;
    }
    ~CustomElementReactionScope();
    CustomElementReactionScope(const CustomElementReactionScope&) = delete;
    CustomElementReactionScope& operator=(const CustomElementReactionScope&) = delete;

    // The innermost open scope, null outside every [CEReactions] call.
    static CustomElementReactionScope* current() { return s_current; }
    CustomElementReactionScope* previous() const { return m_previous; }

    // An element whose reaction queue received work (no duplicate check).
    void enqueueElement(Element* element) { m_elementQueue.append(element); }

private:
    CustomElementReactionScope* m_previous;
    // On the stack with the scope: the collector sees the array through it.
    GCVector<Element*> m_elementQueue;
    static CustomElementReactionScope* s_current;
};

} // namespace Quendril
