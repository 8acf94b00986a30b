// Nodes that hold text: text, CDATA sections, comments and processing
// instructions. Offsets into the data are UTF-16 code units.
#pragma once

#include "core/dom/Node.h"

namespace Quendril {

class CharacterData : public Node {
public:
    bool isCharacterData() const override { return true; }
    bool canHaveChildren() const override { return false; }

    String* data() const { return m_data; }
    // Replaces the data and tells the parent (style and script elements
    // react to their text changing).
    void setData(String*);
    // Appends to the data (merging adjacent text nodes).
    void appendData(String*);

protected:
    CharacterData(Document*, String* data);

private:
    String* m_data;
};

} // namespace Quendril
