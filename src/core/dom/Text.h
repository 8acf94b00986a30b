// A text node, and its CDATA-section kind (which reports node type 3 and
// passes the text brand check, as scripts expect of it).
#pragma once

#include "core/dom/CharacterData.h"

namespace Quendril {

class Text : public CharacterData {
public:
    Text(Document*, String* data);

    QUENDRIL_WRAPPER_OF(Text)
    NodeType nodeType() const override { return TextNode; }
    String* nodeName() const override;
    Node* cloneNodeShallow() const override;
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
