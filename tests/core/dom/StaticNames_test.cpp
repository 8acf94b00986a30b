/*
 * Starts an engine instance in a temporary folder for each test and checks the names it has ready
 * from the start. Pointer identity is the main measure: interning a text that the table already
 * holds has to give back the very same String, so many checks compare pointers and not just
 * characters. Other tests look at prefixes and namespaces, at the survival of names across garbage
 * collections, and at the parser's tag-name lookup, which has to hand out names from the same
 * table.
 */
#include "Quendril.h"
#include "core/dom/StaticNames.h"
#include "core/html/parser/HTMLTagNameLookup.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace Quendril;

namespace {

class StaticNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the uncollectable cell below is allocated from the collector.
        VexaTest::initializeCollectorForTests();
        directory = VexaTest::makeTemporaryFolder("vexa-names");
        // The options take a bare pointer into directory, which is a member and so keeps its
        // characters in place for the whole test. The 12 is what gcFrequency() gives back later
        // on.
        StartupOptions options { directory.c_str(), 12, true, "flutter", RendererModeGL };
        // Reachable only through this uncollectable cell, like the engine's root.
        root = static_cast<::Quendril::Quendril**>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*)));
        *root = new ::Quendril::Quendril(options);
    }
    void TearDown() override
    {
        (*root)->destroy();
        // Freed after destroy(), since the cell is what keeps the instance reachable until then.
        GC_FREE(root);
    }
    ::Quendril::Quendril* instance() { return *root; }
    StaticNames& names() { return *instance()->staticNames(); }
    // Gives the table's own String for a text and adds one if there is none yet. A pointer
    // comparison with the result thus shows whether a String is the interned one, and a text the
    // table lacked shows up as growth in its size.
    String* intern(const char* text)
    {
        return AtomicString::createAtomicString(instance()->atomicStringTable(), text);
    }

    std::string directory;
    ::Quendril::Quendril** root { nullptr };
};

TEST_F(StaticNamesTest, TableHoldsTheEmptyStringAndEveryNameOnce)
{
    AtomicStringTable& table = instance()->atomicStringTable();
    EXPECT_EQ(&AtomicStringTable::current(), &table);
    // The extra one is the empty string. Each text counts once however many qualified names use
    // it: style is a tag and an attribute but one entry.
    EXPECT_EQ(table.size(), 1 + StaticNames::internedTextCount);
    EXPECT_EQ(intern(""), String::emptyString);
    const QualifiedName* qualifiedNames = names().qualifiedNames();
    for (size_t i = 0; i < StaticNames::qualifiedNameCount; ++i) {
        String* local = qualifiedNames[i].localName();
        ASSERT_NE(local, nullptr) << i;
        // Goes through a UTF-8 copy, so the same pointer can come back only by way of the table.
        EXPECT_EQ(intern(local->toUTF8String().c_str()), local) << local->toUTF8String();
    }
    // Interning again added nothing.
    EXPECT_EQ(table.size(), 1 + StaticNames::internedTextCount);
    EXPECT_EQ(names().instance, instance());
}

TEST_F(StaticNamesTest, NamesSurviveCollections)
{
    String* div = names().divTag.localName();
    // Three rounds of 20000 throwaway strings, each followed by a full collection. If the table's
    // strings were not kept alive, their blocks could be handed out again and filled with other
    // text.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 20000; ++j)
            String::fromUTF8("some garbage text to reuse freed blocks");
        GC_gcollect();
    }
    // The pointer shows that the entry is still the same one, and the text comparison after it
    // that its memory was not overwritten.
    EXPECT_EQ(intern("div"), div);
    EXPECT_TRUE(div->equals("div"));
    EXPECT_TRUE(names().xhtmlNamespaceURI->equals("http://www.w3.org/1999/xhtml"));
    EXPECT_TRUE(names().ellipsisString->equals(String::fromUTF8("\xe2\x80\xa6")));
}

TEST_F(StaticNamesTest, GroupsGiveTheirPrefixAndNamespace)
{
    StaticNames& n = names();
    // The name is a reference into the static names, so a Case is good only while the instance
    // lives.
    struct Case {
        const char* what;
        const QualifiedName& name;
        String* prefix;
        String* namespaceURI;
        const char* localName;
    };
    // A null namespace and an empty one are different here: the attribute style has null, while
    // compositionupdate and xml:base have the empty string. Letter case counts too, so
    // linearGradient and lineargradient are two entries.
    Case cases[] = {
        { "html a", n.aTag, nullptr, n.xhtmlNamespaceURI.string(), "a" },
        { "html style", n.styleTag, nullptr, n.xhtmlNamespaceURI.string(), "style" },
        { "svg linearGradient", n.svgLinearGradientTag, nullptr, n.svgNamespaceURI.string(),
            "linearGradient" },
        { "svg lineargradient", n.svgLineargradientTag, nullptr, n.svgNamespaceURI.string(),
            "lineargradient" },
        { "math", n.mathTag, nullptr, n.mathMLNamespaceURI.string(), "math" },
        { "attribute style", n.styleAttr, nullptr, nullptr, "style" },
        { "attribute http-equiv", n.httpEquivAttr, nullptr, nullptr, "http-equiv" },
        { "event DOMContentLoaded", n.DOMContentLoadedAttr, nullptr, nullptr, "DOMContentLoaded" },
        { "compositionupdate", n.compositionupdateAttr, nullptr, String::emptyString,
            "compositionupdate" },
        { "xml:base", n.xmlBaseAttr, n.xmlPrefix.string(), String::emptyString, "base" },
        { "xlink:href", n.xlinkHrefAttr, n.xlinkPrefix.string(), n.xlinkNamespaceURI.string(),
            "href" },
        { "xlink:close", n.xlinkCloseAttr, n.xlinkPrefix.string(), n.xlinkNamespaceURI.string(),
            "close" },
        { "last member", n.tspanAttr, nullptr, nullptr, "tspan" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.name.prefix(), c.prefix) << c.what;
        // Compares pointers, which is how null is told from the empty string.
        EXPECT_EQ(c.name.namespaceURI(), c.namespaceURI) << c.what;
        EXPECT_EQ(c.name.localName(), intern(c.localName)) << c.what;
    }
    // Shared texts share their pointer but not their qualified name.
    EXPECT_EQ(n.styleTag.localName(), n.styleAttr.localName());
    // The local name is shared, but the tag is in the XHTML namespace and the attribute has none.
    EXPECT_NE(n.styleTag, n.styleAttr);
    EXPECT_EQ(n.xlinkHrefAttr.localName(), n.hrefAttr.localName());
    // Here the prefix and the namespace of xlink make the difference.
    EXPECT_NE(n.xlinkHrefAttr, n.hrefAttr);
    // Names of pseudo-classes are interned in the same table, so the pseudo-class link and the tag
    // link share one String.
    EXPECT_EQ(n.linkPseudo.string(), n.linkTag.localName());
    EXPECT_EQ(n.svgMarkerTag.localName(), n.markerPseudo.string());
    EXPECT_EQ(n.xmlPrefix.string(), intern("xml"));
}

