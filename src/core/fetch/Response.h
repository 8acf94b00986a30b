// The response object of fetch: what a fetch settles with, and what scripts
// build with the constructor, error() and redirect(). Its state is a
// ResponseData record, a Headers and a Body. Failures are TypeErrors and
// RangeErrors (DOMExceptions of codes 105 and 103) with empty messages.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/fetch/Body.h"
#include "core/fetch/Request.h"

#include <cstdint>

namespace Quendril {

class ExecutionContext;
class Headers;
class ResponseData;
class String;

// The init dictionary as the binding delivers it: the whole 32-bit status,
// the status text (null for "OK"), the headers member as the script gave it
// and the list the binding reads from it after the dictionary.
struct ResponseInit {
    uint32_t status { 200 };
    String* statusText { nullptr };
    Kestrone::ValueRef* headers { nullptr };
    HeadersInit headerList;
};

class Response final : public ScriptWrappable {
public:
    // The empty response a fetch fills.
    explicit Response(ExecutionContext*);
    // A body of kind None is no body.
    Response(ExecutionContext*, const BodyInit&);
    Response(ExecutionContext*, const BodyInit&, const ResponseInit&);

    static Response* error(ExecutionContext*);
    static Response* redirect(ExecutionContext*, String* url, uint16_t status = 302);

    QUENDRIL_WRAPPER_OF(Response)
    ScriptBindingInstance* scriptBindingInstance() override;

    ExecutionContext* context() const { return m_context; }
    ResponseData* data() const { return m_data; }
    Headers* headers() const { return m_headers; }
    Body* body() const { return m_body; }
    bool bodyUsed() const { return m_body->bodyUsed(); }

    String* type() const;
    String* url() const;
    bool redirected() const;
    uint16_t status() const;
    bool ok() const;
    String* statusText() const;

    Response* clone();

private:
    void setBody(const BodyInit&);

    ExecutionContext* m_context;
    Headers* m_headers;
    ResponseData* m_data;
    Body* m_body;
};

} // namespace Quendril
