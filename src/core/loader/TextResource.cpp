#include "core/loader/TextResource.h"

#include "core/dom/ExecutionContext.h"
#include "core/fetch/HeaderTable.h"
#include "core/html/loader/HTMLDocumentBuilder.h"
#include "core/loader/ResponseData.h"
#include "platform/text/String.h"
#include "platform/text/TextConverter.h"

namespace Quendril {

TextResource::TextResource(ResourceLoader* loader, ResourceURL* url, String* charset)
    : Resource(loader, url)
    , m_charset(charset ? charset : String::emptyString)
    , m_text(String::emptyString)
{
}

void TextResource::setRequestHeaders()
{
    if (m_request)
        m_request->requestHeaders()->set("Accept", "text/html,text/plain,text/javascript,text/ecmascript,application/x-javascript,text/*");
}

void TextResource::didDataReceived(const char* bytes, size_t length)
{
    const char* text = bytes;
    size_t textLength = length;
    if (length && !m_converter) {
        // A byte-order mark names the encoding whatever the response or the
        // referrer says, and is no part of the text: left in, it would join
        // the first token of a sheet or script.
        size_t markLength = 0;
        if (const char* mark = sniffByteOrderMark(bytes, length, &markLength)) {
            m_converter = new TextConverter(String::fromUTF8(mark));
            text += markLength;
            textLength -= markLength;
        } else if (m_charset->isEmpty()) {
            String* contentType = m_request ? m_request->response()->mimeType : String::emptyString;
            String* fallback = m_request ? m_request->context()->characterSet() : nullptr;
            m_converter = new TextConverter(contentType, fallback, bytes, length);
        } else {
            m_converter = new TextConverter(m_charset);
        }
    }
    // Chunks are decoded as one stream: a character cut between two chunks
    // waits in the converter for its end, and the finish flushes what is left.
    if (textLength)
        m_text = m_text->concat(m_converter->convert(text, textLength, false));
    Resource::didDataReceived(bytes, length);
}

void TextResource::didLoadFinished()
{
    if (m_converter)
        m_text = m_text->concat(m_converter->convert(nullptr, 0, true));
    Resource::didLoadFinished();
}

uint64_t TextResource::byteSize() const
{
    StringBufferAccessData data = m_text->bufferAccessData();
    unsigned width = data.charKind == CharKind8 ? 1 : data.charKind == CharKind16 ? 2 : 4;
    return static_cast<uint64_t>(m_text->length()) * width;
}

} // namespace Quendril
