// Builds the content of an HTML document: from its URL through the
// document's resource loader (headers, charset, redirects, wrapper pages for
// plain text, images and failures) or from a string at once.
#pragma once

#include "platform/memory/Collected.h"

#include <cstddef>
#include <string>

namespace Quendril {

class Document;
class HTMLParser;
class ReferrerURL;
class Resource;
class ResourceURL;
class String;

class HTMLDocumentBuilder : public Collected {
public:
    explicit HTMLDocumentBuilder(Document* document)
        : m_document(document)
    {
    }

    // Starts loading the page; the parse runs when the body is in.
    bool build(ResourceURL*, ReferrerURL*);
    // Parses text into the document at once and finishes it.
    void buildFromString(String* text);
    // Parses the decoded page text; the parser runs the end of parsing.
    void parseAndFinish(String* text);
    // A parser with an empty, open input for document.open.
    void openForWriting();
    // Goes on with the parse after the script it waited for.
    void resume();

    Document* document() const { return m_document; }
    Resource* resource() const { return m_resource; }
    HTMLParser* parser() const { return m_parser; }

private:
    Document* m_document;
    Resource* m_resource { nullptr };
    HTMLParser* m_parser { nullptr };
};

// Byte-order mark at the start of bytes: the encoding's name and the mark's
// length, or null and 0.
const char* sniffByteOrderMark(const char* bytes, size_t count, size_t* markLength);
// The "charset=..." text of the first meta element that has one, or "".
std::string prescanMetaCharset(const char* bytes, size_t count);
// Text with &, <, > and the double quote escaped, for generated pages.
std::string escapeMarkupText(const std::string&);

} // namespace Quendril
