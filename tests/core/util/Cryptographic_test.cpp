/*
 * Checks the Cryptographic wrapper for SHA-256, SHA-384 and SHA-512, and the Base64 encoder that
 * goes with it. A digest takes its path through a constructor that picks the algorithm, one or
 * more updates that name the type again, and a final call that picks the encoding and leaves the
 * object ready for new input. Unsupported types and encodings give an empty result and one log
 * line. The algorithms are collected objects with finalizers, so the fixture starts the collector
 * before each test.
 */
#include "core/util/Cryptographic.h"

#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cstring>
#include <gc.h>
#include <gtest/gtest.h>

using Quendril::Cryptographic;

namespace {

class Digests : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Runs one complete digest on a fresh object, so no input or state carries over between cases. The
// encoding is a plain int, which lets tests pass values outside the named constants.
std::string digestOf(int hashType, const std::string& text, int encoding = Cryptographic::DigestBase64)
{
    Cryptographic hash(hashType);
    hash.update(hashType, text);
    return hash.digest(encoding);
}

TEST_F(Digests, KnownDigestsInBase64)
{
    struct Case {
        int type;
        std::string text;
        const char* base64;
    } cases[] = {
        { Cryptographic::HashSHA256, "abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=" },
        { Cryptographic::HashSHA256, "", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=" },
        { Cryptographic::HashSHA256, "alert(1);", "5jFwrAK0UV47oFbVg/iCCBbxD8X1w+QvoOUepu4C2YA=" },
        { Cryptographic::HashSHA384, "abc",
            "ywB1P0WjXou1oD1pmsZQBycsMqsO3tFjGotgWkP/W+2AhgcroefMI1i67KE0yCWn" },
        { Cryptographic::HashSHA384, "h\xC3\xA9llo \xF0\x9F\x98\x80",
            "glDe3U/EQp5HXkshz1p1MNmmcTaSYekQYZV2BOyIRExZAHbnOUbv+KEpJD4hsVEf" },
        { Cryptographic::HashSHA512, "abc",
            "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==" },
        { Cryptographic::HashSHA512, "",
            "z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg==" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(digestOf(c.type, c.text), c.base64) << c.type << " " << c.text;
}

TEST_F(Digests, EncodedAndRawSizes)
{
    // Base64 turns each started group of 3 bytes into 4 characters: 32 bytes make 11 groups and 44
    // characters, with one '=' for the missing byte. 48 bytes divide evenly and need no padding,
    // and 64 bytes leave two missing.
    struct Case {
        int type;
        size_t raw;
        size_t base64;
        const char* padding;
    } cases[] = {
        { Cryptographic::HashSHA256, 32, 44, "=" },
        { Cryptographic::HashSHA384, 48, 64, "" },
        { Cryptographic::HashSHA512, 64, 88, "==" },
    };
    for (const Case& c : cases) {
        std::string text = digestOf(c.type, "<script>x</script>");
        EXPECT_EQ(text.size(), c.base64);
        // Padding is never longer than two characters, so looking at the last two is enough.
        std::string tail = text.substr(text.size() - 2);
        size_t padding = std::count(tail.begin(), tail.end(), '=');
        EXPECT_EQ(padding, strlen(c.padding)) << text;
        EXPECT_EQ(digestOf(c.type, "<script>x</script>", Cryptographic::DigestRaw).size(), c.raw);
        // The encoding 7 must behave like the raw one: encoding its result separately gives the
        // same text as the Base64 digest.
        EXPECT_EQ(Quendril::base64Encode(digestOf(c.type, "<script>x</script>", 7)), text);
    }
}

TEST_F(Digests, ChunksFeedOneDigest)
{
    // A million bytes fed in uneven chunks digest like the whole.
    Cryptographic hash(Cryptographic::HashSHA256);
    // 999 is not a multiple of the 64-byte block of SHA-256, so the chunks end at varying places
    // inside a block.
    std::string chunk(999, 'a');
    size_t fed = 0;
    while (fed + chunk.size() <= 1000000) {
        hash.update(Cryptographic::HashSHA256, chunk);
        fed += chunk.size();
    }
    // The loop stops after 1001 chunks, or 999999 bytes; this adds the one byte that is left.
    hash.update(Cryptographic::HashSHA256, std::string(1000000 - fed, 'a'));
    EXPECT_EQ(hash.digest(Cryptographic::DigestBase64), "zcduXJkU+5KBocfihNc+Z/GAmkiklyAOBG05zMcRLNA=");
    // After a digest the algorithm starts over.
    hash.update(Cryptographic::HashSHA256, "abc");
    EXPECT_EQ(hash.digest(Cryptographic::DigestBase64), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    // Feeding another type switches to a fresh digest of that type.
    hash.update(Cryptographic::HashSHA512, "abc");
    // 88 characters stand for 64 bytes, the size of SHA-512, although the object was created for
    // SHA-256.
    EXPECT_EQ(hash.digest(Cryptographic::DigestBase64).size(), 88u);
}

TEST_F(Digests, UnsupportedChoicesAreLogged)
{
    VexaTest::LogCapture capture;
    // The type is supported here and just the encoding is not, so the failure shows up in digest()
    // as an empty string.
    EXPECT_EQ(digestOf(Cryptographic::HashSHA256, "abc", Cryptographic::DigestHex), "");
    auto hex = capture.linesContaining("Unsupported Generates a hex encoded digest");
    ASSERT_EQ(hex.size(), 1u);
    EXPECT_EQ(hex[0].priority, 5);

    for (int type : { 0, 3, 8 }) {
        // Clearing first makes the count of one line apply to this constructor alone. The object
        // stays usable without an algorithm: digest() returns an empty string.
        capture.clear();
        Cryptographic hash(type);
        EXPECT_EQ(hash.algorithm(), nullptr);
        auto lines = capture.linesContaining("Unsupported Hash types other than Sha256, Sha384, or Sha512");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].priority, 5);
        EXPECT_EQ(hash.digest(Cryptographic::DigestBase64), "");
    }
}

TEST_F(Digests, CollectedAlgorithmsAreFinalized)
{
    // Unreachable digests release their libcrypto context through their
    // finalizer; many of them must not exhaust anything.
    for (int round = 0; round < 20000; ++round)
        Quendril::CryptoAlgorithmSHA512::create()->update("x");
    // The collection finds the dropped digests and queues their finalizers; the next call runs
    // those still waiting. The order matters, as there may be nothing queued before a collection.
    GC_gcollect();
    GC_invoke_finalizers();
    EXPECT_EQ(digestOf(Cryptographic::HashSHA256, "abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
}

TEST(Base64Encode, Padding)
{
    // The last two cases reach the end of the alphabet: FF FF FE splits into 63, 63, 63, 62, which
    // is "///+", and FB EF into 62, 62, 60 plus padding, which is "++8=".
    struct Case {
        std::string bytes;
        const char* encoded;
    } cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { std::string("\x00\x00\x00", 3), "AAAA" },
        { "\xFF\xFF\xFE", "///+" },
        { "\xFB\xEF", "++8=" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Quendril::base64Encode(c.bytes), c.encoded);
}

} // namespace
