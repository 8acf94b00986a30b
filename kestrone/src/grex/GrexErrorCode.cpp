/*
 * Maps a numeric error code to fixed text by direct indexing, with one prefix joined to the
 * messages at compile time. The table has static storage, so callers get a pointer that they must
 * not free.
 */
#include "grex/GrexErrorCode.h"

namespace RUZ {
namespace Grex {

namespace {

#define PREFIX "Invalid regular expression: "
// The order must follow the enumerators, since the index is the only link: code 3 yields the text
// at index 3, nothing to repeat.
const char* const messages[errorCodeCount] = {
    nullptr,
    PREFIX "regular expression too large",
    PREFIX "numbers out of order in {} quantifier",
    PREFIX "nothing to repeat",
    PREFIX "number too large in {} quantifier",
    PREFIX "incomplete {} quantifier for Unicode pattern",
    PREFIX "invalid quantifier",
    PREFIX "missing )",
    PREFIX "unmatched ] or } bracket for Unicode pattern",
    PREFIX "unmatched parentheses",
    PREFIX "unrecognized character after (?",
    PREFIX "invalid group specifier name",
    PREFIX "duplicate group specifier name",
    PREFIX "missing terminating ] for character class",
    PREFIX "range out of order in character class",
    PREFIX "invalid range in character class for Unicode pattern",
    PREFIX "missing terminating } for class string disjunction",
    PREFIX "\\ at end of pattern",
    PREFIX "invalid Unicode \\u escape",
    PREFIX "invalid Unicode code point \\u{} escape",
    PREFIX "invalid backreference for Unicode pattern",
    PREFIX "invalid \\k<> named backreference",
    PREFIX "invalid escaped character for Unicode pattern",
    PREFIX "invalid octal escape for Unicode pattern",
    PREFIX "invalid \\c escape for Unicode pattern",
    PREFIX "invalid property expression",
    PREFIX "too many nested disjunctions",
    PREFIX "pattern exceeds string length limits",
    PREFIX "invalid flags",
    PREFIX "invalid operation in class set",
    PREFIX "negated class set may contain strings",
    PREFIX "invalid class set character",
};
#undef PREFIX

} // namespace

const char* errorMessage(unsigned code)
{
    // A wider status is cut to its low byte first: 0x103 gives code 3, while 0x120 gives 32, which
    // is past the table and yields null.
    code &= 0xFF;
    return code < errorCodeCount ? messages[code] : nullptr;
}

} // namespace Grex
} // namespace RUZ
