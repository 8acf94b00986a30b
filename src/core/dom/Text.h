// A text node, and its CDATA-section kind (which reports node type 3 and
// passes the text brand check, as scripts expect of it).
#pragma once

#include "core/dom/CharacterData.h"

namespace Quendril {

class Text : public CharacterData {
public:
    Text(Document* document, String* data)
        : CharacterData(document, data)
    {
    }

    QUENDRIL_WRAPPER_OF(Text)
    NodeType nodeType() const override { return TextNode; }
    String* nodeName() const override;
    Node* cloneNodeShallow() const override;

    // Keeps the units before offset and returns a new Text with the rest,
    // inserted after this node when it has a parent. IndexSizeError (1) for
    // an offset beyond the length.
    Text* splitText(uint64_t offset);
    // The data of every Text child of the parent, this node's in its place.
    String* wholeText() const;
};

class CDATASection final : public Text {
public:
    CDATASection(Document*, String* data);

    QUENDRIL_WRAPPER_OF(CDATASection)
    String* nodeName() const override;
    String* localName() const override;
    Node* cloneNodeShallow() const override;
};

} // namespace Quendril
