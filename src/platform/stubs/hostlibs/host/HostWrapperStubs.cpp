#include "platform/stubs/hostlibs/host/HostWrapper.h"

namespace Vexa {

// The stand-in host keeps no wrapper objects: the container is its own handle.
void* WebContainer::CreateWebContainer(void* container)
{
    return container;
}

void CookieManager::Destroy()
{
}

} // namespace Vexa
