// A device plug-in whose handshake fails: the engine unloads it.
#include "binding/deviceapi/XWalkExtensionInterface.h"

extern "C" __attribute__((visibility("default"))) int32_t XW_Initialize(XW_Extension, XW_GetInterface)
{
    return 1;
}
