#include "RuntimeTestSupport.h"

#include "runtime/AtomicString.h"
#include "runtime/StringView.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Kestrone;
using KestroneTest::RuntimeTest;

TEST_F(RuntimeTest, AtomsAreSharedAcrossEncodings)
{
    AtomicString fromBytes(state, "caf\xe9", 4);
    AtomicString fromUnits(&context, utf16(u"caf\u00e9"));
    AtomicString fromText(state, ascii("caf\xe9"));
    EXPECT_EQ(fromBytes, fromUnits);
    EXPECT_EQ(fromBytes, fromText);
    EXPECT_EQ(AtomicString(state, "x"), AtomicString(&context, "x", 1));
}

TEST_F(RuntimeTest, AtomHashOfOneUnit)
{
    uint64_t expected = 0xc70f6907ull * 131 + 97;
    if (!(expected & 7))
        expected += 1;
    LChar a = 'a';
    StringBufferAccess access { true, 1, &a, nullptr };
    EXPECT_EQ(stringHash(access), expected);
    StringBufferAccess empty { true, 0, &a, nullptr };
    EXPECT_EQ(stringHash(empty), 0xc70f6907ull + 0);
}

TEST_F(RuntimeTest, ParserPathStoresACopyAndCachesIt)
{
    String* source = ascii("identifierName");
    AtomicString atom(&context, source);
    EXPECT_NE(atom.string(), source);
    EXPECT_EQ(source->tag(), reinterpret_cast<uintptr_t>(atom.string()) | 1);
    EXPECT_EQ(atom.string()->tag(), reinterpret_cast<uintptr_t>(atom.string()) | 1);
    // The second time the tag word answers.
    EXPECT_EQ(AtomicString(&context, source), atom);
}

TEST_F(RuntimeTest, BuiltinPathStoresTheStringItself)
{
    String* fresh = ascii("storedItself, a name long enough for a separate buffer");
    AtomicString atom(state, fresh);
    EXPECT_EQ(atom.string(), fresh);
    EXPECT_EQ(fresh->tag(), reinterpret_cast<uintptr_t>(fresh) | 1);
    // A hit caches the atom in the looked-up string.
    String* other = ascii("storedItself, a name long enough for a separate buffer");
    EXPECT_EQ(AtomicString(state, other), atom);
    EXPECT_EQ(other->tag(), reinterpret_cast<uintptr_t>(fresh) | 1);
    // Short texts live in pointer-free strings whose tag word the collector
    // does not see: a weak atom is not cached there, a pinned one is.
    AtomicString shortAtom(state, ascii("shortKey"));
    String* shortOther = ascii("shortKey");
    EXPECT_EQ(AtomicString(state, shortOther), shortAtom);
    EXPECT_EQ(shortOther->tag(), 1u);
    AtomicString pinned(state, "length");
    String* lengthText = ascii("length");
    EXPECT_EQ(AtomicString(state, lengthText), pinned);
    EXPECT_EQ(lengthText->tag(), reinterpret_cast<uintptr_t>(pinned.string()) | 1);
    // A view of another string's characters is copied, not stored.
    StringView* view = StringView::create(ascii("xxviewedxx"), 2, 8);
    AtomicString viewed(state, view);
    EXPECT_NE(viewed.string(), view);
    EXPECT_FALSE(viewed.string()->isStringView());
    EXPECT_EQ(viewed.string()->toUTF8StdString(), "viewed");
}

// "A\xC4" and "BA" add the same to stringHash, so fourteen such pairs give
// 16384 different names with one hash value; a script can make them as
// property names. They must stay distinct and spread over the set.
TEST_F(RuntimeTest, NamesWithOneStringHashStayDistinctAndSpread)
{
    constexpr size_t pairCount = 14;
    constexpr size_t nameCount = size_t(1) << pairCount;
    auto name = [](size_t bits) {
        std::string text;
        for (size_t pair = 0; pair < pairCount; ++pair)
            text += ((bits >> pair) & 1) ? "BA" : "A\xC4";
        return text;
    };
    std::string first = name(0);
    std::string last = name(nameCount - 1);
    StringBufferAccess firstAccess { true, first.size(), first.data(), nullptr };
    StringBufferAccess lastAccess { true, last.size(), last.data(), nullptr };
    EXPECT_EQ(stringHash(firstAccess), stringHash(lastAccess));

    AtomicStringMap& set = vm->atomicStringSet();
    size_t before = set.size();
    std::vector<String*> atoms;
    for (size_t bits = 0; bits < nameCount; ++bits) {
        std::string text = name(bits);
        atoms.push_back(AtomicString(state, text.data(), text.size()).string());
        ASSERT_EQ(set.size(), before + bits + 1);
        ASSERT_LE(set.bucket_count(), std::max<size_t>(64, 4 * set.size())) << "after " << bits + 1 << " names";
    }
    // The same texts as 16-bit strings find the same atoms.
    for (size_t bits = 0; bits < nameCount; bits += 97) {
        std::string text = name(bits);
        std::u16string wide(text.begin(), text.end());
        for (char16_t& unit : wide)
            unit &= 0xFF;
        ASSERT_EQ(AtomicString(&context, utf16(wide)).string(), atoms[bits]);
    }
}
