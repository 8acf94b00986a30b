#include "core/dom/CharacterData.h"

#include "core/util/String.h"

namespace Quendril {

CharacterData::CharacterData(Document* document, String* data)
    : Node(document)
    , m_data(data ? data : String::emptyString)
{
}

void CharacterData::setData(String* data)
{
    m_data = data ? data : String::emptyString;
    if (Node* parent = parentNode())
        parent->childTextChanged();
    setNeedsStyleRecalc(0);
}

void CharacterData::appendData(String* data)
{
    if (!data || !data->length())
        return;
    setData(m_data->concat(data));
}

} // namespace Quendril
