#ifndef StructureReadSelectors_h
#define StructureReadSelectors_h

namespace Quendril {

class CSSSelectorList;
class StructureReadKeys;

// Adds to keys the compounds of selector that read an ancestor's place
// among its siblings: a compound left of a child or descendant combinator
// that holds a structural pseudo-class, or that starts a run of sibling
// combinators. Each is added by its id, class or tag (as rules are
// bucketed), or as any element when it names none.
void noteStructureReads(const CSSSelectorList& selector, StructureReadKeys& keys);

} // namespace Quendril

#endif
