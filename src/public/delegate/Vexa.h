// The host's entry points: start and stop the engine, set the collection
// frequency, ask for the version. Each has a plain exported twin for hosts
// that cannot call class members.
#pragma once

#include "VexaExport.h"

namespace VexaDelegate {

class VEXA_EXPORT Vexa {
public:
    // Starts the engine thread (once per process) and builds the engine on it
    // with `dataDirectory` for the cookie jar and the web-storage file.
    // Initialising twice is a fatal error.
    static void Initialize(const char* dataDirectory);
    // Tears the engine down on its thread; the thread itself stays. Fatal
    // before Initialize or while a web view is alive.
    static void Finalize();
    static bool IsInitialized();
    // The collector's free-space divisor: larger values collect more often.
    // 0 is ignored.
    static void SetGCFrequency(unsigned char divisor);
    static unsigned char GetGCFrequency();
    // Writes 1, 3 and 7 through the pointers that are not null.
    static void GetVersion(int* major, int* minor, int* patch);
};

} // namespace VexaDelegate

extern "C" {
VEXA_EXPORT void VexaDelegate_Vexa_Initialize(const char* dataDirectory);
VEXA_EXPORT bool VexaDelegate_Vexa_IsInitialized();
VEXA_EXPORT void VexaDelegate_Vexa_Finalize();
VEXA_EXPORT unsigned char VexaDelegate_Vexa_GetGCFrequency();
VEXA_EXPORT void VexaDelegate_Vexa_SetGCFrequency(unsigned char divisor);
VEXA_EXPORT void VexaDelegate_Vexa_GetVersion(int* major, int* minor, int* patch);
}
