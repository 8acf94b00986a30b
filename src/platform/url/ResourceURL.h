// The engine's URL type. A ResourceURL keeps the resolved URL as one string
// plus the positions of its components, and never changes after it is built:
// every create-with operation returns a new URL. The parser is the engine's
// own small prefix-and-search parser, not a general URL state machine.
//
// Also here: the percent codecs of form submission and URLSearchParams, the
// referrer-policy keywords, and the ReferrerURL and DocumentURL kinds.
#pragma once

#include "platform/text/String.h"

#include <cstdint>
#include <gc/gc_cpp.h>
#include <gc/gc_typed.h>

namespace Quendril {

class FormSubmissionBody;

enum ReferrerPolicy : int32_t {
    ReferrerPolicyNoReferrer = 0,
    ReferrerPolicyNoReferrerWhenDowngrade = 1,
    ReferrerPolicyOrigin = 2,
    ReferrerPolicyOriginWhenCrossOrigin = 3,
    ReferrerPolicySameOrigin = 4,
    ReferrerPolicyStrictOrigin = 5,
    ReferrerPolicyStrictOriginWhenCrossOrigin = 6,
    ReferrerPolicyUnsafeURL = 7,
    ReferrerPolicyEmpty = 8,
};

struct ResourceURLParts;

class ResourceURL : public gc {
public:
    enum SchemeKind : uint32_t {
        File = 0,
        Blob = 1,
        Data = 2,
        About = 3,
        Http = 4,
        Https = 5,
        JavaScript = 6,
        Ws = 7,
        Wss = 8,
        Other = 9,
    };

    ResourceURL(String* url, String* base);
    explicit ResourceURL(String* url);
    virtual ~ResourceURL() { }
    virtual bool isDocumentURL() const { return false; }
    virtual bool isReferrerURL() const { return false; }

    // Collected with a typed descriptor that marks the three string fields.
    void* operator new(size_t size);
    // The partner of the typed operator new (a constructor that throws gives
    // the block back through it); each subclass with its own operator new
    // declares its own partner too.
    void operator delete(void* block) noexcept;

    static ResourceURL* create(String* url);
    // A URL another parser has already split: url is its whole text, the
    // positions and kind describe it, and it is valid.
    static ResourceURL* createParsed(String* url, const ResourceURLParts& parts);
    static String* resolve(String* base, String* url);

    String* inputString() const { return m_inputString; }
    String* urlString() const { return m_urlString; }
    String* baseString() const { return m_baseString; }
    SchemeKind kind() const { return static_cast<SchemeKind>(m_kind); }
    bool isValid() const { return m_isValid; }

    String* protocol() const;
    String* username() const;
    String* password() const;
    String* hostname() const;
    String* port() const;
    String* host() const;
    String* pathname() const;
    String* search() const;
    String* hash() const;
    String* origin() const;
    String* baseURL() const;
    String* urlStringWithoutQueryAndFragment() const;
    String* serialize(bool excludeFragment) const;
    String* registrableDomain() const;
    String* fragmentIdentifier() const;

    ResourceURL* createWithProtocol(String* value) const;
    ResourceURL* createWithUsername(String* value) const;
    ResourceURL* createWithPassword(String* value) const;
    ResourceURL* createWithHost(String* value) const;
    ResourceURL* createWithHostname(String* value) const;
    ResourceURL* createWithPort(String* value) const;
    ResourceURL* createWithPathname(String* value, bool normalize = true) const;
    ResourceURL* createWithSearch(String* value) const;
    ResourceURL* createWithHash(String* value) const;

    static bool isDefaultPort(String* port, String* protocol);
    static bool isValidAbsoluteURL(String* url);
    static String* removeDotSegments(String* path);

    struct Positions {
        uint32_t schemeEnd = 0;
        uint32_t authorityStart = 0;
        uint32_t userEnd = 0;
        uint32_t userinfoEnd = 0;
        uint32_t hostEnd = 0;
        uint32_t pathStart = 0;
        uint32_t queryStart = 0;
        uint32_t fragmentStart = 0;
        uint32_t end = 0;
    };
    Positions positions() const;

protected:
    ResourceURL() = default;
    // A field-by-field copy, for ReferrerURL.
    explicit ResourceURL(const ResourceURL& other);
    static void* allocate(size_t size, GC_descr descriptor);

private:
    void construct(String* url, String* base);
    void splitComponents();
    bool hasValidPort() const;
    uint32_t hostStart() const;
    String* range(uint32_t start, uint32_t end) const;

    String* m_inputString;
    String* m_urlString;
    String* m_baseString;
    uint32_t m_schemeEnd;
    uint32_t m_authorityStart;
    uint32_t m_userEnd;
    uint32_t m_userinfoEnd;
    uint32_t m_hostEnd;
    uint32_t m_pathStart;
    uint32_t m_queryStart;
    uint32_t m_fragmentStart;
    uint32_t m_end;
    uint32_t m_kind;
    bool m_isValid;
};

struct ResourceURLParts {
    ResourceURL::Positions positions;
    ResourceURL::SchemeKind kind = ResourceURL::Other;
};

class ReferrerURL : public ResourceURL {
public:
    explicit ReferrerURL(String* url, ReferrerPolicy policy = ReferrerPolicyNoReferrer);
    explicit ReferrerURL(const ResourceURL& url, ReferrerPolicy policy = ReferrerPolicyNoReferrer);
    bool isReferrerURL() const override { return true; }
    void* operator new(size_t size);
    void operator delete(void* block) noexcept;

    ReferrerPolicy policy() const { return m_policy; }
    void setPolicy(ReferrerPolicy policy) { m_policy = policy; }
    String* policyString() const;
    // The referrer text this URL gives a request for target under its policy.
    String* computeReferrer(const ResourceURL* target) const;

private:
    ReferrerPolicy m_policy;
};

// The URL of a navigation that carries a form submission.
class DocumentURL : public ResourceURL {
public:
    DocumentURL(String* url, FormSubmissionBody* submission);
    bool isDocumentURL() const override { return true; }
    void* operator new(size_t size);
    void operator delete(void* block) noexcept;

    FormSubmissionBody* formSubmission() const { return m_formSubmission; }

private:
    FormSubmissionBody* m_formSubmission;
};

// URL mode keeps the reserved and unreserved characters and "%"; form mode
// keeps letters, digits and * - . _ and writes a space as "+". Everything else
// becomes "%XX" per UTF-8 byte. The argument itself comes back when nothing
// needs encoding.
String* createPercentEncodingString(String* text, bool formMode);
// Stops at the first malformed or incomplete escape and returns what was
// decoded up to there.
String* createPercentDecodingString(String* text, bool plusAsSpace);

ReferrerPolicy parseReferrerPolicy(String* keyword);
bool isValidReferrerPolicy(String* keyword);

} // namespace Quendril
