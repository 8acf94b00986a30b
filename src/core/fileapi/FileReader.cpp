/*
 * Runs a Blob read in two halves. start records the Blob and the kind of reading, fires
 * "loadstart" and queues read on the view's message loop; read later fills one of the two result
 * fields and fires the closing events. The Blob and the kind travel in member fields, because the
 * idle callback receives just the reader pointer. m_readyState refuses a second read while one is
 * pending, and m_pendingIdler is the handle abort uses to withdraw it.
 */
#include "core/fileapi/FileReader.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "core/fileapi/Blob.h"
#include "core/page/WebView.h"
#include "core/xhr/ProgressEvent.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"

#include <cstring>
#include <string>

namespace Quendril {

namespace {

MessageLoop* readerLoop(ExecutionContext* context)
{
    WebView* view = context ? context->webView() : nullptr;
    return view ? view->messageLoop() : nullptr;
}

} // namespace

void FileReader::fire(const char* type)
{
    auto* event = new ProgressEvent(m_context, String::fromASCII(type), ProgressEventInit());
    dispatchEventByUA(event);
    if (m_observer)
        m_observer->onEvent(this, event);
}

void FileReader::readAsText(Blob* blob, String* encoding)
{
    // An encoding that does not equal "UTF-16", or none, reads as UTF-8.
    start(blob, encoding && encoding->equals("UTF-16") ? Reading::UTF16 : Reading::UTF8);
}

void FileReader::readAsArrayBuffer(Blob* blob)
{
    start(blob, Reading::Bytes);
}

void FileReader::start(Blob* blob, Reading reading)
{
    if (m_readyState == Loading)
        throw new DOMException(m_context, DOMException::InvalidStateError, "InvalidStateError");
    m_readyState = Loading;
    m_blob = blob;
    m_reading = reading;
    fire("loadstart");
    m_resultText = nullptr;
    m_resultBytes = nullptr;
    MessageLoop* loop = readerLoop(m_context);
    m_pendingIdler = loop ? loop->addIdler(m_context ? m_context->globalScope() : nullptr, read, this) : nullptr;
    if (!m_pendingIdler) {
        // No loop to run the read on: it ends at once, without a result.
        m_readyState = Done;
        fire("error");
        fire("loadend");
    }
}

void FileReader::read(MessageLoopTask*, void* data)
{
    auto* reader = static_cast<FileReader*>(data);
    // This idler has run, so a later abort must not try to remove it.
    reader->m_pendingIdler = nullptr;
    Blob* blob = reader->m_blob;
    if (blob) {
        switch (reader->m_reading) {
        case Reading::UTF8:
            reader->m_resultText = blob->text();
            break;
        case Reading::UTF16: {
            // Native-order units; an odd last byte is left out.
            std::u16string units(static_cast<size_t>(blob->size() / 2), u'\0');
            // A Blob of 5 bytes gives 2 units and copies 4 bytes; one of 0 or 1 byte gives no
            // units and an empty text.
            if (!units.empty())
                std::memcpy(&units[0], blob->data(), units.size() * 2);
            reader->m_resultText = String::fromUTF16(units);
            break;
        }
        case Reading::Bytes:
            reader->m_resultBytes = blob->slice(0);
            break;
        }
    }
    reader->m_readyState = Done;
    // start cleared both results, so a null Blob leaves them null and ends in "error".
    reader->fire(reader->m_resultText || reader->m_resultBytes ? "load" : "error");
    reader->fire("loadend");
}

void FileReader::abort()
{
    m_resultText = nullptr;
    m_resultBytes = nullptr;
    if (m_readyState == Empty)
        return;
    if (m_pendingIdler) {
        if (MessageLoop* loop = readerLoop(m_context))
            loop->removeIdler(m_pendingIdler);
        m_pendingIdler = nullptr;
    }
    m_readyState = Done;
    fire("abort");
    fire("loadend");
}

} // namespace Quendril
