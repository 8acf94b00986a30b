// The state every engine operation receives. For now it carries the realm and
// whether the running code is strict; the call-frame fields join when calls
// exist.
#pragma once

namespace Kestrone {

class Context;

class ExecutionState {
public:
    explicit ExecutionState(Context* context)
        : m_context(context)
    {
    }

    ExecutionState(Context* context, bool inStrictMode)
        : m_context(context)
        , m_inStrictMode(inStrictMode)
    {
    }

    Context* context() const { return m_context; }
    bool inStrictMode() const { return m_inStrictMode; }

private:
    Context* m_context;
    bool m_inStrictMode = false;
};

} // namespace Kestrone
