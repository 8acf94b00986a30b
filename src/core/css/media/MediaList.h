// The script view of the media of a style sheet or rule: its queries as
// text, editable. Every change is reported to the client, which has the
// document's styles updated in full (the queries may now match differently).
#pragma once

#include "binding/ScriptWrappable.h"
#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class ParsedMediaQueryList;
class String;

class MediaListClient : public Collected {
public:
    virtual ~MediaListClient() = default;
    virtual void mediaListChanged() = 0;
};

class MediaList final : public ScriptWrappable {
public:
    // The DOMException code deleteMedium fails with.
    static constexpr uint16_t kNotFoundError = 8;

    explicit MediaList(ParsedMediaQueryList*, MediaListClient* = nullptr);

    QUENDRIL_WRAPPER_OF(MediaList)
    // The binding instance of the document whose parser reads the queries.
    ScriptBindingInstance* scriptBindingInstance() override;

    ParsedMediaQueryList* parsedList() const { return m_list; }
    void setParsedList(ParsedMediaQueryList* list) { m_list = list; }

    String* mediaText() const;
    void setMediaText(String*);
    uint32_t length() const;
    // The query's text; the empty string out of range.
    String* item(uint32_t index) const;
    void appendMedium(String*);
    // Null on success, else the DOMException message ("Failed to delete
    // '<text>'.", code kNotFoundError) that the binding throws.
    String* deleteMedium(String*);

private:
    void changed();

    ParsedMediaQueryList* m_list;
    MediaListClient* m_client;
};

} // namespace Quendril