TEST_F(StaticNamesTest, NamespacesNodeNamesAndKeywordsHaveTheirTexts)
{
    StaticNames& n = names();
    struct Case {
        const AtomicString& atom;
        const char* text;
    };
    // A functional pseudo-class keeps its opening parenthesis in the text, which makes "host" and
    // "host(" two separate atoms.
    for (Case c : { Case { n.xhtmlNamespaceURI, "http://www.w3.org/1999/xhtml" },
             Case { n.xlinkNamespaceURI, "http://www.w3.org/1999/xlink" },
             Case { n.xmlNamespaceURI, "http://www.w3.org/XML/1998/namespace" },
             Case { n.xmlnsNamespaceURI, "http://www.w3.org/2000/xmlns/" },
             Case { n.svgNamespaceURI, "http://www.w3.org/2000/svg" },
             Case { n.mathMLNamespaceURI, "http://www.w3.org/1998/Math/MathML" },
             Case { n.documentFragmentNodeName, "#document-fragment" },
             Case { n.cdataSectionNodeName, "#cdata-section" }, Case { n.trueString, "true" },
             Case { n.falseString, "false" },
             Case { n.nthLastOfTypeFunctionPseudo, "nth-last-of-type(" },
             Case { n.hostPseudo, "host" }, Case { n.hostFunctionPseudo, "host(" },
             Case { n.fullscreenPseudo, "fullscreen" } }) {
        EXPECT_TRUE(c.atom->equals(c.text)) << c.text;
        // Equal characters are not enough: the atom also has to be the String that the table gives
        // for this text.
        EXPECT_EQ(c.atom.string(), intern(c.text)) << c.text;
    }
}

TEST_F(StaticNamesTest, EllipsisIsAPlainStringNotTheInternedOne)
{
    String* ellipsis = names().ellipsisString;
    EXPECT_TRUE(ellipsis->equals(String::fromUTF8("\xe2\x80\xa6")));
    // The three UTF-8 bytes are one character, U+2026, so the length is 1.
    EXPECT_EQ(ellipsis->length(), 1u);
    // Interning the same text gives another String, so ellipsisString has to be compared by its
    // text and not by its pointer.
    EXPECT_NE(intern("\xe2\x80\xa6"), ellipsis);
}

TEST_F(StaticNamesTest, InstanceKnowsItsDataDirectoryFiles)
{
    EXPECT_TRUE(instance()->localStoragePath()->equals((directory + "/localStorage.txt").c_str()));
    EXPECT_STREQ(instance()->dataDirectory(), directory.c_str());
    EXPECT_EQ(instance()->gcFrequency(), 12);
    EXPECT_TRUE(instance()->caseInsensitiveAttributeNames().empty());
}

} // namespace

namespace {

// The tokenizer's tag-name lookup hands out the very entries of this table.
TEST_F(StaticNamesTest, TagNameLookupGivesTheStaticEntries)
{
    auto lookup = [&](const char* name) {
        return lookupStaticHTMLTagName(names(), reinterpret_cast<const LChar*>(name),
            static_cast<uint32_t>(strlen(name)), 0);
    };
    // The names sit at 1 to staticHTMLTagNameCount, so the loop leaves out index 0 and takes in
    // the count itself.
    for (uint32_t index = 1; index <= staticHTMLTagNameCount; ++index) {
        QualifiedName found = lookup(staticHTMLTagNames[index]);
        EXPECT_EQ(found.localName(), intern(staticHTMLTagNames[index])) << staticHTMLTagNames[index];
        EXPECT_EQ(found.namespaceURI(), names().xhtmlNamespaceURI.string());
        EXPECT_EQ(found.prefix(), nullptr);
    }
    EXPECT_TRUE(lookup("div") == names().divTag);
    // The lookup covers only its own list, so time and slot are misses although both are HTML
    // tags. DIV misses because letter case counts.
    for (const char* other : { "time", "slot", "DIV", "" }) {
        QualifiedName missing = lookup(other);
        // A miss is a name whose local name is empty but not null, so the length is what tells it
        // from a hit.
        EXPECT_EQ(missing.localName()->length(), 0u) << other;
        EXPECT_EQ(missing.prefix(), nullptr);
    }
}

} // namespace
