#include "core/html/loader/HTMLDocumentBuilder.h"

#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/fetch/HeaderTable.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/parser/HTMLParser.h"
#include "core/loader/FormSubmissionBody.h"
#include "core/loader/PreloadedResources.h"
#include "core/loader/RequestData.h"
#include "core/loader/Resource.h"
#include "core/loader/ResourceLoader.h"
#include "core/loader/ResourceRequest.h"
#include "core/loader/ResponseData.h"
#include "core/page/BrowsingContext.h"
#include "core/page/HistoryManager.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Window.h"
#include "core/timing/Performance.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/text/TextConverter.h"
#include "platform/text/TextEncodingLabels.h"
#include "platform/time/CurrentTime.h"
#include "platform/url/ResourceURL.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Quendril {

namespace {

bool isPrescanSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

std::string lowerASCII(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool containsCharset(const std::string& text) { return lowerASCII(text).find("charset") != std::string::npos; }

std::string utf8Of(String* text) { return text ? text->toUTF8String() : std::string(); }

// The value of the first "charset=" parameter of text (ASCII case-insensitive),
// up to the next ";", without surrounding quotes.
std::string charsetParameterOf(const std::string& text)
{
    size_t found = lowerASCII(text).find("charset=");
    if (found == std::string::npos)
        return std::string();
    std::string value = text.substr(found + 8);
    value = value.substr(0, value.find(';'));
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// The label when it names an encoding. Any other label counts as none: the
// page's problem, not the engine's, so it is a warning that names the page.
std::string knownCharsetLabel(const std::string& label, const char* where, ResourceURL* url)
{
    if (textEncodingForLabel(label))
        return label;
    QUENDRIL_LOG_WARN("Unknown character encoding \"%s\" in the %s of %s: ignored", label.c_str(), where,
        url ? url->urlString()->toUTF8String().c_str() : "");
    return std::string();
}

// The MIME essence (type/subtype, lower-case) of a Content-Type value.
std::string mimeEssence(const std::string& value)
{
    std::string essence = value.substr(0, value.find(';'));
    essence.erase(0, essence.find_first_not_of(" \t"));
    essence.erase(essence.find_last_not_of(" \t") + 1);
    return lowerASCII(essence);
}

// Receives the page: collects the body, then decodes and parses it.
class HTMLResourceClient final : public ResourceClient {
public:
    explicit HTMLResourceClient(HTMLDocumentBuilder* builder)
        : m_builder(builder)
    {
    }

    void didHeaderReceived(Resource*, HeaderTable* headers) override
    {
        if (PerformanceResourceTiming* timing = timingOf())
            timing->setResponseStartOnce(static_cast<double>(currentTimeInMilliseconds()));
        // A top-level page's policy header applies before any of its markup
        // runs; frames take their holder's policies instead.
        Document* document = m_builder->document();
        BrowsingContext* context = document->browsingContext();
        if (headers && (!context || !context->parent())) {
            if (const std::string* policy = headers->find("Content-Security-Policy"))
                document->executionContext()->contentSecurityPolicy()->didReceiveHeader(
                    String::fromUTF8(*policy), 1);
        }
    }
    void didDataReceived(Resource* resource, const char* bytes, size_t count) override
    {
        // The page's whole response, heard by this client alone: its buffer
        // is taken rather than copied, so a large page is not held twice
        // while it is parsed.
        ResourceRequest* request = resource ? resource->resourceRequest() : nullptr;
        ResponseData* response = request ? request->response() : nullptr;
        if (m_body.empty() && response && response->body.data() == bytes && response->body.size() == count
            && resource->clients().size() == 1) {
            m_body.swap(response->body);
            return;
        }
        m_body.insert(m_body.end(), bytes, bytes + count);
    }
    void didLoadFinished(Resource*) override;
    void didLoadFailed(Resource*) override;
    void didLoadCanceled(Resource*) override { }

private:
    PerformanceResourceTiming* timingOf() const
    {
        Window* window = m_builder->document()->window();
        return window && window->performance() ? window->performance()->timing() : nullptr;
    }
    std::string contentType() const;
    void parseDocument(String* text);

    HTMLDocumentBuilder* m_builder;
    std::vector<char> m_body;
};

std::string HTMLResourceClient::contentType() const
{
    ResourceRequest* request = m_builder->resource()->resourceRequest();
    if (!request || !request->response())
        return std::string();
    return utf8Of(request->response()->mimeType);
}

void HTMLResourceClient::didLoadFinished(Resource* resource)
{
    Document* document = m_builder->document();
    if (PerformanceResourceTiming* timing = timingOf())
        timing->setResponseEnd(static_cast<double>(currentTimeInMilliseconds()));
    std::string type = contentType();
    std::string essence = mimeEssence(type);
    ResourceRequest* request = resource->resourceRequest();
    HeaderTable* headers = request ? request->responseHeaders() : nullptr;

    if (headers) {
        if (const std::string* policy = headers->find("Referrer-Policy"))
            document->setReferrerPolicy(parseReferrerPolicy(String::fromUTF8(*policy)));
    }
    // A page that may not be framed here leaves its frame's document empty.
    bool refused = false;
    if (headers) {
        if (const std::string* options = headers->find("X-Frame-Options")) {
            String* responseURL = request && request->response() ? request->response()->url : nullptr;
            ResourceURL* address = responseURL && !responseURL->isEmpty() ? ResourceURL::create(responseURL)
                                                                          : resource->url();
            refused = HTMLIFrameElement::refusesFraming(document, address, *options);
        }
    }
    // A frame's document must also be allowed where a redirect took it.
    ResponseData* response = request ? request->response() : nullptr;
    if (!refused && response && response->redirected && response->url && !response->url->isEmpty())
        refused = HTMLIFrameElement::refusesRedirectedFrame(document, ResourceURL::create(response->url));
    String* text = String::emptyString;
    if (!refused && essence.compare(0, 6, "image/") != 0 && !m_body.empty()) {
        // The charset comes from the Content-Type, else a byte-order mark,
        // else a meta element; a mark always wins over the other two, since
        // the bytes after it are in its encoding whatever the page claims.
        size_t markLength = 0;
        const char* mark = sniffByteOrderMark(m_body.data(), m_body.size(), &markLength);
        std::string label;
        if (mark)
            label = mark;
        if (label.empty() && containsCharset(type))
            label = knownCharsetLabel(charsetParameterOf(type), "Content-Type", m_builder->resource()->url());
        if (label.empty()) {
            std::string meta = prescanMetaCharset(m_body.data(), m_body.size());
            if (!meta.empty()) {
                label = knownCharsetLabel(charsetParameterOf(meta), "meta element", m_builder->resource()->url());
                // A page cannot declare itself UTF-16 in its own bytes: had
                // it been, the declaration would not read as ASCII. It is
                // UTF-8 then; x-user-defined stands for windows-1252.
                const TextEncoding* encoding = label.empty() ? nullptr : textEncodingForLabel(label);
                if (isUTF16Encoding(encoding))
                    label = "UTF-8";
                else if (isUserDefinedEncoding(encoding))
                    label = "windows-1252";
            }
        }
        std::string source = label.empty() ? std::string() : "charset=" + label;
        const char* start = m_body.data() + markLength;
        size_t count = m_body.size() - markLength;
        auto* converter = new TextConverter(String::fromUTF8(source), String::fromASCII("UTF-8"), start, count);
        text = converter->convert(start, count, true);
        document->executionContext()->setCharacterSet(
            converter->encodingName() ? converter->encodingName() : String::fromASCII("UTF-8"));
        delete converter;
    }
    // The bytes are decoded: they are not held through the parse.
    std::vector<char>().swap(m_body);
    if (headers) {
        if (const std::string* language = headers->find("Content-Language"))
            if (!language->empty())
                document->setContentLanguage(String::fromUTF8(*language));
    }
    if (response && response->redirected && response->url && !response->url->isEmpty()) {
        ResourceURL* url = ResourceURL::create(response->url);
        if (url->isValid()) {
            document->setURL(url);
            document->executionContext()->setBaseURL(url);
            document->setSecurityOrigin(SecurityOrigin::create(url));
            // The current history entry names the page where it ended up.
            BrowsingContext* context = document->browsingContext();
            if (context && !context->parent() && context->sessionHistory())
                context->sessionHistory()->replaceNavigationEntry(document, url);
        }
    }
    if (request && request->requestData() && request->requestData()->referrer)
        document->executionContext()->setReferrer(request->requestData()->referrer);
    // The content type stays the MIME type the response named.
    if (!essence.empty())
        document->setContentType(String::fromUTF8(essence));
    parseDocument(text);
}

void HTMLResourceClient::didLoadFailed(Resource* resource)
{
    std::string page = "<div style='text-align:center;margin-top:50px;'>Cannot open page "
        + escapeMarkupText(utf8Of(resource->url()->urlString())) + "</div>";
    m_builder->parseAndFinish(String::fromUTF8(page));
}

// The script of a javascript: URL: the URL keeps spaces, quotes and angle
// brackets percent-encoded, so every valid %XX escape becomes its byte (read
// as UTF-8); a "%" without two hex digits stays as it is ("5%3").
std::string percentDecodedScript(const std::string& text)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

void HTMLResourceClient::parseDocument(String* text)
{
    std::string essence = mimeEssence(contentType());
    std::string url = utf8Of(m_builder->resource()->url()->urlString());
    std::string page;
    if (!text->isEmpty() && essence == "text/plain") {
        // Plain text is shown as text: escaped, so its markup stays text.
        page = "<html><head></head><body><pre style=\"word-wrap: break-word; white-space: pre-wrap;\">"
            + escapeMarkupText(text->toUTF8String()) + "</pre></body></html>";
    } else if (text->isEmpty() && essence.compare(0, 6, "image/") == 0) {
        std::string escaped = escapeMarkupText(url);
        page = "<html><head></head><body><img src=\"" + escaped + "\" alt=\"" + escaped + "\"></img></body></html>";
    } else if (text->isEmpty() && url.size() > 11 && !url.compare(0, 11, "javascript:")) {
        // The script's result is shown as text: escaped, like plain text.
        std::string result;
        Window* window = m_builder->document()->window();
        if (ScriptBindingWindowInstance* instance = window ? window->bindingInstance() : nullptr) {
            Kestrone::ValueRef* value
                = instance->evaluateString(String::fromUTF8(percentDecodedScript(url.substr(11))), String::fromUTF8(""));
            result = instance->valueToString(value)->toUTF8String();
        }
        page = "<html><head></head><body><text>" + escapeMarkupText(result) + "</text></body></html>";
    } else if (text->isEmpty()) {
        page = "<html><head></head><body></body></html>";
    } else {
        // The scripts the text names start loading before the parser
        // reaches them.
        Document* document = m_builder->document();
        if (document && document->isRenderedInView())
            document->setPreloadedResources(new PreloadedResources(document, text));
        m_builder->parseAndFinish(text);
        return;
    }
    m_builder->parseAndFinish(String::fromUTF8(page));
}

} // namespace

const char* sniffByteOrderMark(const char* bytes, size_t count, size_t* markLength)
{
    auto* b = reinterpret_cast<const unsigned char*>(bytes);
    *markLength = 0;
    if (count >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        *markLength = 3;
        return "utf-8";
    }
    if (count >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        *markLength = 2;
        return "utf-16le";
    }
    if (count >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        *markLength = 2;
        return "utf-16be";
    }
    return nullptr;
}

std::string prescanMetaCharset(const char* bytes, size_t count)
{
    size_t i = 0;
    while (i < count) {
        const char* open = static_cast<const char*>(memchr(bytes + i, '<', count - i));
        if (!open)
            break;
        i = static_cast<size_t>(open - bytes) + 1;
        while (i < count && isPrescanSpace(static_cast<unsigned char>(bytes[i])))
            ++i;
        if (i >= count || !std::isalpha(static_cast<unsigned char>(bytes[i])))
            continue;
        size_t nameStart = i;
        while (i < count && i - nameStart < 5 && std::isalpha(static_cast<unsigned char>(bytes[i])))
            ++i;
        if (lowerASCII(std::string(bytes + nameStart, i - nameStart)) != "meta" || i >= count)
            continue;
        const char* close = static_cast<const char*>(memchr(bytes + i, '>', count - i));
        if (!close)
            continue;
        std::string collected;
        for (const char* p = bytes + i; p < close; ++p) {
            char c = *p;
            if (isPrescanSpace(static_cast<unsigned char>(c)) || c == '\'' || c == '"' || c == '/')
                continue;
            collected.push_back(c);
        }
        size_t found = lowerASCII(collected).find("charset=");
        if (found != std::string::npos)
            return collected.substr(found);
    }
    return std::string();
}

std::string escapeMarkupText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

bool HTMLDocumentBuilder::build(ResourceURL* url, ReferrerURL* referrer)
{
    m_resource = m_document->resourceLoader()->createResource(url);
    m_resource->addResourceClient(new HTMLResourceClient(this));
    auto* data = new RequestData();
    data->referrer = referrer;
    data->url = url;
    data->mode = RequestModeNavigate;
    String* text = url->urlString();
    if (!text || text->isEmpty() || text->equals(String::fromASCII("about:blank")))
        data->cache = RequestCacheNoCache;
    // A form's POST navigation sends its data set, URL-encoded, as the body.
    FormSubmissionBody* submission = url->isDocumentURL() ? static_cast<DocumentURL*>(url)->formSubmission() : nullptr;
    if (submission && submission->method() && submission->method()->equals("POST")) {
        data->method = String::fromASCII("POST");
        data->cache = RequestCacheNoCache;
        FormDataSet* set = submission->set();
        String* body = set ? encodeFormDataSet(set->begin(), set->size(), EncodeTypeURLEncoded, submission->encoding())
                            : String::emptyString;
        m_resource->setRequestBody(body, encodeTypeToString(EncodeTypeURLEncoded));
    }
    return m_resource->request(data, true);
}

void HTMLDocumentBuilder::buildFromString(String* text)
{
    m_document->resourceLoader()->markDocumentLoadStarted();
    parseAndFinish(text);
}

void HTMLDocumentBuilder::parseAndFinish(String* text)
{
    m_parser = new HTMLParser(m_document);
    m_parser->input().append(text);
    m_parser->closeInput();
    m_parser->parse();
}

void HTMLDocumentBuilder::openForWriting() { m_parser = new HTMLParser(m_document); }

void HTMLDocumentBuilder::resume()
{
    if (m_parser)
        m_parser->resumeAfterScript();
}

} // namespace Quendril
