// Character data in UTF-16 units: length, the editing operations with their
// offset check and count clamping, splitText and wholeText.
#include "DOMTestSupport.h"

#include "core/dom/Comment.h"

namespace {

using namespace DOMTest;

class CharacterDataEditingTest : public DOMFixture { };

// Each row runs on a fresh text node, then both the exception and the resulting text are compared.
// Offsets and counts are in UTF-16 units although the literals are UTF-8: "a" plus the four-byte
// emoji has length 3, with "a" at 0 and the surrogate pair at 1 and 2.
TEST_F(CharacterDataEditingTest, EditsCountUTF16Units)
{
    enum Operation { Substring, Insert, Delete, Replace };
    struct {
        // UTF-8 bytes. A literal is broken before a following "b", since that letter would
        // otherwise be read as part of the hex escape.
        const char* data;
        Operation operation;
        // May equal the length: 3 in "abc" gives an empty substring or inserts at the end. 4
        // throws, even with a count of 0.
        uint64_t offset;
        // Cut to what remains after the offset: deleting 100 units from offset 2 of "abcdef"
        // leaves "ab". Insert rows don't use it.
        uint64_t count;
        const char* argument;
        const char* result; // the substring, or the data afterwards
        // Expected exception code; -1 means that nothing may be thrown.
        int code;
    } cases[] = {
        { "abc", Substring, 3, 5, "", "", -1 },
        { "abc", Substring, 4, 0, "", "abc", 1 },
        { "a\xF0\x9F\x98\x80", Substring, 1, 2, "", "\xF0\x9F\x98\x80", -1 },
        { "a\xF0\x9F\x98\x80"
          "b",
            Substring, 3, 9, "", "b", -1 },
        { "abcdef", Delete, 2, 100, "", "ab", -1 },
        { "abcdef", Replace, 1, 0, "XY", "aXYbcdef", -1 },
        { "abc", Insert, 3, 0, "d", "abcd", -1 },
        { "abc", Insert, 4, 0, "d", "abc", 1 },
        { "a\xF0\x9F\x98\x80", Delete, 0, 1, "", "\xF0\x9F\x98\x80", -1 },
        { "a\xF0\x9F\x98\x80", Insert, 1, 0, "\xC3\xA9", "a\xC3\xA9\xF0\x9F\x98\x80", -1 },
        { "ab", Replace, 1, 1, "\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80", -1 },
    };
    for (const auto& entry : cases) {
        Text* node = text(entry.data);
        std::string substring;
        Thrown thrown = thrownBy([&] {
            switch (entry.operation) {
            case Substring:
                substring = utf8(node->substringData(entry.offset, entry.count));
                break;
            case Insert:
                node->insertData(entry.offset, str(entry.argument));
                break;
            case Delete:
                node->deleteData(entry.offset, entry.count);
                break;
            case Replace:
                node->replaceData(entry.offset, entry.count, str(entry.argument));
                break;
            }
        });
        EXPECT_EQ(thrown.code, entry.code) << entry.data << " " << entry.offset;
        if (thrown.code == 1) {
            EXPECT_EQ(thrown.message, "The index is not in the allowed range.");
        }
        // A substring row that should throw is compared against the node's data instead, which
        // shows that the failed call left "abc" unchanged.
        std::string result
            = entry.operation == Substring && entry.code < 0 ? substring : utf8(node->data());
        EXPECT_EQ(result, entry.result) << entry.data << " " << entry.offset;
    }
    EXPECT_EQ(text("a\xF0\x9F\x98\x80")->length(), 3u);
    EXPECT_EQ(text("\xC3\xA9t\xC3\xA9")->length(), 3u);
}

// Counts the text-change hook on an ancestor.
class TextWatcher final : public HTMLElement {
public:
    explicit TextWatcher(Document* document)
        : HTMLElement(document, String::fromASCII("style"))
    {
    }
    void childTextChanged(String*, String*) override { ++changes; }
    int changes { 0 };
};

// The watcher is the text's grandparent, so the hook must travel past the span. Both edits leave
// the data as "a" and still count. The total of 2 also means that building the tree did not reach
// the hook.
TEST_F(CharacterDataEditingTest, EveryAncestorHearsOfEveryChange)
{
    auto* watcher = new TextWatcher(document());
    Node* inner = watcher->appendChild(element("span"));
    Text* node = static_cast<Text*>(inner->appendChild(text("a")));
    node->appendData(str(""));
    node->setData(str("a"));
    EXPECT_EQ(watcher->changes, 2);
}

TEST_F(CharacterDataEditingTest, SplitTextKeepsTheHeadAndInsertsTheTail)
{
    struct {
        uint64_t offset;
        const char* kept;
        const char* moved;
    } cases[] = { { 0, "", "abc" }, { 1, "a", "bc" }, { 3, "abc", "" } };
    for (const auto& entry : cases) {
        Node* parent = element("p");
        Text* node = static_cast<Text*>(parent->appendChild(text("abc")));
        // With a sibling after the text, a tail appended at the parent's end would fail the
        // nextSibling check.
        parent->appendChild(element("b"));
        Text* tail = node->splitText(entry.offset);
        EXPECT_EQ(utf8(node->data()), entry.kept);
        EXPECT_EQ(utf8(tail->data()), entry.moved);
        EXPECT_EQ(node->nextSibling(), tail);
    }
    Thrown thrown = thrownBy([&] { text("abc")->splitText(4); });
    EXPECT_EQ(thrown.code, 1);
    EXPECT_EQ(thrown.message, "The index is not in the allowed range.");

    // Without a parent there is nowhere to insert the tail, so it stays detached too.
    Text* detached = text("xy");
    EXPECT_EQ(detached->splitText(1)->parentNode(), nullptr);
    auto* cdata = new CDATASection(document(), str("xy"));
    Text* plain = cdata->splitText(1);
    EXPECT_FALSE(plain->isCDATASection());
}

// The element and the comment add nothing and don't end the run, while the CDATA section counts as
// text: "a", "m" and "z" give "amz".
TEST_F(CharacterDataEditingTest, WholeTextSkipsElementsBetweenTexts)
{
    Node* parent = element("p");
    parent->appendChild(text("a"));
    parent->appendChild(element("b"));
    Text* middle = static_cast<Text*>(parent->appendChild(text("m")));
    parent->appendChild(new Comment(document(), str("c")));
    parent->appendChild(new CDATASection(document(), str("z")));
    EXPECT_EQ(utf8(middle->wholeText()), "amz");
    EXPECT_EQ(utf8(text("alone")->wholeText()), "alone");
}

} // namespace
