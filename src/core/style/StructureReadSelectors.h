#ifndef StructureReadSelectors_h
#define StructureReadSelectors_h

#include "core/css/selectors/CSSSelector.h"

namespace Quendril {

class String;
class StructureReadKeys;

// The name a compound is bucketed by: its id, else its class, else its tag
// (the last of each kind it holds); a null name when it holds none. The
// compound starts at item `start` of selector.
struct CompoundKey {
    CSSSimpleSelector::Kind kind;
    String* name;
};
CompoundKey compoundKeyOf(const CSSSelectorList& selector, size_t start);

// Adds to keys the compounds of selector that read an ancestor's place
// among its siblings: a compound left of a child or descendant combinator
// that holds a structural pseudo-class, or that starts a run of sibling
// combinators. Each is added by its id, class or tag (as rules are
// bucketed), or as any element when it names none.
void noteStructureReads(const CSSSelectorList& selector, StructureReadKeys& keys);

} // namespace Quendril

#endif
