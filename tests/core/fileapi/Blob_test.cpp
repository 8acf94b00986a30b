/*
 * Checks how Blob and File join their parts, cut slices, treat types and refuse sizes that no
 * memory could back. The fixture prepares the collector before each test, because the objects live
 * on the collected heap and the tests hold them in plain local pointers. Slices are checked by
 * content and also by data pointer, since a slice shares its source's bytes. The last test expects
 * a null result, not an exception, when the bytes cannot be had.
 */
#include "core/fileapi/Blob.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace Quendril;

namespace BlobTests {

class BlobTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

String* s(const char* text) { return String::fromUTF8(text); }

BlobPropertyBag typed(const char* type)
{
    BlobPropertyBag options;
    options.type = s(type);
    options.hasType = true;
    return options;
}

TEST_F(BlobTest, ConcatenatesItsParts)
{
    Blob* cd = Blob::create("cd", nullptr);
    const char view[] = "xyz";
    // A lone surrogate becomes U+FFFD in the string's UTF-8 form.
    char16_t lone[] = { u'a', 0xD800 };
    // The byte part starts one past the array's start and takes two bytes, so it adds "yz" and
    // leaves out the terminator.
    Blob* blob = Blob::create(nullptr,
        { BlobPart::fromString(s("ab")), BlobPart::fromBlob(cd), BlobPart::fromBytes(view + 1, 2),
            BlobPart::fromString(String::fromUTF16(lone, 2)) },
        typed("Text/Plain"));
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->bytes(), "abcdyza\xEF\xBF\xBD");
    // Two bytes each for "ab", "cd" and "yz", one for "a" and three for U+FFFD make 10.
    EXPECT_EQ(blob->size(), 10u);
    // The constructor keeps the type as given.
    EXPECT_EQ(blob->type()->toUTF8String(), "Text/Plain");

    Blob* empty = Blob::create(nullptr, std::vector<BlobPart>());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_TRUE(empty->type()->isEmpty());
    EXPECT_TRUE(empty->text()->isEmpty());
}

TEST_F(BlobTest, SlicesClampAndShareTheBytes)
{
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // Negative offsets count from the end and are then clamped to 0 to 10: -3 becomes 7, giving
    // "789", and 2 to -2 becomes 2 to 8. An end at or before the start gives an empty slice.
    struct Case {
        int64_t start;
        int64_t end;
        const char* bytes;
    } cases[] = {
        { -3, 10, "789" },
        { 5, 2, "" },
        { -20, 100, "0123456789" },
        { kMin, kMax, "0123456789" },
        { kMax, kMin, "" },
        { 2, -2, "234567" },
        { 0, 0, "" },
        { 10, 10, "" },
    };
    Blob* blob = Blob::create("0123456789", s("text/plain"));
    for (const Case& c : cases) {
        Blob* slice = blob->slice(c.start, c.end, nullptr);
        EXPECT_EQ(slice->bytes(), c.bytes) << c.start << " " << c.end;
        EXPECT_TRUE(slice->type()->isEmpty());
    }
    // With the end left out, the slice runs to the end of the Blob.
    EXPECT_EQ(blob->slice(-3)->bytes(), "789");

    // A slice of a slice points into the first Blob's bytes.
    Blob* inner = blob->slice(2, 8, nullptr)->slice(1, 3, nullptr);
    // The offsets add up, 2 + 1 = 3, and positions 1 to 3 of "234567" hold "34".
    EXPECT_EQ(inner->data(), blob->data() + 3);
    EXPECT_EQ(inner->text()->toUTF8String(), "34");
}

TEST_F(BlobTest, SliceTypesAreLowerCasedPrintableASCII)
{
    // One character outside printable ASCII empties the whole type; it is not merely dropped from
    // it.
    struct Case {
        const char* contentType;
        const char* type;
    } cases[] = {
        { "Text/Plain", "text/plain" },
        { "text/\xC3\xA9", "" },
        { "text/\x01", "" },
        { "a b;C=D", "a b;c=d" },
    };
    Blob* blob = Blob::create("x", nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(blob->slice(0, 1, s(c.contentType))->type()->toUTF8String(), c.type) << c.contentType;
}

TEST_F(BlobTest, ASliceOutlivesItsSource)
{
    Blob* slice = nullptr;
    {
        std::string bytes(1 << 16, 'q');
        bytes[100] = 'z';
        // The source Blob is a temporary and the string dies with the block, so the slice alone
        // must keep the bytes alive.
        slice = Blob::create(bytes, nullptr)->slice(100, 102, nullptr);
    }
    for (int i = 0; i < 3; ++i) {
        // Fresh blocks that would take the source's place.
        for (int j = 0; j < 64; ++j)
            Blob::create(std::string(1 << 16, 'w'), nullptr);
        GC_gcollect();
    }
    EXPECT_EQ(slice->bytes(), "zq");
}

TEST_F(BlobTest, FilesCarryANameAndATime)
{
    FilePropertyBag options;
    File* file = File::create(nullptr, { BlobPart::fromString(s("hello")) }, s("a.txt"), options);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name()->toUTF8String(), "a.txt");
    // No time was given, so 0 is expected rather than the current time.
    EXPECT_EQ(file->lastModified(), 0);
    EXPECT_TRUE(file->isFile());
    EXPECT_TRUE(file->isBlob());
    Blob* slice = file->slice(1, 3, nullptr);
    EXPECT_FALSE(slice->isFile());
    EXPECT_EQ(slice->bytes(), "el");

    options.lastModified = -5;
    options.hasLastModified = true;
    options.setEndings(s("native"));
    EXPECT_TRUE(options.hasEndings);
    EXPECT_EQ(options.endings, EndingTypeNative);
    EXPECT_EQ(File::create(nullptr, {}, s("b"), options)->lastModified(), -5);

    // The endings keyword is matched with case, so "Native" leaves the option unset.
    BlobPropertyBag other;
    other.setEndings(s("Native"));
    EXPECT_FALSE(other.hasEndings);
}

TEST_F(BlobTest, BytesThatCannotBeHadGiveNoBlob)
{
    // Parts whose sizes add up past 64 bits, and a size no block can have.
    const char byte = 'x';
    // This is 2^63, and two of them wrap to 0 in 64 bits, so an unchecked sum would look like an
    // empty Blob.
    uint64_t huge = std::numeric_limits<uint64_t>::max() / 2 + 1;
    EXPECT_EQ(Blob::create(nullptr, { BlobPart::fromBytes(&byte, huge), BlobPart::fromBytes(&byte, huge) }), nullptr);
    EXPECT_EQ(Blob::create(nullptr, &byte, std::numeric_limits<uint64_t>::max() - 1, nullptr), nullptr);
    EXPECT_EQ(File::create(nullptr, { BlobPart::fromBytes(&byte, huge), BlobPart::fromBytes(&byte, huge) }, s("f")), nullptr);
}

} // namespace BlobTests
