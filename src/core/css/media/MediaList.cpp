/*
 * Forwards script edits of a media list to the ParsedMediaQueryList it points to, then tells the
 * client, if there is one. The queries live in the parsed list, so whoever shares that list sees
 * the edits too.
 */
#include "core/css/media/MediaList.h"

#include "core/css/media/MediaQuery.h"
#include "core/dom/Document.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

MediaList::MediaList(ParsedMediaQueryList* list, MediaListClient* client)
    : m_list(list)
    , m_client(client)
{
}

ScriptBindingInstance* MediaList::scriptBindingInstance()
{
    // Only this method copes with a null list; the text and edit methods below need one to be set.
    Document* owner = m_list ? m_list->owner() : nullptr;
    return owner ? owner->scriptBindingInstance() : nullptr;
}

String* MediaList::mediaText() const
{
    return m_list->toString();
}

void MediaList::setMediaText(String* text)
{
    m_list->setMediaText(text);
    changed();
}

uint32_t MediaList::length() const
{
    return static_cast<uint32_t>(m_list->size());
}

String* MediaList::item(uint32_t index) const
{
    return index < m_list->size() ? m_list->at(index)->toString() : String::emptyString;
}

void MediaList::appendMedium(String* text)
{
    m_list->appendMedium(text);
    // Sent even when the parsed list ignored the text, as for a duplicate.
    changed();
}

String* MediaList::deleteMedium(String* text)
{
    switch (m_list->deleteMedium(text)) {
    case ParsedMediaQueryList::DeleteResult::Removed:
        changed();
        return nullptr;
    case ParsedMediaQueryList::DeleteResult::NotSingleQuery:
        return nullptr;
    case ParsedMediaQueryList::DeleteResult::NotFound:
        break;
    }
    // The text is not null here: a null text parses to no query and has already left through
    // NotSingleQuery.
    return String::fromUTF8("Failed to delete '" + text->toUTF8String() + "'.");
}

void MediaList::changed()
{
    if (m_client)
        m_client->mediaListChanged();
}

} // namespace Quendril
