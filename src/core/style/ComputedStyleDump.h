// A readable text of a computed style for tests and debugging: the bit
// fields, the inherited values, the shared block (or "shared: defaults"),
// then one line per rare-data entry by kind, lengths written as text.
#pragma once

#include <string>

namespace Quendril {

class ComputedStyle;

std::string dumpComputedStyle(const ComputedStyle&);

} // namespace Quendril
