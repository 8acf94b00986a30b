#ifndef StructureReadKeys_h
#define StructureReadKeys_h

#include "platform/memory/GCVector.h"

namespace Quendril {

class Element;
class String;

// The children whose place among their siblings the document's style rules
// read for the elements below them: "li:first-child > p" reads an li's,
// ".a ~ .b span" a .b's. After a child list changes, a style below one of
// the children can depend on the change only when the child is such an
// element (by tag, class or id, as the rules' compounds name it). The
// document's style resolver fills this in when it collects its rules; until
// then, and after a sheet changes, every child counts.
class StructureReadKeys {
public:
    // Every child counts until the next collection.
    void invalidate();
    // The start of a collection: no child counts until one is added.
    void begin();
    void addAny() { m_any = true; }
    void addTag(String* name) { add(m_tags, name); }
    void addClass(String* name) { add(m_classes, name); }
    void addId(String* name) { add(m_ids, name); }

    bool isValid() const { return m_valid; }
    bool mayBeReadBelow(const Element&) const;

private:
    static void add(GCVector<String*>&, String*);

    bool m_valid { false };
    bool m_any { true };
    GCVector<String*> m_tags;
    GCVector<String*> m_classes;
    GCVector<String*> m_ids;
};

} // namespace Quendril

#endif
