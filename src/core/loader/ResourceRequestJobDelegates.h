// The jobs of the schemes that need no network: file, blob, data, about,
// javascript and every other scheme. Each delivers its whole response in one
// step on the engine thread, inside send for synchronous requests and from
// an idle callback of the view's loop otherwise (an abort before then
// removes the callback, so the job never runs).
#pragma once

#include "core/loader/ResourceRequest.h"

#include <string>
#include <vector>

namespace Quendril {

class String;

class LocalURLResourceRequestJobDelegate : public Collected, public ResourceRequestJobInterface {
public:
    explicit LocalURLResourceRequestJobDelegate(ResourceRequest* request)
        : m_request(request)
    {
    }
    void send(String* body, bool flag) override;

protected:
    // The text the worker runs on (the URL's text unless a job says
    // otherwise), or null when the job already failed.
    virtual String* workerArgument();
    virtual void worker(String* argument) = 0;
    // Status, HeadersReceived, Loading, the body, then Done and Load.
    void complete(uint32_t status, const char* body, size_t length);
    // The same, taking the body's buffer rather than a copy of it.
    void complete(uint32_t status, std::vector<char>&& body);

    ResourceRequest* m_request;

private:
    static void runWorker(struct MessageLoopTask*, void* job, void* argument);
};

class FileURLResourceRequestJobDelegate final : public LocalURLResourceRequestJobDelegate {
public:
    using LocalURLResourceRequestJobDelegate::LocalURLResourceRequestJobDelegate;

private:
    // The percent-decoded path (reserved characters stay escaped).
    String* workerArgument() override;
    void worker(String* path) override;
    void fail(int site, uint32_t code);
};

class BlobURLResourceRequestJobDelegate final : public LocalURLResourceRequestJobDelegate {
public:
    using LocalURLResourceRequestJobDelegate::LocalURLResourceRequestJobDelegate;

private:
    void worker(String* url) override;
};

class DataURLResourceRequestJobDelegate final : public LocalURLResourceRequestJobDelegate {
public:
    using LocalURLResourceRequestJobDelegate::LocalURLResourceRequestJobDelegate;

private:
    void worker(String* url) override;
};

class AboutURLResourceRequestJobDelegate final : public LocalURLResourceRequestJobDelegate {
public:
    using LocalURLResourceRequestJobDelegate::LocalURLResourceRequestJobDelegate;

private:
    void worker(String* url) override;
};

class JavaScriptURLResourceRequestJobDelegate final : public LocalURLResourceRequestJobDelegate {
public:
    using LocalURLResourceRequestJobDelegate::LocalURLResourceRequestJobDelegate;

private:
    void worker(String* url) override;
};

class UnknownURLResourceRequestJobDelegate final : public LocalURLResourceRequestJobDelegate {
public:
    using LocalURLResourceRequestJobDelegate::LocalURLResourceRequestJobDelegate;

private:
    void worker(String* url) override;
};

// Percent-decoding of URL text into UTF-16: every escape must be "%" and two
// hexadecimal digits, escapes of bytes from 0x80 must form one well-formed
// UTF-8 sequence. With keepReserved, the escapes of # $ & + , / : ; = ? @
// stay as they are. Null when the text is malformed.
String* percentDecodeURLText(String* text, bool keepReserved);
// Percent-decoding into bytes: characters become their UTF-8 bytes and every
// escape its byte, whatever it is. False when an escape is malformed.
bool percentDecodeToBytes(String* text, std::string& bytes);

} // namespace Quendril
