#include "core/dom/Text.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/util/AtomicString.h"
#include "platform/text/StringBuilder.h"

namespace Quendril {

// A page makes a text node per run of text between tags: one block of the
// collector's 64-byte class each, the data kept in the wrapper word.
static_assert(sizeof(void*) != 8 || sizeof(Text) <= 64, "a text node fits 64 bytes");

String* Text::nodeName() const { return AtomicString::createAtomicString("#text"); }

Node* Text::cloneNodeShallow() const { return new Text(document(), data()); }

Text* Text::splitText(uint64_t offset)
{
    unsigned length = this->length();
    if (offset > length)
        throw new DOMException(executionContext(), DOMException::IndexSizeError,
            "The index is not in the allowed range.");
    String* tail = substringData(offset, length - offset);
    auto* next = new Text(document(), tail);
    // The tail is inserted first, the ranges past the split follow it, and
    // then the text loses the tail.
    if (Node* parent = parentNode()) {
        if (Node* sibling = nextSibling())
            parent->insertBefore(next, sibling);
        else
            parent->appendChild(next);
    }
    if (Document* owner = document())
        owner->textSplit(this, static_cast<uint32_t>(offset), next);
    deleteData(offset, length - offset);
    return next;
}

String* Text::wholeText() const
{
    Node* parent = parentNode();
    if (!parent)
        return data();
    StringBuilder builder;
    for (Node* node = parent->firstChild(); node; node = node->nextSibling()) {
        if (node->nodeType() == TextNode)
            builder.appendString(static_cast<CharacterData*>(node)->data());
    }
    return builder.finalize();
}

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
