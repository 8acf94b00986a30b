#include "core/dom/CustomElementReactionScope.h"

#include "core/dom/CustomElementRegistry.h"

namespace Quendril {

CustomElementReactionScope* CustomElementReactionScope::s_current = nullptr;

CustomElementReactionScope::~CustomElementReactionScope()
{
    // Reactions run while this scope is still current: what they queue goes
    // on this queue and runs in the same pass.
    if (!m_elementQueue.isEmpty())
        CustomElementRegistry::invokeReactions(m_elementQueue);
    s_current = m_previous;
}

} // namespace Quendril
