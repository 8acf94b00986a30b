// Digests for content-security-policy hash sources: SHA-256, SHA-384 and
// SHA-512 over libcrypto's EVP interface (the same bytes as the SHA*_ calls),
// and the standard base64 text that policies list digests in.
#pragma once

#include <string>

typedef struct evp_md_ctx_st EVP_MD_CTX;
typedef struct evp_md_st EVP_MD;

namespace Quendril {

// One running digest. Objects live in the collected heap; the libcrypto
// context they hold is released by a finalizer when they are reclaimed.
class CryptoAlgorithm {
public:
    virtual void update(const std::string& bytes);
    // Finishes the digest and returns its raw bytes; the object then starts
    // over as a fresh digest.
    virtual std::string digest();

protected:
    explicit CryptoAlgorithm(const EVP_MD*);
    template<typename Algorithm> static Algorithm* createCollected();

private:
    static void finalize(void* object, void*);

    const EVP_MD* m_type;
    EVP_MD_CTX* m_context;
};

class CryptoAlgorithmSHA256 final : public CryptoAlgorithm {
public:
    static constexpr size_t digestSize = 32;
    static CryptoAlgorithmSHA256* create();

private:
    friend class CryptoAlgorithm;
    CryptoAlgorithmSHA256();
};

class CryptoAlgorithmSHA384 final : public CryptoAlgorithm {
public:
    static constexpr size_t digestSize = 48;
    static CryptoAlgorithmSHA384* create();

private:
    friend class CryptoAlgorithm;
    CryptoAlgorithmSHA384();
};

class CryptoAlgorithmSHA512 final : public CryptoAlgorithm {
public:
    static constexpr size_t digestSize = 64;
    static CryptoAlgorithmSHA512* create();

private:
    friend class CryptoAlgorithm;
    CryptoAlgorithmSHA512();
};

// The digest a policy computes for one hash source. Hash types are bits so
// that a policy can keep the algorithms it needs in one mask.
class Cryptographic {
public:
    enum HashType : int {
        HashSHA256 = 1,
        HashSHA384 = 2,
        HashSHA512 = 4,
    };
    enum DigestEncoding : int {
        DigestRaw = 0,
        DigestBase64 = 1,
        DigestHex = 2,
    };

    // Any other hash type logs "Unsupported Hash types other than Sha256,
    // Sha384, or Sha512" and leaves no algorithm: such a holder ignores what it
    // is fed and digests to the empty string.
    explicit Cryptographic(int hashType);

    // Feeds the algorithm of the given type, starting a new digest when the
    // type differs from the one held.
    void update(int hashType, const std::string& bytes);

    // Base64 text for DigestBase64; DigestHex is unsupported (logged, empty
    // result); anything else gives the raw digest bytes.
    std::string digest(int encoding);

    CryptoAlgorithm* algorithm() const { return m_algorithm; }

private:
    void choose(int hashType);

    CryptoAlgorithm* m_algorithm { nullptr };
    int m_hashType { 0 };
};

// Standard base64 (RFC 4648 alphabet) with '=' padding.
std::string base64Encode(const std::string& bytes);

} // namespace Quendril
