/*
 * Serves loads that need no network by producing the whole response on the engine thread. The
 * shared send asks the job for its text, then runs the worker at once for a synchronous request or
 * queues it as an idle callback. A worker finds a status, a MIME type where it has one and the
 * body, and hands them to complete, which walks the request through its ready states; the file,
 * blob and data workers can also end in didFailLoading. Clients run inside each reported step and
 * may abort or reopen the request, so a job has to check that it is still the current one before
 * it goes on. The two percent-decoders differ in strictness: one yields well-formed text, the
 * other raw bytes.
 */
#include "core/loader/ResourceRequestJobDelegates.h"

#include "core/dom/ExecutionContext.h"
#include "core/fileapi/Blob.h"
#include "core/loader/FileURLAccess.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResponseData.h"
#include "core/page/WebView.h"
#include "platform/file/PlatformFile.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"
#include "platform/text/StringUtilities.h"
#include "platform/url/ResourceURL.h"

#include <memory>

namespace Quendril {

namespace {

// Where a file load failed, as its log line reports it.
constexpr int kUndecodablePathSite = 226;
constexpr int kHostHandlerSite = 261;
constexpr int kPlatformFileSite = 295;

// The byte of the escape at index (a "%" and two hexadecimal digits), or -1.
int escapedByte(String* text, size_t index)
{
    size_t length = text->length();
    // The last digit sits at index + 2, so a cut-off escape such as "%4" at the end of the text
    // gives -1. Callers may therefore pass an index past the end, as the UTF-8 loop does when a
    // sequence is truncated.
    if (index + 2 >= length)
        return -1;
    if (text->charAt(index) != '%')
        return -1;
    int high = asciiHexValue(text->charAt(index + 1));
    int low = asciiHexValue(text->charAt(index + 2));
    if (high < 0 || low < 0)
        return -1;
    return high * 16 + low;
}

// Decoding these would change how the text splits: "%2F" turned into "/" would add a path
// separator that the URL did not have.
bool isKeptReserved(int byte)
{
    switch (byte) {
    case '#':
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
        return true;
    default:
        return false;
    }
}

// Picks the length by range, six payload bits in each trailing byte: U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void appendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// Works through the text one character or one whole escape sequence at a time, and gives up with
// null at the first malformed escape, so no partly decoded text gets out.
String* percentDecodeURLText(String* text, bool keepReserved)
{
    std::u16string out;
    size_t length = text->length();
    for (size_t i = 0; i < length;) {
        char32_t c = text->charAt(i);
        if (c != '%') {
            // UTF-16 holds characters above U+FFFF as two units: for U+1F600 the offset is F600,
            // which gives D83D and DE00.
            if (c > 0xFFFF) {
                out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                out += static_cast<char16_t>(c);
            }
            ++i;
            continue;
        }
        int byte = escapedByte(text, i);
        if (byte < 0)
            return nullptr;
        if (byte < 0x80) {
            if (keepReserved && isKeptReserved(byte)) {
                // The three characters are copied rather than rebuilt, so the hex digits keep
                // their letter case.
                for (size_t k = 0; k < 3; ++k)
                    out += static_cast<char16_t>(text->charAt(i + k));
            } else {
                out += static_cast<char16_t>(byte);
            }
            i += 3;
            continue;
        }
        int count = 0;
        // The leading one bits of the first byte give the sequence length: E2 is 11100010, so
        // count is 3. A count of 1 is a stray continuation byte, and more than 4 is no valid UTF-8
        // lead.
        while (count < 8 && (byte & (0x80 >> count)))
            ++count;
        if (count == 1 || count > 4)
            return nullptr;
        // Keeps the payload bits of the lead byte. For "%E2%82%AC" that is 2; the loop then shifts
        // in 02 and 2C, giving 20AC.
        char32_t codePoint = static_cast<char32_t>(byte & (0x7F >> count));
        int second = -1;
        for (int k = 1; k < count; ++k) {
            int continuation = escapedByte(text, i + 3 * static_cast<size_t>(k));
            if (continuation < 0 || (continuation & 0xC0) != 0x80)
                return nullptr;
            if (k == 1)
                second = continuation;
            codePoint = (codePoint << 6) | static_cast<char32_t>(continuation & 0x3F);
        }
        // C0 and C1 can only start overlong forms of ASCII. Without this test "%C0%AF" would
        // decode to "/" and slip past the reserved check above, which sees single-byte escapes
        // only.
        if (count == 2 && (byte == 0xC0 || byte == 0xC1))
            return nullptr;
        // Three-byte sequences may not encode surrogates, nor values under U+0800, which is what
        // E0 followed by a byte below A0 would give.
        if (count == 3 && ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || (byte == 0xE0 && second < 0xA0)))
            return nullptr;
        // The same for four bytes: F0 followed by a byte below 90 encodes a value under U+10000,
        // and Unicode ends at U+10FFFF.
        if (count == 4 && ((byte == 0xF0 && second < 0x90) || codePoint > 0x10FFFF))
            return nullptr;
        if (codePoint > 0xFFFF) {
            out += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(codePoint);
        }
        i += 3 * static_cast<size_t>(count);
    }
    return String::fromUTF16(out);
}

// Does no UTF-8 check, so "%FF" is accepted as one byte. On false, bytes still holds what was
// decoded before the bad escape.
bool percentDecodeToBytes(String* text, std::string& bytes)
{
    bytes.clear();
    size_t length = text->length();
    for (size_t i = 0; i < length;) {
        char32_t c = text->charAt(i);
        if (c != '%') {
            appendUTF8(bytes, c);
            ++i;
            continue;
        }
        int byte = escapedByte(text, i);
        if (byte < 0)
            return false;
        bytes += static_cast<char>(byte);
        i += 3;
    }
    return true;
}

void LocalURLResourceRequestJobDelegate::send(String*, bool)
{
    String* argument = workerArgument();
    // Null means workerArgument has already reported the failure, so nothing more may be reported
    // here.
    if (!argument)
        return;
    RequestData* data = m_request->requestData();
    if (data->syncMode == RequestSyncModeSynchronous) {
        worker(argument);
        return;
    }
    WebView* view = m_request->webView();
    if (!view || !view->messageLoop())
        return;
    // Registering the callback with the request is what lets cancelPendingTasks remove it before
    // it runs.
    m_request->addPendingIdler(view->messageLoop()->addIdler(m_request->taskOwner(), runWorker, this, argument));
}

void LocalURLResourceRequestJobDelegate::runWorker(MessageLoopTask* idler, void* job, void* argument)
{
    auto* self = static_cast<LocalURLResourceRequestJobDelegate*>(job);
    // The callback leaves the pending list before the worker starts, because the worker reports to
    // clients, and they may cancel or reopen the request while this callback is already running.
    self->m_request->removePendingIdler(idler);
    self->worker(static_cast<String*>(argument));
}

String* LocalURLResourceRequestJobDelegate::workerArgument()
{
    ResourceURL* url = m_request->requestData()->url;
    return url ? url->urlString() : String::emptyString;
}

void LocalURLResourceRequestJobDelegate::complete(uint32_t status, const char* body, size_t length)
{
    // A null body with length 0 is an empty range and gives an empty body.
    complete(status, std::vector<char>(body, body + length));
}

void LocalURLResourceRequestJobDelegate::complete(uint32_t status, std::vector<char>&& body)
{
    ResourceRequest* request = m_request;
    ResourceRequestJobInterface* self = this;
    // A client may abort or reopen the request while it hears a step: the
    // job then stops where it is.
    auto current = [request, self] { return request->isCurrentJob(self); };
    // Set before the first step, so that clients can read the status when they hear
    // HeadersReceived.
    request->response()->status = status;
    request->changeReadyState(ResourceRequest::HeadersReceived, true);
    if (!current())
        return;
    request->changeReadyState(ResourceRequest::Loading, true);
    if (!current())
        return;
    // The body is stored only after the last check, so a job that was replaced does not write into
    // the response of a newer load. Clients hearing Loading do not see the body yet.
    request->response()->body = std::move(body);
    request->didFinishLoading();
}

String* FileURLResourceRequestJobDelegate::workerArgument()
{
    ResourceURL* url = m_request->requestData()->url;
    String* decoded = percentDecodeURLText(url->urlStringWithoutQueryAndFragment(), true);
    if (!decoded) {
        fail(kUndecodablePathSite, ResourceErrorBadURL);
        return nullptr;
    }
    return decoded->length() > 7 ? decoded->substring(7, decoded->length() - 7) : String::emptyString;
}

// The site goes only to the log line, to tell the failing paths apart; the code is what the
// request reports.
void FileURLResourceRequestJobDelegate::fail(int site, uint32_t code)
{
    std::string url = m_request->requestData()->url->urlString()->toUTF8String();
    QUENDRIL_LOG_WARN("failed to open, %d: %s", site, url.c_str());
    m_request->response()->status = 0;
    m_request->didFailLoading(ResourceRequest::Error, code);
}

void FileURLResourceRequestJobDelegate::worker(String* path)
{
    WebView* view = m_request->webView();
    // A page that is not itself a file reads no file, by any of its loads.
    if (!FileURLAccess::isAllowedFor(m_request->context())) {
        FileURLAccess::logRefused(m_request->requestData()->url);
        m_request->response()->status = 0;
        m_request->didFailLoading(ResourceRequest::Error, ResourceErrorFile);
        return;
    }
    // A file page shows the files it names, but its scripts read none
    // (XMLHttpRequest, fetch) unless the host allows it.
    if (m_request->requestData()->unsafeRequest && !FileURLAccess::mayReadFiles(m_request->context())) {
        FileURLAccess::logRefusedRead(m_request->requestData()->url);
        m_request->response()->status = 0;
        m_request->didFailLoading(ResourceRequest::Error, ResourceErrorFile);
        return;
    }

    std::vector<char> bytes;
    std::string pathText = path->toUTF8String();
    // The host's file handlers are used only as a full set; if one is absent, or there is no view,
    // the platform's own file access reads the path.
    if (view && view->fileOpenHandler && view->fileResolveHandler && view->fileReadHandler && view->fileSizeHandler
        && view->fileCloseHandler) {
        const char* resolved = view->fileResolveHandler(pathText.c_str());
        void* handle = resolved ? view->fileOpenHandler(resolved) : nullptr;
        if (!handle) {
            fail(kHostHandlerSite, ResourceErrorFile);
            return;
        }
        // The host's answers are checked: a negative size or a short read
        // is a failed load, not a body of whatever the buffer held.
        long size = view->fileSizeHandler(handle);
        bool ok = size >= 0;
        if (ok) {
            bytes.resize(static_cast<size_t>(size));
            // An empty file skips the read, and its count of 0 matches the empty buffer, so it
            // loads as an empty body.
            size_t count = size ? view->fileReadHandler(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), handle) : 0;
            ok = count == bytes.size();
        }
        // Closed before the result is looked at, so the handle is released on failure too.
        view->fileCloseHandler(handle);
        if (!ok) {
            fail(kHostHandlerSite, ResourceErrorFile);
            return;
        }
    } else {
        std::unique_ptr<PlatformFile> file(PlatformFile::open(pathText, PlatformFile::ReadExisting));
        if (!file) {
            fail(kPlatformFileSite, ResourceErrorFile);
            return;
        }
        long size = file->size();
        bool ok = size >= 0;
        if (ok) {
            bytes.resize(static_cast<size_t>(size));
            // Reading in units of one byte makes the returned count comparable with the buffer
            // size.
            ok = !size || file->read(bytes.data(), 1, bytes.size()) == bytes.size();
        }
        if (!ok) {
            fail(kPlatformFileSite, ResourceErrorFile);
            return;
        }
    }
    complete(200, std::move(bytes));
}

