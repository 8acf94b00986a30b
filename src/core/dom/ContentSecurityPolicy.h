// The content security policy of one document: the policies it received
// (the response header, meta elements, copies inherited by frames), each
// parsed into a directive list, and the questions the engine asks before it
// loads or runs something. Every list is asked; a refusal by any of them
// logs a warning beginning "Refused to" and fires a
// "securitypolicyviolation" event at the document. Without a policy every
// check passes; with the view's web security turned off none is recorded.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class ContentSecurityPolicyDirectiveList;
class Event;
class ExecutionContext;
class ResourceURL;
class String;

class ContentSecurityPolicy final : public Collected {
public:
    enum DirectiveType : int {
        BaseURI = 0,
        ConnectSrc = 1,
        FrameSrc = 2, // the child-src list
        DefaultSrc = 3,
        FormAction = 4,
        ImgSrc = 5,
        MediaSrc = 6,
        ScriptSrc = 8,
        StyleSrc = 9,
    };
    // Takes over the delivery of a violation event (the default queues it
    // at the policy's document).
    using ViolationDispatcher = void (*)(Event*, ExecutionContext*);

    explicit ContentSecurityPolicy(ExecutionContext*);

    // Adds the list parsed from one received policy text.
    void didReceiveHeader(String* policy, int headerType);
    // Receives every policy of another document again (re-parsed, so 'self'
    // means this document).
    void copyPoliciesFrom(const ContentSecurityPolicy&);
    bool hasPolicies() const { return !m_policies.isEmpty(); }

    bool allowSource(DirectiveType, ResourceURL*, ViolationDispatcher = nullptr);
    // content and nonce may be null.
    bool allowInline(DirectiveType, String* content, String* nonce);
    bool allowNonceOrSource(DirectiveType, String* nonce, ResourceURL*);
    bool allowEval(DirectiveType);

    void reportViolation(String* directiveName, String* blockedURI, ViolationDispatcher = nullptr);
    // The name messages and events use; an unknown type is a fatal error.
    static const char* getDirectiveName(DirectiveType);

    ExecutionContext* executionContext() const { return m_context; }

private:
    GCVector<ContentSecurityPolicyDirectiveList*> m_policies;
    ExecutionContext* m_context;
};

} // namespace Quendril
