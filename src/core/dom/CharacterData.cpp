/*
 * Edits the text of a node, with offsets and lengths counted in UTF-16 units however the string is
 * stored. Each edit goes through storeReplacedData, which records the mutation, stores the text
 * and tells the ancestors. The edit then reports the replaced range to the document, so the old
 * length must be read before storing and the new one after.
 */
#include "core/dom/CharacterData.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/MutationObserverScopes.h"
#include "platform/text/StringBuilder.h"

namespace Quendril {

namespace {

// 32-bit storage holds supplementary characters, which take two UTF-16 units.
bool isWide(const String* string) { return string->bufferAccessData().charKind == CharKind32; }

} // namespace

CharacterData::CharacterData(Document* document, String* data)
    : Node(document, data ? data : String::emptyString)
{
}

void CharacterData::setData(String* data)
{
    // The whole data replaced: points inside it go to its start.
    uint32_t oldLength = length();
    storeReplacedData(data ? data : String::emptyString);
    if (Document* owner = document())
        owner->characterDataReplaced(this, 0, oldLength, length());
}

// The old string is fetched before storing because both the mutation record and the ancestors'
// childTextChanged need it.
void CharacterData::storeReplacedData(String* data)
{
    String* oldData = this->data();
    MutationRecordScope mutation;
    mutation.beginCharacterData(this, oldData);
    storeData(data ? data : String::emptyString);
    // A text frame with a text transform takes the new text directly once
    // frames exist.
    setNeedsFrameTreeRebuild();
    for (Node* ancestor = parentNode(); ancestor; ancestor = ancestor->parentNode())
        ancestor->childTextChanged(oldData, this->data());
}

unsigned CharacterData::length() const
{
    String* text = data();
    if (!isWide(text))
        return static_cast<unsigned>(text->length());
    size_t units = 0;
    // A character above 0xffff counts twice: "a", U+1F600, "b" are three stored characters but
    // four units.
    for (size_t i = 0; i < text->length(); ++i) {
        char32_t c = text->charAt(i);
        units += c > 0xffff && c <= 0x10ffff ? 2 : 1;
    }
    return static_cast<unsigned>(units);
}

void CharacterData::checkRange(uint64_t offset, uint64_t& count) const
{
    uint64_t length = this->length();
    if (offset > length)
        throw new DOMException(executionContext(), DOMException::IndexSizeError,
            "The index is not in the allowed range.");
    // Subtracting instead of adding offset and count keeps a huge count from overflowing; offset
    // is already known to fit. With length 5, offset 3 and count 10, count becomes 2.
    if (count > length - offset)
        count = length - offset;
}

String* CharacterData::substringData(uint64_t offset, uint64_t count) const
{
    checkRange(offset, count);
    String* text = data();
    if (!isWide(text))
        return text->substring(offset, count);
    // Stored character indices differ from unit offsets here, so the cut is made on a UTF-16 copy.
    std::u16string units = text->toUTF16NonGCString();
    return String::fromUTF16(units.data() + offset, count);
}

void CharacterData::appendData(String* data)
{
    uint32_t oldLength = length();
    storeReplacedData(this->data()->concat(data ? data : String::emptyString));
    if (Document* owner = document())
        owner->characterDataReplaced(this, oldLength, 0, length() - oldLength);
}

void CharacterData::insertData(uint64_t offset, String* data) { replaceData(offset, 0, data); }

void CharacterData::deleteData(uint64_t offset, uint64_t count)
{
    replaceData(offset, count, String::emptyString);
}

void CharacterData::replaceData(uint64_t offset, uint64_t count, String* data)
{
    // Throws before anything changes, and shortens count in place; the tail copy and the reported
    // range below depend on that.
    checkRange(offset, count);
    data = data ? data : String::emptyString;
    String* text = this->data();
    uint32_t oldLength = length();
    if (!isWide(text) && !isWide(data)) {
        StringBuilder builder;
        builder.appendSubString(text, 0, offset);
        builder.appendString(data);
        builder.appendSubString(text, offset + count, text->length());
        storeReplacedData(builder.finalize());
    } else {
        std::u16string units = text->toUTF16NonGCString();
        units.replace(offset, count, data->toUTF16NonGCString());
        storeReplacedData(String::fromUTF16(units));
    }
    // The last argument is the inserted length, derived from the totals: replacing 2 units of 6
    // with 5 gives 9 + 2 - 6 = 5.
    if (Document* owner = document())
        owner->characterDataReplaced(this, static_cast<uint32_t>(offset), static_cast<uint32_t>(count),
            length() + static_cast<uint32_t>(count) - oldLength);
}

} // namespace Quendril
