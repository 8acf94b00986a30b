// Recognises the common HTML element names without hashing, so that the
// parser can take their static qualified names instead of interning the text.
#pragma once

#include "core/dom/QualifiedName.h"
#include "platform/text/String.h"

#include <cstdint>

namespace Quendril {

// The recognised names, all lower case, at indices 1 to 134 (index 0 is
// unused and stands for "not found").
constexpr uint32_t staticHTMLTagNameCount = 134;
extern const char* const staticHTMLTagNames[staticHTMLTagNameCount + 1];

// The index of the name's bytes among the recognised names, or 0 when they
// are not one of them. Case-sensitive: the tokenizer has already lower-cased
// 'A' to 'Z'. The static-names table maps an index to its qualified name.
uint32_t lookupStaticHTMLTagNameIndex(const LChar* name, uint32_t length);

class StaticNames;

// The static qualified name (HTML namespace, null prefix) of a recognised
// name, or the not-found value: null prefix, empty namespace and empty local
// name. The last argument is unused.
QualifiedName lookupStaticHTMLTagName(const StaticNames&, const LChar* name, uint32_t length, int);

} // namespace Quendril
