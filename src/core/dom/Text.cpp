#include "core/dom/Text.h"

#include "core/util/AtomicString.h"

namespace Quendril {

Text::Text(Document* document, String* data)
    : CharacterData(document, data)
{
}

String* Text::nodeName() const { return AtomicString::createAtomicString("#text"); }

Node* Text::cloneNodeShallow() const { return new Text(document(), data()); }

CDATASection::CDATASection(Document* document, String* data)
    : Text(document, data)
{
}

String* CDATASection::nodeName() const
{
    return AtomicString::createAtomicString("#cdata-section");
}

String* CDATASection::localName() const { return String::emptyString; }

Node* CDATASection::cloneNodeShallow() const { return new CDATASection(document(), data()); }

} // namespace Quendril
