// Functions of the host's wrapper library that the engine calls. A real host
// loads its wrapper library beside the engine; test programs and sample hosts
// link the stand-in in this folder.
#pragma once

namespace Vexa {

class WebContainer {
public:
    // Wraps an engine container (passed untyped) in the host's own object.
    static void* CreateWebContainer(void* container);
};

class CookieManager {
public:
    // Lets the host drop its cookie-manager wrapper while the engine shuts down.
    static void Destroy();
};

} // namespace Vexa
