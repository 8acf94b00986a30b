// Two entangled message ports made together.
#pragma once

#include "binding/ScriptWrappable.h"

namespace Quendril {

class ExecutionContext;
class MessagePort;

class MessageChannel final : public ScriptWrappable {
public:
    explicit MessageChannel(ExecutionContext*);

    QUENDRIL_WRAPPER_OF(MessageChannel)
    ScriptBindingInstance* scriptBindingInstance() override;

    MessagePort* port1() const { return m_port1; }
    MessagePort* port2() const { return m_port2; }

private:
    // May be null; scriptBindingInstance() then returns null.
    ExecutionContext* m_context;
    // Set once in the constructor: closing a port unlinks the pair, yet both accessors keep
    // returning the same two ports.
    MessagePort* m_port1;
    MessagePort* m_port2;
};

} // namespace Quendril
