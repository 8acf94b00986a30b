/*
 * Computes SHA-2 digests of data fed in pieces and returns them raw or as base64. The holder picks
 * an algorithm object by hash type, feeds it and takes the result from it; that object wraps one
 * libcrypto context, which is made ready again after each result. Algorithm objects live in the
 * collected heap, while their contexts do not, so a finalizer frees each context.
 */
#include "core/util/Cryptographic.h"

#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

#include <gc.h>
#include <new>
#include <openssl/evp.h>

namespace Quendril {

CryptoAlgorithm::CryptoAlgorithm(const EVP_MD* type)
    : m_type(type)
    , m_context(EVP_MD_CTX_new())
{
    RELEASE_ASSERT(m_context);
    EVP_DigestInit_ex(m_context, m_type, nullptr);
}

template<typename Algorithm>
Algorithm* CryptoAlgorithm::createCollected()
{
    // The object holds no collected pointers: the context is libcrypto's.
    void* block = GC_MALLOC_ATOMIC(sizeof(Algorithm));
    RELEASE_ASSERT(block);
    Algorithm* algorithm = new (block) Algorithm();
    // The collector runs no destructor by itself, so without this the context would leak. The
    // callback gets the block address and casts it straight to the base class, which relies on the
    // base sitting at the start of the object.
    GC_register_finalizer_no_order(block, finalize, nullptr, nullptr, nullptr);
    return algorithm;
}

void CryptoAlgorithm::finalize(void* object, void*)
{
    auto* algorithm = static_cast<CryptoAlgorithm*>(object);
    EVP_MD_CTX_free(algorithm->m_context);
    algorithm->m_context = nullptr;
}

void CryptoAlgorithm::update(const std::string& bytes)
{
    EVP_DigestUpdate(m_context, bytes.data(), bytes.size());
}

std::string CryptoAlgorithm::digest()
{
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context, result, &length);
    // A finished context must be initialised again before it takes more data; this lets the same
    // object serve the next digest.
    EVP_DigestInit_ex(m_context, m_type, nullptr);
    return std::string(reinterpret_cast<const char*>(result), length);
}

CryptoAlgorithmSHA256::CryptoAlgorithmSHA256()
    : CryptoAlgorithm(EVP_sha256())
{
}

CryptoAlgorithmSHA256* CryptoAlgorithmSHA256::create()
{
    return createCollected<CryptoAlgorithmSHA256>();
}

CryptoAlgorithmSHA384::CryptoAlgorithmSHA384()
    : CryptoAlgorithm(EVP_sha384())
{
}

CryptoAlgorithmSHA384* CryptoAlgorithmSHA384::create()
{
    return createCollected<CryptoAlgorithmSHA384>();
}

CryptoAlgorithmSHA512::CryptoAlgorithmSHA512()
    : CryptoAlgorithm(EVP_sha512())
{
}

CryptoAlgorithmSHA512* CryptoAlgorithmSHA512::create()
{
    return createCollected<CryptoAlgorithmSHA512>();
}

Cryptographic::Cryptographic(int hashType)
{
    choose(hashType);
}

// Installs a fresh algorithm, so bytes fed to the previous one no longer count. The type is
// recorded even when it is unsupported.
void Cryptographic::choose(int hashType)
{
    m_hashType = hashType;
    switch (hashType) {
    case HashSHA256:
        m_algorithm = CryptoAlgorithmSHA256::create();
        return;
    case HashSHA384:
        m_algorithm = CryptoAlgorithmSHA384::create();
        return;
    case HashSHA512:
        m_algorithm = CryptoAlgorithmSHA512::create();
        return;
    default:
        QUENDRIL_LOG_WARN("Unsupported Hash types other than Sha256, Sha384, or Sha512");
        m_algorithm = nullptr;
        return;
    }
}

void Cryptographic::update(int hashType, const std::string& bytes)
{
    // An unsupported type leaves the algorithm null, so each further update with it chooses again
    // and repeats the warning.
    if (!m_algorithm || hashType != m_hashType)
        choose(hashType);
    if (m_algorithm)
        m_algorithm->update(bytes);
}

std::string Cryptographic::digest(int encoding)
{
    // Returns before touching the algorithm, so bytes already fed stay in the running digest.
    if (encoding == DigestHex) {
        QUENDRIL_LOG_WARN("Unsupported Generates a hex encoded digest");
        return std::string();
    }
    if (!m_algorithm)
        return std::string();
    std::string raw = m_algorithm->digest();
    if (encoding == DigestBase64)
        return base64Encode(raw);
    return raw;
}

std::string base64Encode(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    auto byteAt = [&](size_t index) { return static_cast<unsigned char>(bytes[index]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned b0 = byteAt(i), b1 = byteAt(i + 1), b2 = byteAt(i + 2);
        encoded.push_back(alphabet[b0 >> 2]);
        encoded.push_back(alphabet[((b0 & 3) << 4) | (b1 >> 4)]);
        encoded.push_back(alphabet[((b1 & 15) << 2) | (b2 >> 6)]);
        encoded.push_back(alphabet[b2 & 63]);
    }
    // A 32-byte digest leaves two bytes after ten groups and becomes 44 characters ending in one
    // "="; 64 bytes leave one and end in two; 48 bytes need no padding.
    size_t remaining = bytes.size() - i;
    if (remaining) {
        unsigned b0 = byteAt(i);
        unsigned b1 = remaining == 2 ? byteAt(i + 1) : 0;
        encoded.push_back(alphabet[b0 >> 2]);
        encoded.push_back(alphabet[((b0 & 3) << 4) | (b1 >> 4)]);
        encoded.push_back(remaining == 2 ? alphabet[(b1 & 15) << 2] : '=');
        encoded.push_back('=');
    }
    return encoded;
}

} // namespace Quendril
