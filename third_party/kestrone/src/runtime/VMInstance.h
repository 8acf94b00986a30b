// A JavaScript VM. For now it holds what the strings need: the atomic-string
// set, the static strings and the list of reloadable strings. It lives in the
// collected heap; its finalizer runs the destructor.
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/StaticStrings.h"

#include <vector>

namespace Kestrone {

class ReloadableString;

class VMInstance {
public:
    static VMInstance* create();

    AtomicStringMap& atomicStringSet() { return m_atomicStringSet; }
    StaticStrings& staticStrings() { return m_staticStrings; }
    // Not scanned by the collector: the list must not keep its strings alive.
    std::vector<ReloadableString*>& reloadableStrings() { return *m_reloadableStrings; }

    ~VMInstance();

private:
    VMInstance();

    AtomicStringMap m_atomicStringSet;
    StaticStrings m_staticStrings;
    std::vector<ReloadableString*>* m_reloadableStrings;
};

} // namespace Kestrone
