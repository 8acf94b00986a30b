// Process-wide facts of the engine: the embedder's platform, whether the
// engine is initialised, and the class tags (virtual-table addresses) that hot
// paths compare with an object's first word.
#pragma once

#include <cstddef>

namespace Kestrone {

class PlatformBridge;

class Global {
public:
    static void initialize(PlatformBridge* platform);
    static void finalize();
    static bool isInitialized() { return s_isInitialized; }
    static PlatformBridge* platform() { return s_platform; }

    // Virtual-table addresses of the commonest classes. They stay null until
    // the object classes exist; readers must treat null as "never matches".
    struct ClassTags {
        const void* object = nullptr;
        const void* prototypeObject = nullptr;
        const void* objectPrototypeObject = nullptr;
        const void* objectRareData = nullptr;
        const void* arrayObject = nullptr;
        const void* arrayPrototypeObject = nullptr;
        const void* scriptFunctionObject = nullptr;
        const void* specialisedScriptFunctionObjects[16] = {};
    };
    static const ClassTags& classTags() { return s_classTags; }

private:
    static bool s_isInitialized;
    static PlatformBridge* s_platform;
    static ClassTags s_classTags;
};

// printf-style; hands the format and its arguments once to the platform's
// error logger, adding nothing. Before initialisation it writes to stderr.
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Kestrone
