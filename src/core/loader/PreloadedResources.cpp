/*
 * Searches a page's raw text for script and link tags and starts asynchronous loads of the scripts
 * that qualify. The constructor drives the work: it finds a tag's start and its ">", lets
 * scanAttributes fill a ScannedTag from the characters between them, and hands a usable URL to
 * preload, which resolves it and issues the request. A resource enters its list before its request
 * starts, and findScript later looks scripts up by resolved URL.
 */
#include "core/loader/PreloadedResources.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "core/loader/TextResource.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <string>

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;

namespace {

bool isScanWhitespace(char32_t c)
{
    if (c > 127)
        return call<ICU::u_charDirection>(static_cast<int32_t>(c)) == 9;
    return (c >= 9 && c <= 13) || c == 32;
}

bool isQuote(char32_t c) { return c == '"' || c == '\''; }

// A prefix test: what follows the word is not looked at, so "<scripts" passes for "script" too.
// Text that ends inside the word fails before charAt is asked for an index past the end.
bool matchesAt(String* text, size_t at, const char* word)
{
    size_t length = text->length();
    for (size_t i = 0; word[i]; ++i) {
        if (at + i >= length || text->charAt(at + i) != static_cast<char32_t>(word[i]))
            return false;
    }
    return true;
}

bool equals(const std::u32string& text, const char* word)
{
    size_t i = 0;
    for (; word[i]; ++i) {
        if (i >= text.size() || text[i] != static_cast<char32_t>(word[i]))
            return false;
    }
    // Without this length check "srcset" would pass for "src", since its first three characters
    // agree.
    return i == text.size();
}

bool equalsIgnoringASCIICase(const std::u32string& text, const char* word)
{
    std::u32string lower = text;
    for (char32_t& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
    }
    return equals(lower, word);
}

String* toString(const std::u32string& text)
{
    std::u16string units;
    units.reserve(text.size());
    for (char32_t c : text) {
        // Code points above 0xFFFF become a surrogate pair: 0x1F600 leaves 0xF600, whose upper
        // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        if (c > 0xFFFF) {
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return String::fromUTF16(units.data(), units.size());
}

// What the attributes of one tag say.
struct ScannedTag {
    std::u32string url;
    std::u32string charset;
    bool noPreload { false };
    bool styleSheetCandidate { true };
};

// For src="a.js", Name gathers "src", "=" leads to BeforeValue, the quote to Value, and the
// closing quote stores the pair and returns to Name. With async src="a.js" the name grows to
// "asyncsrc", matches nothing and leaves the URL empty. A value still open at end is dropped.
void scanAttributes(String* text, size_t begin, size_t end, bool isScript, ScannedTag& tag)
{
    enum { Name, BeforeValue, Value } state = Name;
    std::u32string name, value;
    for (size_t i = begin; i < end; ++i) {
        char32_t c = text->charAt(i);
        switch (state) {
        case Name:
            if (c == '=')
                state = BeforeValue;
            else if (!isScanWhitespace(c))
                name.push_back(c);
            break;
        case BeforeValue:
            if (isScanWhitespace(c))
                break;
            if (isQuote(c)) {
                state = Value;
            } else if (static_cast<uint8_t>((c & 0xFF) - 32) <= 94) {
                // An unquoted value starts at a character whose low byte is 32 to 126; others are
                // skipped. 'a' gives 65 and passes, 127 gives 95 and fails, and 1 wraps round to
                // 225 and fails.
                value.push_back(c);
                state = Value;
            }
            break;
        case Value:
            if (!isQuote(c) && !isScanWhitespace(c)) {
                value.push_back(c);
                break;
            }
            if (equals(name, "src"))
                tag.url = value;
            else if (equals(name, "charset"))
                tag.charset = value;
            if (isScript) {
                // A script asked for with CORS (a crossorigin one, every
                // module) is loaded by its element in that mode; one loaded
                // without would run unchecked.
                if (equals(name, "async") || equals(name, "defer") || equals(name, "crossorigin")
                    || (equals(name, "type") && equalsIgnoringASCIICase(value, "module")))
                    tag.noPreload = true;
            } else if (!equals(name, "rel") || !equals(value, "stylesheet")) {
                tag.styleSheetCandidate = false;
            }
            name.clear();
            value.clear();
            state = Name;
            break;
        }
    }
}

} // namespace

PreloadedResources::PreloadedResources(Document* document, String* text)
    : m_document(document)
{
    size_t length = text ? text->length() : 0;
    for (size_t i = 0; i < length; ++i) {
        if (text->charAt(i) != '<')
            continue;
        bool isScript = matchesAt(text, i + 1, "script") && i + 7 < length;
        bool isLink = !isScript && matchesAt(text, i + 1, "link");
        if (!isScript && !isLink)
            continue;
        size_t end = i + 7;
        while (end < length && text->charAt(end) != '>')
            ++end;
        // No ">" is left: no later tag can have attributes either, so the
        // scan ends here instead of searching the rest again for each tag.
        if (end >= length)
            break;
        ScannedTag tag;
        scanAttributes(text, i + (isScript ? 7 : 5), end, isScript, tag);
        if (!tag.url.empty()) {
            if (isScript && !tag.noPreload)
                preload(toString(tag.url), toString(tag.charset), m_scripts);
            else if (isLink && tag.styleSheetCandidate)
                preload(toString(tag.url), toString(tag.charset), m_styleSheets);
        }
        // The loop's increment resumes after the ">". Script bodies are not skipped, so a tag
        // written inside a script's string is found as well.
        i = end;
    }
}

void PreloadedResources::preload(String* url, String* charset, GCVector<TextResource*>& list)
{
    ExecutionContext* context = m_document->executionContext();
    ResourceLoader* loader = m_document->resourceLoader();
    if (!context || !loader)
        return;
    ResourceURL* resolved = ResourceURL::create(ExecutionContext::resolve(context, url));
    TextResource* resource = loader->createTextResource(resolved, charset);
    list.append(resource);
    auto* data = new RequestData();
    data->url = resolved;
    // Without a document URL the referrer stays the "about:client" that RequestData starts with.
    // The mode stays no-cors, which is why scanAttributes must hold back scripts that need CORS.
    if (ResourceURL* documentURL = context->url())
        data->referrer = new ReferrerURL(*documentURL);
    data->destination = DestinationScript;
    data->syncMode = RequestSyncModeAsynchronous;
    resource->request(data, true);
}

// Stored URLs are already resolved, so a relative "a.js" does not match. Two tags with the same
// URL get a resource each, and the first in text order is returned, whatever the state of its
// load.
TextResource* PreloadedResources::findScript(String* url) const
{
    if (!url)
        return nullptr;
    for (uint64_t i = 0; i < m_scripts.size(); ++i) {
        TextResource* resource = m_scripts[i];
        ResourceURL* resourceURL = resource->url();
        if (resourceURL && resourceURL->urlString() && resourceURL->urlString()->equals(url))
            return resource;
    }
    return nullptr;
}

} // namespace Quendril
