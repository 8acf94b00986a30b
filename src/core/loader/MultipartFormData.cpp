#include "core/loader/MultipartFormData.h"

#include "core/fileapi/Blob.h"
#include "core/loader/FormSubmissionBody.h"
#include "core/util/RandomEngine.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// Every line break (CR, LF or CR LF) as CR LF.
std::string withCRLFLineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// A name or file name inside the quotes of a Content-Disposition header: its
// quotes and line breaks escaped, so that it cannot end the header.
std::string quotedHeaderText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    out += '"';
    return out;
}

std::string utf8(String* text) { return text ? text->toUTF8String() : std::string(); }

std::string randomBoundary()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string boundary = "----VexaFormBoundary";
    for (int i = 0; i < 16; ++i)
        boundary += kAlphabet[randomUInt32() % (sizeof(kAlphabet) - 1)];
    return boundary;
}

} // namespace

std::string MultipartFormData::contentType() const { return "multipart/form-data; boundary=" + boundary; }

std::string MultipartFormData::encode(const FormDataSet* set, const std::string& boundary)
{
    std::string body;
    if (set) {
        for (uint64_t i = 0; i < set->size(); ++i) {
            const FormDataSetItem* item = (*set)[i];
            body += "--" + boundary + "\r\n";
            body += "Content-Disposition: form-data; name=" + quotedHeaderText(withCRLFLineBreaks(utf8(item->name)));
            if (item->file) {
                body += "; filename=" + quotedHeaderText(utf8(item->value)) + "\r\n";
                // A Blob's type is taken as it was given: one holding a line
                // break would add headers to the part.
                std::string type = utf8(item->file->type());
                if (type.empty() || type.find_first_of("\r\n") != std::string::npos)
                    type = "application/octet-stream";
                body += "Content-Type: " + type + "\r\n\r\n";
                body.append(item->file->data(), static_cast<size_t>(item->file->size()));
            } else {
                body += "\r\n\r\n";
                body += withCRLFLineBreaks(utf8(item->value));
            }
            body += "\r\n";
        }
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

MultipartFormData MultipartFormData::encode(const FormDataSet* set)
{
    MultipartFormData encoded;
    // A boundary found in the body would end a part early: another is
    // drawn (each of its 16 characters takes one of 62 values).
    for (;;) {
        encoded.boundary = randomBoundary();
        encoded.bytes = encode(set, encoded.boundary);
        size_t uses = 0;
        for (size_t at = encoded.bytes.find(encoded.boundary); at != std::string::npos;
             at = encoded.bytes.find(encoded.boundary, at + 1))
            ++uses;
        size_t parts = set ? static_cast<size_t>(set->size()) : 0;
        if (uses == parts + 1)
            return encoded;
    }
}

} // namespace Quendril
