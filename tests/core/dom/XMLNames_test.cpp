/*
 * Feeds tables of characters, strings and qualified names to the XML name rules and compares each
 * answer with the expected one. The checks build on each other: single characters first, then
 * whole strings made of them, then a prefix, namespace and local name held together, and last a
 * query that compares two such triples. Strings and atoms are created through the
 * garbage-collected string classes, so the fixture starts the collector before a test body runs.
 * Several results hinge on whether two strings are the same object or merely have equal text.
 */
#include "core/dom/XMLNames.h"

#include "core/util/AtomicString.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

using Quendril::AtomicString;
using Quendril::QualifiedName;
using Quendril::QualifiedNameQuery;
using Quendril::String;

namespace {

class XMLNames : public ::testing::Test {
protected:
    // Runs before every test of the fixture, so the initializer has to put up with being called
    // repeatedly in one process.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

TEST_F(XMLNames, CharacterClasses)
{
    // In each row a start character is also a name character, never the reverse: '0' may stand
    // inside a name but not begin one. The rows past ASCII pair a code point with the general
    // category or decomposition that decides it, so a change to the character data shows up as one
    // failing row.
    struct Case {
        char32_t c;
        bool start;
        bool name;
    } cases[] = {
        { 'a', true, true },
        { 'Z', true, true },
        { '_', true, true },
        { ':', true, true },
        { '0', false, true },
        { '-', false, true },
        { '.', false, true },
        { ' ', false, false },
        { '$', false, false },
        { 0x00B7, false, true }, // middle dot
        { 0x0387, false, true }, // Greek ano teleia
        { 0x00E9, true, true }, // é
        { 0x02BB, true, true }, // modifier letters listed as start characters
        { 0x02C1, true, true },
        { 0x02C6, false, true }, // another modifier letter (Lm): name only
        { 0x0559, true, true },
        { 0x06E5, true, true },
        { 0x0300, false, true }, // combining grave (Mn)
        { 0x0903, false, true }, // Devanagari visarga (Mc)
        { 0x20DD, false, true }, // enclosing circle (Me)
        { 0x0660, false, true }, // Arabic-Indic zero (Nd)
        { 0x3007, true, true }, // ideographic zero (Nl)
        { 0x2160, false, false }, // Roman numeral one: compatibility decomposition
        { 0xFB01, false, false }, // "fi" ligature: compatibility decomposition
        { 0xF900, false, false }, // compatibility ideograph area
        { 0xFF21, false, false }, // fullwidth A, inside U+F900..U+FFFD
        { 0x4E00, true, true }, // CJK ideograph (Lo)
        { 0xAC00, true, true }, // Hangul syllable (Lo)
        { 0x10000, true, true }, // Linear B syllable (Lo)
        { 0x1D400, false, false }, // mathematical bold A: font decomposition
        { 0x1F600, false, false }, // emoji (So)
        { 0x2028, false, false },
    };
    for (const Case& c : cases) {
        // The cast makes the stream print a number. C++20 deletes the char32_t output operator for
        // narrow streams, so without the cast this would not compile there.
        EXPECT_EQ(Quendril::isXMLNameStartChar(c.c), c.start) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(Quendril::isXMLNameChar(c.c), c.name) << std::hex << static_cast<uint32_t>(c.c);
    }
}

TEST_F(XMLNames, NamesAndQualifiedNames)
{
    // A qualified name is a name with at most one colon and a non-empty part on each side, each
    // part beginning with a start character. So "x:y" passes both tests, while ":y", "x:" and
    // "x:y:z" are names only, because a colon by itself counts as a start character. The literals
    // around \xB7 are split in two because a hex escape takes in every hex digit after it, and the
    // "b" or "a" that follows would be swallowed.
    struct Case {
        const char* utf8;
        bool name;
        bool qualified;
    } cases[] = {
        { "div", true, true },
        { "_x", true, true },
        { "x:y", true, true },
        { "\xC3\xA9", true, true },
        { "a-1.b", true, true },
        { "x", true, true },
        { "", false, false },
        { "1a", false, false },
        { "-a", false, false },
        { ":y", true, false },
        { "x:", true, false },
        { "x:y:z", true, false },
        { "x::y", true, false },
        { ":", true, false },
        { "x:1", true, false }, // after the colon comes a start position
        { "svg:\xC3\xA9t\xC3\xA9", true, true },
        { "a b", false, false },
        { "a\xC2\xB7" "b", true, true },
        { "\xC2\xB7" "a", false, false },
        { "\xF0\x90\x80\x80x", true, true }, // U+10000 in 32-bit storage
        { "x\xF0\x9F\x98\x80", false, false },
        { "\xEF\xAC\x81", false, false }, // U+FB01
    };
    for (const Case& c : cases) {
        String* text = String::fromUTF8(c.utf8);
        EXPECT_EQ(Quendril::isValidXMLName(text), c.name) << c.utf8;
        // The member function and the free function must agree on every row, hence the same
        // expected value.
        EXPECT_EQ(text->isValidXMLName(), c.name) << c.utf8;
        EXPECT_EQ(Quendril::isValidQualifiedXMLName(text), c.qualified) << c.utf8;
    }
    // Every storage width gives the same answers.
    const char16_t wide[] = u"x:y";
    // The length leaves out the terminating zero: 3 for "x:y", and 4 for "x::y" below.
    EXPECT_TRUE(Quendril::isValidQualifiedXMLName(Quendril::StringDataBMP::create(wide, 3)));
    const char32_t widest[] = U"x::y";
    EXPECT_FALSE(Quendril::isValidQualifiedXMLName(Quendril::StringDataUTF32::create(widest, 4)));
}

TEST_F(XMLNames, QualifiedNameText)
{
    // The pointer is kept because the next check compares addresses: with no prefix, toString()
    // hands back the local name itself instead of building a new string.
    String* href = AtomicString::createAtomicString("href");
    String* xlink = AtomicString::createAtomicString("xlink");
    EXPECT_EQ(QualifiedName(nullptr, nullptr, href).toString(), href);
    EXPECT_EQ(QualifiedName(xlink, nullptr, href).toString()->toUTF8String(), "xlink:href");
    // A default name has a null prefix, but its local name and namespace are real empty strings,
    // so callers can use those two without a null check.
    QualifiedName empty;
    EXPECT_EQ(empty.prefix(), nullptr);
    EXPECT_TRUE(empty.localName()->isEmpty());
    EXPECT_TRUE(empty.namespaceURI()->isEmpty());
}

TEST_F(XMLNames, QueryKinds)
{
    String* href = AtomicString::createAtomicString("href");
    String* xlink = AtomicString::createAtomicString("xlink");
    String* xl = AtomicString::createAtomicString("xl");
    String* xlinkNS = AtomicString::createAtomicString("http://www.w3.org/1999/xlink");
    String* otherNS = AtomicString::createAtomicString("urn:other");

    // All five names share one local-name atom, so any difference in a result below comes from the
    // prefix or the namespace. For instance, xlinkHref and xlHref differ in prefix only, xlinkHref
    // and otherHref in namespace only.
    QualifiedName plainHref(nullptr, nullptr, href);
    QualifiedName xlinkHref(xlink, xlinkNS, href);
    QualifiedName xlHref(xl, xlinkNS, href);
    QualifiedName otherHref(xlink, otherNS, href);
    // Same text as xlink:href, but written with a local name of its own.
    QualifiedName copiedXlinkHref(String::fromUTF8("xlink"), xlinkNS, href);

    struct Case {
        const QualifiedName* query;
        // A plain integer rather than an enumerator, so that the table can also hold 3 and -1. A
        // kind outside the known ones matches nothing, not even the query's own name.
        int32_t kind;
        const QualifiedName* candidate;
        bool matches;
    } cases[] = {
        { &plainHref, QualifiedNameQuery::MatchQualifiedNameText, &plainHref, true },
        { &plainHref, QualifiedNameQuery::MatchQualifiedNameText, &xlinkHref, false },
        { &xlinkHref, QualifiedNameQuery::MatchQualifiedNameText, &xlinkHref, true },
        { &xlinkHref, QualifiedNameQuery::MatchQualifiedNameText, &otherHref, true }, // text only
        { &xlinkHref, QualifiedNameQuery::MatchQualifiedNameText, &copiedXlinkHref, true }, // by content
        { &xlinkHref, QualifiedNameQuery::MatchQualifiedNameText, &xlHref, false },
        { &xlHref, QualifiedNameQuery::MatchNamespaceAndLocalName, &xlinkHref, true },
        { &xlinkHref, QualifiedNameQuery::MatchNamespaceAndLocalName, &otherHref, false },
        { &xlinkHref, QualifiedNameQuery::MatchNamespaceAndLocalName, &plainHref, false },
        { &xlinkHref, QualifiedNameQuery::MatchAllParts, &xlinkHref, true },
        { &xlinkHref, QualifiedNameQuery::MatchAllParts, &xlHref, false },
        { &xlinkHref, QualifiedNameQuery::MatchAllParts, &copiedXlinkHref, false }, // prefix by pointer
        { &xlinkHref, 3, &xlinkHref, false },
        { &xlinkHref, -1, &xlinkHref, false },
    };
    for (const Case& c : cases) {
        // The kind decides which parts count. Take xlHref against xlinkHref: the namespace and
        // local name agree, so MatchNamespaceAndLocalName succeeds, while the texts "xl:href" and
        // "xlink:href" differ and MatchQualifiedNameText would fail.
        QualifiedNameQuery query(*c.query, c.kind);
        EXPECT_EQ(query.matches(*c.candidate), c.matches)
            << c.query->toString()->toUTF8String() << " kind " << c.kind << " vs "
            << c.candidate->toString()->toUTF8String();
    }
}

} // namespace
