// Resident pages of anonymous memory that hold only zeros, given back to the
// kernel. The collector clears its tables as it sets them up (its four
// black-list tables alone are 128 KiB) although fresh anonymous memory
// already reads as zero, and the clearing keeps those pages resident until a
// collection needs them (an empty script's peak is about 2.3 MB).
#pragma once

#include <cstddef>

namespace Kestrone {

class ZeroPages {
public:
    // Gives back every resident page of the process's unnamed private
    // writable mappings whose bytes are all zero, and returns how many. A
    // page given back reads as zero again at its next touch, so nothing the
    // program sees changes, provided no other thread writes to such a page
    // meanwhile: call it while the calling thread is the only one running.
    static size_t giveBack();
};

} // namespace Kestrone