void BlobURLResourceRequestJobDelegate::worker(String* url)
{
    m_request->response()->status = 200;
    uintptr_t address = 0;
    uint64_t token = 0;
    WebView* view = m_request->webView();
    // The address is a number taken from the URL's text, so the view must confirm it together with
    // its token before it is used as a pointer below.
    if (!parseBlobURLUUID(url, &address, &token) || !view || !view->isBlobURLValid(address, token)) {
        m_request->didFailLoading(ResourceRequest::Error, ResourceErrorBadURL);
        return;
    }
    Blob* blob = reinterpret_cast<Blob*>(address);
    m_request->response()->mimeType = blob->type();
    complete(200, blob->data(), static_cast<size_t>(blob->size()));
}

void DataURLResourceRequestJobDelegate::worker(String* url)
{
    ResourceRequest* request = m_request;
    request->response()->status = 200;
    // The fragment names a place in the document, not part of its body.
    size_t hash = url->find('#');
    if (hash != String::notFound)
        url = url->substring(0, hash);
    size_t colon = url->find(':');
    size_t comma = url->find(',');
    String* mimeType = String::emptyString;
    if (colon != String::notFound && comma != String::notFound && colon < comma) {
        // Lower-casing lets ";BASE64" match as well. In "data:text/html;base64,PGI+" the colon is
        // at 4 and the comma at 21, leaving 16 characters; cutting the 7 of ";base64" leaves
        // "text/html".
        mimeType = url->substring(colon + 1, comma - colon - 1)->toLowerCaseASCII();
        if (mimeType->endsWith(";base64", 7)) {
            mimeType = mimeType->substring(0, mimeType->length() - 7);
            // Only marks the body as base64: the bytes delivered below are percent-decoded but
            // still base64 text.
            request->setBase64Body(true);
        }
    }
    request->response()->mimeType = mimeType;
    // Without a comma the whole text is the payload, and the MIME type stays empty.
    String* payload = comma == String::notFound ? url : url->substring(comma + 1, url->length() - comma - 1);
    // The escapes give bytes as they are: a data URL may carry any bytes,
    // not only UTF-8 text.
    std::string bytes;
    if (!percentDecodeToBytes(payload, bytes)) {
        // A malformed payload still passes through HeadersReceived and Loading with status 200,
        // and only then turns into an error with status 0. Each step may end this job, hence the
        // checks in between.
        request->changeReadyState(ResourceRequest::HeadersReceived, true);
        if (!request->isCurrentJob(this))
            return;
        request->changeReadyState(ResourceRequest::Loading, true);
        if (!request->isCurrentJob(this))
            return;
        request->response()->status = 0;
        request->didFailLoading(ResourceRequest::Error, ResourceErrorBadURL);
        return;
    }
    complete(200, bytes.data(), bytes.size());
}

void AboutURLResourceRequestJobDelegate::worker(String* url)
{
    // "about:blank" in any letter case, before any query or fragment.
    size_t colon = url->find(':');
    size_t end = url->length();
    for (size_t i = colon + 1; i < url->length(); ++i) {
        if (url->charAt(i) == '?' || url->charAt(i) == '#') {
            end = i;
            break;
        }
    }
    // For "about:BLANK?x" the colon is at 5 and end at 11, so the name is the five characters
    // "BLANK". Text with no colon gets an empty name and so a 404.
    String* name = colon == String::notFound ? String::emptyString : url->substring(colon + 1, end - colon - 1);
    complete(name->equalsWithoutCase("blank") ? 200 : 404, nullptr, 0);
}

// Delivers an empty successful response; no script is run here.
void JavaScriptURLResourceRequestJobDelegate::worker(String*) { complete(200, nullptr, 0); }

// An unknown scheme ends as a finished load with status 404 and an empty body, not through
// didFailLoading.
void UnknownURLResourceRequestJobDelegate::worker(String*) { complete(404, nullptr, 0); }

} // namespace Quendril
