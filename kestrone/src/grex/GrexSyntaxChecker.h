// The syntax check of regular-expression literals: the pattern parser with a
// delegate that builds nothing, and the flag parser that never throws.
#pragma once

#include "grex/GrexErrorCode.h"
#include "grex/GrexParser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kestrone {
class String;
}

namespace RUZ {
namespace Grex {

class SyntaxChecker {
public:
    void addPatternCharacter(uint32_t) { }
    void addBuiltInClass(uint32_t, bool) { }
    void addLineStartAssertion() { }
    void addLineEndAssertion() { }
    void addWordBoundaryAssertion(bool) { }
    void addBackReference(uint32_t) { }
    void addNamedBackReference(const std::u16string&) { }
    void addNamedForwardReference(const std::u16string&) { }
    void beginGroup(bool, bool, const std::u16string&) { }
    void beginLookaround(bool, bool) { }
    void endGroup() { }
    void quantifyLastAtom(uint32_t, uint32_t, bool) { }
    void addAlternative(bool) { }
    void beginCharacterClass(bool) { }
    void addClassCharacter(uint32_t) { }
    void addClassRange(uint32_t, uint32_t) { }
    void addClassBuiltIn(uint32_t, bool) { }
    void addClassStrings(const std::vector<std::u32string>&) { }
    void setClassSetOperation(ClassSetOperation) { }
    void beginNestedClass() { }
    void endNestedClass(bool) { }
    void endCharacterClass() { }
    void resetForReparse() { }
};

// The option bits of a flags text (d, g, i, m, s, u, v, y), or null for an
// unknown or repeated letter, or u together with v. A null text is no flags.
std::optional<uint8_t> flagsFromString(Kestrone::String* flags);

// The first fault of a literal's body under its flags, NoError when valid.
ErrorCode checkSyntax(Kestrone::String* pattern, Kestrone::String* flags);

// The parse mode a flag set asks for.
ParseMode parseModeForFlags(uint8_t flags);

} // namespace Grex
} // namespace RUZ
