// Functions of the host's wrapper library that the engine calls: libvexa.so
// needs a definition of each when a program links it. A host with a wrapper
// library of its own links that library; any other host links
// libvexa-host-defaults.a (pkg-config's vexa does), whose definitions keep
// no wrapper objects.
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
