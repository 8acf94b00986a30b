// Token lists over an attribute and the dataset map.
#include "DOMTestSupport.h"

#include "core/dom/DOMStringMap.h"
#include "core/dom/DOMTokenList.h"
#include "core/html/HTMLElementFactory.h"

namespace {

using namespace DOMTest;

class TokenListsTest : public DOMFixture {
public:
    // Makes a new div on each call, so rows of a table can't affect one another. Null leaves the
    // attribute out, while "" sets it to an empty value; the two give different results when a
    // list is changed.
    DOMTokenList* listWith(const char* value)
    {
        Element* element = createHTMLElement(document(), "div");
        if (value)
            element->setAttribute(str("class"), str(value));
        return element->classList();
    }
    // Joined with a bar, since a token can have a space inside: the quoted "y z" is one token and
    // so is a(b c).
    std::string tokens(DOMTokenList* list)
    {
        std::string out;
        for (unsigned i = 0; i < list->length(); ++i)
            out += (i ? "|" : "") + utf8(list->item(i));
        return out;
    }
};

TEST_F(TokenListsTest, ParsingSplitsAtSeparatorsAndDropsRepeats)
{
    // A repeated token keeps its first place, so "a b a" gives a and b. Some literals are cut in
    // two because a hex escape takes in all hex digits that follow: without the cut, the b or d
    // after it would become part of the number.
    struct {
        const char* value;
        const char* tokens;
    } cases[] = {
        { "a b a", "a|b" },
        { "   ", "" },
        { "x \"y z\"", "x|\"y z\"" },
        { "a(b c)", "a(b c)" },
        { "a\xE3\x80\x80"
          "b",
            "a|b" }, // U+3000 separates
        { "a\xC2\xA0"
          "b",
            "a\xC2\xA0"
            "b" }, // U+00A0 does not
        { "\ta\nb\rc\x0b"
          "d\x0c",
            "a|b|c|d" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(tokens(listWith(entry.value)), entry.tokens) << entry.value;
    DOMTokenList* none = listWith(nullptr);
    EXPECT_EQ(none->length(), 0u);
    EXPECT_EQ(none->item(0), nullptr);
}

TEST_F(TokenListsTest, ChangesWriteTheWholeAttribute)
{
    // ToggleTrue is a toggle that is told to leave the token present.
    enum Operation { Add, Remove, Toggle, ToggleTrue, Replace };
    // Removing from a missing attribute doesn't create one, but toggling out the last token leaves
    // an empty attribute behind. Replacing a by z in "b a z" gives "b z": z takes the place of a
    // and the later z goes. If the old token isn't there, nothing changes and the result is false.
    struct {
        const char* before; // null: no attribute
        Operation operation;
        std::vector<const char*> arguments;
        const char* after; // null: no attribute
        bool result;
    } cases[] = {
        { "a b", Add, { "c" }, "a b c", true },
        { "a b ", Add, { "c" }, "a b c", true },
        { nullptr, Add, { "c" }, "c", true },
        { "a", Add, { "b", "b" }, "a b b", true },
        { "a b c", Remove, { "a", "c" }, "b", true },
        { "a a b", Remove, { "a" }, "b", true },
        { nullptr, Remove, { "a" }, nullptr, true },
        { "a", ToggleTrue, { "a" }, "a", true },
        { "a", Toggle, { "a" }, "", false },
        { "", Toggle, { "a" }, "a", true },
        { "a b", Replace, { "a", "z" }, "z b", true },
        { "b a z", Replace, { "a", "z" }, "b z", true },
        { "b", Replace, { "a", "z" }, "b", false },
    };
    for (const auto& entry : cases) {
        DOMTokenList* list = listWith(entry.before);
        std::vector<String*> arguments;
        for (const char* argument : entry.arguments)
            arguments.push_back(str(argument));
        // Stays true for add and remove, which give no result to check; their rows in the table
        // say true for that reason.
        bool result = true;
        switch (entry.operation) {
        case Add:
            list->add(arguments.data(), arguments.size());
            break;
        case Remove:
            list->remove(arguments.data(), arguments.size());
            break;
        case Toggle:
            result = list->toggle(arguments[0]);
            break;
        case ToggleTrue:
            // With 2 as the second argument a token that is present stays: "a" remains "a" and the
            // answer is true, where the plain toggle would empty it.
            result = list->toggle(arguments[0], 2);
            break;
        case Replace:
            result = list->replace(arguments[0], arguments[1]);
            break;
        }
        // Read from the element and not from the list, so the exact text that was written is
        // compared, spaces included.
        String* after = list->element()->getAttribute(str("class"));
        EXPECT_EQ(utf8(after), entry.after ? entry.after : "(null)") << entry.before;
        EXPECT_EQ(result, entry.result) << entry.before;
    }
}

TEST_F(TokenListsTest, BadTokensThrowBeforeWriting)
{
    DOMTokenList* list = listWith("a");
    String* empty = str("");
    String* spaced = str("a b");
    // An empty token gives 12, the code of SyntaxError; one with white space gives 5, the code of
    // InvalidCharacterError.
    EXPECT_EQ(thrownBy([&] { list->contains(empty); }).code, 12);
    EXPECT_EQ(thrownBy([&] { list->contains(spaced); }).code, 5);
    // The valid token comes first: if add wrote as it went, "ok" would be in the attribute before
    // the second one throws.
    String* both[] = { str("ok"), spaced };
    EXPECT_EQ(thrownBy([&] { list->add(both, 2); }).code, 5);
    EXPECT_EQ(utf8(list->value()), "a");

    Thrown unsupported = thrownBy([&] { list->supports(str("x")); });
    EXPECT_EQ(unsupported.code, 105);
    EXPECT_EQ(unsupported.message, "DOMTokenList has no supported tokens.");
    Element* anchor = createHTMLElement(document(), "a");
    // A list made directly over the rel attribute, as only some attributes have a set of supported
    // tokens.
    DOMTokenList rel(anchor, QualifiedName(nullptr, nullptr, str("rel")));
    // Letter case is ignored. The next token is a known link type, but not one that an a element
    // supports here.
    EXPECT_TRUE(rel.supports(str("NoOpener")));
    EXPECT_FALSE(rel.supports(str("stylesheet")));
}

TEST_F(TokenListsTest, DatasetMapsCamelCaseToDataAttributes)
{
    Element* element = createHTMLElement(document(), "div");
    DOMStringMap* dataset = element->dataset();
    // Repeated calls give the same map.
    EXPECT_EQ(element->dataset(), dataset);
    // Each capital becomes a hyphen and its small letter, so fooBar is stored as data-foo-bar.
    dataset->setNamedItem(str("fooBar"), str("1"));
    EXPECT_EQ(utf8(element->getAttribute(str("data-foo-bar"))), "1");
    EXPECT_EQ(utf8(dataset->namedItem(str("fooBar"))), "1");
    // Going back, a hyphen before a small letter is folded into a capital: x-y turns into xY. The
    // last hyphen has no letter after it and stays.
    element->setAttribute(str("data-x-y-"), str("2"));
    EXPECT_EQ(utf8(dataset->namedItem(str("xY-"))), "2");
    // An empty name is allowed and leaves just the prefix as the attribute.
    dataset->setNamedItem(str(""), str("3"));
    EXPECT_EQ(utf8(element->getAttribute(str("data-"))), "3");
    // Written out, a-b would be data-a-b, which reads back as aB; setting it throws, while reading
    // it just finds nothing.
    EXPECT_EQ(thrownBy([&] { dataset->setNamedItem(str("a-b"), str("4")); }).code, 12);
    EXPECT_EQ(dataset->namedItem(str("a-b")), nullptr);

    CollectedArray<String*> names;
    dataset->supportedPropertyNames(names);
    // The rejected a-b left no attribute behind, so there are three names, in the order in which
    // their attributes were set.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(utf8(names[0]), "fooBar");
    EXPECT_EQ(utf8(names[1]), "xY-");
    EXPECT_EQ(utf8(names[2]), "");

    EXPECT_TRUE(dataset->deleteNamedItem(str("fooBar")));
    // The answer tells whether there was something to delete, so the second call gives false.
    EXPECT_FALSE(dataset->deleteNamedItem(str("fooBar")));
    EXPECT_FALSE(element->hasAttribute(str("data-foo-bar")));
}

} // namespace
