// A realm. For now it holds its VM and the VM's static strings; globals,
// structures and the rest join as they are built.
#pragma once

namespace Kestrone {

class StaticStrings;
class VMInstance;

class Context {
public:
    explicit Context(VMInstance* instance);

    VMInstance* vmInstance() const { return m_instance; }
    StaticStrings& staticStrings() const { return *m_staticStrings; }

private:
    VMInstance* m_instance;
    StaticStrings* m_staticStrings;
};

} // namespace Kestrone
