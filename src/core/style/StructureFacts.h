// What the selectors matched against an element read of the element's own
// place among its siblings and of its children, so that style sharing can
// let two siblings share a style exactly when those reads answer alike.
// Rules such as "td > :first-child" test :first-child on every element; a
// sibling that is not a first child either answers as the earlier one did
// and would match the same rules, or it does not and gets its own style.
#pragma once

#include <cstdint>

namespace Quendril {

class Element;

class StructureFacts {
public:
    // The structural pseudo-classes told apart by their answer alone.
    enum Test : uint32_t {
        Empty = 0,
        FirstChild,
        LastChild,
        OnlyChild,
        FirstOfType,
        LastOfType,
        OnlyOfType,
        TestCount,
    };
    // The record (16 bits, ComputedStyle::structureFacts): bit t for each
    // test made on the element itself, and two flags.
    static constexpr uint32_t kTestedMask = (1u << TestCount) - 1;
    // A structural pseudo-class or a sibling combinator was tried on an
    // ancestor or on another element reached from the element: siblings
    // read the same of their common ancestors, children of other parents
    // need not.
    static constexpr uint32_t kReadOtherElements = 1u << 14;
    // The element's own position was read beyond the tests above
    // (:nth-child() and the like, or a sibling combinator from the element):
    // no other element answers alike for certain.
    static constexpr uint32_t kReadOwnPosition = 1u << 15;

    // The answer of the test for the element.
    static bool evaluate(const Element*, Test);
    // Whether the two elements answer every test recorded in facts alike.
    static bool sameAnswers(uint32_t facts, const Element*, const Element*);
};

} // namespace Quendril
