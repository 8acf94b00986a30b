#include "kestrone/SipHash.h"

#include <sys/random.h>

#include <random>

namespace Kestrone {

SipHashKey makeSipHashKey()
{
    SipHashKey key { 0, 0 };
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&key);
    size_t filled = 0;
    while (filled < sizeof(key)) {
        ssize_t got = getrandom(bytes + filled, sizeof(key) - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    if (filled < sizeof(key)) {
        // No kernel source (a very old kernel or a sandbox): the C++ library's.
        std::random_device device;
        key.k0 = (uint64_t(device()) << 32) ^ device();
        key.k1 = (uint64_t(device()) << 32) ^ device();
    }
    return key;
}

} // namespace Kestrone
