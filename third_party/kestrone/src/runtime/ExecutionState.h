// The state every engine operation receives. For now it carries only the
// realm; the call-frame fields join when calls exist.
#pragma once

namespace Kestrone {

class Context;

class ExecutionState {
public:
    explicit ExecutionState(Context* context)
        : m_context(context)
    {
    }

    Context* context() const { return m_context; }

private:
    Context* m_context;
};

} // namespace Kestrone
