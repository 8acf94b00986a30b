// The process-wide registry of loaded plug-ins: by name (the requested one
// and the plug-in's own), and the set of every registered name and entry
// point, which a second plug-in may not reuse. Engine thread.
#pragma once

#include <map>
#include <set>
#include <string>

namespace zeph {
namespace xwalk {

class Extension;

class ExtensionManager {
public:
    static ExtensionManager& GetInstance();

    // Records the plug-in under its own name with its entry points; false
    // (warned) when the name or an entry point is taken, or for null.
    bool RegisterExtension(Extension*);

    Extension* find(const std::string& name) const;
    void store(const std::string& name, Extension* extension) { m_extensions[name] = extension; }

private:
    ExtensionManager() = default;

    std::map<std::string, Extension*> m_extensions;
    std::set<std::string> m_names;
};

} // namespace xwalk
} // namespace zeph
