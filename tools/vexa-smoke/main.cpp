// A small smoke program: loads libvexa.so like a host does, starts the engine
// through the embedding API, prints its version and stops it again.
#include "delegate/Vexa.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    std::string dataDirectory;
    if (argc > 1) {
        dataDirectory = argv[1];
    } else {
        char pattern[] = "/tmp/vexa-smoke-XXXXXX";
        if (!mkdtemp(pattern)) {
            perror("mkdtemp");
            return 1;
        }
        dataDirectory = pattern;
    }

    VexaDelegate::Vexa::Initialize(dataDirectory.c_str());
    int major = 0, minor = 0, patch = 0;
    VexaDelegate::Vexa::GetVersion(&major, &minor, &patch);
    printf("Vexa %d.%d.%d (data directory %s)\n", major, minor, patch, dataDirectory.c_str());
    VexaDelegate::Vexa::Finalize();
    printf("finalized: %s\n", VexaDelegate::Vexa::IsInitialized() ? "no" : "yes");
    return 0;
}
