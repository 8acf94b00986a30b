// The query engine behind querySelector, querySelectorAll, matches and
// closest: parses a selector string once, then finds the elements of a
// root's subtree that match in tree order, or tests one element. Matching
// one complex selector against one element is the style resolver's; this
// file decides which elements are tested, with which scope, and when to
// stop.
//
// Queries on a document with one complex selector first narrow the
// candidates by the rightmost compound (an id, a class or a tag name, all
// interned, so each test is a pointer comparison); every path gives exactly
// the elements of the general walk, in the same order.
#pragma once

#include "core/css/selectors/CSSSelector.h"

namespace Quendril {

class Element;
class Node;
class NodeList;
class String;

class SelectorQuery {
public:
    // Parses selectors for a query from node: SyntaxError (12) for an empty
    // string or one that is not a selector list.
    static void parse(const Node* context, String* selectors, CSSSelectorVector& out);

    // The first match in tree order below root (root itself is not tested).
    static Element* querySelectorFirst(const CSSSelectorVector&, Node* root);
    // A static list of every match below root, in tree order.
    static NodeList* querySelectorAllStatic(const CSSSelectorVector&, Node* root);
    // Whether element matches any selector of the group, with itself as scope.
    static bool selectorGroupMatches(const CSSSelectorVector&, Element*);
    // The element or its nearest ancestor element that matches (each with
    // itself as scope), or null.
    static Element* closest(const CSSSelectorVector&, Element*);

    // The narrowed candidate walks are an optimisation only: off, every
    // query takes the general walk (tests compare the two).
    static void setFastCasesEnabled(bool);
    static bool fastCasesEnabled();
};

} // namespace Quendril
