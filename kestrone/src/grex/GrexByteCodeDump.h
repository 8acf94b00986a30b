// The byte code of a compiled pattern as text, one term a line, for people
// and tests: the body's list, then every block in the order the compiler
// finished them.
#pragma once

#include <string>

namespace RUZ {
namespace Grex {

class CompiledPattern;
struct CompiledDisjunction;
struct CompiledTerm;

// One term: its kind and the fields the kind uses (the character or case
// forms, {min,max} and ? for lazy, @inputPosition, /frameLocation, next/end
// of chain terms, span of open and close terms, counts, and the flags).
std::string dumpCompiledTerm(const CompiledPattern&, const CompiledTerm&);

// The terms of a list, "index term" a line.
std::string dumpCompiledDisjunction(const CompiledPattern&, const CompiledDisjunction&);

// "body groups=G frame=F", its terms, then "block K groups=G frame=F" and the
// terms of each block.
std::string dumpCompiledPattern(const CompiledPattern&);

} // namespace Grex
} // namespace RUZ
