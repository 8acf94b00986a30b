// The tag-name collections made so far, by root and interned name, held
// weakly: a collection lives only while script or native code keeps it, and
// while it lives the same name on the same root finds it again. The roots
// themselves keep nothing, so an element that is asked once for its
// descendants (a copied subtree's "*" and "script") stays as small as it
// was. The collections check the tree-change counts instead of being
// invalidated by their roots (CollectionCore::setChecksTreeVersions).
#pragma once

namespace Quendril {

class HTMLCollection;
class Node;
class String;

class TagNameCollectionCache {
public:
    // The live collection of root and the interned name, or null.
    static HTMLCollection* find(const Node* root, const String* name);
    // Keeps collection as the one of root and name (find gave null).
    static void add(const Node* root, const String* name, HTMLCollection* collection);
};

} // namespace Quendril
