// The placement hash of a VM's atom set: SipHash-1-3 of a string's text under
// a key drawn at random once per process. stringHash is a plain polynomial
// for which a script can make any number of different texts with one value;
// without the key those texts cannot be predicted to collide here. Latin-1
// and 16-bit storage of the same text hash alike (16-bit units that all fit
// in a byte are hashed as bytes).
#pragma once

#include "runtime/String.h"

#include <cstdint>

namespace Kestrone {

uint64_t seededStringHash(const StringBufferAccess& access);

} // namespace Kestrone
