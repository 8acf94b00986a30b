// One received policy text, parsed: up to nine directives, each a source
// list of keywords, schemes, hosts, nonces and hashes. Directives are split
// at ";" and ","; malformed sources are dropped; a repeated directive keeps
// the first and reports a violation; an unknown directive name is logged
// once per policy text.
#pragma once

#include "core/dom/ContentSecurityPolicy.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"

#include <set>
#include <string>

namespace Quendril {

// One host source: [scheme://]host[:port][/path].
class ContentSecurityPolicySourceExpression final : public Collected {
public:
    // Null when the text is not a valid host source.
    static ContentSecurityPolicySourceExpression* parse(const std::string& token);
    bool matches(ResourceURL*) const;

private:
    std::string m_scheme; // with ":", empty without
    std::string m_hostFirstLabel;
    std::string m_hostRest;
    std::string m_port;
    std::string m_path;
    bool m_noScheme { true };
    bool m_hostFirstLabelIsWildcard { false };
    bool m_hostIsSingleLabel { false };
    bool m_portIsWildcard { false };
};

class ContentSecurityPolicySourceList final : public Collected {
public:
    explicit ContentSecurityPolicySourceList(ResourceURL* selfURL);
    void addToken(const std::string& token);

    bool allowsURL(ResourceURL*) const;
    bool allowsNonce(String* nonce) const;
    bool allowsHash(String* content) const;
    bool allowsInline() const { return m_allowInline && m_hashes.empty() && m_nonces.empty(); }
    bool allowsEval() const { return m_allowEval; }

private:
    static void finalize(void* object, void*);

    ResourceURL* m_selfURL;
    bool m_allowStar { false };
    bool m_allowInline { false };
    bool m_allowEval { false };
    bool m_allowSelf { false };
    GCVector<ContentSecurityPolicySourceExpression*> m_hostSources;
    // Outside the collected heap; cleared by the finalizer.
    std::set<std::string> m_hashes;
    std::set<std::string> m_nonces;
    int m_hashAlgorithmsUsed { 0 };
    std::set<std::string> m_schemes;
};

class ContentSecurityPolicyDirectiveList final : public Collected {
public:
    ContentSecurityPolicyDirectiveList(ContentSecurityPolicy*, String* header, int headerType, ResourceURL* selfURL);

    bool allowSource(ContentSecurityPolicy::DirectiveType, ResourceURL*) const;
    bool allowInline(ContentSecurityPolicy::DirectiveType, String* content, String* nonce) const;
    bool allowNonceOrSource(ContentSecurityPolicy::DirectiveType, String* nonce, ResourceURL*) const;
    bool allowEval(ContentSecurityPolicy::DirectiveType) const;

    String* header() const { return m_header; }
    int headerType() const { return m_headerType; }

private:
    void addDirective(const std::string& text, bool& warnedUnknown);
    ContentSecurityPolicySourceList* listFor(ContentSecurityPolicy::DirectiveType) const;
    // The type's list, else default-src (for every type).
    ContentSecurityPolicySourceList* listOrDefault(ContentSecurityPolicy::DirectiveType) const;

    ContentSecurityPolicy* m_policy;
    ResourceURL* m_selfURL;
    // By directive type; slot 7 unused.
    ContentSecurityPolicySourceList* m_lists[10] {};
    String* m_header;
    int m_headerType;
};

} // namespace Quendril
