// The request object of fetch: a RequestData the resource request loads, its
// Headers and its Body, built from a URL or another Request plus the init
// members a script gave. Failures are TypeErrors (DOMExceptions of code 105)
// thrown from the constructor.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/fetch/Body.h"

#include <utility>
#include <vector>

namespace Quendril {

class ExecutionContext;
class Headers;
class ReferrerURL;
class RequestData;
class String;

// The headers member of an init: another Headers, pairs, or a record.
struct HeadersInit {
    enum Kind : int32_t {
        None = 0,
        HeadersKind = 1,
        PairsKind = 2,
        RecordKind = 3,
    };
    Kind kind { None };
    Headers* headers { nullptr };
    std::vector<std::vector<String*>> pairs;
    std::vector<std::pair<String*, String*>> record;
};

// The init dictionary as the binding delivers it: a member is present when
// its pointer is set (or its flag, for keepalive and body).
struct RequestInit {
    String* method { nullptr };
    String* referrer { nullptr };
    String* referrerPolicy { nullptr };
    String* mode { nullptr };
    String* credentials { nullptr };
    String* cache { nullptr };
    String* redirect { nullptr };
    String* integrity { nullptr };
    bool hasKeepalive { false };
    bool keepalive { false };
    // The headers member as the script gave it, and the list the binding
    // reads from it after the dictionary.
    Kestrone::ValueRef* headers { nullptr };
    HeadersInit headerList;
    // A body member that is null counts as absent.
    BodyInit body;
};

class Request final : public ScriptWrappable {
public:
    Request(ExecutionContext*, String* url, const RequestInit* = nullptr);
    Request(ExecutionContext*, Request* input, const RequestInit* = nullptr);

    QUENDRIL_WRAPPER_OF(Request)
    ScriptBindingInstance* scriptBindingInstance() override;

    ExecutionContext* context() const { return m_context; }
    RequestData* requestData() const { return m_requestData; }
    Headers* headers() const { return m_headers; }
    Body* body() const { return m_body; }
    bool bodyUsed() const { return m_body->bodyUsed(); }

    String* method() const;
    String* url() const;
    String* destination() const;
    String* referrer() const;
    String* referrerPolicy() const;
    String* mode() const;
    String* credentials() const;
    String* cache() const;
    String* redirect() const;
    String* integrity() const;
    bool keepalive() const;
    bool isReloadNavigation() const { return false; }
    bool isHistoryNavigation() const { return false; }

    // A new Request from this one, without init.
    Request* clone();

private:
    explicit Request(ExecutionContext*);
    void applyInit(const RequestInit*, String* defaultMode);
    ReferrerURL* parseReferrer(String* text);

    ExecutionContext* m_context;
    RequestData* m_requestData;
    Headers* m_headers;
    Body* m_body;
};

} // namespace Quendril
